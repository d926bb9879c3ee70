// The record view over the patients page: a past visit's modules, fee items and herbs, opened from the visit list.
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "patients/PatientsPage.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"

#include <initializer_list>

using namespace PageTemplates;

namespace {

// Header, fee item and one-line module rows all use this height. RenderRecordView sizes the fee
// grid as row count times this value, so the header row inserted by buildRecordItemColumns must
// keep the same height or the grid no longer fits its rows.
constexpr int32_t kItemRowHeight = 40;
constexpr int32_t kPatientsNotice = 41;
// Fits the two lines of a herb cell: the decoction text starts at 40 and is 20 high, so it ends
// exactly at 60.
constexpr int32_t kHerbRowHeight = 60;
constexpr int32_t kTallModuleRowHeight = 150;
constexpr int32_t kModuleCaptionWidth = 100;
constexpr int32_t kGap = 10;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kLightGrey = 0xFFC0C0C0u;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
// Top-left: the text of a tall module row starts at its first line.
constexpr int32_t kTopLeft = 0;

void writeText(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, element, 0, 0, 0, text, colour);
}

} // namespace

// Opens the record view for the visit in the double-clicked row. The frame is shown and blanked
// first, and the record is then asked for by the number read from column 5 of that row. Other
// event codes and the header row, row 0, open nothing.
int32_t PatientsPage::onVisitDoubleClicked(const ControlEventArgs& args)
{
    if (args.values[3] != AdvancedGridEx::kItemPickCode) {
        return 0;
    }
    const int32_t row = args.values[0];
    // Set before the header check, so a double click on the header leaves selectedRow at 0.
    selectedRow = row;
    if (row == 0) {
        return 0;
    }
    const Text recordNumber = ControlGetElementData_Text(patientVisitGrid, kCellElement, row, 5, 0);
    const int32_t screenW = host().ScreenWidth();
    const int32_t screenH = host().ScreenHeight();
    recordViewMask.SetRect(0, 0, screenW, screenH - 50);
    recordViewMask.SetVisual(true);
    // The division comes first, so the height is a multiple of 4. On a 1920 by 1080 screen it is
    // 216 * 4 = 864, the left edge is 460 and the top is (1080 - 864) / 6 = 36, which puts a sixth
    // of the spare height above the box.
    const int32_t height = (screenH / 5) * 4;
    recordViewBox.SetRect((screenW - 1000) / 2, (screenH - height) / 6, 1000, height);
    recordViewBox.SetVisual(true);
    // Both lines below read the box's new height, so they must follow its SetRect. The scroll area
    // stops 60 above the bottom edge, which leaves room for the close button 15 above it.
    recordDetailScrollBox.SetHeight(recordViewBox.GetHeight() - recordDetailScrollBox.GetTop() - 60);
    recordViewCloseButton.SetTop(recordViewBox.GetHeight() - recordViewCloseButton.GetHeight() - 15);
    // Nothing of the record read before stays in the view while this one is on its way.
    RenderRecordView(RecordViewData{});
    // If Ask returns false, the view just opened is closed again and the notice shown.
    if (!m_recordLookUp.Ask(recordNumber, [&recordNumber] { Request_outpatient_4005(recordNumber); })) {
        recordNotRead();
    }
    return 0;
}

int32_t PatientsPage::closeRecordView(const ControlEventArgs& /*args*/)
{
    hideRecordView();
    return 0;
}

// Shared by the close handler and recordNotRead, so the look-up is ended whichever way the view
// goes away.
void PatientsPage::hideRecordView()
{
    recordViewBox.SetVisual(false);
    recordViewMask.SetVisual(false);
    m_recordLookUp.Done();
}

// The view shows nothing while its record is on its way: once the look-up is given up it closes, and the visit can
// be double-clicked again.
void PatientsPage::recordNotRead()
{
    hideRecordView();
    host().ShowNotice(Text("没有读到这次就诊的病历，请再双击一次。"), kPatientsNotice);
}

// Sets up the fee grid's columns and its header row. RenderRecordView replaces only the rows below
// that header, so this has to run before a record is drawn.
void PatientsPage::buildRecordItemColumns()
{
    AdvancedGridEx& grid = recordViewItemGrid;
    const int32_t w = grid.GetWidth();
    struct Column
    {
        const char* title;
        int32_t width;
        int32_t left;
        int32_t align;
    };
    // Widths are shares of 800, multiplied before dividing so that little is lost to rounding. A
    // grid 800 wide gets 50, 302, 80, 80, 80, 150 and 60. The last column has no width: it carries
    // a value in the row without showing it.
    const Column columns[] = {{"序", w * 50 / 800, 0, kCentre},
                              {"项目名称", w * 300 / 800 + 2, 5, kLeftMiddle},
                              {"数量", w * 80 / 800, 0, kCentre},
                              {"单位", w * 80 / 800, 0, kCentre},
                              {"价格", w * 80 / 800, 0, kRightMiddle},
                              {"状态", w * 150 / 800, 0, kCentre},
                              {"操作", w * 60 / 800, 0, kCentre},
                              {"", 0, 0, kCentre}};
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    int32_t c = 0;
    for (const Column& column : columns) {
        grid.InsertColumn(-1, 1, column.width);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(
            grid, c, 0, column.left, 0, column.width, kItemRowHeight, fontYaHei16, column.align);
        ++c;
    }
    grid.InsertItem(-1, 1, 0, kItemRowHeight);
    c = 0;
    for (const Column& column : columns) {
        writeText(grid, 0, c++, 0, Text(column.title), kHeaderColour);
    }
    grid.UnlockUpdate();
}

// Gives each of the five columns the same five elements: name, quantity, unit, button and
// decoction. RenderRecordView writes herbs by these element numbers, so their order must stay the
// same in both methods.
void PatientsPage::buildRecordHerbColumns()
{
    AdvancedGridEx& grid = recordViewHerbGrid;
    const int32_t cell = grid.GetWidth() / 5;
    // For a grid 800 wide, cell is 160 and q is 16, so the name takes 80 and the quantity 64. The
    // unit then starts at 134, overlapping the end of the quantity by 10.
    const int32_t q = cell / 10;
    const int32_t a = 5 * q;
    const int32_t b = 4 * q;
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t c = 0; c < 5; ++c) {
        grid.InsertColumn(-1, 1, c == 4 ? cell + 1 : cell);
        ControlInsertElement(grid, c, -1, 5);
        ControlSetElementAttribute_Text(grid, c, 0, 1, 10, a, 40, fontYaHei16, kLeftMiddle);
        ControlSetElementAttribute_Text(grid, c, 1, a, 10, b, 40, fontYaHei16, kCentre);
        ControlSetElementAttribute_Text(grid, c, 2, a + b - 10, 10, 30, 40, fontYaHei16, kLeftMiddle);
        ControlSetElementAttribute_Button(grid, c, 3, a + b + 2, 0, 0, 0, host().ElementSkin(508), fontYaHei16);
        ControlSetElementAttribute_Text(grid, c, 4, 2, 40, a - 3, 20, fontYaHei14, kLeftMiddle);
    }
    // This row of captions stands only until the first RenderRecordView, which deletes all herb
    // rows, unlike the fee grid's header.
    grid.InsertItem(-1, 1, 0, kHerbRowHeight);
    writeText(grid, 0, 0, 0, Text("药名"), kGrey);
    writeText(grid, 0, 0, 1, Text("剂量"), kGrey);
    writeText(grid, 0, 0, 2, Text("克"), kGrey);
    ControlSetElementData_Button(grid, kCellElement, 0, 0, 3, 0, 0, 0, Text("×"), kGrey);
    writeText(grid, 0, 0, 4, Text("煎法"), kLightGrey);
    grid.UnlockUpdate();
}

// Redraws the whole view from one record, leaving nothing of the previous one. An empty record is
// valid input and serves to blank the view: the module and herb grids shrink to height 1 and the
// fee grid to its header.
void PatientsPage::RenderRecordView(const RecordViewData& record)
{
    // Modules: the caption beside its text; a text of several lines gets a tall row.
    AdvancedGridEx& modules = recordViewGrid;
    const int32_t width = modules.GetWidth();
    bool anyTall = false;
    for (const RecordModuleLine& module : record.modules) {
        anyTall = anyTall || module.text.Contains("\r\n");
    }
    modules.LockUpdate();
    modules.DeleteColumn(-1, 0);
    modules.DeleteItem(-1, 0);
    modules.InsertColumn(-1, 1, kModuleCaptionWidth);
    modules.InsertColumn(-1, 1, width - kModuleCaptionWidth - 1);
    ControlInsertElement(modules, 0, -1, 1);
    ControlInsertElement(modules, 1, -1, 1);
    ControlSetElementAttribute_Text(modules, 0, 0, 0, 0, kModuleCaptionWidth, kItemRowHeight, fontYaHei16, kCentre);
    // The text layout is set per column, not per row, so a single tall module moves the text of
    // every module to the top left. This is why all modules are scanned before any row is
    // inserted.
    if (anyTall) {
        ControlSetElementAttribute_Text(
            modules, 1, 0, 0, kGap, width - kModuleCaptionWidth, kTallModuleRowHeight - kGap, fontYaHei16, kTopLeft);
    } else {
        ControlSetElementAttribute_Text(
            modules, 1, 0, 0, 0, width - kModuleCaptionWidth, kItemRowHeight, fontYaHei16, kLeftMiddle);
    }
    int32_t modulesHeight = 0;
    for (const RecordModuleLine& module : record.modules) {
        const bool tall = module.text.Contains("\r\n");
        const int32_t r = modules.InsertItem(-1, 1, 0, tall ? kTallModuleRowHeight : kItemRowHeight);
        writeText(modules, r, 0, 0, module.caption, kGrey);
        writeText(modules, r, 1, 0, module.text, kGrey);
        // Rows differ in height, so the total is summed: one tall and two short modules give 150 +
        // 40 + 40 = 230, and the grid is set to 231.
        modulesHeight += tall ? kTallModuleRowHeight : kItemRowHeight;
    }
    modules.SetHeight(modulesHeight + 1);
    modules.UnlockUpdate();

    // Fee items below the header row, numbered from 1.
    AdvancedGridEx& items = recordViewItemGrid;
    items.LockUpdate();
    const int32_t itemRows = items.GetItemCount();
    // Row 0 is the header and stays. With four rows, three are deleted starting at row 1.
    if (itemRows > 1) {
        items.DeleteItem(1, itemRows - 1);
    }
    int32_t number = 0;
    for (const auto& line : record.items) {
        const int32_t r = items.InsertItem(-1, 1, 0, kItemRowHeight);
        writeText(items, r, 0, 0, Text::FromInt(++number), kGrey);
        // Entries 0 to 4 of a line fill columns 1 to 5, and entry 5 goes to the column without
        // width, so a line must hold at least six entries.
        for (int32_t c = 1; c <= 5; ++c) {
            writeText(items, r, c, 0, line[static_cast<size_t>(c - 1)], kGrey);
        }
        writeText(items, r, 6, 0, Text("-"), kRed);
        writeText(items, r, 7, 0, line[5], kRed);
    }
    // The count includes the header: three fee items give 4 * 40 + 1 = 161.
    items.SetHeight(items.GetItemCount() * kItemRowHeight + 1);
    items.UnlockUpdate();
    items.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, -1);

    // Herbs, five to a row.
    AdvancedGridEx& herbs = recordViewHerbGrid;
    herbs.LockUpdate();
    herbs.DeleteItem(-1, 0);
    int32_t row = -1;
    // Herb 7 lands in column 2 of the second row. Index 0 gives column 0, so a row is inserted
    // before the first write and row is never -1 there.
    for (size_t i = 0; i < record.herbs.size(); ++i) {
        const auto column = static_cast<int32_t>(i % 5);
        if (column == 0) {
            row = herbs.InsertItem(-1, 1, 0, kHerbRowHeight);
        }
        const RecordHerbLine& herb = record.herbs[i];
        writeText(herbs, row, column, 0, herb.name, kBlack);
        writeText(herbs, row, column, 1, herb.quantity, kGrey);
        writeText(herbs, row, column, 2, herb.unit, kGrey);
        ControlSetElementData_Button(herbs, kCellElement, row, column, 3, 0, 0, 0, Text("×"), kGrey);
        // Without a decoction the cell shows the caption in light grey as a placeholder; a real
        // value stands out in magenta.
        if (herb.decoction.IsEmpty()) {
            writeText(herbs, row, column, 4, Text("煎法"), kLightGrey);
        } else {
            writeText(herbs, row, column, 4, herb.decoction, kMagenta);
        }
    }
    herbs.SetHeight(herbs.GetItemCount() * kHerbRowHeight + 1);
    herbs.UnlockUpdate();

    recordViewGenderCombo.SetAttribute(ComboBoxEx::kText, record.gender);
    recordViewNameBox.SetAttribute(EditBoxEx::kText, record.name);
    recordViewAgeBox.SetAttribute(EditBoxEx::kText, record.age);
    recordViewPhoneBox.SetAttribute(EditBoxEx::kText, record.phoneNumber);
    recordViewDoctorBox.SetAttribute(EditBoxEx::kText, Text("接诊医生：") + record.doctor);
    recordViewUsageBox.SetAttribute(EditBoxEx::kText, Text("服药说明：") + record.usage);
    recordViewAdviceBox.SetAttribute(EditBoxEx::kText, Text("医嘱事项：") + record.advice);
    recordViewDosesLabel.SetAttribute(LabelEx::kText, record.dosesText);
    // Must come last, because the positions depend on the grid heights set above.
    stackRecordView();
}

// Each part starts kGap below the end of the one before. For an empty record the module grid is at
// 10, the fee grid at 21, the herb grid at 72 and the usage box at 83.
void PatientsPage::stackRecordView()
{
    int32_t top = kGap;
    for (ExuiControl* part : std::initializer_list<ExuiControl*>{
             &recordViewGrid, &recordViewItemGrid, &recordViewHerbGrid, &recordViewUsageBox, &recordViewAdviceBox}) {
        part->SetTop(top);
        top += part->GetHeight() + kGap;
    }
}
