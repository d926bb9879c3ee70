#include "outpatient/FeeItemPart.h"

#include "common/JsonObject.h"
#include "common/Number.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/TypedAmount.h"
#include "outpatient/ConsultationState.h"
#include "outpatient/PickListKeys.h"
#include "outpatient/PickListPlace.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/TextHelpers.h"

#include <algorithm>

using namespace PageTemplates;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr int32_t kItemPickerHeight = 300;
// The close cross at the list's right end: 25 pixels from 30 before the end, with a gap before it.
constexpr int32_t kCrossRoom = 35;
// What the form shows beyond an entry box it turns into view.
constexpr int32_t kViewMargin = 10;
constexpr uint32_t kGreen = 0xFF008000u;
constexpr uint32_t kBlue = 0xFF0088FFu;

void setText(AdvancedGridEx& grid, int32_t row, int32_t column, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, 0, ElementProperty::kAll, 0, 0, text, colour);
}

Text cell(const AdvancedGridEx& grid, int32_t row, int32_t column)
{
    return ControlGetElementData_Text(grid, kCellElement, row, column, 0);
}

// Status colours; an unknown status has none and is not shown.
bool statusColour(const Text& status, uint32_t* colour)
{
    if (status == Text("充值")) {
        *colour = kGreen;
    } else if (status == Text("消费")) {
        *colour = kBlue;
    } else if (status == Text("-")) {
        *colour = kGrey;
    } else {
        return false;
    }
    return true;
}

bool isCharged(const Text& status)
{
    return status == Text("-") || status == Text("充值");
}

} // namespace

FeeItemPart::FeeItemPart(ConsultationState& state,
                         EditBoxEx& chargeBox,
                         ScrollLayoutBoxEx& form,
                         std::function<bool()> patientReady)
    : m_state(state)
    , m_chargeBox(chargeBox)
    , m_form(form)
    , m_patientReady(std::move(patientReady))
{}

void FeeItemPart::RegisterActions(ControlActionTable& actions)
{
    actions.Add(ControlEventKind::GridElementClicked, itemGrid, this, &FeeItemPart::onGridElement);
    actions.Add(ControlEventKind::EditBoxTextChanged, itemEntryEdit, this, &FeeItemPart::onItemEntryChanged);
}

void FeeItemPart::ResetItemGrid()
{
    AdvancedGridEx& grid = itemGrid;
    const int32_t w = grid.GetWidth();
    struct Column
    {
        const char* header;
        int32_t width;
        int32_t align;
        int32_t inset;
    };
    Column columns[] = {{"序", w * 50 / 800 + 3, kCentre, 0},
                        {"项目名称", w * 300 / 800, kLeftMiddle, 5},
                        {"数量", w * 80 / 800, kCentre, 0},
                        {"单位", w * 80 / 800, kCentre, 0},
                        {"价格", w * 80 / 800, kRightMiddle, 0},
                        {"状态", w * 150 / 800, kCentre, 0},
                        {"操作", w * 60 / 800, kCentre, 0},
                        {"", 0, kCentre, 0}};
    // The price keeps room for a figure as wide as 12345.67 on the smaller screens (1000.00 read "000.00" at
    // 1280): the status gives what it can spare beside its longest text, the item's name the rest.
    const int32_t lacking = std::max(0, MoneyColumnWidth(fontYaHei16, columns[4].inset) - columns[4].width);
    const int32_t statusSpare = std::max(0, columns[5].width - (MeasureTextWidth(Text("已发药"), fontYaHei16) + 16));
    columns[4].width += lacking;
    columns[5].width -= std::min(lacking, statusSpare);
    columns[1].width -= lacking - std::min(lacking, statusSpare);
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t c = 0; c < 8; ++c) {
        const Column& column = columns[c];
        grid.InsertColumn(-1, 1, kFirstColumnWidth);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(
            grid, c, 0, column.inset, 0, column.width, kRowHeight, fontYaHei16, column.align);
        grid.SetColumnAttribute(c, column.width);
    }
    grid.InsertItem(-1, 1, 0, kRowHeight);
    for (int32_t c = 0; c < 8; ++c) {
        setText(grid, 0, c, Text(columns[c].header), kHeaderColour);
    }
    appendEntryRow(1);
    grid.UnlockUpdate();
    fitHeights();
}

// The row where the next item is typed: its number, no name or quantity yet.
void FeeItemPart::appendEntryRow(int32_t number)
{
    AdvancedGridEx& grid = itemGrid;
    const int32_t row = grid.InsertItem(-1, 1, 0, kRowHeight);
    setText(grid, row, 0, Text::FromInt(number), kGrey);
    setText(grid, row, 1, Text(), kGrey);
    setText(grid, row, 2, Text(), kGrey);
    setText(grid, row, 3, Text("-"), kGrey);
    setText(grid, row, 4, Text("-"), kGrey);
    setText(grid, row, 5, Text("-"), kGrey);
    setText(grid, row, 6, Text("-"), kRed);
    setText(grid, row, 7, Text(), kRed);
}

void FeeItemPart::fitHeights()
{
    itemGrid.SetHeight(itemGrid.GetItemCount() * kRowHeight);
    itemArea.SetHeight(itemGrid.GetHeight() + kAreaExtra);
}

void FeeItemPart::FillItemGridFromRecord()
{
    AdvancedGridEx& grid = itemGrid;
    grid.LockUpdate();
    grid.DeleteItem(1, grid.GetItemCount() - 1);
    double sum = 0;
    int32_t number = 0;
    for (const Text& line : m_state.itemLines) {
        ++number;
        const int32_t row = grid.InsertItem(-1, 1, 0, kRowHeight);
        JsonObject item;
        item.Parse(line);
        setText(grid, row, 0, Text::FromInt(number), kGrey);
        for (int32_t c = 1; c <= 4; ++c) {
            setText(grid, row, c, item.GetString(std::to_string(c)), kGrey);
        }
        const Text status = item.GetString("5");
        uint32_t colour = 0;
        const bool known = statusColour(status, &colour);
        setText(grid, row, 5, known ? status : Text(), colour);
        setText(grid, row, 6, Text("删除"), kRed);
        setText(grid, row, 7, item.GetString("6"), kRed);
        if (isCharged(status)) {
            sum +=
                Number::Round(Number::ParseLeading(item.GetString("2")) * Number::ParseLeading(item.GetString("4")), 2);
        }
    }
    appendEntryRow(number + 1);
    fitHeights();
    grid.UnlockUpdate();
    m_state.itemAmount = sum;
}

Text FeeItemPart::SumItemGrid()
{
    AdvancedGridEx& grid = itemGrid;
    double sum = 0;
    for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
        if (cell(grid, row, 1).IsEmpty()) {
            continue;
        }
        if (isCharged(cell(grid, row, 5))) {
            sum += Number::ParseLeading(cell(grid, row, 4)) * Number::ParseLeading(cell(grid, row, 2));
        }
    }
    m_state.itemAmount = sum;
    m_chargeBox.SetAttribute(EditBoxEx::kText,
                             Text::FromNumberFixed(m_state.itemAmount + m_state.prescriptionAmount, 2));
    return Text::FromNumberFixed(sum, 2);
}

int32_t FeeItemPart::onGridElement(const ControlEventArgs& args)
{
    const int32_t row = args.values[1];
    const int32_t column = args.values[2];
    const int32_t element = args.values[3];
    AdvancedGridEx& grid = itemGrid;
    const Text clicked = ControlGetElementData_Text(grid, kCellElement, row, column, element);
    if (args.values[0] != AdvancedGridEx::kElementClickCode || row == 0) {
        return 0;
    }
    if (m_patientReady && !m_patientReady()) {
        return 0;
    }
    m_state.itemCellRow = row;
    m_state.itemCellColumn = column;
    m_state.itemCellElement = element;
    switch (column) {
    case 1:
        openEntryBox(row, column, clicked);
        break;
    case 2:
        itemEntryEdit.SetVisual(false);
        itemPickerGrid.SetVisual(false);
        if (ControlGetElementData_Text(grid, kCellElement, row, 1, element).IsEmpty()) {
            break;
        }
        openEntryBox(row, column, clicked);
        break;
    case 3:
    case 4:
        itemEntryEdit.SetVisual(false);
        break;
    case 5: {
        itemEntryEdit.SetVisual(false);
        const Text status = cell(grid, row, 5);
        if (status == Text("充值")) {
            setText(grid, row, 5, Text("消费"), kBlue);
        } else if (status == Text("消费")) {
            setText(grid, row, 5, Text("充值"), kGreen);
        }
        SumItemGrid();
        break;
    }
    case 6:
        itemEntryEdit.SetVisual(false);
        itemPickerGrid.SetVisual(false);
        if (clicked == Text("删除")) {
            grid.DeleteItem(row, 1);
            for (int32_t r = 1; r < grid.GetItemCount(); ++r) {
                setText(grid, r, 0, Text::FromInt(r), kGrey);
            }
        }
        fitHeights();
        SumItemGrid();
        break;
    default:
        break;
    }
    return 0;
}

// The entry box over the name (column 1) or the quantity (column 2) of a row, with the keyboard in it.
void FeeItemPart::openEntryBox(int32_t row, int32_t column, const Text& text)
{
    const int32_t w = itemGrid.GetWidth();
    // What the name gave to the price on a smaller screen (ResetItemGrid): the boxes stay over their cells.
    const int32_t given = w * 300 / 800 - itemGrid.GetColumnWidth(1);
    m_state.itemCellRow = row;
    m_state.itemCellColumn = column;
    if (column == 1) {
        itemEntryEdit.SetRect(w * 50 / 800 + 2, row * kRowHeight - 1, w * 300 / 800 + 1 - given, 46);
        itemEntryEdit.SetAttribute(EditBoxEx::kStyle, 0);
    } else {
        itemEntryEdit.SetRect(w * 350 / 800 + 2 - given, row * kRowHeight - 1, w * 80 / 800 + 1, 46);
        itemEntryEdit.SetAttribute(EditBoxEx::kStyle, 1);
    }
    itemEntryEdit.SetAttribute(EditBoxEx::kText, text);
    itemEntryEdit.SetVisual(true);
    itemEntryEdit.SetFocus();
    itemEntryEdit.SetInsertCursor(0);
}

void FeeItemPart::OpenEntryRow()
{
    const int32_t row = itemGrid.GetItemCount() - 1;
    if (row >= 1 && cell(itemGrid, row, 1).IsEmpty()) {
        m_state.itemCellElement = 0;
        openEntryBox(row, 1, Text());
        bringEntryIntoView();
    }
}

void FeeItemPart::CloseEntry()
{
    itemEntryEdit.SetVisual(false);
    itemPickerGrid.SetVisual(false);
}

// The form turns just enough for the whole entry box to lie in its view: the keys never go to a box out of sight.
void FeeItemPart::bringEntryIntoView()
{
    const int32_t top = itemArea.GetTop() + itemGrid.GetTop() + itemEntryEdit.GetTop() - m_form.ScrollPosition();
    const int32_t bottom = top + itemEntryEdit.GetHeight();
    int32_t by = 0;
    if (bottom > m_form.GetHeight() - kViewMargin) {
        by = bottom - (m_form.GetHeight() - kViewMargin);
    } else if (top < kViewMargin) {
        by = top - kViewMargin;
    }
    if (by != 0) {
        m_form.SendMessage(ScrollLayoutBoxEx::kMessageScroll, 0, by, 0, 0);
    }
}

int32_t FeeItemPart::onItemEntryChanged(const ControlEventArgs& /*args*/)
{
    Text text = itemEntryEdit.GetAttribute(EditBoxEx::kText).ToText();
    // A quantity that is no whole number is refused where it is typed, the box showing again what it held: the row
    // keeps the figure it had, and that is what is summed and saved. One that stands goes into the row without the
    // blanks around it.
    if (m_state.itemCellColumn == 2) {
        if (!m_quantityGuard.Changed()) {
            return 0;
        }
        text = TypedAmount::Value(text);
    }
    // A name typed is a search, shown in the box over the row until an item is picked from its list: the row keeps
    // what it held, so a word left unpicked is never taken for an item (shown, sent, charged or printed).
    if (m_state.itemCellColumn != 1) {
        setText(itemGrid, m_state.itemCellRow, m_state.itemCellColumn, text, kGrey);
    }
    if (text.IsEmpty()) {
        itemPickerGrid.SetVisual(false);
        m_state.itemSearch.Forget();
        return 0;
    }
    if (m_state.itemCellColumn == 1) {
        itemPickerGrid.SetVisual(true);
        const int32_t w = itemGrid.GetWidth() * 750 / 800;
        // The list starts two pixels above the entry's foot, over its border.
        const int32_t entryTop =
            m_form.GetTop() - m_form.ScrollPosition() + itemArea.GetTop() + itemGrid.GetTop() + itemEntryEdit.GetTop();
        const PickListPlace::Place place =
            PickListPlace::ByEntry(entryTop + itemEntryEdit.GetHeight() - 2,
                                   entryTop,
                                   kItemPickerHeight,
                                   m_form.GetTop(),
                                   m_state.PickListFoot(m_form.GetTop() + m_form.GetHeight()));
        // The list is wide enough for its columns and, right of them, its close cross (which would lie on the last
        // heading in a form narrowed by its scroll bar); it stays on the page.
        int32_t columns = 0;
        for (int32_t c = 0; c < itemPickerGrid.GetColumnCount(); ++c) {
            columns += itemPickerGrid.GetColumnWidth(c);
        }
        const int32_t width = std::max(w - 2, columns + kCrossRoom);
        int32_t left = m_form.GetLeft() + itemEntryEdit.GetLeft() + 20;
        if (m_state.pageWidth > 0) {
            left = std::max(0, std::min(left, m_state.pageWidth - width - 5));
        }
        itemPickerGrid.SetRect(left, place.top, width, place.height);
        itemPickerCloseButton.SetRect(itemPickerGrid.GetWidth() - 30, 5, 25, 25);
        // Until the list answers this text it offers none of the last one's rows, to Enter or to a double click.
        PickListKeys::OfferNothing(itemPickerGrid);
        m_state.AskSearch(m_state.itemSearch, [text] { Request_outpatient_1014(text); });
    } else if (m_state.itemCellColumn == 2) {
        SumItemGrid();
    } else {
        itemPickerGrid.SetVisual(false);
    }
    return 0;
}
