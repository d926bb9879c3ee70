/*
 * Draws a desk page's visit queue and the bill or prescription sheet of its open visit into grids
 * that the caller passes in. On the sheet side BuildSheetHeader must run first, because
 * FillSheetLines takes row 0 for the header and replaces only what lies below it; FitSheet then
 * derives the heights from the resulting row count. On the queue side FillQueue writes four
 * elements into each row, and RecolourQueue later reads those texts back from the grid to redraw
 * them. Nothing is kept here between calls: the rows, the picked row and an untold notice all
 * belong to the page.
 */
#include "charge/DeskSheet.h"

#include "common/JsonObject.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/PictureBoxEx.h"
#include "core/AppGlobals.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/TextHelpers.h"

#include <algorithm>
#include <utility>

using namespace PageTemplates;

namespace DeskSheet {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlue = 0xFF0088FFu;
constexpr int32_t kStampWidth = 80;
constexpr int32_t kStampHeight = 40;
// The kit's scroll-bar flag of a grid's vertical bar, and the room its bar takes beside the columns.
constexpr int64_t kVerticalScrollBarFlag = 1;
constexpr int32_t kVerticalBarRoom = 16;

// Text and colour go to the grid in one call, so a cell cannot be recoloured without handing its
// text over again.
void setText(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, element, ElementProperty::kAll, 0, 0, text, colour);
}

// Reads column 0 only, which holds a queue row's name, gender, time and status as elements 0 to 3.
Text textAt(const AdvancedGridEx& grid, int32_t row, int32_t element)
{
    return ControlGetElementData_Text(grid, kCellElement, row, 0, element);
}

// The colour a queue row's status is drawn in when the row is not the picked one; none for an unknown text.
bool statusColour(const Text& status, QueueDesk desk, uint32_t* colour)
{
    struct Row
    {
        const char* text;
        uint32_t colour;
    };
    static const Row kCharge[] = {{"已收", kGrey}, {"欠费", 0xFFFF0000u}, {"待收", 0xFFFF8000u}, {"已发药", kGrey}};
    // The colours the queue was filled in (QueueStatusText): a row given up by the pick gets its own back.
    static const Row kPharmacy[] = {
        {"欠费", 0xFFFF0000u}, {"待收", 0xFFFF8000u}, {"已发", kGrey}, {"待发药", 0xFF008000u}};
    // The table is taken by reference so that it stays an array and the range-for knows its
    // length. `colour` is written only on a match.
    const auto find = [&](const auto& rows) {
        for (const Row& row : rows) {
            if (status == Text(row.text)) {
                *colour = row.colour;
                return true;
            }
        }
        return false;
    };
    return desk == QueueDesk::Charge ? find(kCharge) : find(kPharmacy);
}

} // namespace

void BuildSheetHeader(AdvancedGridEx& grid, int32_t boxWidth, int32_t nameNumerator, int32_t nameAdjust)
{
    // The header row inserted at the end makes this count positive, so the widths are worked out
    // on the first call only and a later call with another box width changes nothing.
    if (grid.GetItemCount() > 0) {
        return;
    }
    grid.SetWidth(boxWidth);
    const int32_t w = grid.GetWidth();
    struct Column
    {
        const char* header;
        uint32_t colour;
        int32_t numerator;
        int32_t adjust;
        int32_t align;
    };
    const Column columns[8] = {{"选", kGrey, 20, 0, kCentre},
                               {"序", kGrey, 30, 0, kCentre},
                               {"费用名称", kBlack, nameNumerator, nameAdjust, kLeftMiddle},
                               {"单价", kGrey, 60, 0, kRightMiddle},
                               {"数量", kGrey, 50, 0, kRightMiddle},
                               {"单位", kGrey, 50, 0, kCentre},
                               {"金额", kGrey, 60, 0, kRightMiddle},
                               {"备注", kGrey, 53, 0, kCentre}};
    int32_t widths[8];
    for (int32_t c = 0; c < 8; ++c) {
        // The numerators are parts of 600. With a grid 1200 wide and a numerator of 270 the name
        // column gets 540, and a money column of 60 gets 120. The division rounds down, so narrow
        // grids lose a pixel here and there.
        widths[c] = w * columns[c].numerator / 600 + columns[c].adjust;
    }
    // The check column holds its box and "选" (16 + 4 + 16 pixels) on the smaller screens too; the fee
    // name gives up what it lacks.
    constexpr int32_t kCheckColumnWidth = 36;
    if (widths[0] < kCheckColumnWidth) {
        // At a grid width of 600 the check column comes to 20, so 16 pixels move over from the
        // name column. The total stays the same.
        widths[2] -= kCheckColumnWidth - widths[0];
        widths[0] = kCheckColumnWidth;
    }
    // The unit price and the amount keep room for a figure as wide as 12345.67 on the smaller screens (a price of
    // 1000.00 read "000.00" at 1280); the fee name gives what they take.
    const int32_t money = MoneyColumnWidth(fontYaHei16, 0);
    for (const int32_t c : {3, 6}) {
        if (widths[c] < money) {
            widths[2] -= money - widths[c];
            widths[c] = money;
        }
    }
    // A grid that shows its scroll bars as needed keeps room for the vertical one: columns wider than what is left
    // beside it bring up the horizontal bar, whose height then keeps the vertical one up for good (the pharmacy's
    // sheet at 1366 and 1280). The fee name gives up the excess; at 1920 the columns fit as computed.
    if ((grid.GetAttribute(AdvancedGridEx::kAttributeScrollBars).ToInt() & kVerticalScrollBarFlag) != 0) {
        int32_t total = 0;
        for (const int32_t width : widths) {
            total += width;
        }
        // The shifts above leave the total unchanged, so only the bar's room counts here. At a
        // width of 600 with a name numerator of 270 and no adjustment the total is 593 against 584
        // left, and the name gives up 9. When the columns already fit, max() keeps the name from
        // growing.
        widths[2] -= std::max(0, total - (w - kVerticalBarRoom));
    }
    grid.LockUpdate();
    for (int32_t c = 0; c < 8; ++c) {
        const int32_t width = widths[c];
        InsertColumn_AdvancedGridEx(grid, -1, 1, width);
        ControlInsertElement(grid, c, -1, 1);
        if (c == 0) {
            ControlSetElementAttribute_Select(grid, c, 0, 0, 0, width, kRowHeight, fontYaHei16, columns[c].align);
        } else {
            ControlSetElementAttribute_Text(grid, c, 0, 0, 0, width, kRowHeight, fontYaHei16, columns[c].align);
        }
        SetColumnAttribute_AdvancedGridEx(grid, c, width);
    }
    // The header is an ordinary row of the grid, row 0, and so it counts in GetItemCount.
    InsertItem_AdvancedGridEx(grid, -1, 1, 0, kRowHeight);
    ControlSetElementData_Select(grid, kCellElement, 0, 0, 0, ElementProperty::kAll, 0, "选", kGrey);
    for (int32_t c = 1; c < 8; ++c) {
        setText(grid, 0, c, 0, columns[c].header, columns[c].colour);
    }
    grid.UnlockUpdate();
}

void FillQueue(AdvancedGridEx& grid, const std::vector<QueueRow>& rows)
{
    grid.LockUpdate();
    // The old rows go first so that grid row r is again entry r of `rows`; RowOfVisit's result is
    // used as a grid row on that footing.
    DeleteItem_AdvancedGridEx(grid, -1, 0);
    for (const QueueRow& row : rows) {
        const int32_t r = InsertItem_AdvancedGridEx(grid, -1, 1, 0, kRowHeight);
        setText(grid, r, 0, 0, row.name, kBlack);
        setText(grid, r, 0, 1, row.gender, kBlack);
        setText(grid, r, 0, 2, row.time, kGrey);
        setText(grid, r, 0, 3, row.status, row.statusColour);
    }
    grid.UnlockUpdate();
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
}

// A matching row without a name is passed over and the search goes on, so the fallback text also
// serves a visit that is in the queue but nameless.
Text PatientOfVisit(const TextArray& rows, const Text& recordNumber)
{
    for (size_t r = 0; r < rows.Count(); ++r) {
        JsonObject visit;
        visit.Parse(rows.Get(r));
        if (visit.GetString("medical_record_number") == recordNumber && !visit.GetString("name").IsEmpty()) {
            return visit.GetString("name");
        }
    }
    return Text("病历编号 ") + recordNumber + Text(" 的患者");
}

std::optional<size_t> RowOfVisit(const std::vector<QueueRow>& rows, const Text& recordNumber)
{
    // Without this, an empty number would match any row whose own number reads as empty.
    if (recordNumber.IsEmpty()) {
        return std::nullopt;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        JsonObject visit;
        visit.Parse(rows[r].rowText);
        if (visit.GetString("medical_record_number") == recordNumber) {
            return r;
        }
    }
    return std::nullopt;
}

// A `pickedRow` of -1 equals no row index, so every row is treated as not picked; WithdrawSheet
// relies on this.
void RecolourQueue(AdvancedGridEx& grid, int32_t pickedRow, QueueDesk desk)
{
    for (int32_t r = 0; r < grid.GetItemCount(); ++r) {
        const Text texts[4] = {textAt(grid, r, 0), textAt(grid, r, 1), textAt(grid, r, 2), textAt(grid, r, 3)};
        if (r == pickedRow) {
            for (int32_t e = 0; e < 4; ++e) {
                setText(grid, r, 0, e, texts[e], kWhite);
            }
            continue;
        }
        setText(grid, r, 0, 0, texts[0], kBlack);
        setText(grid, r, 0, 1, texts[1], kBlack);
        setText(grid, r, 0, 2, texts[2], kGrey);
        uint32_t colour = 0;
        if (statusColour(texts[3], desk, &colour)) {
            setText(grid, r, 0, 3, texts[3], colour);
        }
    }
}

// Call it after the lines have changed. A header and three lines make 4 * 45 = 180: usage goes to
// 180, advice to 229, and the box becomes 279 high.
void FitSheet(AdvancedGridEx& grid, ExuiControl& usage, ExuiControl& advice, ExuiControl& box)
{
    grid.SetHeight(grid.GetItemCount() * kRowHeight);
    const int32_t g = grid.GetHeight();
    usage.SetTop(g);
    advice.SetTop(g + kAdviceOffset);
    box.SetHeight(g + kBoxOffset);
}

void FillSheetLines(AdvancedGridEx& grid, const std::vector<SheetLine>& lines)
{
    const int32_t count = grid.GetItemCount();
    if (count > 1) {
        // With a header and two lines the count is 3, so two rows are deleted from row 1 on.
        DeleteItem_AdvancedGridEx(grid, 1, count - 1);
    }
    for (const SheetLine& line : lines) {
        const int32_t r = InsertItem_AdvancedGridEx(grid, -1, 1, 0, kRowHeight);
        ControlSetElementData_Select(
            grid, kCellElement, r, 0, 0, ElementProperty::kAll, line.ticked ? 1 : 0, "", kGrey);
        setText(grid, r, 1, 0, line.ordinal, kBlue);
        setText(grid, r, 2, 0, line.name, kGrey);
        setText(grid, r, 3, 0, line.price, kGrey);
        setText(grid, r, 4, 0, line.quantity, kBlack);
        setText(grid, r, 5, 0, line.unit, kGrey);
        setText(grid, r, 6, 0, line.amount, kGrey);
        setText(grid, r, 7, 0, line.remark, line.remarkColour);
    }
}

// The place is read from the two controls at the time of the call, so they must be laid out
// beforehand. A null `shown` equals no entry of `all`, which hides them all.
void Stamp(PictureBoxEx* shown,
           std::initializer_list<PictureBoxEx*> all,
           const ExuiControl& scrollBox,
           const ExuiControl& actionBar)
{
    for (PictureBoxEx* stamp : all) {
        if (stamp == shown) {
            stamp->SetRect(scrollBox.GetLeft() + 10, actionBar.GetTop() + 5, kStampWidth, kStampHeight);
            stamp->SetVisual(true);
        } else {
            stamp->SetVisual(false);
        }
    }
}

// Both cases return a text, so a caller that must withdraw an unreadable sheet has to test `sheet`
// itself; the pharmacy does so and keeps a sheet that merely has no lines.
Text SheetNotice(const std::optional<VisitSheet>& sheet, QueueDesk desk)
{
    const bool charge = desk == QueueDesk::Charge;
    if (!sheet) {
        return Text(charge ? "未能读取该患者的收费单，请稍后重新选择！" : "未能读取该患者的发药单，请稍后重新选择！");
    }
    if (sheet->lines.empty()) {
        return Text(charge ? "该患者没有需要收费的项目！" : "该患者没有需要发放的药品！");
    }
    return Text();
}

// Only the screen changes here. The page clears its own open record number, as
// PharmacyPage::withdrawSheet does before calling.
void WithdrawSheet(AdvancedGridEx& queue,
                   QueueDesk desk,
                   ExuiControl& hint,
                   std::initializer_list<ExuiControl*> sheetControls)
{
    for (ExuiControl* control : sheetControls) {
        control->SetVisual(false);
    }
    hint.SetVisual(true);
    RecolourQueue(queue, -1, desk);
    queue.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);
}

void Tell(PageHost& host, int32_t page, int32_t mode, const Text& text, Text& untold)
{
    if (host.CurrentPage() == page) {
        host.ShowNotice(text, mode);
    } else {
        // One notice is held at a time: a later one replaces it.
        untold = text;
    }
}

void TellUntold(PageHost& host, int32_t mode, Text& untold)
{
    if (!untold.IsEmpty()) {
        // The exchange empties the store before the notice is shown, so the same text is not told
        // again on the next visit to the page.
        host.ShowNotice(std::exchange(untold, Text()), mode);
    }
}

} // namespace DeskSheet
