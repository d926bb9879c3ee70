/*
 * Sets up the grids of the main window: which columns they have, which elements a cell carries,
 * and the header rows. Card lists and pick lists each have a shared builder that empties the grid
 * and builds it anew from a small table; the image list and the template field grid are laid out
 * by hand. Every builder locks the grid's updates first and unlocks them last, and in between
 * inserts a column, then its elements, then their attributes. The data rows are added elsewhere.
 */
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "shell/PageGeometry.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <array>
#include <vector>

// The lists' columns and the elements each cell carries. The handlers that fill these lists later write by
// column and element index, and the lists with a header row keep row 0 when they clear; both rely on what
// is set up here.

namespace {

constexpr uint32_t kHeaderColour = 0xFF606060u;
// Only a starting width: every builder here sets the column's real width once its elements are in
// place.
constexpr int32_t kFirstColumnWidth = 100;

// Alignment codes of the kit: 3 × horizontal + vertical, each 0 near, 1 centre, 2 far.
constexpr int32_t kLeftMiddle = 1;
// 3 × 1 + 1: centred both ways. kRightMiddle is 3 × 2 + 1 = 7.
constexpr int32_t kCentre = 4;
constexpr int32_t kRightMiddle = 7;

// Card lists: one column of four one-line texts, one patient or visit per row.
constexpr int32_t kCardColumnWidth = 310;
constexpr int32_t kCardElementHeight = 45;
constexpr int32_t kOneLine = -1;

// One text of a card. Its position in the CardTemplate array becomes its element index, so
// reordering a template changes which text a handler fills. The font is held by address and read
// when the list is built.
struct CardElement
{
    int32_t left;
    int32_t width;
    const ByteBuffer* font;
    int32_t align;
};
using CardTemplate = std::array<CardElement, 4>;

// Pick lists: one text per column that fills it, and a header row.
constexpr int32_t kPickRowHeight = 45;

// One column of a pick list; its position in the vector is its column index. The width serves
// twice, for the column and for the text element that fills it.
struct PickColumn
{
    const char* header;
    int32_t width;
    int32_t align;
};

// Lets a list be built again: without it a second build would add its columns and rows to those of
// the first.
void clearGrid(AdvancedGridEx& grid)
{
    DeleteColumn_AdvancedGridEx(grid, -1, 0);
    DeleteItem_AdvancedGridEx(grid, -1, 0);
}

// Leaves the grid with one column and no rows, since a card list has no header. The elements must
// be inserted before their attributes are set, as the attributes are addressed by element index.
void buildCardList(AdvancedGridEx& grid, const CardTemplate& elements)
{
    ControlLockUpdate(grid);
    clearGrid(grid);
    InsertColumn_AdvancedGridEx(grid, -1, 1, kFirstColumnWidth);
    ControlInsertElement(grid, 0, -1, static_cast<int32_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
        const CardElement& e = elements[i];
        ControlSetElementAttribute_Text(
            grid, 0, static_cast<int32_t>(i), e.left, 0, e.width, kCardElementHeight, *e.font, e.align, kOneLine);
    }
    SetColumnAttribute_AdvancedGridEx(grid, 0, kCardColumnWidth);
    ControlUnlockUpdate(grid);
}

// Builds the columns from left to right, each with a single text element at index 0, and then the
// header row. The grid is empty at the start, so the header becomes row 0, the row that is kept
// when the list is cleared later.
void buildPickList(AdvancedGridEx& grid, const std::vector<PickColumn>& columns)
{
    ControlLockUpdate(grid);
    clearGrid(grid);
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto c = static_cast<int32_t>(i);
        InsertColumn_AdvancedGridEx(grid, -1, 1, kFirstColumnWidth);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(
            grid, c, 0, 0, 0, columns[i].width, kPickRowHeight, fontYaHei16, columns[i].align);
        SetColumnAttribute_AdvancedGridEx(grid, c, columns[i].width);
    }
    // The row can only be filled once all columns exist, because its captions are written column
    // by column.
    const int32_t header = InsertItem_AdvancedGridEx(grid, -1, 1, 0, kPickRowHeight);
    for (size_t i = 0; i < columns.size(); ++i) {
        ControlSetElementData_Text(
            grid, kCellElement, header, static_cast<int32_t>(i), 0, 0, 0, 0, Text(columns[i].header), kHeaderColour);
    }
    ControlUnlockUpdate(grid);
}

// Shared by the charge and the pharmacy queue, so a change here alters both. The texts stand edge
// to edge: 5 + 70 = 75, 75 + 30 = 105, 105 + 150 = 255, and the last ends at 305, 5 pixels short
// of the column's 310.
CardTemplate queueCards()
{
    return {{{5, 70, &fontYaHei18, kLeftMiddle},
             {75, 30, &fontYaHei16, kLeftMiddle},
             {105, 150, &fontYaHei14, kCentre},
             {255, 50, &fontYaHei14, kRightMiddle}}};
}

} // namespace

void rg_ExuiQiDongChuangKou::buildListTemplates()
{
    buildCardList(waitingListGrid,
                  {{{5, 90, &fontYaHei18, kLeftMiddle},
                    {95, 50, &fontYaHei16, kLeftMiddle},
                    {145, 90, &fontYaHei16, kCentre},
                    {230, 75, &fontYaHei14, kRightMiddle}}});

    // The first and the last column are hidden; the replies still write a value into them.
    const auto search = PageGeometry::PatientSearchColumns();
    buildPickList(patientSearchGrid,
                  {{"患者ID", search[0], kLeftMiddle},
                   {"患者姓名", search[1], kLeftMiddle},
                   {"性别", search[2], kLeftMiddle},
                   {"年龄", search[3], kLeftMiddle},
                   {"联系方式", search[4], kLeftMiddle},
                   {"地址", search[5], kLeftMiddle},
                   {"", search[6], kLeftMiddle}});

    // These widths, like those of the address picker below, are worked out from screenWidth as it
    // is now, so it must hold the real size before this method runs.
    const auto items = PageGeometry::ChargeItemPickerColumns(screenWidth);
    buildPickList(chargeItemPickerGrid,
                  {{"项目名称", items[0], kLeftMiddle},
                   {"销售价格", items[1], kCentre},
                   {"销售单位", items[2], kCentre},
                   {"充值数量", items[3], kRightMiddle},
                   {"赠送数量", items[4], kRightMiddle},
                   {"扣费数量", items[5], kRightMiddle}});

    const auto addresses = PageGeometry::AddressPickerColumns(screenWidth);
    buildPickList(addressPickerGrid,
                  {{"序号", addresses[0], kCentre},
                   {"收件人", addresses[1], kLeftMiddle},
                   {"联系电话", addresses[2], kLeftMiddle},
                   {"详细地址", addresses[3], kLeftMiddle},
                   {"地址ID", addresses[4], kLeftMiddle}});

    buildRecordImageList();

    buildCardList(chargeQueueGrid, queueCards());
    buildCardList(pharmacyQueueGrid, queueCards());
    buildCardList(patientListGrid,
                  {{{5, 80, &fontYaHei18, kLeftMiddle},
                    {85, 30, &fontYaHei16, kCentre},
                    {115, 50, &fontYaHei16, kCentre},
                    {165, 140, &fontYaHei14, kCentre}}});
}

// The background leaves a margin of 10 at the top and bottom of the card. The image begins at 60,
// which is 10 below the top bar (10 to 50), and ends at h - 20, which is 10 above the background's
// lower edge. Changing kRecordImageCardHeight therefore stretches the background and the image,
// while the bar, icon and button keep their size.
void rg_ExuiQiDongChuangKou::buildRecordImageList()
{
    // One image card per row: background, the image, a top bar, a small icon and the download button.
    constexpr int32_t h = PageGeometry::kRecordImageCardHeight;
    AdvancedGridEx& grid = recordImageGrid;
    ControlSetWidth(grid, PageGeometry::kRecordImageListWidth);
    ControlLockUpdate(grid);
    clearGrid(grid);
    InsertColumn_AdvancedGridEx(grid, -1, 1, kFirstColumnWidth);
    ControlInsertElement(grid, 0, -1, 5);
    ControlSetElementAttribute_Button(grid, 0, 0, 10, 10, 445, h - 20, elementSkin508, ByteBuffer());
    ControlSetElementAttribute_Imsge(grid, 0, 1, 20, 60, 425, h - 80);
    ControlSetElementAttribute_Button(grid, 0, 2, 10, 10, 445, 40, elementSkin508, ByteBuffer());
    ControlSetElementAttribute_Imsge(grid, 0, 3, 425, 20, 20, 20);
    ControlSetElementAttribute_Button(grid, 0, 4, 20, 15, 100, 30, elementSkin508, fontYaHei16);
    SetColumnAttribute_AdvancedGridEx(grid, 0, PageGeometry::kRecordImageColumnWidth);
    ControlUnlockUpdate(grid);
}

// A second call would add three more columns and another header row to the grid.
void rg_ExuiQiDongChuangKou::buildTemplateFieldGrid()
{
    // Built once, without clearing: the field rows of the chosen print template follow the header row.
    AdvancedGridEx& grid = templateFieldGrid;
    constexpr int32_t kHeaderHeight = 40;
    ControlLockUpdate(grid);
    // All three columns are inserted at once, so the steps below can address them as 0, 1 and 2: a
    // tick box, the field's name and its parameter.
    InsertColumn_AdvancedGridEx(grid, -1, 3, kFirstColumnWidth);
    ControlInsertElement(grid, 0, -1, 1);
    ControlSetElementAttribute_Select(grid, 0, 0, 12, 5, 30, 30, ByteBuffer(), kCentre);
    SetColumnAttribute_AdvancedGridEx(grid, 0, 39);
    ControlInsertElement(grid, 1, -1, 1);
    ControlSetElementAttribute_Text(grid, 1, 0, 5, 5, 150, 30, fontYaHei16, kLeftMiddle);
    SetColumnAttribute_AdvancedGridEx(grid, 1, 150);
    ControlInsertElement(grid, 2, -1, 1);
    ControlSetElementAttribute_Text(grid, 2, 0, 5, 5, 180, 30, fontYaHei16, kLeftMiddle);
    SetColumnAttribute_AdvancedGridEx(grid, 2, 180);
    const int32_t header = InsertItem_AdvancedGridEx(grid, -1, 1, 0, kHeaderHeight);
    // The tick box column has no caption, but its header cell is still written with the header
    // colour.
    ControlSetElementData_Select(grid, kCellElement, header, 0, 0, 0, 0, Text(), kHeaderColour);
    ControlSetElementData_Text(grid, kCellElement, header, 1, 0, 0, 0, 0, Text("字段名称"), kHeaderColour);
    ControlSetElementData_Text(grid, kCellElement, header, 2, 0, 0, 0, 0, Text("字段参数"), kHeaderColour);
    ControlUnlockUpdate(grid);
}
