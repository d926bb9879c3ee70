#pragma once

#include "common/Text.h"
#include "common/platform/FileStanding.h"
#include "common/report/ReportBudget.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The report engine's object model: a report of named parameters and bands (sections) holding controls. The
// printing code drives it by the engine's own names (ParameterByName, AsString, ReportHeader, Controls.Add,
// AsFreeGrid, CellAt ...). Lengths are centimetres, colours integers in blue-green-red order, fonts in points.
// Rows and columns of a free grid are numbered from 1. Nothing here knows what is printed.

class ReportObject;

struct ReportPen
{
    uint32_t Color = 0x808000;
    double Width = 0.75; // points

    bool operator==(const ReportPen&) const = default;
};

struct ReportFont
{
    ::Text Name = ::Text(std::u16string(u"宋体")); // no conversion: many fonts are made
    double Point = 9;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const ReportFont&) const = default;
};

// TextAlign: the horizontal part (1 left, 2 centre, 4 right) plus the vertical part (16 top, 32 middle,
// 64 bottom); 34 is centred both ways, 17 top left.
struct ReportTextFormat
{
    int32_t TextAlign = 33;
    bool WordWrap = false;
    double LineSpacing = 0; // points added between wrapped lines

    bool operator==(const ReportTextFormat&) const = default;
};

// Sides: 1 left, 2 top, 4 right, 8 bottom.
struct ReportBorder
{
    int32_t Styles = 0;
    ReportPen Pen;
    ReportPen InnerPen;

    bool operator==(const ReportBorder&) const = default;
};

class ReportStaticBox;
class ReportShapeBox;
class ReportLine;
class ReportFreeGrid;
class ReportSubReport;
class ReportChart;

class ReportControl
{
public:
    enum Type : int32_t
    {
        StaticBox = 1,
        ShapeBox = 2,
        SubReport = 9,
        Line = 10,
        Chart = 11,
        FreeGrid = 13,
    };

    virtual ~ReportControl() = default;
    int32_t ControlType() const { return m_type; }

    // Null when the control is of another type.
    ReportStaticBox* AsStaticBox();
    ReportShapeBox* AsShapeBox();
    ReportLine* AsLine();
    ReportFreeGrid* AsFreeGrid();
    ReportSubReport* AsSubReport();
    ReportChart* AsChart();
    const ReportStaticBox* AsStaticBox() const { return const_cast<ReportControl*>(this)->AsStaticBox(); }
    const ReportShapeBox* AsShapeBox() const { return const_cast<ReportControl*>(this)->AsShapeBox(); }
    const ReportLine* AsLine() const { return const_cast<ReportControl*>(this)->AsLine(); }
    const ReportFreeGrid* AsFreeGrid() const { return const_cast<ReportControl*>(this)->AsFreeGrid(); }
    const ReportSubReport* AsSubReport() const { return const_cast<ReportControl*>(this)->AsSubReport(); }
    const ReportChart* AsChart() const { return const_cast<ReportControl*>(this)->AsChart(); }

    ::Text Name;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    // -1: transparent. A line has no area: a set back colour is the colour it is drawn in.
    int64_t BackColor = -1;
    ReportBorder Border;
    ReportFont Font;
    ReportTextFormat TextFormat;

protected:
    explicit ReportControl(int32_t type)
        : m_type(type)
    {}

private:
    int32_t m_type;
};

// A box of text: its fixed text, followed by the value of the parameter it is bound to or by a system
// variable (the print time), each in the engine's one fixed format.
class ReportStaticBox : public ReportControl
{
public:
    ReportStaticBox()
        : ReportControl(StaticBox)
    {}
    ::Text Text;
    ::Text Parameter;
    ::Text SystemVariable;
    bool CanGrow = false;         // grows downwards with wrapped text, pushing what lies below it
    bool ShrinkFontToFit = false; // a single line too wide for the box is printed smaller
};

class ReportShapeBox : public ReportControl
{
public:
    ReportShapeBox()
        : ReportControl(ShapeBox)
    {}
    ReportPen LinePen;
};

class ReportLine : public ReportControl
{
public:
    ReportLine()
        : ReportControl(Line)
    {}
    ReportPen LinePen;
};

struct ReportFreeGridColumn
{
    double Width = 2.0;
};

struct ReportFreeGridRow
{
    double Height = 0.6;
};

struct ReportFreeGridCell
{
    ReportFont Font;
    ReportTextFormat TextFormat;
    ReportBorder Border;
    ::Text Text;

    bool operator==(const ReportFreeGridCell&) const = default;
};

// A table built at run time: rows and columns grow to the ones addressed (up to a bound); an address outside
// the bound reaches a scratch object, so that a wrong address changes nothing printed. A cell is made when it is
// first addressed: one never addressed is as a new cell of the grid, and is neither kept nor drawn.
class ReportFreeGrid : public ReportControl
{
public:
    static constexpr int32_t kMaxRows = 2000;
    static constexpr int32_t kMaxColumns = 64;

    ReportFreeGrid()
        : ReportControl(FreeGrid)
    {}
    int32_t ColumnCount() const { return static_cast<int32_t>(m_columns.size()); }
    int32_t RowCount() const { return static_cast<int32_t>(m_rows.size()); }
    void SetColumnCount(int32_t count);
    void SetRowCount(int32_t count);
    ReportFreeGridColumn& ColumnAt(int32_t column);
    ReportFreeGridRow& RowAt(int32_t row);
    ReportFreeGridCell& CellAt(int32_t row, int32_t column);
    // Null for a cell never addressed (or outside the grid).
    const ReportFreeGridCell* FindCell(int32_t row, int32_t column) const;
    // The cells made so far, row by row and left to right within a row; the key is (row, column).
    using Cells = std::map<std::pair<int32_t, int32_t>, ReportFreeGridCell>;
    const Cells& MadeCells() const { return m_cells; }
    // Whether the cell is as a new cell of the grid would be (the template leaves such cells out).
    bool IsPlainCell(const ReportFreeGridCell& cell) const;
    const ReportFreeGridColumn& ColumnAt(int32_t column) const { return m_columns.at(static_cast<size_t>(column - 1)); }
    const ReportFreeGridRow& RowAt(int32_t row) const { return m_rows.at(static_cast<size_t>(row - 1)); }

    ReportPen ColLinePen;
    ReportPen RowLinePen;

private:
    ReportFreeGridCell newCell() const;

    std::vector<ReportFreeGridColumn> m_columns;
    std::vector<ReportFreeGridRow> m_rows;
    Cells m_cells;
    ReportFreeGridColumn m_scratchColumn;
    ReportFreeGridRow m_scratchRow;
    ReportFreeGridCell m_scratchCell;
};

class ReportSubReport : public ReportControl
{
public:
    ReportSubReport();
    ~ReportSubReport() override;
    ReportObject& Report() { return *m_report; }
    const ReportObject& Report() const { return *m_report; }

private:
    std::unique_ptr<ReportObject> m_report;
};

// An axis of a chart: the line it is drawn with, its caption, and whether it is drawn at all. The value axes
// scale themselves to the values of the series they carry.
struct ReportChartAxis
{
    ReportPen LinePen;
    ::Text Title;
    bool Visible = true;
};

// One series of a chart: a value per category, drawn as bars (filled, outlined with the border pen) or as a
// line (the border pen) with a square marker (the marker pen) at each value. A series on the second value axis
// is scaled to that axis, which is drawn on the right.
struct ReportChartSeries
{
    enum class Kind
    {
        Bar,
        Line,
    };
    ::Text Name;
    Kind SeriesType = Kind::Bar;
    bool OnY2Axis = false;
    uint32_t FillColor = 0xC08040; // blue-green-red
    ReportPen BorderPen;
    ReportPen MarkerPen;
    std::vector<double> Values;
};

// The series of a chart, numbered from 1.
class ReportChartSeriesList
{
public:
    static constexpr int32_t kMaxSeries = 16;
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Null outside 1 to Count.
    ReportChartSeries* Item(int32_t index);
    const ReportChartSeries* Item(int32_t index) const { return const_cast<ReportChartSeriesList*>(this)->Item(index); }
    // A new series at the end; null past the bound. Series already there keep their place.
    ReportChartSeries* Add();

private:
    // A deque: a series stays where it is while others are added.
    std::deque<ReportChartSeries> m_items;
};

// A chart of values by category: bars, lines, or both, over an X axis of categories and one or two value axes.
class ReportChart : public ReportControl
{
public:
    static constexpr size_t kMaxCategories = 400;

    ReportChart();
    ::Text Title;
    std::vector<::Text> Categories;
    ReportChartAxis XAxis;
    ReportChartAxis YAxis;
    ReportChartAxis Y2Axis;
    ReportChartSeriesList Series;
};

class ReportControls
{
public:
    explicit ReportControls(const ReportObject* owner)
        : m_owner(owner)
    {}
    // A new control of the type (1 static box, 2 shape box, 9 sub-report, 10 line, 11 chart, 13 free grid)
    // with the report's font; null for another type or past the bound.
    ReportControl* Add(int32_t type);
    size_t Count() const { return m_items.size(); }
    ReportControl* Item(size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }

    static constexpr size_t kMaxControls = 500;

private:
    const ReportObject* m_owner;
    std::vector<std::unique_ptr<ReportControl>> m_items;
};

// A band. Report headers are printed in order, one under the other; the page header and footer on every page.
class ReportSection
{
public:
    enum class Kind
    {
        PageHeader,
        ReportHeader,
        PageFooter,
    };
    explicit ReportSection(const ReportObject* owner)
        : Controls(owner)
    {}
    Kind SectionKind = Kind::ReportHeader;
    ::Text Name;
    double Height = 1.0;
    bool CanGrow = true;
    bool NewPageBefore = false;
    bool NewPageAfter = false;
    ReportControls Controls;
};

class ReportParameter
{
public:
    ::Text Name;
    ::Text AsString;
};

// The records a detail grid shows: where they come from.
struct ReportRecordset
{
    ::Text ConnectionString;
};

// A table of records read from a data source. The program has no such source, so none of its templates holds
// one: a detail grid exists only when inserted at run time, is neither printed nor saved, and keeps its pens
// and source for whatever works on a report's grids.
struct ReportDetailGrid
{
    ReportBorder Border;
    ReportPen RowLinePen;
    ReportPen ColLinePen;
    ReportRecordset Recordset;
};

struct ReportPage
{
    // The bands get at least this height of every page, whatever the margins and the page header and footer
    // leave them.
    static constexpr double kLeastBandHeight = 1.0;

    double PaperWidth = 21.0;
    double PaperHeight = 29.7;
    bool Landscape = false;
    double LeftMargin = 1.5;
    double TopMargin = 1.5;
    double RightMargin = 1.5;
    double BottomMargin = 1.5;
};

class ReportObject
{
public:
    ReportObject();
    ~ReportObject();
    ReportObject(const ReportObject&) = delete;
    ReportObject& operator=(const ReportObject&) = delete;

    // A template is a few kilobytes; anything far larger is not one of ours.
    static constexpr size_t kMostTemplateBytes = 4 * 1024 * 1024;

    // Replaces the whole definition (run-time controls included) with the template file's. A file that is
    // missing, not a valid template or over the report's budget (ReportBudget) leaves an empty report, never the
    // previous one nor a part of the refused one, and answers false.
    bool LoadFromFile(const ::Text& path);
    // How LatestLoadedFile stood when it was loaded: a template that was there but refused is never written over
    // by SaveToFile. A missing one may be created.
    const FileStanding& LatestLoadStanding() const { return m_latestLoadStanding; }
    // Refused (false, told in the program's log) over LatestLoadedFile when its load was refused, and for a
    // template longer than kMostTemplateBytes, which could not be read back.
    bool SaveToFile(const ::Text& path) const;
    // The same from and to the template text (UTF-8 JSON); `error` gets the reason of a refusal. Memory that runs
    // out while a template is read is no fault of the template: the report is left empty and std::bad_alloc goes
    // on to the caller, which tells the user.
    bool LoadFromText(const std::string& utf8, std::string* error = nullptr);
    // What the last template read used of the budget (nothing after a refusal).
    const ReportBudget& LoadedCost() const { return m_loadedCost; }
    // Test seam: runs as every template's reading starts (a test throws std::bad_alloc from it to stand for
    // memory that runs out).
    static void SetReadHookForTesting(std::function<void()> hook) { s_readHook = std::move(hook); }
    std::string SaveToText() const;
    void Clear();

    // Null when the report declares no such parameter or section.
    ReportParameter* ParameterByName(const ::Text& name);
    const ReportParameter* ParameterByName(const ::Text& name) const;
    ReportSection* ReportHeader(const ::Text& name);

    // Every control of every section, in section order; null after the last.
    ReportControl* FindFirstControl();
    ReportControl* FindNextControl();

    // Null when the report has none (none of our templates has one).
    ReportDetailGrid* DetailGrid() { return m_detailGrid.get(); }
    ReportDetailGrid& InsertDetailGrid();

    ::Text Title;
    ::Text LatestLoadedFile;
    ReportPage Page;
    ReportFont Font;
    std::vector<ReportParameter> Parameters;
    std::vector<std::unique_ptr<ReportSection>> Sections;

private:
    size_t m_walkSection = 0;
    size_t m_walkControl = 0;
    std::unique_ptr<ReportDetailGrid> m_detailGrid;
    ReportBudget m_loadedCost;
    FileStanding m_latestLoadStanding;
    static std::function<void()> s_readHook;
};
