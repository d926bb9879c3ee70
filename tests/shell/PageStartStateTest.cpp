/*
 * Starts the main window in a temporary folder on a virtual screen and checks what is there right
 * after start-up: working files, navigation bars, list columns, hidden panels and the login panel.
 * MainWindowStart sets the program folder and the screen size, both shared by the whole process,
 * before it builds the window, so a test holds one such object at a time. Start() then prepares
 * the files and the page state, and the tests read controls only after it has returned true. Small
 * helpers turn a grid into vectors, so one comparison covers both the number of columns and their
 * contents. The checks that depend on the screen size run once per ScreenCase; the others use
 * 1920x1080.
 */
#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/IniFile.h"
#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiLayout.h"
#include "common/exui/GridInspector.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "home/HomePage.h"
#include "inventory/InventoryPage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "shell/MainLayoutPackage.h"
#include "shell/MainWindow.h"
#include "support/TempFolder.h"
#include "support/ui/PageOf.h"

#include <QLayout>
#include <QToolButton>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sizes are in pixels, width first, because the tests fill it by position, as in {1366, 768}.
struct Screen
{
    int32_t width;
    int32_t height;
};

// A main window built from its layout package on a virtual screen, then given its working files and its
// start state as the created handler does, without connecting to a server.
class MainWindowStart
{
public:
    // The folder and the screen globals are set before the window exists, so that construction and
    // Build already see them. A constructor cannot return a result, so a failure is kept in
    // m_built and m_error until Start() reports it.
    MainWindowStart(const TempFolder& folder, Screen screen)
    {
        ProgramFolder::SetForTesting(Text::FromUtf8(folder.Path().string()));
        screenWidth = screen.width;
        screenHeight = screen.height;
        m_window = std::make_unique<MainWindow>();
        Text error;
        const auto layout = MainLayoutPackage::Load(&error);
        // One error text serves both steps. Without a layout the && skips Build, so whatever Load
        // wrote stays in the text and nothing dereferences the empty result.
        m_built = layout && m_window->Build(*layout, &error);
        m_error = error.ToUtf8();
        if (layout) {
            // The local result ends with the constructor; this copy lets a test compare a control
            // with what its layout entry says.
            m_layout = *layout;
        }
    }
    // Keeps this test's folder from reaching the next one. The body runs before the members are
    // destroyed, so m_window goes after the setting has been replaced. The screen globals stay as
    // they are until the next constructor overwrites them.
    ~MainWindowStart() { ProgramFolder::SetForTesting(Text()); }
    // The destructor changes a process-wide setting; a copy going out of scope would take the
    // folder away from a window still in use.
    MainWindowStart(const MainWindowStart&) = delete;
    MainWindowStart& operator=(const MainWindowStart&) = delete;

    // Callers wrap this in ASSERT_TRUE, which ends the test before it touches a window that was
    // not built. It returns bool, and the fatal ASSERT macros work only in functions returning
    // void, hence ADD_FAILURE and an explicit return.
    bool Start()
    {
        if (!m_built) {
            ADD_FAILURE() << "the main window was not built: " << m_error;
            return false;
        }
        m_window->PrepareWorkingFiles();
        m_window->BuildMainUi();
        return true;
    }
    // The reference, and any control reached through it, is valid only while this object lives.
    MainWindow& Window() { return *m_window; }
    const ExuiLayout& Layout() const { return m_layout; }

private:
    std::unique_ptr<MainWindow> m_window;
    ExuiLayout m_layout;
    // Stays false unless both the layout was loaded and the window was built from it.
    bool m_built = false;
    std::string m_error;
};

// Gives null both for an index past the end of the bar's layout and for an item that is not a tool
// button. It relies on the layout holding the buttons in the same order as the bar's own indexes,
// as expectBar uses one index for both.
QToolButton* barItem(const ToolBarEx& bar, int index)
{
    QLayoutItem* item = bar.Widget()->layout()->itemAt(index);
    return item ? qobject_cast<QToolButton*>(item->widget()) : nullptr;
}

// The width is exact, not a lower bound: expectBar compares it with the minimum and the maximum.
struct BarItem
{
    const char* caption;
    int width;
};

// The ASSERT lines leave only this helper, not the test that called it, so a bar with the wrong
// number of buttons is reported and the bars after it are still checked. The traces name the bar
// and the caption in a failure message.
void expectBar(const ToolBarEx& bar, const std::vector<BarItem>& items, int fontSize, uint32_t colour)
{
    SCOPED_TRACE(bar.LayoutName().ToUtf8());
    ASSERT_EQ(bar.GetButtonCount(), static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].caption);
        const auto index = static_cast<int32_t>(i);
        EXPECT_EQ(bar.GetButtonCaption(index), Text(items[i].caption));
        EXPECT_EQ(bar.GetButtonFontColor(index), colour);
        // On a fresh start the first item is the selected one and no other is.
        EXPECT_EQ(bar.GetButtonSelected(index), i == 0);
        QToolButton* button = barItem(bar, index);
        ASSERT_NE(button, nullptr);
        // Equal minimum and maximum fix the width in Qt, so the layout can neither stretch nor
        // squeeze the button.
        EXPECT_EQ(button->minimumWidth(), items[i].width);
        EXPECT_EQ(button->maximumWidth(), items[i].width);
        EXPECT_EQ(button->font().pixelSize(), fontSize);
    }
}

// Returns a vector so that a missing or surplus column fails the comparison as surely as a wrong
// width. Hidden columns appear as 0 and must be listed too.
std::vector<int> columnWidths(const AdvancedGridEx& grid)
{
    std::vector<int> widths;
    for (int c = 0; c < GridInspector::ColumnCount(grid); ++c) {
        widths.push_back(GridInspector::ColumnWidth(grid, c));
    }
    return widths;
}

// Reads element 0 of row 0 in every column, so it suits only grids whose first row is a header;
// the queue lists, which start with no rows, are not passed to it.
std::vector<std::string> headerCaptions(const AdvancedGridEx& grid)
{
    std::vector<std::string> captions;
    for (int c = 0; c < GridInspector::ColumnCount(grid); ++c) {
        captions.push_back(GridInspector::ElementText(grid, 0, c, 0).ToUtf8());
    }
    return captions;
}

// GoogleTest makes a new fixture object for each test, so each one begins with a folder of its
// own.
class PageStartStateTest : public ::testing::Test
{
protected:
    TempFolder m_folder;
};

TEST_F(PageStartStateTest, FirstStartInAnEmptyFolderCreatesTheWorkingFiles)
{
    MainWindowStart start(m_folder, {1920, 1080});
    ASSERT_TRUE(start.Start());
    for (const char* folder : {"config", "data", "data/templates", "data/image"}) {
        EXPECT_TRUE(fs::is_directory(m_folder.Path() / folder)) << folder;
    }
    // Checks the size in bytes of the file as written, so a change to the default text, its
    // encoding or its line ends shows up here.
    EXPECT_EQ(m_folder.ReadBytes("config/Template_medical_record.ini").size(), 184u);
    for (const char* name : {"模版_门诊_病历表.grf", "模版_门诊_处方笺.grf", "模版_门诊_消费单.grf"}) {
        EXPECT_TRUE(fs::is_regular_file(m_folder.Path() / "data/templates" / name)) << name;
    }
    // A first start must not write this file: the login test below counts on its absence to mean
    // that no method was saved.
    EXPECT_FALSE(fs::exists(m_folder.Path() / "config/basic.ini"));

    MainWindow& w = start.Window();
    EXPECT_EQ(fontYaHei16, ExuiFont::Descriptor("微软雅黑", 16));
    for (const ByteBuffer* skin : {&w.elementSkin505, &w.elementSkin508, &w.elementSkin509, &w.elementSkin510}) {
        EXPECT_FALSE(skin->IsEmpty());
    }
    // The expected text is put together from the test's own program folder, so this also shows
    // that the folder set in the constructor reached the global.
    EXPECT_EQ(reportConnectionString,
              Text("Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=") + ProgramFolder::Path()
                  + Text("Northwind.mdb"));

    // The outpatient pop-ups start collapsed and hidden; the in-grid input boxes carry their style.
    for (ExuiControl* control : std::vector<ExuiControl*>{&PageOf<OutpatientPage>(w).recordFormatPanel,
                                                          &PageOf<OutpatientPage>(w).patientEditPanel,
                                                          &PageOf<OutpatientPage>(w).form.patientSearchGrid}) {
        SCOPED_TRACE(control->LayoutName().ToUtf8());
        EXPECT_FALSE(ExuiInspector::IsShown(*control));
        EXPECT_EQ(ExuiInspector::Rect(*control), QRect(0, 0, 0, 0));
    }
    EXPECT_EQ(PageOf<OutpatientPage>(w).form.recordModuleEdit.GetAttribute(10).ToInt(), 0x20000);
    EXPECT_EQ(PageOf<OutpatientPage>(w).prescription.herbEntryEdit.GetAttribute(10).ToInt(), 0x20000);
    // With no width the boxes take up no room over their grids at the start.
    EXPECT_EQ(PageOf<OutpatientPage>(w).form.recordModuleEdit.GetWidth(), 0);
    EXPECT_EQ(PageOf<OutpatientPage>(w).prescription.herbEntryEdit.GetWidth(), 0);
}

TEST_F(PageStartStateTest, EditedFilesSurviveTheNextStart)
{
    {
        // The inner braces matter. The first window must be gone before the files are edited, and
        // its destructor replaces the program folder, which would undo the second start's setting
        // if it ran later.
        MainWindowStart first(m_folder, {1920, 1080});
        ASSERT_TRUE(first.Start());
    }
    m_folder.WriteBytes("config/Template_medical_record.ini", "[主诉]\r\nstate=1\r\n");
    m_folder.WriteBytes("data/templates/模版_门诊_处方笺.grf", "edited");
    // Same folder as before: the start finds both files in place and must leave their bytes alone,
    // although the first start had created them.
    MainWindowStart second(m_folder, {1920, 1080});
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(m_folder.ReadBytes("config/Template_medical_record.ini"), "[主诉]\r\nstate=1\r\n");
    EXPECT_EQ(m_folder.ReadBytes("data/templates/模版_门诊_处方笺.grf"), "edited");
}

TEST_F(PageStartStateTest, NavigationBarsCarryTheirItems)
{
    MainWindowStart start(m_folder, {1920, 1080});
    ASSERT_TRUE(start.Start());
    MainWindow& w = start.Window();
    constexpr uint32_t grey = 0xFF606060u;
    // The captions contain spaces that are part of the expected text. Order counts as well, since
    // the item's position is the button index and the first one must be selected.
    expectBar(w.mainNavBar,
              {{"首  页", 85},
               {"门  诊", 85},
               {"收  费", 85},
               {"药  房", 85},
               {"患  者", 85},
               {"统  计", 85},
               {"库  存", 85},
               {"采  购", 85},
               {"管  理", 85}},
              18,
              0xFF000000u);
    expectBar(PageOf<OutpatientPage>(w).outpatientSubNavBar,
              {{"历史病历", 80}, {"Vantiro智脑", 96}, {"网诊会话", 80}, {"影像资料", 80}},
              16,
              grey);
    expectBar(PageOf<PatientsPage>(w).patientsSubNavBar, {{"患者档案", 85}, {"会员管理", 85}}, 16, grey);
    expectBar(
        PageOf<PatientsPage>(w).patientDetailNavBar, {{"基本信息", 85}, {"病历记录", 85}, {"会员套餐", 85}}, 16, grey);
    expectBar(PageOf<InventoryPage>(w).inventorySubNavBar, {{"仓库库存", 85}, {"采购入库", 85}}, 16, grey);
    expectBar(
        PageOf<ManagementPage>(w).clinicAdminNavBar, {{"诊所设置", 85}, {"科室设置", 85}, {"员工设置", 85}}, 16, grey);
    expectBar(PageOf<ManagementPage>(w).feeKindNavBar,
              {{"挂号费", 85}, {"治疗理疗", 119}, {"其他费用", 119}, {"办卡套餐", 119}},
              16,
              grey);
    expectBar(PageOf<ManagementPage>(w).documentsNavBar, {{"医疗文书", 85}}, 16, grey);
    expectBar(PageOf<ManagementPage>(w).templateKindNavBar, {{"病历表", 85}, {"处方笺", 85}, {"消费单", 85}}, 16, grey);

    const char* const tree[] = {
        "诊 所 管 理", "诊 疗 项 目", "患 者 设 置", "收 费 设 置", "库 存 设 置", "打 印 设 置", "其 他 设 置"};
    // Fatal on a mismatch, because the loop below reads items 0 to 6 and would otherwise ask for
    // ones that do not exist.
    ASSERT_EQ(GridInspector::ItemCount(PageOf<ManagementPage>(w).managementTree), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(GridInspector::ItemCaption(PageOf<ManagementPage>(w).managementTree, i), Text(tree[i]));
        EXPECT_EQ(GridInspector::ItemColour(PageOf<ManagementPage>(w).managementTree, i), grey);
    }
    EXPECT_EQ(GridInspector::CurrentItem(PageOf<ManagementPage>(w).managementTree), 0);

    // Page 0 has to be current in each container, to agree with the first button that expectBar
    // found selected in the bars.
    for (const TabPanelEx* panel : std::initializer_list<TabPanelEx*>{&w.pageContainer,
                                                                      &PageOf<PatientsPage>(w).patientsSubPages,
                                                                      &PageOf<InventoryPage>(w).inventorySubPages,
                                                                      &PageOf<PatientsPage>(w).patientDetailPages,
                                                                      &PageOf<ManagementPage>(w).managementPages,
                                                                      &PageOf<ManagementPage>(w).clinicAdminPages,
                                                                      &PageOf<OutpatientPage>(w).outpatientSubPages}) {
        EXPECT_EQ(ExuiInspector::Current(*panel), 0) << panel->LayoutName().ToUtf8();
    }
    // Item i of the main navigation is page i of the page container.
    EXPECT_EQ(w.pageContainer.PageCount(), w.mainNavBar.GetButtonCount());
}

// One row of the parameterised test: the screen and the column widths expected on it. The name
// becomes the end of the test's name.
struct ScreenCase
{
    const char* name;
    Screen screen;
    std::vector<int> chargeItems;
    std::vector<int> addresses;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScreenCase. Without it a failure would show the raw bytes of the struct instead of, say, "Laptop
// 1366x768".
void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.name << " " << c.screen.width << "x" << c.screen.height;
}

class PageStartStateOnScreen : public ::testing::TestWithParam<ScreenCase>
{
protected:
    TempFolder m_folder;
};

// Runs once per ScreenCase and separates what follows the screen, such as the two picker lists,
// the banner and the loading pictures, from what keeps its size on every screen.
TEST_P(PageStartStateOnScreen, ListsHaveTheirColumnsAndHeaderRows)
{
    const ScreenCase& c = GetParam();
    MainWindowStart start(m_folder, c.screen);
    ASSERT_TRUE(start.Start());
    MainWindow& w = start.Window();

    EXPECT_EQ(columnWidths(PageOf<OutpatientPage>(w).form.patientSearchGrid),
              (std::vector<int>{0, 100, 50, 50, 150, 301, 0}));
    // These widths are the same numbers that the PageGeometry tests expect for 1920 and 1366, here
    // read from the built grids, so they show that the computed columns really arrive in the
    // controls.
    EXPECT_EQ(columnWidths(PageOf<OutpatientPage>(w).fees.itemPickerGrid), c.chargeItems);
    EXPECT_EQ(columnWidths(PageOf<OutpatientPage>(w).form.addressPickerGrid), c.addresses);
    EXPECT_EQ(columnWidths(PageOf<ManagementPage>(w).templateFieldGrid), (std::vector<int>{39, 150, 180}));

    EXPECT_EQ(headerCaptions(PageOf<OutpatientPage>(w).form.patientSearchGrid),
              (std::vector<std::string>{"患者ID", "患者姓名", "性别", "年龄", "联系方式", "地址", ""}));
    EXPECT_EQ(headerCaptions(PageOf<OutpatientPage>(w).fees.itemPickerGrid),
              (std::vector<std::string>{"项目名称", "销售价格", "销售单位", "充值数量", "赠送数量", "扣费数量"}));
    EXPECT_EQ(headerCaptions(PageOf<OutpatientPage>(w).form.addressPickerGrid),
              (std::vector<std::string>{"序号", "收件人", "联系电话", "详细地址", "地址ID"}));
    EXPECT_EQ(GridInspector::ElementText(PageOf<ManagementPage>(w).templateFieldGrid, 0, 1, 0), Text("字段名称"));
    EXPECT_EQ(GridInspector::ElementText(PageOf<ManagementPage>(w).templateFieldGrid, 0, 2, 0), Text("字段参数"));
    // Column 0 of this header is checked by the state of its element, which starts at 0, rather
    // than by a caption.
    EXPECT_EQ(GridInspector::ElementState(PageOf<ManagementPage>(w).templateFieldGrid, 0, 0, 0), 0);

    for (const AdvancedGridEx* grid : {&PageOf<OutpatientPage>(w).form.patientSearchGrid,
                                       &PageOf<OutpatientPage>(w).fees.itemPickerGrid,
                                       &PageOf<OutpatientPage>(w).form.addressPickerGrid,
                                       &PageOf<ManagementPage>(w).templateFieldGrid}) {
        SCOPED_TRACE(grid->LayoutName().ToUtf8());
        // Only the header row may exist. The check is fatal because the next two read row 0.
        ASSERT_EQ(GridInspector::RowCount(*grid), 1);
        // The template field list has a 40-pixel header; the other three lists have 45 pixels.
        EXPECT_EQ(GridInspector::RowHeight(*grid, 0), grid == &PageOf<ManagementPage>(w).templateFieldGrid ? 40 : 45);
        EXPECT_EQ(GridInspector::ElementColour(*grid, 0, 1, 0), 0xFF606060u);
    }

    // The queue lists differ from those above: one column and no header, so no rows at all before
    // data arrives. The four elements are counted on column 0, so they exist while the list is
    // still empty.
    for (const AdvancedGridEx* grid : {&PageOf<OutpatientPage>(w).waitingListGrid,
                                       &PageOf<ChargePage>(w).chargeQueueGrid,
                                       &PageOf<PharmacyPage>(w).pharmacyQueueGrid,
                                       &PageOf<PatientsPage>(w).patientListGrid}) {
        SCOPED_TRACE(grid->LayoutName().ToUtf8());
        EXPECT_EQ(columnWidths(*grid), std::vector<int>{310});
        EXPECT_EQ(GridInspector::ElementCount(*grid, 0), 4);
        EXPECT_EQ(GridInspector::RowCount(*grid), 0);
    }

    EXPECT_EQ(PageOf<OutpatientPage>(w).recordImageGrid.GetWidth(), 465);
    // The column is 10 pixels narrower than the 465-pixel grid around it.
    EXPECT_EQ(columnWidths(PageOf<OutpatientPage>(w).recordImageGrid), std::vector<int>{455});
    EXPECT_EQ(GridInspector::ElementCount(PageOf<OutpatientPage>(w).recordImageGrid, 0), 5);
    EXPECT_EQ(GridInspector::RowCount(PageOf<OutpatientPage>(w).recordImageGrid), 0);

    // The reconnect banner spans the screen 80 pixels below the top and waits hidden for the watchdog.
    EXPECT_EQ(ExuiInspector::Rect(w.reconnectLabel).left(), 0);
    EXPECT_EQ(ExuiInspector::Rect(w.reconnectLabel).top(), 80);
    // On the 800-pixel screen the banner is 800 wide, on the widest one 1920.
    EXPECT_EQ(ExuiInspector::Rect(w.reconnectLabel).width(), c.screen.width);
    EXPECT_FALSE(ExuiInspector::IsShown(w.reconnectLabel));

    // Each loading picture is paired with the list it belongs to: its left edge depends on the
    // screen, its top on that list's height.
    for (auto [picture, list] :
         {std::pair{&PageOf<InventoryPage>(w).drugListLoadingPicture, &PageOf<InventoryPage>(w).drugCatalogueGrid},
          std::pair{&PageOf<InventoryPage>(w).receiptListLoadingPicture, &PageOf<InventoryPage>(w).receiptListGrid}}) {
        SCOPED_TRACE(picture->LayoutName().ToUtf8());
        // Integer division drops the half pixel: a picture 65 wide on a 1366 screen would stand at
        // (1366 - 65) / 2 = 650.
        EXPECT_EQ(picture->GetLeft(), (c.screen.width - picture->GetWidth()) / 2);
        // The picture's top edge, not its middle, lies at half the list's height; a height of 601
        // gives 300.
        EXPECT_EQ(picture->GetTop(), list->GetHeight() / 2);
    }
}

// The pick lists get the screen width less 815 pixels: 1105 on 1920 and 551 on 1366. At 800
// nothing is left, so the widths fall to their floor of 0, apart from the few pixels seen in the
// third case. The lambda supplies the test name suffix, which must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens,
    PageStartStateOnScreen,
    ::testing::Values(ScreenCase{"FullHd", {1920, 1080}, {415, 124, 124, 124, 124, 123}, {69, 172, 241, 604, 0}},
                      ScreenCase{"Laptop", {1366, 768}, {178, 68, 68, 68, 68, 67}, {34, 87, 120, 301, 0}},
                      ScreenCase{"Narrow", {800, 600}, {1, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ScreenCase>& row) { return std::string(row.param.name); });

TEST_F(PageStartStateTest, StyleSettingsOfTheLists)
{
    MainWindowStart start(m_folder, {1920, 1080});
    ASSERT_TRUE(start.Start());
    MainWindow& w = start.Window();
    // Expected settings of one grid: display is compared with attribute 20 and scrollBars with
    // attribute 21.
    struct Style
    {
        const AdvancedGridEx* grid;
        int display;
        int scrollBars;
    };
    const Style styles[] = {
        // The fee grid is always as tall as its rows: it draws no scroll bar, which could only hide a row.
        {&PageOf<OutpatientPage>(w).fees.itemGrid, 7, 0},
        {&PageOf<OutpatientPage>(w).prescription.prescriptionGrid, 7, 1},
        {&PageOf<OutpatientPage>(w).waitingListGrid, 1, 1},
        {&PageOf<OutpatientPage>(w).prescription.herbPickerGrid, 3, 1},
        {&PageOf<PharmacyPage>(w).pharmacyDetailGrid, 1, 17},
        {&PageOf<PatientsPage>(w).recordViewHerbGrid, 7, 1},
    };
    for (const Style& s : styles) {
        SCOPED_TRACE(s.grid->LayoutName().ToUtf8());
        EXPECT_EQ(s.grid->GetAttribute(20).ToInt(), s.display);
        EXPECT_EQ(s.grid->GetAttribute(21).ToInt(), s.scrollBars);
    }
    // The controls from here on are checked for a single attribute each, so they stay out of the
    // table. The attribute number depends on the kind of control: 20 or 21 for grids and trees, 19
    // for scroll boxes, 10 for edit boxes.
    EXPECT_EQ(PageOf<OutpatientPage>(w).form.recordModuleGrid.GetAttribute(20).ToInt(), 7);
    EXPECT_EQ(PageOf<InventoryPage>(w).stockInGrid.GetAttribute(21).ToInt(), 1);
    EXPECT_EQ(PageOf<ManagementPage>(w).managementTree.GetAttribute(20).ToInt(), 1);
    EXPECT_EQ(PageOf<OutpatientPage>(w).visitHistoryTree.GetAttribute(20).ToInt(), 1);
    EXPECT_EQ(PageOf<PatientsPage>(w).recordDetailScrollBox.GetAttribute(19).ToInt(), 1);
    EXPECT_EQ(PageOf<ChargePage>(w).checkoutScrollBox.GetAttribute(19).ToInt(), 1);
    EXPECT_EQ(PageOf<HomePage>(w).login.loginPasswordBox.GetAttribute(10).ToInt(), 2);
    EXPECT_EQ(PageOf<PatientsPage>(w).visitDateQueryBox.GetAttribute(10).ToInt(), 1);
    // These panels must not be visible until something opens them.
    for (const ExuiControl* panel : std::vector<const ExuiControl*>{&PageOf<HomePage>(w).login.registrationPanel,
                                                                    &w.updatePanel,
                                                                    &PageOf<InventoryPage>(w).newStockItemPanel}) {
        EXPECT_FALSE(ExuiInspector::IsShown(*panel)) << panel->LayoutName().ToUtf8();
    }
}

// A saved login method and the panels expected for it: account and qr say whether each panel is
// shown.
struct LoginCase
{
    const char* name;
    const char* method; // null: no config/basic.ini
    bool account;
    bool qr;
};

// Each case needs a folder of its own, because a settings file left by one case would decide the
// panels of the next.
TEST_F(PageStartStateTest, LoginPanelFollowsTheLastChosenMethod)
{
    const LoginCase cases[] = {
        {"no file", nullptr, true, false},
        {"never chosen", "", true, false},
        {"password", "1", true, false},
        {"QR code", "2", false, true},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Tests the pointer, not the text: "never chosen" still writes a file, with an empty
        // value, while "no file" writes none.
        if (c.method) {
            // The start would create this folder, but the settings must be on disk before it runs,
            // so the test makes the folder itself.
            fs::create_directories(folder.Path() / "config");
            ASSERT_TRUE(IniFile::Write(
                Text::FromUtf8((folder.Path() / "config/basic.ini").string()), "account", "登录方式", c.method));
        }
        MainWindowStart start(folder, {1920, 1080});
        ASSERT_TRUE(start.Start());
        EXPECT_EQ(ExuiInspector::IsShown(PageOf<HomePage>(start.Window()).login.accountLoginPanel), c.account);
        EXPECT_EQ(ExuiInspector::IsShown(PageOf<HomePage>(start.Window()).login.qrLoginPanel), c.qr);
        // The start only reads the setting: afterwards the file exists exactly when the case wrote
        // it.
        EXPECT_EQ(fs::exists(folder.Path() / "config/basic.ini"), c.method != nullptr);
    }
}

// "3" is neither of the methods in the cases above, so the start must not touch either panel. The
// expected visibility therefore comes from the layout package instead of being written here, and
// the test holds if the layout changes.
TEST_F(PageStartStateTest, AnUnknownLoginMethodLeavesThePanelsAsLaidOut)
{
    fs::create_directories(m_folder.Path() / "config");
    ASSERT_TRUE(
        IniFile::Write(Text::FromUtf8((m_folder.Path() / "config/basic.ini").string()), "account", "登录方式", "3"));
    MainWindowStart start(m_folder, {1920, 1080});
    ASSERT_TRUE(start.Start());
    for (const ExuiControl* panel :
         std::vector<const ExuiControl*>{&PageOf<HomePage>(start.Window()).login.accountLoginPanel,
                                         &PageOf<HomePage>(start.Window()).login.qrLoginPanel}) {
        const ExuiLayoutEntry* entry = start.Layout().Find(panel->LayoutName());
        // Fatal, since the next line reads the entry; a panel whose name is not in the layout
        // stops the test here.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(ExuiInspector::IsShown(*panel), entry->visible) << panel->LayoutName().ToUtf8();
    }
}

} // namespace
