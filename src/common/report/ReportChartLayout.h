#pragma once

#include "common/report/ReportDocument.h"

#include <QRectF>

#include <vector>

class ReportChart;

// What a chart draws inside `rect` (centimetres): its title, its axes with their ticks and labels, the bars and
// lines of its series and a legend of their names, as the items a report page is made of. The preview, the
// printer, a PDF and the designer all draw these same items. The work is linear in the categories times the
// series, both bounded.
std::vector<ReportDocument::Item> LayoutChart(const ReportChart& chart, const QRectF& rect);
