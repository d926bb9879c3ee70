// needs: qt
// The revenue chart's fill as the home page gives it: a month of 31 named days, then a year of 366 daily buckets
// without labels (so the chart changes both its bar count and its labels each time), every fill followed by the
// chart's paint. Prints the median of each; exits 1 when the year's fill and paint take more than 50 ms, the
// most a reply may hold the window.

#include "common/Text.h"
#include "common/exui/BarChartEx.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kYear = 366;
constexpr int kMonth = 31;
constexpr double kMostMs = 50.0;

using Clock = std::chrono::steady_clock;

double g_monthMs = 0;
double g_yearMs = 0;

std::vector<int32_t> takings(int buckets)
{
    std::vector<int32_t> bars;
    for (int i = 0; i < buckets; ++i) {
        bars.push_back(100 + (i * 37) % 400);
    }
    return bars;
}

Text monthLabels()
{
    Text labels;
    for (int day = 1; day <= kMonth; ++day) {
        labels += Text::FromInt(day) + Text("号&&");
    }
    return labels;
}

// One fill and paint of `labels` and `bars`, after the other period was shown; milliseconds.
double fillOnce(BarChartEx& chart, const Text& labels, const std::vector<int32_t>& bars)
{
    const Clock::time_point start = Clock::now();
    chart.SetAttribute(BarChartEx::kAxisMaximum, ExuiValue(600));
    chart.SetBars(labels, {bars});
    QApplication::processEvents();
    chart.Widget()->repaint();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_RevenueChartFill(benchmark::State& state)
{
    QWidget window;
    window.resize(1600, 620);
    BarChartEx chart;
    chart.Create(&window, Text("柱状图EX_基准"));
    chart.SetRect(0, 0, 1560, 600);
    SetGraphAttr_BarChartEx(chart, 0, 0, 0xFF00C050u);
    window.show();
    QApplication::processEvents();
    const Text month = monthLabels();
    const std::vector<int32_t> monthBars = takings(kMonth);
    const std::vector<int32_t> yearBars = takings(kYear);
    std::vector<double> months;
    std::vector<double> years;
    for (auto _ : state) {
        months.push_back(fillOnce(chart, month, monthBars));
        const double year = fillOnce(chart, Text(), yearBars);
        years.push_back(year);
        state.SetIterationTime(year / 1000.0);
    }
    std::sort(months.begin(), months.end());
    std::sort(years.begin(), years.end());
    g_monthMs = months[months.size() / 2];
    g_yearMs = years[years.size() / 2];
}

BENCHMARK(BM_RevenueChartFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("revenue chart, median of the runs: %d named days %.2f ms, %d daily buckets %.2f ms (limit %.0f)\n",
                kMonth,
                g_monthMs,
                kYear,
                g_yearMs,
                kMostMs);
    const bool ok = g_yearMs > 0 && g_yearMs <= kMostMs;
    std::printf("%s\n", ok ? "within limits" : "OUT OF LIMITS");
    return ok ? 0 : 1;
}
