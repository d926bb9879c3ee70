#pragma once

#include <cstdint>

// What one report may cost, counted while its template is read: the report with its sub-reports, all its bands and
// the pages it fills. A template over any limit is refused as one that cannot be read, before more of it is made,
// so that whatever reaches the preview, the printer or the designer lays out and draws in a small part of a second
// and holds a few megabytes.
//
// The program's three sheets use at most 14 KB, 514 JSON values, 35 controls, 7 bands, 20 parameters, 447 units of
// text and one page, and no grid, chart or sub-report (the prescription's and the bill's tables are added while
// they are filled, not read); a sheet the clinic designs from them stays of that order. Every limit is at least
// fourteen times what they use (most are forty or more), and a grid of 24 rows by 39 columns, a chart of 16 series
// by 400 categories (the largest one chart may be) or sub-reports four deep are each within it. A report at every
// limit at once is written back in under 1.5 MB and 50,000 JSON values, so that a design saved from one that was
// read is always read again.
struct ReportBudget
{
    // Values of the template's JSON text (every number, text, list and object), counted in the text before the
    // parser builds any of them.
    static constexpr int64_t kMostJsonValues = 100'000;
    // Bytes inside the strings of the template's JSON text, names of members included.
    static constexpr int64_t kMostJsonStringBytes = 1024 * 1024;
    // Controls of every band of the report and its sub-reports; those of the page header and footer count once for
    // every page, as they are drawn on each.
    static constexpr int64_t kMostControls = 500;
    // Cells of every free grid, each row and each column counted as one more: rows + 1 times columns + 1.
    static constexpr int64_t kMostCells = 1'000;
    // Bands and parameters of the report and its sub-reports.
    static constexpr int64_t kMostBands = 300;
    static constexpr int64_t kMostParameters = 400;
    // Series times categories of every chart.
    static constexpr int64_t kMostChartValues = 6'400;
    static constexpr int64_t kMostSubReports = 100;
    // A report in a sub-report is one level down.
    static constexpr int64_t kMostSubReportDepth = 4;
    // UTF-16 units of the report's texts: fixed texts, names, font names, parameters, chart captions, cell texts.
    static constexpr int64_t kMostTextUnits = 20'000;
    // The length of the report's bands over the height its page leaves for them, and one for every page break.
    static constexpr double kMostPages = 50;

    int64_t controls = 0;
    int64_t cells = 0;
    int64_t bands = 0;
    int64_t parameters = 0;
    int64_t chartValues = 0;
    int64_t subReports = 0;
    int64_t subReportDepth = 0;
    int64_t textUnits = 0;
    double pages = 0;

    bool operator==(const ReportBudget&) const = default;

    // The first measure past its limit ("controls", "cells" ...); null while the report is within the budget.
    const char* Exceeded() const
    {
        return controls > kMostControls               ? "controls"
               : cells > kMostCells                   ? "free-grid cells"
               : bands > kMostBands                   ? "bands"
               : parameters > kMostParameters         ? "parameters"
               : chartValues > kMostChartValues       ? "chart values"
               : subReports > kMostSubReports         ? "sub-reports"
               : subReportDepth > kMostSubReportDepth ? "sub-report depth"
               : textUnits > kMostTextUnits           ? "text"
               : pages > kMostPages                   ? "pages"
                                                      : nullptr;
    }
};
