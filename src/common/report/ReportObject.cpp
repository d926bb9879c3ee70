/*
 * Builds and searches the tree of a report: sections hold controls, a free grid holds cells and a
 * chart holds series. Free grids grow to the row or column addressed, within bounds, while
 * controls and series are added one by one and answer null past theirs. A new control copies the
 * report's font, and a new cell the grid's font and text format, at the moment it is made, so a
 * later change does not reach it. The walk over the controls keeps its place in the report itself,
 * so one walk runs at a time.
 */
#include "common/report/ReportObject.h"

#include "common/platform/ProgramFolder.h"

#include <fstream>
#include <iterator>
#include <system_error>

// The type number given at construction is all that is checked, so the cast holds only while each
// subclass passes its own number to ReportControl.
ReportStaticBox* ReportControl::AsStaticBox()
{
    return m_type == StaticBox ? static_cast<ReportStaticBox*>(this) : nullptr;
}

ReportShapeBox* ReportControl::AsShapeBox()
{
    return m_type == ShapeBox ? static_cast<ReportShapeBox*>(this) : nullptr;
}

ReportLine* ReportControl::AsLine()
{
    return m_type == Line ? static_cast<ReportLine*>(this) : nullptr;
}

ReportFreeGrid* ReportControl::AsFreeGrid()
{
    return m_type == FreeGrid ? static_cast<ReportFreeGrid*>(this) : nullptr;
}

ReportSubReport* ReportControl::AsSubReport()
{
    return m_type == SubReport ? static_cast<ReportSubReport*>(this) : nullptr;
}

ReportChart* ReportControl::AsChart()
{
    return m_type == Chart ? static_cast<ReportChart*>(this) : nullptr;
}

// --- free grid ----------------------------------------------------------------------------------------------

ReportFreeGridCell ReportFreeGrid::newCell() const
{
    ReportFreeGridCell cell;
    cell.Font = Font;
    cell.TextFormat = TextFormat;
    return cell;
}

void ReportFreeGrid::SetColumnCount(int32_t count)
{
    if (count < 0 || count > kMaxColumns) {
        return;
    }
    m_columns.resize(static_cast<size_t>(count));
    // Keys sort by row first, so the cells of dropped columns lie scattered and the whole map is
    // searched.
    std::erase_if(m_cells, [count](const auto& cell) { return cell.first.second > count; });
}

void ReportFreeGrid::SetRowCount(int32_t count)
{
    if (count < 0 || count > kMaxRows) {
        return;
    }
    m_rows.resize(static_cast<size_t>(count));
    // Columns count from 1, so (count + 1, 0) sorts before every cell of the first dropped row: a
    // count of 3 erases from (4, 0) to the end.
    m_cells.erase(m_cells.lower_bound({count + 1, 0}), m_cells.end());
}

ReportFreeGridColumn& ReportFreeGrid::ColumnAt(int32_t column)
{
    if (column < 1 || column > kMaxColumns) {
        // Reset on each wrong address, so that nothing written through an earlier one shows up
        // here.
        m_scratchColumn = {};
        return m_scratchColumn;
    }
    if (column > ColumnCount()) {
        // Growth can move the vector's storage: a reference taken from an earlier call must not be
        // used after it.
        SetColumnCount(column);
    }
    return m_columns[static_cast<size_t>(column - 1)];
}

ReportFreeGridRow& ReportFreeGrid::RowAt(int32_t row)
{
    if (row < 1 || row > kMaxRows) {
        m_scratchRow = {};
        return m_scratchRow;
    }
    if (row > RowCount()) {
        SetRowCount(row);
    }
    return m_rows[static_cast<size_t>(row - 1)];
}

ReportFreeGridCell& ReportFreeGrid::CellAt(int32_t row, int32_t column)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        m_scratchCell = newCell();
        return m_scratchCell;
    }
    // Called for the growth alone: CellAt(5, 3) on an empty grid leaves 5 rows and 3 columns, but
    // one made cell.
    RowAt(row);
    ColumnAt(column);
    const auto [at, made] = m_cells.try_emplace({row, column});
    if (made) {
        at->second = newCell();
    }
    return at->second;
}

bool ReportFreeGrid::IsPlainCell(const ReportFreeGridCell& cell) const
{
    return cell == newCell();
}

const ReportFreeGridCell* ReportFreeGrid::FindCell(int32_t row, int32_t column) const
{
    const auto found = m_cells.find({row, column});
    return found == m_cells.end() ? nullptr : &found->second;
}

ReportSubReport::ReportSubReport()
    : ReportControl(SubReport)
    , m_report(std::make_unique<ReportObject>())
{}

// Defined here because ReportObject is incomplete where the header declares this class, and
// unique_ptr needs the full type to delete it.
ReportSubReport::~ReportSubReport() = default;

// --- chart -----------------------------------------------------------------------------------------------------

ReportChartSeries* ReportChartSeriesList::Item(int32_t index)
{
    return index < 1 || index > Count() ? nullptr : &m_items[static_cast<size_t>(index - 1)];
}

ReportChartSeries* ReportChartSeriesList::Add()
{
    if (Count() >= kMaxSeries) {
        return nullptr;
    }
    m_items.emplace_back();
    return &m_items.back();
}

ReportChart::ReportChart()
    : ReportControl(Chart)
{
    // A second value axis is drawn only for a chart that asks for it.
    Y2Axis.Visible = false;
}

// --- sections and controls ------------------------------------------------------------------------------------

ReportControl* ReportControls::Add(int32_t type)
{
    if (m_items.size() >= kMaxControls) {
        return nullptr;
    }
    std::unique_ptr<ReportControl> control;
    switch (type) {
    case ReportControl::StaticBox:
        control = std::make_unique<ReportStaticBox>();
        break;
    case ReportControl::ShapeBox:
        control = std::make_unique<ReportShapeBox>();
        break;
    case ReportControl::SubReport:
        control = std::make_unique<ReportSubReport>();
        break;
    case ReportControl::Line:
        control = std::make_unique<ReportLine>();
        break;
    case ReportControl::Chart:
        control = std::make_unique<ReportChart>();
        break;
    case ReportControl::FreeGrid:
        control = std::make_unique<ReportFreeGrid>();
        break;
    default:
        return nullptr;
    }
    if (m_owner) {
        control->Font = m_owner->Font;
    }
    m_items.push_back(std::move(control));
    return m_items.back().get();
}

// --- report ----------------------------------------------------------------------------------------------------

ReportObject::ReportObject() = default;
ReportObject::~ReportObject() = default;

void ReportObject::Clear()
{
    // LatestLoadedFile and its standing stay as they are, so a later save to that path is still
    // judged by how its load went.
    Title = {};
    Page = {};
    Font = {};
    Parameters.clear();
    Sections.clear();
    m_detailGrid.reset();
    m_walkSection = 0;
    m_walkControl = 0;
    m_loadedCost = {};
}

bool ReportObject::SaveToFile(const ::Text& path) const
{
    // Only the file the report came from has a standing; any other is a new file or a copy.
    const FileStanding standing = path == LatestLoadedFile ? m_latestLoadStanding : FileStanding();
    return standing.Write(ProgramFolder::ToNative(path), SaveToText(), kMostTemplateBytes);
}

ReportDetailGrid& ReportObject::InsertDetailGrid()
{
    // A second call gives back the grid already there, with its pens and source kept.
    if (!m_detailGrid) {
        m_detailGrid = std::make_unique<ReportDetailGrid>();
    }
    return *m_detailGrid;
}

ReportParameter* ReportObject::ParameterByName(const ::Text& name)
{
    for (ReportParameter& parameter : Parameters) {
        if (parameter.Name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

const ReportParameter* ReportObject::ParameterByName(const ::Text& name) const
{
    return const_cast<ReportObject*>(this)->ParameterByName(name);
}

ReportSection* ReportObject::ReportHeader(const ::Text& name)
{
    for (const auto& section : Sections) {
        if (section->SectionKind == ReportSection::Kind::ReportHeader && section->Name == name) {
            return section.get();
        }
    }
    return nullptr;
}

ReportControl* ReportObject::FindFirstControl()
{
    m_walkSection = 0;
    m_walkControl = 0;
    return FindNextControl();
}

ReportControl* ReportObject::FindNextControl()
{
    // A loop, so that empty sections are passed over: with 2, 0 and 1 controls the walk gives two
    // from the first section, one from the third, then null. A sub-report comes up as one control;
    // those inside it are not visited.
    while (m_walkSection < Sections.size()) {
        const ReportControls& controls = Sections[m_walkSection]->Controls;
        if (m_walkControl < controls.Count()) {
            return controls.Item(m_walkControl++);
        }
        ++m_walkSection;
        m_walkControl = 0;
    }
    return nullptr;
}
