#pragma once

#include "common/Text.h"
#include "common/TextArray.h"

class ReportFreeGrid;
class ReportObject;
struct PrintRecord;

// The fillers of the three sheets: each sets the parameters of its freshly loaded template and builds its
// run-time table. A parameter or section the template lacks is skipped; the rest is still filled.
class PrintSheets
{
public:
    static constexpr const char* kRecordTemplate = "data/templates/模版_门诊_病历表.grf";
    static constexpr const char* kPrescriptionTemplate = "data/templates/模版_门诊_处方笺.grf";
    static constexpr const char* kChargeTemplate = "data/templates/模版_门诊_消费单.grf";

    static void FillMedicalRecord(ReportObject& report, const PrintRecord& record);
    // The herb table in the section "处方报表"; null when the template has no such section.
    static ReportFreeGrid* FillPrescription(ReportObject& report, const PrintRecord& record);
    // The table of charges in the section "收费明细", its closing line and note; null without the section.
    static ReportFreeGrid* FillChargeSheet(ReportObject& report, const PrintRecord& record);

    // "name + spacing + qty unit(煎法)" of one herb line's JSON.
    static Text HerbCellText(const Text& herbJson);
};
