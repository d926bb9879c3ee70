/*
 * Puts the figures of two replies into controls that FillHomePage has already laid out: reply 100
 * into the value element of the tiles, reply 101 into the bar chart. Each handler parses the whole
 * reply first and returns before touching a control when parsing gives nothing, so such a reply
 * leaves what was shown.
 */
#include "admin/RevenueChart.h"
#include "admin/TodayFigures.h"
#include "common/exui/ElementHost.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

// Replies of the home page: the day's tiles and the revenue chart.

namespace {

constexpr uint32_t kRevenueColour = 0xFF00C050;
constexpr uint32_t kSecondSeriesColour = 0xFFE03131;
// Ten axis captions, parted by &&.
const char* const kAxisPattern = "%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元&&%d元";

} // namespace

void rg_ExuiQiDongChuangKou::OnReply_outpatient_100(const Text& reply)
{
    const std::optional<TodayFigures> figures = ParseTodayFigures(reply);
    if (!figures) {
        return;
    }
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t column = 0; column < 5; ++column) {
            // Only element 2, the value, is rewritten; the caption in element 1 stays. The colour
            // goes along with each write and repeats tileColour.
            ControlSetElementData_Text(homeVisitGrid,
                                       kCellElement,
                                       row,
                                       column,
                                       2,
                                       0,
                                       0,
                                       0,
                                       figures->values[static_cast<size_t>(row)][static_cast<size_t>(column)],
                                       column == 4 ? 0xFFFF0000u : 0xFF000000u);
        }
    }
}

void rg_ExuiQiDongChuangKou::OnReply_outpatient_101(const Text& reply)
{
    const std::optional<RevenueChart> chart = ParseRevenueChart(reply);
    if (!chart) {
        return;
    }
    SetAttribute_BarChartEx(revenueChart, BarChartEx::kLabels, ExuiValue(chart->labels));
    SetAttribute_BarChartEx(revenueChart, BarChartEx::kAxisPattern, ExuiValue(kAxisPattern));
    SetAttribute_BarChartEx(revenueChart, BarChartEx::kAxisMaximum, ExuiValue(chart->axisMaximum));
    for (size_t i = 0; i < chart->bars.size(); ++i) {
        const auto bar = static_cast<int32_t>(i);
        SetGraphAttr_BarChartEx(revenueChart, 0, bar, kRevenueColour);
        SetGraphValue_BarChartEx(revenueChart, 0, bar, chart->bars[i]);
        SetGraphAttr_BarChartEx(revenueChart, 1, bar, kSecondSeriesColour);
        // The second series is set to zero for each bar, so the revenue shows in series 0 alone.
        SetGraphValue_BarChartEx(revenueChart, 1, bar, 0);
    }
}
