#pragma once

#include "common/report/ReportObject.h"

#include <cstdint>
#include <vector>

// Every pen a report holds, found by a walk of its own (sections, controls by type, sub-reports, free-grid
// cells, the detail grid), so that a pen the recolouring misses shows here.
std::vector<ReportPen*> AllPens(ReportObject& report);
// The static box of `section` whose fixed text is `text`; null when none.
ReportControl* BoxWithText(ReportObject& report, const char* section, const char* text);
