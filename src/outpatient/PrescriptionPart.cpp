/*
 * Runs the herb prescription as a grid of tiles, with one floating edit box that takes first a
 * herb's name and then its dose. The herbs are JSON lines in the consultation state, the tiles are
 * drawn from them, and herbCellRow, herbCellColumn and herbCellElement tell which tile and stage
 * the box serves. Typing a name starts a search, pickHerb turns a list row into a line and opens
 * the dose stage, and enterDose stores the dose and moves on to the next tile. Changed lines go to
 * the draft through SaveHerbDraft, and the totals are worked out again from the lines.
 */
#include "outpatient/PrescriptionPart.h"

#include "common/JsonObject.h"
#include "common/Number.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/replies/TemplateReplies.h"
#include "outpatient/ConsultationState.h"
#include "outpatient/PickListKeys.h"
#include "outpatient/PickListNoAnswer.h"
#include "outpatient/PickListPlace.h"
#include "outpatient/RecordDraft.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PickListEnter.h"

#include <algorithm>
#include <optional>

using namespace PageTemplates;

namespace {

constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kLightGrey = 0xFFC0C0C0u;
constexpr int32_t kEntryHeight = 58;
// One pixel more than the picker's visible columns, whose widths in ResetHerbPickerGrid add up to
// 660; a wider column there needs a wider picker here.
constexpr int32_t kHerbPickerWidth = 661;
constexpr int32_t kHerbPickerHeight = 285;
// The stock (right-aligned) stands beside the origin (left-aligned): each text keeps this far from its column's sides.
constexpr int32_t kHerbPickerTextMargin = 6;
constexpr int32_t kDecoctionPanelWidth = 200;
constexpr int32_t kDecoctionPanelHeight = 280;

// The methods of the picker's buttons, in their order; "自备" marks a herb the patient brings.
constexpr std::array<const char*, 11> kMethods{
    "先煎", "后下", "包煎", "另煎", "先炒", "烊化", "冲服", "捣碎", "打粉", "另包", "自备"};

void setText(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, element, ElementProperty::kAll, 0, 0, text, colour);
}

Text editText(const EditBoxEx& box)
{
    return box.GetAttribute(EditBoxEx::kText).ToText();
}

} // namespace

PrescriptionPart::PrescriptionPart(ConsultationState& state,
                                   EditBoxEx& chargeBox,
                                   ScrollLayoutBoxEx& form,
                                   const ByteBuffer& skin)
    : m_state(state)
    , m_chargeBox(chargeBox)
    , m_form(form)
    , m_skin(skin)
{}

// The handlers keep a pointer to this part, so it must live as long as the table can call them.
// The herb entry has one change handler and one key handler for both of its stages; they tell the
// stages apart by herbCellElement.
void PrescriptionPart::RegisterActions(ControlActionTable& actions)
{
    actions.Add(ControlEventKind::GridElementClicked, prescriptionGrid, this, &PrescriptionPart::onGridElement);
    actions.Add(ControlEventKind::EditBoxTextChanged, herbEntryEdit, this, &PrescriptionPart::onHerbEntryChanged);
    actions.Add(ControlEventKind::EditBoxKeyDown, herbEntryEdit, this, &PrescriptionPart::onHerbEntryKey);
    // A herb is taken only from a list that answers the text now in the box.
    actions.Add(ControlEventKind::GridKeyDown, herbPickerGrid, [this](const ControlEventArgs& args) {
        // The arrow keys move the row before Enter is looked at; values[2] carries the key for
        // both checks.
        PickListKeys::Move(herbPickerGrid, args.values[2]);
        if (PickListKeys::IsEnter(args.values[2]) && m_state.herbSearch.Current()) {
            if (const std::optional<int32_t> row = PickListEnter::Row(herbPickerGrid, herbEntryEdit)) {
                pickHerb(*row);
            }
        }
        return 0;
    });
    // A double click passes its own row on, even the header's; pickHerb knows the header row by
    // its text and refuses it.
    actions.Add(ControlEventKind::GridItemDoubleClicked, herbPickerGrid, [this](const ControlEventArgs& args) {
        if (args.values[3] == AdvancedGridEx::kItemPickCode && m_state.herbSearch.Current()) {
            pickHerb(args.values[0]);
        }
        return 0;
    });
    actions.Add(ControlEventKind::EditBoxTextChanged, doseCountEdit, [this](const ControlEventArgs&) {
        m_doseGuard.Changed();
        RefreshPrescriptionTotal();
        return 0;
    });
    // Button i stands for kMethods[i], so the buttons must keep the order of that array and not
    // outnumber its eleven entries. The index is captured by value because the handler runs long
    // after the loop has ended.
    for (size_t i = 0; i < decoctionButtons.size(); ++i) {
        actions.Add(ControlEventKind::ButtonClicked, decoctionButtons[i], [this, i](const ControlEventArgs&) {
            ChangeHerbDecoction(Text(kMethods[i]), rememberDecoctionCheck.GetAttribute(8).ToInt() == 1 ? 1 : 0);
            return 0;
        });
    }
    // Cancelling sends an empty method through the same path as choosing one: the line loses its
    // method, the tile shows the grey 煎法 again, and with the remember box ticked the empty method
    // is sent too.
    actions.Add(ControlEventKind::ButtonClicked, decoctionCancelButton, [this](const ControlEventArgs&) {
        ChangeHerbDecoction(Text(), rememberDecoctionCheck.GetAttribute(8).ToInt() == 1 ? 1 : 0);
        return 0;
    });
    actions.Add(ControlEventKind::PictureBoxClicked, decoctionCloseImage, [this](const ControlEventArgs&) {
        decoctionPanel.SetVisual(false);
        return 0;
    });
}

// --- building and filling the tiles ---------------------------------------------------------------------------

namespace {

// Widens the dose text on both sides without moving its centre: with a name width of 120 and a
// dose width of 40 the text starts at 114, is 52 wide and ends at 166, still centred on 140.
constexpr int32_t kDoseOverhang = 6;
constexpr int32_t kCloseButtonSize = 20;

} // namespace

// Each grid column is one tile, and its elements are 0 the name, 1 the dose, 2 the unit, 3 the ×
// button and 4 the decoction method. showTile, showPlaceholder and the switch in onGridElement
// rely on these numbers, so they must change together.
void PrescriptionPart::buildTileColumns()
{
    AdvancedGridEx& grid = prescriptionGrid;
    const int32_t n = m_state.herbNameWidth;
    const int32_t d = m_state.herbDoseWidth;
    const int32_t last = m_state.herbTilesPerRow - 1;
    for (int32_t c = 0; c <= last; ++c) {
        grid.InsertColumn(-1, 1, kFirstColumnWidth);
        ControlInsertElement(grid, c, -1, 5);
        ControlSetElementAttribute_Text(grid, c, 0, 1, 10, n, 40, fontYaHei16, kLeftMiddle);
        // The dose stays on one line: on a narrow screen the dose column is narrower than "剂量", so its text
        // may reach 6 pixels into the name's and the unit's columns, about its own centre.
        ControlSetElementAttribute_Text(
            grid, c, 1, n - kDoseOverhang, 10, d + 2 * kDoseOverhang, 40, fontYaHei16, kCentre, -1);
        ControlSetElementAttribute_Text(grid, c, 2, n + d, 10, 30, 40, fontYaHei16, kCentre);
        // The last tile takes up to two pixels the others leave of the grid's width; the × ends inside its tile.
        const int32_t spare = std::clamp(grid.GetWidth() - (last + 1) * m_state.herbCellWidth, 0, 2);
        // With four tiles of 250 in a grid 1001 wide, one pixel is spare and the last tile becomes
        // 251 wide. A larger remainder is cut to 2, and a grid narrower than its tiles gives 0.
        const int32_t tileWidth = c == last ? m_state.herbCellWidth + spare : m_state.herbCellWidth;
        // The × normally follows the unit, but is pulled left where the tile is too narrow: with
        // name 120, dose 60 and a tile of 225, 210 is cut to 205, so that its 20 pixels end at the
        // tile's edge.
        const int32_t closeLeft = std::min(n + d + (c == last ? 32 : 30), tileWidth - kCloseButtonSize);
        ControlSetElementAttribute_Button(
            grid, c, 3, closeLeft, -1, kCloseButtonSize, kCloseButtonSize, m_skin, fontYaHei16);
        ControlSetElementAttribute_Text(grid, c, 4, 2, 40, n - 3, 20, fontYaHei14, kLeftMiddle);
        grid.SetColumnAttribute(c, tileWidth);
    }
}

// Builds an empty grid with one free tile and drops an open name entry without putting its held
// line back. The herb lines in the state are not touched; AddHerbRows draws them. The columns must
// exist before the row is filled, since showPlaceholder writes into their elements.
void PrescriptionPart::ResetPrescriptionGrid()
{
    m_nameEntryOpen = false;
    m_tileHeld = Text();
    AdvancedGridEx& grid = prescriptionGrid;
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    buildTileColumns();
    grid.InsertItem(-1, 1, 0, kTileRowHeight);
    showPlaceholder(0, 0);
    grid.UnlockUpdate();
    FitPanels();
}

// pickHerb reads columns 0, 1 and 2 as ID, name and price, and knows the header row by the title
// 药材名, so neither the order nor that title can change alone. The ID column has width 0: it is
// there to be read, not seen.
void PrescriptionPart::ResetHerbPickerGrid()
{
    BuildPickList(herbPickerGrid,
                  {{"药品ID", 0, kLeftMiddle},
                   {"药材名", 100, kLeftMiddle},
                   {"价格", 80, kRightMiddle},
                   {"单位", 80, kRightMiddle},
                   {"库存", 100, kRightMiddle},
                   {"厂家产地", 150, kLeftMiddle},
                   {"有效期至", 150, kLeftMiddle}},
                  kHerbPickerTextMargin);
    herbPickerGrid.SetItemHeight(0, kHerbRowHeight);
    PickListNoAnswer::Prepare(herbPickerGrid, kHerbRowHeight);
}

// The usage group hangs below the grid and the area encloses both, so this must run whenever the
// number of tile rows changes. The heights build on each other: the grid first, then the group's
// top, then the area.
void PrescriptionPart::FitPanels()
{
    const int32_t height = prescriptionGrid.GetItemCount() * kTileRowHeight + kGridExtra;
    prescriptionGrid.SetHeight(height);
    usageGroup.SetTop(height + kUsageGap);
    prescriptionArea.SetHeight(height + kUsageGap + usageGroup.GetHeight());
}

void PrescriptionPart::showTile(int32_t row, int32_t column, const Text& herbLine)
{
    JsonObject herb;
    herb.Parse(herbLine);
    // A line without its herb (its name box emptied) is no herb of the prescription, and its tile shows none.
    if (herb.GetString("tcmname").IsEmpty()) {
        showPlaceholder(row, column);
        return;
    }
    AdvancedGridEx& grid = prescriptionGrid;
    setText(grid, row, column, 0, herb.GetString("tcmname"), kBlack);
    setText(grid, row, column, 1, herb.GetString("qty"), kBlack);
    setText(grid, row, column, 2, herb.GetString("sale_unit"), kBlack);
    ControlSetElementData_Button(grid, kCellElement, row, column, 3, ElementProperty::kAll, 0, 0, Text("×"), kGrey);
    const Text method = herb.GetString("tisane");
    // Without a method the tile shows the word 煎法 in light grey as an invitation to click; a
    // chosen method stands out in magenta. ChangeHerbDecoction draws the element by the same rule.
    setText(grid, row, column, 4, method.IsEmpty() ? Text("煎法") : method, method.IsEmpty() ? kLightGrey : kMagenta);
}

// The words are also markers: onGridElement and enterDose take a tile whose name reads 药名 for a
// free one, and a dose reading 剂量 opens an empty box. Changing a word here means changing those
// comparisons too.
void PrescriptionPart::showPlaceholder(int32_t row, int32_t column)
{
    AdvancedGridEx& grid = prescriptionGrid;
    setText(grid, row, column, 0, Text("药名"), kGrey);
    setText(grid, row, column, 1, Text("剂量"), kGrey);
    setText(grid, row, column, 2, Text("克"), kGrey);
    ControlSetElementData_Button(grid, kCellElement, row, column, 3, ElementProperty::kAll, 0, 0, Text("×"), kGrey);
    setText(grid, row, column, 4, Text("煎法"), kLightGrey);
}

// Draws all tiles afresh from the lines and leaves one free tile after the last herb. With three
// tiles per row, four herbs fill row 0 and the first tile of row 1, and the free tile is row 1,
// column 1. It also hides the entry box and resets the stage to the name, so a caller that wants
// the box open must set it up afterwards.
void PrescriptionPart::AddHerbRows()
{
    AdvancedGridEx& grid = prescriptionGrid;
    grid.LockUpdate();
    grid.DeleteItem(-1, 0);
    grid.InsertItem(-1, 1, 0, kTileRowHeight);
    int32_t row = 0;
    int32_t column = 0;
    for (const Text& line : m_state.herbLines) {
        // The row is added only when a further herb needs it, so a list that exactly fills its
        // rows leaves the loop with column equal to the tiles per row.
        if (column == m_state.herbTilesPerRow) {
            ++row;
            grid.InsertItem(-1, 1, 0, kTileRowHeight);
            column = 0;
        }
        showTile(row, column, line);
        ++column;
    }
    RefreshPrescriptionTotal();
    // Three herbs at three per row end here with column 3: a new row is opened so that the free
    // tile has a place at row 1, column 0.
    if (column == m_state.herbTilesPerRow) {
        ++row;
        grid.InsertItem(-1, 1, 0, kTileRowHeight);
        column = 0;
    }
    showPlaceholder(row, column);
    m_state.herbCellElement = 0;
    // Every tile shows its line now: no name is being typed.
    m_nameEntryOpen = false;
    herbEntryEdit.SetVisual(false);
    grid.SetItemSelected(row, column, row, column, 1);
    FitPanels();
    grid.UnlockUpdate();
}

// The prescription counts at least one dose: a number below 1 in the box gives 1, and one beyond
// the 32-bit range is cut to its maximum before the cast.
int32_t PrescriptionPart::DoseCount() const
{
    const int64_t doses = editText(doseCountEdit).ToInt64();
    return doses < 1 ? 1 : static_cast<int32_t>(std::min<int64_t>(doses, INT32_MAX));
}

// Each herb's price for one dose is rounded to two decimals before it is added, and the sum is
// then multiplied by the doses. Two herbs at 0.333 with quantity 10 give 3.33 each, 6.66 together
// and 46.62 for 7 doses. Rounding only at the end could give another total.
void PrescriptionPart::RefreshPrescriptionTotal()
{
    double sum = 0;
    for (const Text& line : m_state.herbLines) {
        JsonObject herb;
        herb.Parse(line);
        sum += Number::Round(
            Number::ParseLeading(herb.GetString("price_per_unit")) * Number::ParseLeading(herb.GetString("qty")), 2);
    }
    m_state.prescriptionAmount = DoseCount() * sum;
    prescriptionTotalLabel.SetAttribute(LabelEx::kText,
                                        Text("¥  ") + Text::FromNumberFixed(m_state.prescriptionAmount, 2) + " 元");
    showVisitTotal();
}

// The charge box shows items and prescription together, so it has to be written again when either
// amount changes; here the item amount is taken as it stands in the state.
void PrescriptionPart::showVisitTotal()
{
    m_chargeBox.SetAttribute(EditBoxEx::kText,
                             Text::FromNumberFixed(m_state.itemAmount + m_state.prescriptionAmount, 2));
}

// Sets the method of the herb in the tile last clicked, in its line first and then in the tile,
// and writes the draft. An empty method clears it.
void PrescriptionPart::ChangeHerbDecoction(const Text& method, int32_t remember)
{
    const int32_t index = m_state.HerbIndex(m_state.herbCellRow, m_state.herbCellColumn);
    // The tile may have lost its herb since the picker opened; there is then no line to change.
    if (index < 0 || static_cast<size_t>(index) >= m_state.herbLines.size()) {
        return;
    }
    JsonObject herb;
    herb.Parse(m_state.herbLines[static_cast<size_t>(index)]);
    herb.SetString("tisane", method);
    const Text herbId = herb.GetString("ID");
    m_state.herbLines[static_cast<size_t>(index)] = herb.ToText();
    setText(prescriptionGrid,
            m_state.herbCellRow,
            m_state.herbCellColumn,
            4,
            method.IsEmpty() ? Text("煎法") : method,
            method.IsEmpty() ? kLightGrey : kMagenta);
    SaveHerbDraft();
    decoctionPanel.SetVisual(false);
    if (remember == 1) {
        // The method is remembered for the herb's ID, not for this tile, and only when the box was
        // ticked at the moment of the click.
        Request_outpatient_1005(herbId, method);
    }
}

// The mark follows every line, the last one included: lines A and B give A//B//, and no lines give
// an empty text. A line blanked in the name box still contributes its mark.
Text PrescriptionPart::HerbLinesText() const
{
    Text value;
    for (const Text& line : m_state.herbLines) {
        value += line + "//";
    }
    return value;
}

// The whole list is written each time, under the current record number, so every change to the
// lines must be followed by a call here or the draft stays behind them. A failed write is told to
// the doctor and leaves the lines in memory as they are.
void PrescriptionPart::SaveHerbDraft()
{
    if (!RecordDraft::Write(m_state.currentRecordNumber, Text("project_2"), HerbLinesText())) {
        RecordDraft::Tell(m_state, RecordDraft::Trouble::Write, prescriptionTitleBar);
    }
}

// --- events -----------------------------------------------------------------------------------------------------

void PrescriptionPart::openNameEntry()
{
    const int32_t index = m_state.HerbIndex(m_state.herbCellRow, m_state.herbCellColumn);
    const bool hasLine = index >= 0 && static_cast<size_t>(index) < m_state.herbLines.size();
    // The line is kept as it was before typing, because emptying the box blanks it and
    // LeaveHerbTile may have to put it back. A free tile has no line, so an empty text is held.
    // The tile's row and column must be set before this is called.
    m_tileHeld = hasLine ? m_state.herbLines[static_cast<size_t>(index)] : Text();
    m_nameEntryOpen = true;
}

// Ends a name entry that was left without a pick. Text left in the box counts as an unfinished
// search, so the held line comes back; an emptied box counts as taking the herb out, so the line
// stays blank. If 当归 was in the tile and 黄 is typed over it, the tile shows 当归 again and the
// message says so.
void PrescriptionPart::LeaveHerbTile(bool tell)
{
    if (!m_nameEntryOpen) {
        return;
    }
    // Cleared before the rest, so that a second call returns at once and the repeated click in
    // onGridElement does not come back here.
    m_nameEntryOpen = false;
    // No answer to what was typed there opens the list again.
    m_state.herbSearch.Forget();
    herbPickerGrid.SetVisual(false);
    // The text and the index are read before AddHerbRows hides the box and draws the grid again.
    const Text typed = editText(herbEntryEdit);
    const int32_t index = m_state.HerbIndex(m_state.herbCellRow, m_state.herbCellColumn);
    if (!typed.IsEmpty() && index >= 0 && static_cast<size_t>(index) < m_state.herbLines.size()) {
        m_state.herbLines[static_cast<size_t>(index)] = m_tileHeld;
    }
    JsonObject held;
    held.Parse(m_tileHeld);
    const Text heldName = held.GetString("tcmname");
    // The tiles are drawn again from the lines the save sends.
    AddHerbRows();
    SaveHerbDraft();
    // Nothing is told when the box was emptied or still holds the tile's own name, as after
    // opening a tile and leaving it unchanged.
    if (tell && !typed.IsEmpty() && typed != heldName) {
        Notification::PopUp(Text("门诊操作"),
                            Text("（") + typed + "）没有选择药材，"
                                + (heldName.IsEmpty() ? Text("没有加入处方") : Text("这一格仍是") + heldName),
                            Text("确认"),
                            1,
                            prescriptionGrid,
                            2000);
    }
}

// The position is relative to the grid, which is why the handlers that place the lists add the
// tops of the grid, the area and the form to it.
void PrescriptionPart::placeHerbEntry(int32_t left, int32_t width, const Text& text)
{
    herbEntryEdit.SetRect(left, m_state.herbCellRow * kTileRowHeight + 1, width, kEntryHeight);
    herbEntryEdit.SetAttribute(EditBoxEx::kText, text);
    herbEntryEdit.SetVisual(true);
    herbEntryEdit.SetFocus();
    herbEntryEdit.SetInsertCursor(0);
}

// Handles a click on one element of a tile. A name or dose click moves the entry box there, ×
// removes the herb and the method element opens or closes the decoction panel; a click on the unit
// only makes the tile the current one.
int32_t PrescriptionPart::onGridElement(const ControlEventArgs& args)
{
    const int32_t row = args.values[1];
    const int32_t column = args.values[2];
    const int32_t element = args.values[3];
    AdvancedGridEx& grid = prescriptionGrid;
    const Text clicked = ControlGetElementData_Text(grid, kCellElement, row, column, element);
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    // The tile whose name was being typed is left first; it is drawn again as it now stands.
    if (m_nameEntryOpen) {
        // The click is handled a second time from the start because the redraw may have changed
        // the tile's text. The name entry is closed by then, so this repeats only once.
        LeaveHerbTile();
        return onGridElement(args);
    }
    // Set only after the former tile has been left, since LeaveHerbTile finds that tile's line
    // through these same fields.
    m_state.herbCellRow = row;
    m_state.herbCellColumn = column;
    m_state.herbCellElement = element;
    const int32_t index = m_state.HerbIndex(row, column);
    const Text name = ControlGetElementData_Text(grid, kCellElement, row, column, 0);
    switch (element) {
    case 0:
        placeHerbEntry(column * m_state.herbCellWidth + (column == 0 ? 1 : 0),
                       m_state.herbNameWidth,
                       clicked == Text("药名") ? Text() : clicked);
        openNameEntry();
        break;
    case 1:
        // A dose needs a line to go into, so a free tile is refused before the box is moved.
        if (name == Text("药名") || name.IsEmpty()) {
            Notification::PopUp(grid, Text(), Text("请先输入药品名称！"), Text("确定&&取消"), 1, 2000);
            break;
        }
        decoctionPanel.SetVisual(false);
        herbPickerGrid.SetVisual(false);
        placeHerbEntry(column * m_state.herbCellWidth + m_state.herbNameWidth,
                       m_state.herbDoseWidth,
                       clicked == Text("剂量") ? Text() : clicked);
        break;
    case 3:
        if (m_state.herbLines.empty()) {
            Notification::PopUp(
                prescriptionArea, Text("门诊操作"), Text("没有药品可以删除"), Text("确定&&取消"), 1, 2000);
            AddHerbRows();
        } else if (static_cast<size_t>(index) >= m_state.herbLines.size()) {
            Notification::PopUp(grid, Text("门诊操作"), Text("没有药品可以删除！"), Text("确定&&取消"), 1, 2000);
            AddHerbRows();
        } else {
            // Removing the line closes the gap: the herbs behind it move up one tile, so the whole
            // grid is drawn again rather than this tile alone.
            m_state.herbLines.Remove(static_cast<size_t>(index));
            SaveHerbDraft();
            AddHerbRows();
        }
        break;
    case 4:
        herbEntryEdit.SetVisual(false);
        if (name.IsEmpty() || name == Text("药名")) {
            Notification::PopUp(grid, Text("煎法操作"), Text("请先输入药品！"), Text("确定&&取消"), 1, 2000);
        } else if (decoctionPanel.GetVisual()) {
            decoctionPanel.SetVisual(false);
        } else {
            herbPickerGrid.SetVisual(false);
            // The panel is placed in the form's surroundings, not in the grid, so the tops of all
            // the nested parts are added up and the scroll position is taken off; otherwise it
            // would miss the tile in a scrolled form.
            const int32_t tileTop = prescriptionArea.GetTop() + m_form.GetTop() - m_form.ScrollPosition()
                                    + prescriptionGrid.GetTop() + row * kTileRowHeight;
            const PickListPlace::Place place =
                PickListPlace::ByEntry(tileTop + kTileRowHeight + 1,
                                       tileTop,
                                       kDecoctionPanelHeight,
                                       m_form.GetTop(),
                                       m_state.PickListFoot(m_form.GetTop() + m_form.GetHeight()));
            decoctionPanel.SetRect(m_form.GetLeft() + column * m_state.herbCellWidth + 19,
                                   place.top,
                                   kDecoctionPanelWidth,
                                   kDecoctionPanelHeight);
            decoctionPanel.SetVisual(true);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Follows every change of the box, in the name stage as a search and in the dose stage as a direct
// edit of the line. Emptying the box hides the list and drops the search; in the dose stage the
// line then keeps its last quantity.
int32_t PrescriptionPart::onHerbEntryChanged(const ControlEventArgs& /*args*/)
{
    const Text text = editText(herbEntryEdit);
    const int32_t index = m_state.HerbIndex(m_state.herbCellRow, m_state.herbCellColumn);
    const bool hasLine = index >= 0 && static_cast<size_t>(index) < m_state.herbLines.size();
    if (text.IsEmpty()) {
        if (hasLine && m_state.herbCellElement == 0) {
            // The line is blanked, not removed, so the herbs behind it keep their tiles and the
            // index of this one stays valid. showTile draws a blank line as a free tile, and
            // pickHerb can fill it again.
            m_state.herbLines[static_cast<size_t>(index)] = Text();
        }
        herbPickerGrid.SetVisual(false);
        m_state.herbSearch.Forget();
        return 0;
    }
    if (m_state.herbCellElement == 0) {
        const int32_t entryTop = m_form.GetTop() - m_form.ScrollPosition() + prescriptionArea.GetTop()
                                 + prescriptionGrid.GetTop() + herbEntryEdit.GetTop();
        // With an entry top of 400 and a box height of 58 the list would start at 460 and end at
        // 745. If the area runs from 100 to 700 it does not fit below, but the 300 pixels above
        // hold its 285, so it opens at 115 and ends at the entry.
        const PickListPlace::Place place =
            PickListPlace::ByEntry(entryTop + herbEntryEdit.GetHeight() + 2,
                                   entryTop,
                                   kHerbPickerHeight,
                                   m_form.GetTop(),
                                   m_state.PickListFoot(m_form.GetTop() + m_form.GetHeight()));
        const int32_t left = m_form.GetLeft() + herbEntryEdit.GetLeft() + 19;
        // Keeps the picker inside the page with 5 pixels to spare: on a page 1024 wide, a left of
        // 500 becomes 358. While the page width is not known, the left stays as computed.
        herbPickerGrid.SetRect(m_state.pageWidth > 0 ? std::min(left, m_state.pageWidth - kHerbPickerWidth - 5) : left,
                               place.top,
                               kHerbPickerWidth,
                               place.height);
        decoctionPanel.SetVisual(false);
        herbPickerGrid.SetVisual(true);
        // Until the list answers this text it offers none of the last one's rows: an Enter or a double click
        // meanwhile takes no herb of the text typed before.
        PickListKeys::OfferNothing(herbPickerGrid);
        // The request holds its own copy of the text, so it does not depend on what the box
        // contains when it is sent.
        m_state.AskSearch(m_state.herbSearch, [text] { Request_outpatient_1002(text); });
    } else if (m_state.herbCellElement == 1) {
        setText(prescriptionGrid, m_state.herbCellRow, m_state.herbCellColumn, 1, text, kBlack);
        if (hasLine) {
            // The quantity goes into the line with each keystroke, because the total refreshed
            // below is worked out from the lines and not from the tiles.
            m_state.herbLines[static_cast<size_t>(index)] =
                WithHerbQuantity(m_state.herbLines[static_cast<size_t>(index)], text);
        }
        RefreshPrescriptionTotal();
    }
    SaveHerbDraft();
    return 0;
}

int32_t PrescriptionPart::onHerbEntryKey(const ControlEventArgs& args)
{
    // Whatever the key, the picked row stays in view while the doctor types.
    PickListKeys::Move(herbPickerGrid, args.values[2]);
    if (PickListKeys::IsEnter(args.values[2])) {
        enterDose();
    }
    return 0;
}

// Enter in the dose stage: the dose goes into the tile and its line, and the editor moves on to the next tile.
void PrescriptionPart::enterDose()
{
    if (m_state.herbCellElement == 0) {
        // Enter while a name is typed goes on to the pick list, which takes the herb it shows as picked. The
        // key is queued: the list's handler runs after this one has returned, so the dose stage starts then.
        // While the answer to the box's text is on its way the Enter is kept, and taken when that answer comes.
        // With no list shown for the box's text the Enter is a stray one: the keys stay in the box.
        if (m_state.herbSearch.KeepEnter()) {
            return;
        }
        if (!m_state.herbSearch.Current() || !PickListEnter::Row(herbPickerGrid, herbEntryEdit)) {
            return;
        }
        herbPickerGrid.SetFocus();
        Keyboard::PressEnter(herbPickerGrid);
        return;
    }
    // Only the name and dose stages take Enter; past this point the box holds a dose.
    if (m_state.herbCellElement != 1) {
        return;
    }
    const Text dose = editText(herbEntryEdit);
    if (dose.IsEmpty()) {
        Notification::PopUp(Text("门诊操作"), Text("请输入剂量"), Text("确认"), 1, prescriptionGrid, 1500);
        return;
    }
    setText(prescriptionGrid, m_state.herbCellRow, m_state.herbCellColumn, 1, dose, kBlack);
    if (m_state.herbLines.empty()) {
        return;
    }
    const int32_t index = m_state.HerbIndex(m_state.herbCellRow, m_state.herbCellColumn);
    if (index >= 0 && static_cast<size_t>(index) < m_state.herbLines.size()) {
        JsonObject old;
        old.Parse(m_state.herbLines[static_cast<size_t>(index)]);
        JsonObject herb;
        herb.SetString("ID", old.GetString("ID"));
        herb.SetString("tcmname", old.GetString("tcmname"));
        herb.SetString("qty", dose);
        herb.SetString("sale_unit", Text("克"));
        herb.SetString("price_per_unit", old.GetString("price_per_unit"));
        herb.SetString("tisane", Text());
        m_state.herbLines[static_cast<size_t>(index)] = herb.ToText();
        SaveHerbDraft();
    }
    m_state.pickedHerbId = Text();
    m_state.pickedHerbName = Text();
    m_state.herbCellElement = 0;
    // Past the last tile of a row the entry goes on to the first of the next: with three per row,
    // column 2 becomes 3 and then column 0 one row down.
    if (++m_state.herbCellColumn >= m_state.herbTilesPerRow) {
        m_state.herbCellColumn = 0;
        ++m_state.herbCellRow;
    }
    const Text next =
        ControlGetElementData_Text(prescriptionGrid, kCellElement, m_state.herbCellRow, m_state.herbCellColumn, 0);
    // After the last herb the next tile is the free one left by AddHerbRows, so name and dose
    // entry go on without the mouse. When the dose of an earlier herb is changed, the next tile
    // holds a herb and the box closes instead of offering to overwrite it.
    if (next == Text("药名")) {
        herbEntryEdit.SetRect(m_state.herbCellColumn * m_state.herbCellWidth + (m_state.herbCellColumn == 0 ? 1 : 0),
                              m_state.herbCellRow * kTileRowHeight + 1,
                              m_state.herbNameWidth,
                              kEntryHeight);
        herbEntryEdit.SetAttribute(EditBoxEx::kText, Text());
        // Comes after the row and column have moved on, so that the line held is that of the new
        // tile.
        openNameEntry();
    } else {
        herbEntryEdit.SetVisual(false);
    }
    RefreshPrescriptionTotal();
}

// Takes a picker row into the current tile. All refusals (no row, no ID, a herb already
// prescribed) come before the first change to the tile or the lines, so a refused pick has nothing
// to undo.
void PrescriptionPart::pickHerb(int32_t row)
{
    AdvancedGridEx& picker = herbPickerGrid;
    Text id = ControlGetElementData_Text(picker, kCellElement, row, 0, 0);
    Text name = ControlGetElementData_Text(picker, kCellElement, row, 1, 0);
    const Text price = ControlGetElementData_Text(picker, kCellElement, row, 2, 0);
    // The header row reads as a row like the others; its title in the name column marks it, and
    // clearing both texts sends it into the refusal for nothing picked.
    if (name == Text("药材名")) {
        id = Text();
        name = Text();
    }
    // A row without its ID names no herb of the catalogue: it would go as {"ID":""}, and the tile stays as it was.
    if (!name.IsEmpty() && id.IsEmpty()) {
        Notification::PopUp(Text("门诊操作"),
                            Text("（") + name + "）缺少药品ID，无法添加，请到库存核对该药品！",
                            Text("确认"),
                            1,
                            prescriptionGrid,
                            2000);
        picker.SetFocus();
        return;
    }
    m_state.pickedHerbId = id;
    m_state.pickedHerbName = name;
    // A refused pick leaves the tile as it was: the grid shows no herb that is not in the prescription.
    if (name.IsEmpty()) {
        Notification::PopUp(Text("门诊操作"), Text("请先选择要添加的药材"), Text("确认"), 1, prescriptionGrid, 2000);
        // The doctor goes on typing the name where it stands: the caret after what was typed (-1).
        herbEntryEdit.SetFocus();
        herbEntryEdit.SetInsertCursor(-1);
        return;
    }
    // A herb is in the prescription when a line carries its very ID, not when the ID merely occurs in the text.
    for (const Text& line : m_state.herbLines) {
        JsonObject herb;
        herb.Parse(line);
        // The IDs are compared whole, so 12 is not taken for a repeat of 123. Blanked lines carry
        // no ID and do not match.
        if (herb.Has("ID") && herb.GetString("ID") == id) {
            Notification::PopUp(
                Text("门诊操作"), Text("（") + name + "）药材重复 !", Text("确认"), 1, prescriptionGrid, 2000);
            picker.SetFocus();
            return;
        }
    }
    setText(prescriptionGrid, m_state.herbCellRow, m_state.herbCellColumn, 0, name, kBlack);
    JsonObject herb;
    herb.SetString("ID", id);
    herb.SetString("tcmname", name);
    // The quantity stays empty until the dose stage fills it.
    herb.SetString("qty", Text());
    herb.SetString("sale_unit", Text("克"));
    herb.SetString("price_per_unit", price);
    herb.SetString("tisane", Text());
    const int32_t index = m_state.HerbIndex(m_state.herbCellRow, m_state.herbCellColumn);
    // A tile that already has a line, even a blank one, gets it replaced in place; the free tile
    // behind the last herb has none, so its herb is appended.
    if (index >= 0 && static_cast<size_t>(index) < m_state.herbLines.size()) {
        m_state.herbLines[static_cast<size_t>(index)] = herb.ToText();
    } else {
        m_state.herbLines.Add(herb.ToText());
    }
    // The redraw also closes the name entry. Without that, a later LeaveHerbTile would put the
    // held line back over the herb just picked. It hides the box and resets the stage as well, so
    // the dose stage is set up only after it.
    AddHerbRows();
    picker.SetVisual(false);
    m_state.herbSearch.Forget();
    // Must be set before the box is cleared: in the name stage an empty box makes
    // onHerbEntryChanged blank the line, which would lose the herb just added.
    m_state.herbCellElement = 1;
    herbEntryEdit.SetRect(m_state.herbNameWidth + 1 + m_state.herbCellWidth * m_state.herbCellColumn,
                          m_state.herbCellRow * kTileRowHeight + 1,
                          m_state.herbDoseWidth,
                          kEntryHeight);
    herbEntryEdit.SetAttribute(EditBoxEx::kText, Text());
    herbEntryEdit.SetVisual(true);
    herbEntryEdit.SetFocus();
    herbEntryEdit.SetInsertCursor(0);
    // Written last, when the lines already hold the new herb, so the draft has it even if no dose
    // is ever typed.
    SaveHerbDraft();
}
