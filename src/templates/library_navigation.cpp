// The template manager's category navigation, its three replies and the grids that show a formula.
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/replies/TemplateReplies.h"
#include "templates/HerbTemplateLibraryWindow.h"
#include "templates/TemplateGridText.h"

namespace {

using M = HerbTemplateLibraryWindow;

using TemplateGridText::kBlack;
using TemplateGridText::kFieldRowHeight;
using TemplateGridText::kGrey;
using TemplateGridText::kHerbRowHeight;
constexpr int32_t kTopButtonWidth = 100;
constexpr int32_t kLeftButtonHeight = 50;

void deleteRowsBelowHeader(AdvancedGridEx& grid)
{
    const int32_t rows = grid.GetItemCount();
    if (rows > 1) {
        grid.DeleteItem(1, rows - 1);
    }
}

} // namespace

// --- clicks ------------------------------------------------------------------------------------------------

int32_t M::OnTopCategoryClicked(const ControlEventArgs& args)
{
    const int32_t chosen = args.values[0];
    // The left bar goes until the new top category's children arrive. The left position is kept: the list is
    // asked for at once for the new top category with it. Its caption named a child of the old top category,
    // so the editor waits for a left category of the new one.
    leftCategoryBar.DeleteButton(-1);
    leftCategoryRows.Clear();
    templateLeftCategoryName = Text();
    m_leftCategories.Emptied();
    emptyFormulaList();
    m_formulaList.Emptied();

    for (int32_t i = 0; i < topCategoryBar.GetButtonCount(); ++i) {
        if (i == chosen) {
            topCategoryBar.SetButtonSelected(i, true);
            templateTopCategoryName = topCategoryBar.GetButtonCaption(i);
            templateTopCategoryId = Text::FromInt(i);
        } else {
            topCategoryBar.SetButtonSelected(i, false);
        }
    }
    if (chosen >= 0 && static_cast<size_t>(chosen) < topCategoryRows.Count()) {
        askLeftCategories(ParseTemplateCategory(topCategoryRows.Get(static_cast<size_t>(chosen))).id);
    }
    sendFormulaListWhenBothChosen();
    return 0;
}

int32_t M::OnLeftCategoryClicked(const ControlEventArgs& args)
{
    const int32_t chosen = args.values[0];
    for (int32_t i = 0; i < leftCategoryBar.GetButtonCount(); ++i) {
        if (i == chosen) {
            leftCategoryBar.SetButtonSelected(i, true);
            templateLeftCategoryName = leftCategoryBar.GetButtonCaption(i);
            templateLeftCategoryId = Text::FromInt(i);
        } else {
            leftCategoryBar.SetButtonSelected(i, false);
        }
    }
    sendFormulaListWhenBothChosen();
    return 0;
}

void M::sendFormulaListWhenBothChosen()
{
    if (!templateTopCategoryId.IsEmpty() && !templateLeftCategoryId.IsEmpty()) {
        // Asked again, the list is asked for the pair it was asked for first; a pair chosen since asks for its own,
        // and the formulas of the pair before go at once.
        m_askedPair = templateTopCategoryId + Text("-") + templateLeftCategoryId;
        m_formulaList.AskFor(
            templateTopCategoryId + Text("/") + templateLeftCategoryId,
            [top = templateTopCategoryId, left = templateLeftCategoryId] { Request_outpatient_9001(top, left); });
    }
}

void M::emptyFormulaList()
{
    formulaListGrid.LockUpdate();
    deleteRowsBelowHeader(formulaListGrid);
    formulaListGrid.UnlockUpdate();
    formulaRows.Clear();
    m_listedPair = Text();
    // The formula shown was one of the rows that went: its fields and herbs go with them, and an answer still on its
    // way for it fills nothing.
    m_formulaLookUp.Done();
    ResetFormulaDetailGrid();
    formulaHerbLines.Clear();
    ResetHerbGrid();
}

int32_t M::OnFormulaListClicked(const ControlEventArgs& args)
{
    const int32_t row = args.values[0];
    // Row 0 is the header; row r shows entry r - 1.
    if (row < 1 || static_cast<size_t>(row) > formulaRows.Count()) {
        return 0;
    }
    const FormulaListEntry entry = ParseFormulaListEntry(formulaRows.Get(static_cast<size_t>(row - 1)));
    // Until the clinic sends the formula picked, the panel names it as its row does and shows nothing of the formula
    // shown before: no texts, no herbs.
    m_pickedFormulaName = entry.name;
    ResetFormulaDetailGrid();
    TemplateGridText::Write(formulaDetailGrid, 0, 1, 0, entry.name, kGrey);
    TemplateGridText::Write(formulaDetailGrid, 1, 1, 0, entry.source, kGrey);
    formulaHerbLines.Clear();
    ResetHerbGrid();
    // A pick that could not even be sent (no connection) is not read either.
    if (!m_formulaLookUp.Ask(entry.id, [&] { Request_outpatient_9002(entry.id); })) {
        formulaNotRead();
    }
    return 0;
}

// --- replies -----------------------------------------------------------------------------------------------

void M::fillBar(ToolBarEx& bar, TextArray& cache, const TextArray& rows, uint32_t colour, int32_t width)
{
    bar.DeleteButton(-1);
    cache = rows;
    for (const Text& row : rows) {
        bar.InsertButton(-1, ParseTemplateCategory(row).name, colour, width);
    }
}

// The bar a reply fills is the one whose request it answers, whether or not it repeats the parent it was asked for; one
// that names another parent fills nothing.
void M::OnReply_outpatient_9000(const ServerReply& reply)
{
    if (!ofThisOpening(reply)) {
        return;
    }
    const TemplateCategoryList list = ParseTemplateCategoryList(reply);
    const bool namesItsParent = list.parentId.IsEmpty() || list.parentId == reply.request->record;
    if (m_topCategories.Answers(reply)) {
        if (namesItsParent) {
            fillBar(topCategoryBar, topCategoryRows, list.rows, kBlack, kTopButtonWidth);
        }
        m_topCategories.Done(reply);
        if (!m_leftAfterTop.IsEmpty()) {
            askLeftCategories(m_leftAfterTop);
        }
        return;
    }
    if (!m_leftCategories.Answers(reply)) {
        return;
    }
    // The children of a top category the person has left since (a late answer to an earlier click) would pair their
    // positions with the top category chosen now.
    const auto top = static_cast<size_t>(templateTopCategoryId.ToInt64());
    const bool ofTheTopChosen = !templateTopCategoryName.IsEmpty() && top < topCategoryRows.Count()
                                && ParseTemplateCategory(topCategoryRows.Get(top)).id == reply.request->record;
    if (namesItsParent && ofTheTopChosen) {
        fillBar(leftCategoryBar, leftCategoryRows, list.rows, kGrey, kLeftButtonHeight);
        leftCategoryBar.SetHeight(kLeftButtonHeight * static_cast<int32_t>(list.rows.Count()) + 5);
    }
    m_leftCategories.Done(reply, namesItsParent && ofTheTopChosen);
}

// Only the list of the pair chosen now is shown: an answer for a pair chosen before, with the newer one waiting,
// leaves the list to the newer.
void M::OnReply_outpatient_9001(const ServerReply& reply)
{
    if (!ofThisOpening(reply) || !m_formulaList.Answers(reply)) {
        return;
    }
    formulaListGrid.LockUpdate();
    deleteRowsBelowHeader(formulaListGrid);
    formulaRows = ParseFormulaList(reply);
    std::vector<ListedRow> listed;
    for (const Text& row : formulaRows) {
        const FormulaListEntry entry = ParseFormulaListEntry(row);
        const int32_t r = formulaListGrid.InsertItem(-1, 1, 0, 40);
        TemplateGridText::Write(formulaListGrid, r, 0, 0, entry.name, kGrey);
        TemplateGridText::Write(formulaListGrid, r, 1, 1, entry.source, kGrey);
        listed.push_back({entry.id, {entry.name, entry.source}});
    }
    formulaListGrid.UnlockUpdate();
    m_formulaList.Done(reply);
    // The answer is to the list asked for last: the pair asked for then.
    m_listedPair = m_askedPair;
    if (m_addLookout.Watching() && m_listedPair == m_sentPair) {
        const ListOutcome outcome = m_addLookout.Read(reply, listed, true);
        if (outcome == ListOutcome::Done) {
            m_addLookout.Forget();
        }
        if (outcome != ListOutcome::Unknown) {
            templateEditor.FormulaFound(outcome == ListOutcome::Done);
        }
    }
}

void M::OnReply_outpatient_9002(const ServerReply& reply)
{
    // Only the answer for the formula picked now fills the panel, whatever its place among the replies: one for a
    // formula picked before, one naming a formula nobody picked, and one given up on fill nothing.
    if (!m_formulaLookUp.Answers(reply)) {
        return;
    }
    m_formulaLookUp.Done();
    const Formula formula = ParseFormula(reply);
    const Text values[] = {
        formula.name, formula.source, formula.indications, formula.functionsAndEffects, formula.adjustmentRules};
    for (int32_t row = 0; row < 5; ++row) {
        TemplateGridText::Write(formulaDetailGrid, row, 1, 0, values[row], kGrey);
    }
    formulaHerbLines = formula.herbLines;
    FillHerbGridFromIngredients();
}

// --- grids -------------------------------------------------------------------------------------------------

void M::ResetFormulaDetailGrid()
{
    AdvancedGridEx& grid = formulaDetailGrid;
    grid.LockUpdate();
    TemplateGridText::BuildFormulaFieldGrid(grid);
    grid.UnlockUpdate();
    grid.SetHeight(kFieldRowHeight * 5);
}

void M::ResetHerbGrid()
{
    AdvancedGridEx& grid = herbGrid;
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t column = 0; column < 5; ++column) {
        grid.InsertColumn(-1, 1, column < 4 ? herbGridCellWidth : herbGridCellWidth + 1);
        ControlInsertElement(grid, column, -1, 5);
        ControlSetElementAttribute_Text(grid, column, 0, 1, 10, herbGridNameWidth, 40, fontYaHei14, 1);
        ControlSetElementAttribute_Text(grid, column, 1, herbGridNameWidth, 10, herbGridDoseWidth, 40, fontYaHei14, 4);
        ControlSetElementAttribute_Text(
            grid, column, 2, herbGridNameWidth + herbGridDoseWidth, 10, 30, 40, fontYaHei14, 4);
        ControlSetElementAttribute_Text(grid, column, 4, 2, 40, herbGridNameWidth - 3, 20, fontYaHei12, 1);
    }
    grid.InsertItem(-1, 1, 0, kHerbRowHeight);
    TemplateGridText::WriteEmptyHerbTile(grid, 0, 0);
    grid.UnlockUpdate();
    grid.SetHeight(kHerbRowHeight * grid.GetItemCount() + 280);
}

void M::FillHerbGridFromIngredients()
{
    AdvancedGridEx& grid = herbGrid;
    grid.LockUpdate();
    grid.DeleteItem(-1, 0);
    grid.InsertItem(-1, 1, 0, kHerbRowHeight);
    for (size_t n = 0; n < formulaHerbLines.Count(); ++n) {
        if (n > 0 && n % 5 == 0) {
            grid.InsertItem(-1, 1, 0, kHerbRowHeight);
        }
        const auto row = static_cast<int32_t>(n / 5);
        const auto column = static_cast<int32_t>(n % 5);
        const PrescriptionHerb herb = ParsePrescriptionHerb(formulaHerbLines.Get(n));
        TemplateGridText::Write(grid, row, column, 0, herb.tcmname, kBlack);
        TemplateGridText::Write(grid, row, column, 1, herb.qty, kBlack);
        TemplateGridText::Write(grid, row, column, 2, herb.saleUnit, kBlack);
        TemplateGridText::WriteTisane(grid, row, column, herb.tisane);
    }
    grid.SetHeight(kHerbRowHeight * grid.GetItemCount() + 280);
    grid.UnlockUpdate();
}
