/*
 * Turns a list kind and a grid width into a column set, builds the grid's columns and header row
 * from that set, and writes the data rows beneath. Rebuild has to run before FillRows, which takes
 * the column count from the grid and treats the last column as the one holding the buttons, so
 * every column set here ends with an operations column. DeleteBoxOf does not ask the grid where
 * that column lies; it repeats the width divisions of the column sets, so a changed last column
 * must be changed there too. Nothing is remembered between calls.
 */
#include "admin/AdminGrids.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/TextHelpers.h"

#include <algorithm>
#include <string_view>

namespace AdminGrids {

namespace {

using PageTemplates::kCentre;
using PageTemplates::kLeftMiddle;
using PageTemplates::kRightMiddle;

// A data column whose text element starts 5 pixels in and is `inset` narrower than the column.
Column data(const char* header, int32_t width, int32_t align, int32_t inset)
{
    // With a width of 200 and an inset of 10 the text runs from 5 to 195, which leaves the same 5
    // pixels free on both sides.
    return Column{header, width, 5, width - inset, align};
}

// An operations column: header text at `textLeft`, buttons at the given places.
Column operations(
    int32_t width, int32_t textLeft, int32_t editLeft, int32_t editWidth, int32_t deleteLeft, int32_t deleteWidth)
{
    return Column{"操作列表", width, textLeft, width, kCentre, true, editLeft, editWidth, deleteLeft, deleteWidth};
}

// The name column takes one and a half shares less a pixel, and the operations column half a
// share. At a width of 1000 that is 299 + 3 * 200 + 100 = 999, with the delete button cut from 50
// to 40 pixels.
std::vector<Column> departmentColumns(int32_t w)
{
    const int32_t u = w / 5;
    // The delete button starts 10 pixels right of the edit button's end: a quarter of u wide it would run that
    // far past the last column, which is the grid's edge, and be cut there. It ends with the column instead.
    const int32_t deleteLeft = u / 4 + 10;
    return {data("科室名称", u + u / 2 - 1, kLeftMiddle, 0),
            data("科室类型", u, kLeftMiddle, 0),
            data("一级诊疗科目", u, kLeftMiddle, 0),
            data("是否接受挂号预约", u, kLeftMiddle, 0),
            operations(u / 2, 0, 5, u / 4, deleteLeft, std::min(u / 4, u / 2 - deleteLeft))};
}

// The division by 7 decides how much of the extra width is left: at 1000 a share is 142 and the
// last column gets 146, at 1001 a share is 143 and nothing remains, so it gets 143.
std::vector<Column> staffColumns(int32_t w)
{
    const int32_t u = w / 7;
    // Four pixels wider than the others, as long as the grid has them: a wider last column would run past the
    // grid's edge and cut its delete button.
    const int32_t last = std::min(u + 4, w - 6 * u);
    std::vector<Column> columns;
    for (const char* header : {"姓名", "角色", "科室", "电话", "医保编码", "权限"}) {
        columns.push_back(data(header, u, kLeftMiddle, 0));
    }
    columns.push_back(operations(last, 5, 0, last / 2, last / 2, last / 2));
    return columns;
}

std::vector<Column> registrationColumns(int32_t w)
{
    const int32_t u = w / 6;
    return {data("医生", u, kLeftMiddle, 10),
            data("科室", u, kLeftMiddle, 10),
            data("默认使用", u, kCentre, 10),
            data("售价", u, kRightMiddle, 10),
            data("成本", u, kRightMiddle, 10),
            operations(u, 5, 0, u / 2, u / 2, u / 2)};
}

// The name column gets one share plus three halves, and the three narrow columns a half each. At
// 1200 this gives 500 + 200 + 3 * 100 + 200 = 1200. Halves are rounded down before they are
// multiplied, so the sum never exceeds the grid's width.
std::vector<Column> itemColumns(int32_t w)
{
    const int32_t u = w / 6;
    return {data("项目名称", u + 3 * (u / 2), kLeftMiddle, 10),
            data("分类", u, kLeftMiddle, 10),
            data("销售价", u / 2, kRightMiddle, 10),
            data("单位", u / 2, kRightMiddle, 10),
            data("成本价", u / 2, kRightMiddle, 10),
            operations(u, 5, 0, u / 2, u / 2, u / 2)};
}

std::vector<Column> cardColumns(int32_t w)
{
    // The two prices keep room for a figure as wide as 12345.67 below 1920 (a package of 1000.00 read "000.00");
    // the package's name gives what they take.
    const int32_t share = w * 65 / 1000;
    // Widths are in thousandths: 330 for the name, eight times 65 and 150 make 1000. If a price
    // needs 85 pixels where the share is 65, both prices grow by 20 and the name loses 40, which
    // keeps the total unchanged.
    const int32_t price = std::max(share, MoneyColumnWidth(fontYaHei16, 10));
    std::vector<Column> columns = {data("项目名称", w * 330 / 1000 - 2 * (price - share), kLeftMiddle, 10)};
    for (const char* header :
         {"销售价格", "扣费单位", "充值数量", "赠送数量", "消费数量", "优先扣除", "成本价格", "累计销量"}) {
        // The header's ending picks out the two price columns, so rewording one of those headers
        // also changes its width and breaks the balance with the name column.
        const bool money = std::string_view(header).ends_with("价格");
        columns.push_back(data(header, money ? price : share, kRightMiddle, 10));
    }
    const int32_t last = w * 150 / 1000;
    columns.push_back(operations(last, 5, 0, last / 2, last / 2, last / 2));
    return columns;
}

} // namespace

AdminList ListOfFees(FeeList list)
{
    switch (list) {
    case FeeList::Registration:
        return AdminList::RegistrationFees;
    case FeeList::Treatment:
        return AdminList::TreatmentFees;
    case FeeList::Other:
        return AdminList::OtherFees;
    case FeeList::CardPackage:
        return AdminList::CardPackages;
    }
    // Reached by a value that no case names; it is treated as the registration fees.
    return AdminList::RegistrationFees;
}

std::vector<Column> Columns(AdminList list, int32_t width)
{
    switch (list) {
    case AdminList::Departments:
        return departmentColumns(width);
    case AdminList::Staff:
        return staffColumns(width);
    case AdminList::RegistrationFees:
        return registrationColumns(width);
    case AdminList::TreatmentFees:
    case AdminList::OtherFees:
        return itemColumns(width);
    case AdminList::CardPackages:
        return cardColumns(width);
    }
    // A value outside the six kinds gives an empty set. A grid rebuilt from that has no columns,
    // and FillRows then leaves it alone.
    return {};
}

void Rebuild(AdvancedGridEx& grid, const std::vector<Column>& columns, const ByteBuffer& skin)
{
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    int32_t c = 0;
    for (const Column& column : columns) {
        grid.InsertColumn(-1, 1, PageTemplates::kFirstColumnWidth);
        // Element 0 is the text in both kinds of column; an operations column needs two more,
        // because kEditElement and kDeleteElement are addressed as 1 and 2 below and again in
        // FillRows.
        ControlInsertElement(grid, c, -1, column.operations ? 3 : 1);
        ControlSetElementAttribute_Text(
            grid, c, 0, column.textLeft, 0, column.textWidth, kRowHeight, fontYaHei16, column.align);
        if (column.operations) {
            ControlSetElementAttribute_Button(
                grid, c, kEditElement, column.editLeft, 0, column.editWidth, kRowHeight, skin, fontYaHei16);
            ControlSetElementAttribute_Button(
                grid, c, kDeleteElement, column.deleteLeft, 0, column.deleteWidth, kRowHeight, skin, fontYaHei16);
        }
        grid.SetColumnAttribute(c, column.width);
        ++c;
    }
    // The header becomes row 0 because all rows were deleted above. Only its text elements are
    // given data here; the buttons get theirs row by row in FillRows.
    grid.InsertItem(-1, 1, 0, kRowHeight);
    c = 0;
    for (const Column& column : columns) {
        ControlSetElementData_Text(grid,
                                   kCellElement,
                                   0,
                                   c++,
                                   0,
                                   ElementProperty::kAll,
                                   0,
                                   0,
                                   Text(column.header),
                                   PageTemplates::kHeaderColour);
    }
    grid.UnlockUpdate();
}

void FillRows(AdvancedGridEx& grid, const std::vector<TextArray>& rows)
{
    const int32_t columns = grid.GetColumnCount();
    if (columns == 0) {
        return;
    }
    // The last column is taken to be the operations column without a check. Cells are matched to
    // the columns before it by position, so each entry must list its texts in column order.
    const int32_t buttons = columns - 1;
    grid.LockUpdate();
    // Starting at row 1 spares the header. With a header and three data rows the second argument
    // is 3, and with the header alone it is 0.
    grid.DeleteItem(1, grid.GetItemCount() - 1);
    for (const TextArray& cells : rows) {
        const int32_t row = grid.InsertItem(-1, 1, 0, kRowHeight);
        for (int32_t c = 0; c < buttons; ++c) {
            ControlSetElementData_Text(grid,
                                       kCellElement,
                                       row,
                                       c,
                                       0,
                                       ElementProperty::kAll,
                                       0,
                                       0,
                                       cells.Get(static_cast<size_t>(c)),
                                       PageTemplates::kGrey);
        }
        ControlSetElementData_Button(
            grid, kCellElement, row, buttons, kEditElement, ElementProperty::kAll, 0, 0, Text("编辑"), kEditBlue);
        ControlSetElementData_Button(
            grid, kCellElement, row, buttons, kDeleteElement, ElementProperty::kAll, 0, 0, Text("删除"), kDeleteRed);
    }
    grid.UnlockUpdate();
}

DeleteBoxPlace DeleteBoxOf(AdminList list, int32_t w, int32_t row)
{
    switch (list) {
    case AdminList::Staff: {
        // This is the share used by staffColumns, so 6 * s is the left edge of the last column.
        // The buttons' places are relative to the box, and confirm.left serves both as margin and
        // as gap: at 1400, s is 200, confirm covers 8 to 74 and cancel 82 to 122.
        const int32_t s = w / 7;
        const Rect confirm{(s / 3 - s / 5) / 3, 5, s / 3, 30};
        return {{6 * s, row * kRowHeight + 1, s + 5, kRowHeight},
                confirm,
                {2 * confirm.left + confirm.width, 5, s / 5, 30}};
    }
    case AdminList::Departments: {
        // Half a share, as in departmentColumns. At 1000 the box starts at 899, exactly where the
        // operations column does, since the name column is one pixel short.
        const int32_t s = (w / 5) / 2;
        const Rect confirm{(s / 2 - s / 3) / 3, 5, s / 2, 30};
        return {{w - s - 1, row * kRowHeight, s + 1, kRowHeight},
                confirm,
                {2 * confirm.left + confirm.width, 5, s / 3, 30}};
    }
    case AdminList::RegistrationFees:
    case AdminList::TreatmentFees:
    case AdminList::OtherFees:
    case AdminList::CardPackages: {
        // Card packages have their own last column of 150 thousandths, the other fee lists a
        // sixth. The confirm button is twice as wide here: at 1200, s is 200, confirm covers 8 to
        // 140 and cancel 148 to 188.
        const int32_t s = list == AdminList::CardPackages ? w * 150 / 1000 : w / 6;
        const Rect confirm{(s / 3 - s / 5) / 3, 5, 2 * (s / 3), 30};
        return {
            {w - s, row * kRowHeight + 1, s, kRowHeight}, confirm, {2 * confirm.left + confirm.width, 5, s / 5, 30}};
    }
    }
    return {};
}

} // namespace AdminGrids
