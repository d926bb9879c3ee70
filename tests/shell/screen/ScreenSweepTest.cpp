#include "support/screen/ScreenSweep.h"

#include "admin/AdminGrids.h"
#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "common/report/ReportDesigner.h"
#include "designer/ReportDesignerWindow.h"
#include "home/HomePage.h"
#include "inventory/InventoryPage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "shell/MainWindow.h"
#include "shell/api/ControlActionTable.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"
#include "templates/HerbTemplateEditorWindow.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>

// The sweep: every page and every pop-up a page shows, filled from the scripted clinic, looked at as a person
// looks at it on this screen size, under a window manager with a panel at the screen's foot. Every window's frame
// lies on the screen above the panel; every control one can click or type into must be where a click finds it
// (nothing over its centre, not the panel nor another window's frame, no parent cutting it, inside the screen
// above the panel); every caption and cell text must be drawn whole and uncovered. Offenders are named with page,
// state, size and rectangle; the pictures are kept as <size>-Sweep...-<page>-<state>.png.

namespace {

constexpr const char* kOwner = "13800138000";

// What the sweep sees that is so by design (a hint over its box, a notice or a picker that goes away); each
// names why. An entry matches the page and state ("*" for any), the control's layout name and the start of the fault.
struct Known
{
    const char* page;
    const char* state;
    const char* control;
    const char* fault;
    const char* reason;
};

constexpr Known kKnown[] = {
    {"home",
     "log-in",
     "编辑框EX_登录账号",
     "covered by 标签EX_提示_登录账号",
     "its hint takes the click and opens the box"},
    {"home",
     "log-in",
     "编辑框EX_登录密码",
     "covered by 标签EX_提示_登录密码",
     "its hint takes the click and opens the box"},
    {"home", "sign-up", "*", "covered by 标签EX_提示_注册", "each hint takes the click and opens its box"},
    {"templates",
     "library",
     "编辑框Ex_搜索方剂",
     "covered by 标签Ex_提示_搜索内容",
     "its hint takes the click and opens the box"},
    {"inventory",
     "*",
     "*",
     "covered by 日历框EX_库存_药品时间",
     "the drug form's date picker lies over the right-hand column while a date is picked, then closes"},
    {"inventory",
     "*",
     "*",
     "text overlapped by 日历框EX_库存_药品时间",
     "the drug form's date picker lies over the right-hand column while a date is picked, then closes"},
    {"*", "*", "*", "covered by 标签EX_195", "the outpatient notice's text, gone after three seconds"},
    {"*", "*", "*", "covered by 分组框EX_门诊_顶部提示框", "a notice over the bar for three seconds, then gone"},
    {"*", "*", "*", "covered by 分组框EX_收费_顶部提示框", "a notice over the bar for three seconds, then gone"},
    {"*", "*", "*", "covered by 分组框EX_药房_顶部提示框", "a notice over the bar for three seconds, then gone"},
    {"*", "*", "*", "covered by 分组框EX_患者_顶部提示框", "a notice over the bar for three seconds, then gone"},
};

bool matches(const Known& known, const std::string& page, const std::string& state, const ScreenSweep::Offender& o)
{
    const auto any = [](const char* value) { return std::strcmp(value, "*") == 0; };
    return (any(known.page) || page == known.page) && (any(known.state) || state == known.state)
           && (any(known.control) || o.control == known.control) && o.fault.rfind(known.fault, 0) == 0;
}

// What a box, label or cell may come to show in place of what the sample clinic gives it, tried in every state: a
// figure of money as wide as 12345.67 (prices of 1000.00 and more are common: a package, a month's herbs, a day's
// takings), also in a box named for money that is empty yet; in a patient's name box or label the anonymous
// patient's "匿名患者"; in the pharmacy list, a status as wide as "已发药".
QString widened(const ExuiControl& control, const QString& shown)
{
    static const QRegularExpression money(QStringLiteral(R"(^(\D*?)(-?\d+\.\d{2})(\D*)$)"));
    static const QRegularExpression moneyName(QStringLiteral("价格|金额"));
    static const QString wideFigure = QStringLiteral("12345.67");
    const QString name = QString::fromStdString(control.LayoutName().ToUtf8());
    const bool box = control.Type() == ControlType::EditBoxEx;
    // A patient's name wherever a box or label shows it; the staff's names in the clinic's settings are not.
    const bool nameShown = box || control.Type() == ControlType::LabelEx;
    if (nameShown && name.contains(QStringLiteral("姓名")) && !name.contains(QStringLiteral("诊所设置"))) {
        return QStringLiteral("匿名患者");
    }
    if (name == QStringLiteral("高级表格Ex_药房_待发药表")
        && QStringList({"待发药", "已发", "已发药", "欠费", "待收", "待诊"}).contains(shown)) {
        return QStringLiteral("已发药");
    }
    if (const QRegularExpressionMatch m = money.match(shown); m.hasMatch()) {
        const QString figure = m.captured(2).size() < wideFigure.size() ? wideFigure : m.captured(2);
        return m.captured(1) + figure + m.captured(3);
    }
    if (box && shown.isEmpty() && moneyName.match(name).hasMatch()) {
        return wideFigure;
    }
    return {};
}

class Sweep : public ScreenClinicFixture
{
protected:
    void enter()
    {
        showWindow();
        ASSERT_FALSE(HasFatalFailure());
        logInBySms(kOwner);
        ASSERT_FALSE(HasFatalFailure());
        settle();
    }

    // The log-in's transition shakes the window's frame for a second: the sweep looks once it has stopped.
    void settle()
    {
        const QWidget* frame = control("窗口EX_1").Widget();
        int still = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                still = frame->pos() == QPoint(0, 0) ? still + 1 : 0;
                return still >= 30;
            },
            lookUpPromisedMs()));
    }

    // Looks at the screen as it is now; `popup` is the panel the state shows above its dimming layer.
    void sweep(const std::string& page, const std::string& state, const ExuiControl* popup = nullptr)
    {
        QTest::qWait(150);
        settle();
        shot(page + "-" + state);
        const std::string size =
            sizeName() + " (pages " + std::to_string(screenW) + "x" + std::to_string(screenH) + ")";
        for (const ScreenSweep::Offender& o :
             ScreenSweep::Check(popup != nullptr ? popup->Widget() : nullptr, [&](const ExuiControl& c) {
                 return window->controlActions.Find(ControlEventKind::PictureBoxClicked, &c) != nullptr
                        || window->controlActions.Find(ControlEventKind::LabelClicked, &c) != nullptr;
             })) {
            const Known* known = nullptr;
            for (const Known& k : kKnown) {
                if (matches(k, page, state, o)) {
                    known = &k;
                }
            }
            if (known != nullptr) {
                std::cout << "known (" << known->reason << "): " << page << "/" << state << " " << size << " "
                          << ScreenSweep::Describe(o) << "\n";
                continue;
            }
            ADD_FAILURE() << page << "/" << state << " " << size << ": " << ScreenSweep::Describe(o);
        }
        for (const ScreenSweep::Offender& o : ScreenSweep::WideTextsCut(widened)) {
            ADD_FAILURE() << page << "/" << state << " " << size << ": " << ScreenSweep::Describe(o);
        }
    }

    // The page fills the window down to the foot of its inside, with no empty band under it: a row of pixels
    // `margin` over the foot (a page's own margin under its boxes) meets the page's controls wherever the page
    // shows something higher up.
    void expectPageReachesFoot(const std::string& page, const std::string& state, int margin = 2)
    {
        const ScreenSweep::FootReach reach = ScreenSweep::PageFootReach(control("选择夹EX_综合底层").Widget(), margin);
        EXPECT_EQ(reach.gaps, "") << page << "/" << state << " " << sizeName() << ": at y " << reach.row
                                  << " (the window's inside ends at " << reach.foot << ") the page has ended above "
                                  << static_cast<int>(reach.band * 100) << "% of the width";
    }

    void choosePage(int index)
    {
        window->mainNavBar.ChooseButton(index);
        QTest::qWait(100);
    }

    template <class P> P& page() { return PageOf<P>(*window); }

    // A person clicks a grid's cell where it is drawn.
    void clickCell(AdvancedGridEx& grid, int row, int column)
    {
        const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, column);
        ASSERT_TRUE(at.has_value()) << grid.LayoutName().ToUtf8() << " row " << row;
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    }

    // A person clicks a tool bar's item where it is drawn.
    void clickBarItem(const ToolBarEx& bar, int index)
    {
        const QString caption = QString::fromStdString(bar.GetButtonCaption(index).ToUtf8());
        const QToolButton* found = nullptr;
        for (const QToolButton* item : bar.Widget()->findChildren<QToolButton*>()) {
            if (item->property("exuiCaption").toString() == caption && item->isVisible()) {
                found = item;
            }
        }
        ASSERT_NE(found, nullptr) << caption.toStdString();
        clickAt(found->mapToGlobal(found->rect().center()));
        QTest::qWait(300);
    }

    // Logs in, opens the management page and clicks item `item` of its tree where it is drawn.
    void openManagementItem(int item)
    {
        enter();
        ASSERT_FALSE(HasFatalFailure());
        choosePage(8);
        TreeListEx& tree = page<ManagementPage>().managementTree;
        const std::optional<QPoint> at = GridInspector::ItemPoint(tree, item);
        ASSERT_TRUE(at.has_value()) << item;
        clickAt(GridInspector::MouseTarget(tree)->mapToGlobal(*at));
        QTest::qWait(300);
    }

    void clickControl(const ExuiControl& control)
    {
        const QWidget* w = control.Widget();
        ASSERT_NE(w, nullptr);
        clickAt(w->mapToGlobal(w->rect().center()));
    }
};

} // namespace

TEST_F(Sweep, Home)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("按钮EX_登录账号")) != 0; }, lookUpPromisedMs()));
    sweep("home", "log-in");
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());
    settle();
    sweep("home", "dashboard");
    // The dashboard's boxes keep 15 pixels all round.
    expectPageReachesFoot("home", "dashboard", 17);
}

TEST_F(Sweep, Outpatient)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(1);
    OutpatientPage& p = page<OutpatientPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.GetItemCount() > 0; }, lookUpPromisedMs()));
    sweep("outpatient", "waiting-list");
    expectPageReachesFoot("outpatient", "waiting-list");
    clickCell(p.waitingListGrid, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.consultation.currentRecordNumber.IsEmpty(); }, lookUpPromisedMs()));
    QTest::qWait(500);
    sweep("outpatient", "visit-open");
    expectPageReachesFoot("outpatient", "visit-open");
    p.ToggleRecordFormatPanel();
    sweep("outpatient", "record-format", &p.recordFormatPanel);
    p.ToggleRecordFormatPanel();
}

TEST_F(Sweep, Charge)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(2);
    ChargePage& p = page<ChargePage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.chargeQueueGrid.GetItemCount() > 3; }, lookUpPromisedMs()));
    sweep("charge", "queue");
    expectPageReachesFoot("charge", "queue");
    clickCell(p.chargeQueueGrid, 3, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.chargeDetailGrid.GetItemCount() > 1 && p.chargeDetailGrid.LockCount() == 0; },
                        lookUpPromisedMs()));
    sweep("charge", "visit");
    expectPageReachesFoot("charge", "visit");
    clickControl(control("按钮EX_收费_收费"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    sweep("charge", "checkout", &p.checkout.checkoutPopup);
}

TEST_F(Sweep, Pharmacy)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(3);
    PharmacyPage& p = page<PharmacyPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() > 0; }, lookUpPromisedMs()));
    sweep("pharmacy", "queue");
    expectPageReachesFoot("pharmacy", "queue");
    // The third visit's prescription waits to be dispensed.
    clickCell(p.pharmacyQueueGrid, 2, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispenseButton.GetVisual(); }, lookUpPromisedMs()));
    QTest::qWait(300);
    sweep("pharmacy", "sheet");
    expectPageReachesFoot("pharmacy", "sheet");
    clickControl(p.dispenseButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    sweep("pharmacy", "confirm", &p.confirmBox);
}

TEST_F(Sweep, Patients)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(4);
    PatientsPage& p = page<PatientsPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.patientListGrid.GetItemCount() > 0; }, lookUpPromisedMs()));
    sweep("patients", "list");
    expectPageReachesFoot("patients", "list");
    clickCell(p.patientListGrid, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; },
                                lookUpPromisedMs()));
    sweep("patients", "profile");
    expectPageReachesFoot("patients", "profile");
    p.patientDetailNavBar.ChooseButton(1);
    QTest::qWait(500);
    sweep("patients", "visits");
    expectPageReachesFoot("patients", "visits");
    p.patientDetailNavBar.ChooseButton(2);
    QTest::qWait(300);
    sweep("patients", "packages");
    expectPageReachesFoot("patients", "packages");
}

TEST_F(Sweep, Inventory)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(6);
    InventoryPage& p = page<InventoryPage>();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.drugCatalogueGrid.GetItemCount() > 1 && !p.drugCatalogueGrid.GetDisabled(); },
                        lookUpPromisedMs()));
    sweep("inventory", "catalogue");
    expectPageReachesFoot("inventory", "catalogue");
    clickControl(p.newRecordButton);
    QTest::qWait(100);
    sweep("inventory", "new-record-menu");
    clickControl(p.newDrugButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.drugForm.drugFormWindow.GetVisual(); }, lookUpPromisedMs()));
    sweep("inventory", "drug-form", &p.drugForm.drugFormWindow);
    p.drugForm.Close();
    p.inventorySubNavBar.ChooseButton(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptListGrid.GetItemCount() > 0; }, lookUpPromisedMs()));
    sweep("inventory", "receipts");
    expectPageReachesFoot("inventory", "receipts");
    clickControl(control("按钮EX_库存_入库_操作_采购入库"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.stockIn.stockInWindow.GetVisual(); }, lookUpPromisedMs()));
    sweep("inventory", "stock-in", &p.stockIn.stockInWindow);
}

TEST_F(Sweep, Purchasing)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(7);
    QTest::qWait(800);
    sweep("purchasing", "goods");
}

TEST_F(Sweep, Management)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(8);
    ManagementPage& p = page<ManagementPage>();
    TreeListEx& tree = p.managementTree;
    for (int item = 0; item < GridInspector::ItemCount(tree); ++item) {
        if (!GridInspector::IsItemShown(tree, item)) {
            continue;
        }
        const std::optional<QPoint> at = GridInspector::ItemPoint(tree, item);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(tree)->mapToGlobal(*at));
        QTest::qWait(500);
        sweep("management", "item" + std::to_string(item));
        expectPageReachesFoot("management", "item" + std::to_string(item));
    }
    p.clinicAdminNavBar.ChooseButton(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.staff.staffGrid.GetItemCount() > 1; }, lookUpPromisedMs()));
    ControlEventArgs args;
    args.values = {AdvancedGridEx::kElementClickCode, 2, 6, 1, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridElementClicked, &p.staff.staffGrid, args);
    ASSERT_TRUE(p.staff.staffWindow.GetVisual());
    sweep("management", "staff-editor", &p.staff.staffWindow);
}

TEST_F(Sweep, TemplateLibrary)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    using Library = HerbTemplateLibraryWindow;
    window->OpenTemplateLibrary();
    auto& library = *static_cast<Library*>(window->TemplateLibrary());
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.topCategoryBar.GetButtonCount() > 0; }, lookUpPromisedMs()));
    library.topCategoryBar.ChooseButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.leftCategoryBar.GetButtonCount() > 0; }, lookUpPromisedMs()));
    library.leftCategoryBar.ChooseButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.formulaRows.Count() > 0; }, lookUpPromisedMs()));
    QTest::qWait(300);
    sweep("templates", "library");
    // Its columns fill the window's inside to its right edge and its foot, maximised or not.
    const QWidget* inside = library.TopWidget();
    const QRect insideOnScreen(inside->mapToGlobal(QPoint(0, 0)), inside->size());
    const QWidget* detail = library.detailPanel.Widget();
    const QRect detailOnScreen(detail->mapToGlobal(QPoint(0, 0)), detail->size());
    EXPECT_NEAR(detailOnScreen.right(), insideOnScreen.right(), 2)
        << sizeName() << ": the library's detail column ends at x " << detailOnScreen.right() << " in a window to "
        << insideOnScreen.right();
    EXPECT_NEAR(detailOnScreen.bottom(), insideOnScreen.bottom(), 2)
        << sizeName() << ": the library's detail column ends at y " << detailOnScreen.bottom() << " in a window to "
        << insideOnScreen.bottom();
    ControlEventArgs none;
    library.ServeControlEvent(ControlEventKind::ButtonClicked, &library.newFormulaButton, none);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.templateEditor.TopWidget()->isVisible(); }, lookUpPromisedMs()));
    QTest::qWait(300);
    sweep("templates", "editor");
    library.templateEditor.CloseWindow();
    library.CloseWindow();
}

// The department list, its delete buttons in their column.
TEST_F(Sweep, ManagementDepartments)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(8);
    ManagementPage& p = page<ManagementPage>();
    clickBarItem(p.clinicAdminNavBar, 1);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = p.staff.departmentGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.GetItemCount() > 1; }, lookUpPromisedMs()));
    sweep("management", "departments");
}

// Each fee list's editor, opened by its add button and by a row's 编辑, over the fee page.
TEST_F(Sweep, ManagementFeeEditors)
{
    openManagementItem(1);
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = page<ManagementPage>();
    const std::array<const char*, 4> names = {"registration", "treatment", "other", "card"};
    for (int list = 0; list < 4; ++list) {
        clickBarItem(p.feeKindNavBar, list);
        ASSERT_FALSE(HasFatalFailure());
        FeeListControls& fees = p.fees.Of(static_cast<FeeList>(list));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fees.grid.GetItemCount() > 1; }, lookUpPromisedMs())) << names[list];
        clickControl(fees.addButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fees.window.GetVisual(); }, lookUpPromisedMs())) << names[list];
        sweep("management", std::string(names[list]) + "-add", &fees.window);
        clickControl(fees.closeButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fees.window.GetVisual(); }, lookUpPromisedMs())) << names[list];
        const int last = fees.grid.GetColumnCount() - 1;
        const std::optional<QPoint> edit = GridInspector::ElementPoint(fees.grid, 1, last, AdminGrids::kEditElement);
        ASSERT_TRUE(edit.has_value()) << names[list];
        clickAt(GridInspector::MouseTarget(fees.grid)->mapToGlobal(*edit));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fees.window.GetVisual(); }, lookUpPromisedMs())) << names[list];
        sweep("management", std::string(names[list]) + "-edit", &fees.window);
        clickControl(fees.closeButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fees.window.GetVisual(); }, lookUpPromisedMs())) << names[list];
    }
}

// The report designer, opened by 设计模版 on the print page.
TEST_F(Sweep, ReportDesigner)
{
    openManagementItem(5);
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = page<ManagementPage>();
    clickControl(p.designTemplateButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->reportDesigner && window->reportDesigner->IsOpen(); },
                                lookUpPromisedMs()));
    QWidget* form = window->reportDesigner->Form();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QTest::qWait(300);
    sweep("management", "designer");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(form->frameGeometry())) << "the designer lies inside the free screen";
    window->reportDesigner->designer->SetDirty(false);
    form->close();
}

namespace {

// Where a grid draws an element of a cell (a button in it), on the screen; (-1, -1) when it draws none.
QPoint elementOnScreen(AdvancedGridEx& grid, int row, int column, int element)
{
    const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
    return at.has_value() ? GridInspector::MouseTarget(grid)->mapToGlobal(*at) : QPoint(-1, -1);
}

} // namespace

TEST_F(Sweep, PatientsPopUps)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(4);
    PatientsPage& p = page<PatientsPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.patientListGrid.GetItemCount() > 0; }, lookUpPromisedMs()));
    // A new file: the form in add mode with its placeholders.
    clickControl(p.newFileButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.profile.Mode() == Text("新增"); }, lookUpPromisedMs()));
    sweep("patients", "new-file");
    clickControl(p.profile.cancelButton);

    // A patient with packages, her profile in save mode.
    int row = -1;
    for (int r = 0; r < GridInspector::RowCount(p.patientListGrid) && row < 0; ++r) {
        row = GridInspector::ElementText(p.patientListGrid, r, 0, 0) == Text("赵丽华") ? r : -1;
    }
    ASSERT_GE(row, 0);
    clickCell(p.patientListGrid, row, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientPackageGrid) == 4; }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; },
                                lookUpPromisedMs()));
    clickControl(p.profile.editPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.profile.Mode() == Text("保存"); }, lookUpPromisedMs()));
    sweep("patients", "profile-edit");
    clickControl(p.profile.cancelButton);

    // The binding box, its code sent.
    PatientPackagesPart& packages = p.packages;
    clickControl(p.profile.bindPackageButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return packages.bindWindow.GetVisual(); }, lookUpPromisedMs()));
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
    clickControl(packages.bindAccountEdit);
    ScreenKeys::Type(QStringLiteral("13957183360"));
    clickControl(packages.sendCodeButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return packages.sendCodeButton.GetAttribute(ButtonEx::kCaption).ToText() == Text("已发送"); },
        lookUpPromisedMs()));
    clickControl(packages.bindCodeEdit);
    ScreenKeys::Type(QStringLiteral("123456"));
    sweep("patients", "binding", &packages.bindWindow);
    clickControl(packages.bindCancelButton);
    ASSERT_FALSE(packages.bindWindow.GetVisual());

    // The package grid's edit box and delete prompt.
    p.patientDetailNavBar.ChooseButton(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.patientPackageGrid.Widget()->isVisible(); }, lookUpPromisedMs()));
    QTest::qWait(300);
    clickAt(elementOnScreen(p.patientPackageGrid, 1, 4, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return packages.editWindow.GetVisual(); }, lookUpPromisedMs()));
    sweep("patients", "package-edit", &packages.editWindow);
    clickControl(packages.editCancelButton);
    ASSERT_FALSE(packages.editWindow.GetVisual());
    clickAt(elementOnScreen(p.patientPackageGrid, 1, 4, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return packages.deleteBox.GetVisual(); }, lookUpPromisedMs()));
    sweep("patients", "package-delete", &packages.deleteBox);
    clickControl(packages.deleteCancelButton);
    ASSERT_FALSE(packages.deleteBox.GetVisual());

    // The first patient's visits with their date filter, and her past record in the record view.
    clickCell(p.patientListGrid, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.selectedPatientId == Text("P1001"); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; },
                                lookUpPromisedMs()));
    p.patientDetailNavBar.ChooseButton(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientVisitGrid) == 4; }, lookUpPromisedMs()));
    QTest::qWait(300);
    clickControl(p.visitDatePicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.visitDatePopup.GetVisual(); }, lookUpPromisedMs()));
    sweep("patients", "visit-date", &p.visitDatePopup);
    clickControl(p.visitDateCloseButton);
    ASSERT_FALSE(p.visitDatePopup.GetVisual());
    const std::optional<QPoint> at = GridInspector::CellPoint(p.patientVisitGrid, 2, 0);
    ASSERT_TRUE(at.has_value());
    doubleClickAt(GridInspector::MouseTarget(p.patientVisitGrid)->mapToGlobal(*at));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(p.recordViewHerbGrid) == 2; }, lookUpPromisedMs()));
    QTest::qWait(300);
    sweep("patients", "record-view", &p.recordViewBox);
    clickControl(p.recordViewCloseButton);
}

TEST_F(Sweep, OutpatientPatientSettings)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(1);
    OutpatientPage& p = page<OutpatientPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.GetItemCount() > 0; }, lookUpPromisedMs()));
    // A visit that waits for the doctor: opened, its form is open to him, and the panel shows the patient.
    int row = -1;
    for (int r = 0; r < GridInspector::RowCount(p.waitingListGrid) && row < 0; ++r) {
        row = GridInspector::ElementText(p.waitingListGrid, r, 0, 3) == Text("待诊") ? r : -1;
    }
    ASSERT_GE(row, 0);
    clickCell(p.waitingListGrid, row, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !p.consultation.currentRecordNumber.IsEmpty() && !p.scrollRelayPanel.GetVisual(); },
        lookUpPromisedMs()));
    QTest::qWait(500);
    clickControl(p.pickers.patientSettingsPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.patientEditPanel.GetWidth() != 0; }, lookUpPromisedMs()));
    QTest::qWait(300);
    sweep("outpatient", "patient-settings", &p.patientEditPanel);
}

TEST_F(Sweep, HomePanels)
{
    showWindow();
    HomePage& home = page<HomePage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("按钮EX_登录账号")) != 0; }, lookUpPromisedMs()));
    clickControl(home.login.qrLoginSwitchPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.login.qrLoginPanel.GetVisual(); }, lookUpPromisedMs()));
    QTest::qWait(300);
    sweep("home", "qr-log-in");
    clickControl(home.login.accountLoginSwitchPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.login.accountLoginPanel.GetVisual(); }, lookUpPromisedMs()));
    clickControl(home.login.signUpLinkLabel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.login.registrationPanel.GetVisual(); }, lookUpPromisedMs()));
    sweep("home", "sign-up");
    clickControl(home.login.backToLoginPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.login.accountLoginPanel.GetVisual(); }, lookUpPromisedMs()));
    clickControl(home.updateNotesButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.login.accountLoginPanel.GetVisual(); }, lookUpPromisedMs()));
    sweep("home", "update-notes");
    clickControl(home.updateNotesButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.login.accountLoginPanel.GetVisual(); }, lookUpPromisedMs()));

    // An account without WeChat: its binding panel, with the code it asks for.
    logInBySms("13957112345");
    ASSERT_FALSE(HasFatalFailure());
    settle();
    ASSERT_TRUE(home.wechatBindStatusLabel.GetVisual());
    clickControl(home.wechatBindStatusLabel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.wechatBindArea.GetVisual(); }, lookUpPromisedMs()));
    sweep("home", "wechat-binding", &home.wechatBindArea);
    clickControl(home.wechatBindQrLabel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.BindingPending(); }, lookUpPromisedMs()));
    QTest::qWait(300);
    sweep("home", "wechat-binding-code", &home.wechatBindArea);
    clickControl(home.wechatBindClosePicture);
    ASSERT_FALSE(home.wechatBindArea.GetVisual());
}

namespace {

// The outpatient form as a person works it: the wheel turned over the form until a part is in view, a bar
// item or a cell clicked where it is drawn.
class OutpatientSweep : public Sweep
{
protected:
    OutpatientPage& outpatient() { return page<OutpatientPage>(); }

    QPoint cellAt(AdvancedGridEx& grid, int row, int column, int element = -1)
    {
        const std::optional<QPoint> at = element < 0 ? GridInspector::CellPoint(grid, row, column)
                                                     : GridInspector::ElementPoint(grid, row, column, element);
        EXPECT_TRUE(at.has_value()) << grid.LayoutName().ToUtf8() << " " << row << "," << column;
        return at ? GridInspector::MouseTarget(grid)->mapToGlobal(*at) : QPoint();
    }

    // Turns the wheel over the form until `target` (asked again after every notch) lies inside its view.
    void wheelFormTo(const std::function<QRect()>& target)
    {
        const QRect view = onScreen("滚动布局框EX_门诊_中间布局");
        for (int notch = 0; notch < 40; ++notch) {
            const QRect now = target();
            if (now.top() >= view.top() && now.bottom() <= view.bottom()) {
                QTest::qWait(100);
                return;
            }
            wheelAt(view.center(), now.bottom() > view.bottom() ? 1 : -1);
            QTest::qWait(20);
        }
        ADD_FAILURE() << "the form does not scroll its part into view";
    }

    void clickBarItem(const ExuiControl& bar, const char* caption)
    {
        const QPoint at = ScreenKeys::BarItem(bar, QString::fromUtf8(caption));
        ASSERT_NE(at, QPoint(-1, -1)) << caption;
        clickAt(at);
        QTest::qWait(300);
    }

    static std::string nameOfWidget(const QWidget* w)
    {
        for (; w != nullptr; w = w->parentWidget()) {
            if (const ExuiControl* c = ExuiControl::FromWidget(w)) {
                return c->LayoutName().ToUtf8();
            }
        }
        return "nothing";
    }

    static int rowReading(const AdvancedGridEx& grid, const char* caption)
    {
        for (int row = 0; row < GridInspector::RowCount(grid); ++row) {
            if (GridInspector::ElementText(grid, row, 0, 0) == Text(caption)) {
                return row;
            }
        }
        return -1;
    }

    // A herb typed into the tile (`typed` null: the list is open already) the editor stands on, taken from the pick
    // list with Enter, then its dose.
    void addHerb(const char* typed, const char* name, const char* dose)
    {
        OutpatientPage& p = outpatient();
        const size_t before = p.consultation.herbLines.size();
        if (typed != nullptr) {
            typeText(typed);
        }
        AdvancedGridEx& picker = p.prescription.herbPickerGrid;
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker.GetVisual() && rowInPicker(name) > 0; }, lookUpPromisedMs()))
            << name;
        // A double click takes the row (the list another search fills again shows it in the same place).
        doubleClickAt(cellAt(picker, rowInPicker(name), 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbLines.size() == before + 1; }, lookUpPromisedMs()))
            << name;
        typeKeys(dose);
        pressKey(Qt::Key_Return);
        QTest::qWait(100);
    }

    int rowInPicker(const char* name)
    {
        const AdvancedGridEx& picker = outpatient().prescription.herbPickerGrid;
        for (int row = 1; row < GridInspector::RowCount(picker); ++row) {
            if (GridInspector::ElementText(picker, row, 1, 0) == Text(name)) {
                return row;
            }
        }
        return -1;
    }
};

} // namespace

TEST_F(OutpatientSweep, OutpatientPopups)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(1);
    OutpatientPage& p = outpatient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.GetItemCount() > 0; }, lookUpPromisedMs()));
    // A visit still waiting: its form is open to changes.
    int waiting = -1;
    for (int row = 0; row < GridInspector::RowCount(p.waitingListGrid) && waiting < 0; ++row) {
        if (GridInspector::ElementText(p.waitingListGrid, row, 0, 3) == Text("待诊")) {
            waiting = row;
        }
    }
    ASSERT_GE(waiting, 0);
    clickCell(p.waitingListGrid, waiting, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.inConsultationStamp.GetVisual() && GridInspector::RowCount(p.form.recordModuleGrid) > 0; },
        lookUpPromisedMs()));
    QTest::qWait(500);
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));

    // The right column's pages.
    clickBarItem(p.outpatientSubNavBar, "Vantiro智脑");
    sweep("outpatient", "assistant");
    clickBarItem(p.outpatientSubNavBar, "影像资料");
    sweep("outpatient", "record-images");
    clickBarItem(p.outpatientSubNavBar, "历史病历");
    sweep("outpatient", "history");

    // The patient-settings panel and the upload window, from the form's top.
    clickControl(control("图片框EX_门诊_就诊_添加患者"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.patientEditPanel.GetVisual(); }, lookUpPromisedMs()));
    sweep("outpatient", "patient-settings", &p.patientEditPanel);
    // Its 取消 lies inside the panel, where a click finds it (else the icon closes the panel again).
    const QWidget* cancel = p.patientEditCloseButton.Widget();
    const QPoint cancelAt = cancel->mapToGlobal(cancel->rect().center());
    const QWidget* found = QApplication::widgetAt(cancelAt);
    const bool reachable = found == cancel || cancel->isAncestorOf(found);
    EXPECT_TRUE(reachable) << "取消 at " << cancelAt.x() << "," << cancelAt.y() << " finds " << nameOfWidget(found);
    if (reachable) {
        clickAt(cancelAt);
    } else {
        clickControl(control("图片框EX_门诊_就诊_添加患者"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.patientEditPanel.GetVisual(); }, lookUpPromisedMs()));
    clickControl(p.form.uploadButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.uploadWindow.GetVisual(); }, lookUpPromisedMs()));
    sweep("outpatient", "upload", &p.uploadWindow);
    clickControl(p.uploadCloseButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.uploadWindow.GetVisual(); }, lookUpPromisedMs()));

    // The chief complaint's symptom words.
    AdvancedGridEx& modules = p.form.recordModuleGrid;
    const int complaint = rowReading(modules, "主诉");
    ASSERT_GE(complaint, 0);
    wheelFormTo([&] { return QRect(cellAt(modules, complaint, 1), QSize(1, 1)); });
    clickAt(cellAt(modules, complaint, 1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.form.symptomPickPanel.GetVisual() && p.form.symptomPickGrid.GetItemCount() > 0; },
        lookUpPromisedMs()));
    sweep("outpatient", "symptom-picks", &p.form.symptomPickPanel);
    clickControl(p.form.symptomPickCloseButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.form.symptomPickPanel.GetVisual(); }, lookUpPromisedMs()));

    // The fee items' pick list, taken with Enter.
    AdvancedGridEx& items = p.fees.itemGrid;
    const int entry = GridInspector::RowCount(items) - 1;
    wheelFormTo([&] { return QRect(cellAt(items, entry, 1), QSize(1, 1)); });
    clickAt(cellAt(items, entry, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.fees.itemEntryEdit.GetVisual(); }, lookUpPromisedMs()));
    typeText("挂号");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.fees.itemPickerGrid.GetVisual() && p.fees.itemPickerGrid.GetItemCount() > 1; },
                        lookUpPromisedMs()));
    sweep("outpatient", "fee-picks", &p.fees.itemPickerGrid);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(items) == entry + 2; }, lookUpPromisedMs()));

    // The herbs' pick list, then three herbs with their doses.
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    wheelFormTo([&] { return QRect(cellAt(tiles, 0, 0, 0), QSize(1, 1)); });
    clickAt(cellAt(tiles, 0, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.prescription.herbEntryEdit.GetVisual(); }, lookUpPromisedMs()));
    typeText("黄");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.prescription.herbPickerGrid.GetVisual() && p.prescription.herbPickerGrid.GetItemCount() > 1; },
        lookUpPromisedMs()));
    sweep("outpatient", "herb-picks", &p.prescription.herbPickerGrid);
    // Each column's text stands apart from the next one's: the stock figure (right-aligned) and the origin
    // (left-aligned) beside it read as two values, header and rows.
    for (const ScreenSweep::Offender& o : ScreenSweep::RunTogetherTexts(p.prescription.herbPickerGrid, 4)) {
        ADD_FAILURE() << "outpatient/herb-picks " << sizeName() << ": " << ScreenSweep::Describe(o);
    }
    addHerb(nullptr, "黄芪", "15");
    ASSERT_FALSE(HasFatalFailure());
    addHerb("黄", "熟地黄", "10");
    ASSERT_FALSE(HasFatalFailure());
    addHerb("甘草", "甘草", "6");
    ASSERT_FALSE(HasFatalFailure());

    // The editor waits on the next tile's name: its box leaves the tile's "剂量" whole.
    ASSERT_TRUE(p.prescription.herbEntryEdit.GetVisual());
    const QWidget* editor = p.prescription.herbEntryEdit.Widget();
    const QRect box(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    const int perRow = p.consultation.herbTilesPerRow;
    const std::optional<QRect> dose = GridInspector::ElementTextRect(tiles, 3 / perRow, 3 % perRow, 1);
    ASSERT_TRUE(dose.has_value());
    const QRect doseText(GridInspector::MouseTarget(tiles)->mapToGlobal(dose->topLeft()), dose->size());
    EXPECT_FALSE(box.intersects(doseText))
        << "name box " << box.x() << "+" << box.width() << " over 剂量 at " << doseText.x() << "+" << doseText.width();

    // The prescription and its usage row in view.
    wheelFormTo([&] { return onScreen("分组框EX_19"); });
    sweep("outpatient", "prescription");

    // The decoction picker of the first herb.
    wheelFormTo([&] { return QRect(cellAt(tiles, 0, 0, 4), QSize(1, 1)); });
    clickAt(cellAt(tiles, 0, 0, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.prescription.decoctionPanel.GetVisual(); }, lookUpPromisedMs()));
    sweep("outpatient", "decoction", &p.prescription.decoctionPanel);
    clickControl(p.prescription.decoctionButtons[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.prescription.decoctionPanel.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(GridInspector::ElementText(tiles, 0, 0, 4), Text("先煎"));

    // 完成接诊 asks first.
    clickControl(p.finishConsultationButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.finishConfirmBox.GetVisual() || p.form.consultNoticeBox.GetVisual(); },
                                lookUpPromisedMs()));
    if (p.finishConfirmBox.GetVisual()) {
        sweep("outpatient", "finish-confirm", &p.finishConfirmBox);
        clickControl(p.finishCancelButton);
    } else {
        sweep("outpatient", "consult-notice", &p.form.consultNoticeBox);
        clickControl(p.form.consultNoticeCloseButton);
    }
}

// The checkout in each of its payment methods: a package's counts, the amounts of the others.
TEST_F(Sweep, ChargePopUps)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(2);
    ChargePage& p = page<ChargePage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.chargeQueueGrid.GetItemCount() > 3; }, lookUpPromisedMs()));
    clickCell(p.chargeQueueGrid, 3, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.chargeDetailGrid.GetItemCount() > 1 && p.chargeDetailGrid.LockCount() == 0; },
                        lookUpPromisedMs()));
    clickControl(p.checkoutButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    AdvancedGridEx& methods = p.checkoutGrid;
    for (int row = 0; row < methods.GetItemCount(); ++row) {
        for (int column = 0; column < methods.GetColumnCount(); ++column) {
            const Text caption = GridInspector::ElementText(methods, row, column, 0);
            if (caption.IsEmpty()) {
                continue;
            }
            const std::optional<QPoint> at = GridInspector::ElementPoint(methods, row, column, 0);
            ASSERT_TRUE(at.has_value()) << caption.ToUtf8();
            clickAt(GridInspector::MouseTarget(methods)->mapToGlobal(*at));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return GridInspector::CurrentRow(methods) == row && GridInspector::CurrentColumn(methods) == column;
                },
                lookUpPromisedMs()))
                << caption.ToUtf8();
            // The pictures are named by the method's place: checkout-method0 (the member's account) to -method5.
            sweep("charge",
                  "checkout-method" + std::to_string(row * methods.GetColumnCount() + column),
                  &p.checkout.checkoutPopup);
        }
    }
    clickControl(p.checkout.closePicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
}

// The print window over the pharmacy: on every screen it lies whole, its buttons where they are drawn, its captions
// whole; it carries the main window's title, as its layout gives it none.
TEST_F(Sweep, PharmacyPrintWindow)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(3);
    PharmacyPage& p = page<PharmacyPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() > 2; }, lookUpPromisedMs()));
    clickCell(p.pharmacyQueueGrid, 2, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.printButton.GetVisual() && p.pharmacyDetailGrid.GetItemCount() > 1; },
                                lookUpPromisedMs()));
    QTest::qWait(300);
    // The sheet's grid is as tall as its rows and its columns leave room beside a vertical bar: it shows no
    // scroll bar, which would hide its last row.
    const auto* sheetArea =
        qobject_cast<const QAbstractScrollArea*>(GridInspector::MouseTarget(p.pharmacyDetailGrid)->parentWidget());
    ASSERT_NE(sheetArea, nullptr);
    EXPECT_FALSE(sheetArea->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(sheetArea->verticalScrollBar()->isVisible());
    clickControl(p.printButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->printWindow && window->printWindow->IsOpen(); }, lookUpPromisedMs()));
    PrintWindowForm& form = *window->printWindow->Form();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 5000));
    QTest::qWait(300);
    sweep("pharmacy", "print-window");
    // The preview shows its sheet above the buttons' row.
    EXPECT_LT(form.previewPanel->geometry().bottom(), form.printerSetupButton->geometry().top());
    EXPECT_GE(form.previewPanel->height(), 500);
    const QString mainTitle = window->TopWidget()->windowTitle();
    EXPECT_FALSE(mainTitle.isEmpty());
    EXPECT_EQ(form.windowTitle(), mainTitle);
    form.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->printWindow->IsOpen(); }, lookUpPromisedMs()));
}

// The drug form's calendar for each date box, in Chinese and over the right-hand column; the delete prompt and
// the change form of a catalogue row; a receipt's detail.
TEST_F(Sweep, InventoryPopUps)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(6);
    InventoryPage& p = page<InventoryPage>();
    DrugFormPart& f = p.drugForm;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.drugCatalogueGrid.GetItemCount() > 1 && !p.drugCatalogueGrid.GetDisabled(); },
                        lookUpPromisedMs()));
    clickControl(p.newRecordButton);
    QTest::qWait(100);
    clickControl(p.newDrugButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.drugFormWindow.GetVisual(); }, lookUpPromisedMs()));
    // A click into a date box gives it the keyboard focus, which opens the calendar: the window takes the focus.
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
    const auto* calendar = static_cast<const QCalendarWidget*>(f.drugDateCalendar.Widget());
    // The calendar lies inside the form at 405 over the right-hand column; the left-hand column and both date
    // boxes stay in sight while a date is picked.
    const std::initializer_list<const ExuiControl*> inSight = {&f.drugNameEdit,
                                                               &f.specificationCombo,
                                                               &f.drugOriginEdit,
                                                               &f.lossRateEdit,
                                                               &f.manufacturerEdit,
                                                               &f.drugCostEdit,
                                                               &f.stockEdit,
                                                               &f.productionDateEdit,
                                                               &f.expiryDateEdit};
    const std::pair<const EditBoxEx*, const char*> dates[] = {{&f.productionDateEdit, "calendar-production"},
                                                              {&f.expiryDateEdit, "calendar-expiry"}};
    for (const auto& [box, state] : dates) {
        clickControl(*box);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.drugDateCalendar.GetVisual(); }, lookUpPromisedMs())) << state;
        QTest::qWait(200);
        sweep("inventory", state, &f.drugFormWindow);
        const QRect drawn(calendar->mapToGlobal(QPoint(0, 0)), calendar->size());
        const QWidget* form = f.drugFormWindow.Widget();
        const QRect formDrawn(form->mapToGlobal(QPoint(0, 0)), form->size());
        EXPECT_EQ(drawn.left() - formDrawn.left(), 405) << state;
        EXPECT_EQ(drawn.top() - formDrawn.top(), box == &f.productionDateEdit ? 73 : 118) << state;
        EXPECT_TRUE(formDrawn.contains(drawn)) << state;
        for (const ExuiControl* field : inSight) {
            const QWidget* w = field->Widget();
            EXPECT_FALSE(drawn.intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
                << state << ": the calendar covers " << field->LayoutName().ToUtf8();
        }
        // Qt's own texts of the calendar: the month and the days of the week in Chinese.
        const auto* month = calendar->findChild<const QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_TRUE(month->text().endsWith(QStringLiteral("月"))) << month->text().toStdString();
        const auto* days = calendar->findChild<const QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(days, nullptr);
        const QString monday = days->model()->index(0, 0).data().toString();
        EXPECT_TRUE(monday.startsWith(QStringLiteral("周"))) << monday.toStdString();
        clickControl(f.calendarCloseButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.drugDateCalendar.GetVisual(); }, lookUpPromisedMs())) << state;
    }
    clickControl(control("图片框EX_库存_药品_关闭新增窗口"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.drugFormWindow.GetVisual(); }, lookUpPromisedMs()));

    const auto clickElement = [&](AdvancedGridEx& grid, int row, int column, int element) {
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    };
    clickElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.drugDeleteBox.GetVisual(); }, lookUpPromisedMs()));
    sweep("inventory", "delete-prompt");
    clickControl(p.drugDeleteCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.drugDeleteBox.GetVisual(); }, lookUpPromisedMs()));
    clickElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return f.drugFormWindow.GetVisual() && !f.drugNameEdit.GetAttribute(EditBoxEx::kText).ToText().IsEmpty();
        },
        lookUpPromisedMs()));
    QTest::qWait(200);
    sweep("inventory", "drug-change-form", &f.drugFormWindow);
    clickControl(control("图片框EX_库存_药品_关闭新增窗口"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.drugFormWindow.GetVisual(); }, lookUpPromisedMs()));

    p.inventorySubNavBar.ChooseButton(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.receiptListGrid.GetItemCount() > 1 && !p.receiptListGrid.GetDisabled(); }, lookUpPromisedMs()));
    const std::optional<QPoint> first = GridInspector::CellPoint(p.receiptListGrid, 1, 1);
    ASSERT_TRUE(first.has_value());
    QTest::mouseDClick(GridInspector::MouseTarget(p.receiptListGrid), Qt::LeftButton, {}, *first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() > 1; }, lookUpPromisedMs()));
    QTest::qWait(200);
    sweep("inventory", "receipt-detail", &p.receiptDetailWindow);
}
