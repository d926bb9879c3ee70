#include "support/screen/ScreenSweep.h"

#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "inventory/InventoryPage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "print/PrintWindowForm.h"
#include "print/rg_BaoBiaoDaYinXianShiQiChuangKou.h"
#include "shell/rg_ExuiQiDongChuangKou.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"
#include "templates/rg_ChengXuChuangKou_ZhongYaoChuFang_MoBan_BianJi.h"
#include "templates/rg_ChengXuChuangKou_ZhongYaoChuFang_MoBan_GuanLi.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>

// The sweep: every page and every pop-up a page shows, filled from the scripted clinic, looked at as a person
// looks at it on this screen size. Every control one can click or type into must be where a click finds it
// (nothing over its centre, no parent cutting it, inside the screen); every caption and cell text must be drawn
// whole and uncovered. Offenders are named with page, state, size and rectangle; the pictures are kept as
// <size>-Sweep...-<page>-<state>.png.

namespace {

constexpr const char* kOwner = "13800138000";

// Faults the sweep knows and that are mended on other branches; each names why it is still here. An entry
// matches the page and state ("*" for any), the control's layout name and the start of the fault.
struct Known
{
    const char* page;
    const char* state;
    const char* control;
    const char* fault;
    const char* reason;
};

constexpr Known kKnown[] = {
    // By design.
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
    {"templates",
     "library",
     "编辑框Ex_搜索方剂",
     "covered by 标签Ex_提示_搜索内容",
     "its hint takes the click and opens the box"},
    {"inventory",
     "*",
     "*",
     "covered by 日历框EX_库存_药品时间",
     "the drug form's date picker lies over the left-hand column while a date is picked, then closes"},
    {"inventory",
     "*",
     "*",
     "text overlapped by 日历框EX_库存_药品时间",
     "the drug form's date picker lies over the left-hand column while a date is picked, then closes"},
    {"*", "*", "*", "covered by 标签EX_195", "the outpatient notice's text, gone after three seconds"},
    {"*", "*", "*", "covered by 分组框EX_门诊_顶部提示框", "a notice over the bar for three seconds, then gone"},
    {"*", "*", "*", "covered by 分组框EX_收费_顶部提示框", "a notice over the bar for three seconds, then gone"},
    {"*", "*", "*", "covered by 分组框EX_药房_顶部提示框", "a notice over the bar for three seconds, then gone"},
    {"*", "*", "*", "covered by 分组框EX_患者_顶部提示框", "a notice over the bar for three seconds, then gone"},
    // Not mended yet.
    // Mended on other branches.
    {"templates",
     "library",
     "*",
     "not inside the screen",
     "the library opens at its layout's 1280x800: h34b (添加方剂 cut) sizes it to the screen"},
    {"management",
     "*",
     "*",
     "cut by 选择夹EX_综合底层",
     "the management page's sizes pass the page's right edge and foot: h34b (删除 clipped at the right edge)"},
};

bool matches(const Known& known, const std::string& page, const std::string& state, const ScreenSweep::Offender& o)
{
    const auto any = [](const char* value) { return std::strcmp(value, "*") == 0; };
    return (any(known.page) || page == known.page) && (any(known.state) || state == known.state)
           && (any(known.control) || o.control == known.control) && o.fault.rfind(known.fault, 0) == 0;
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
            8000));
    }

    // Looks at the screen as it is now; `popup` is the panel the state shows above its dimming layer.
    void sweep(const std::string& page, const std::string& state, const ExuiControl* popup = nullptr)
    {
        QTest::qWait(150);
        settle();
        shot(page + "-" + state);
        const std::string size = std::to_string(screenW) + "x" + std::to_string(screenH);
        for (const ScreenSweep::Offender& o : ScreenSweep::Check(popup != nullptr ? popup->Widget() : nullptr)) {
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("按钮EX_登录账号")) != 0; }, 5000));
    sweep("home", "log-in");
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());
    settle();
    sweep("home", "dashboard");
}

TEST_F(Sweep, Outpatient)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(1);
    OutpatientPage& p = page<OutpatientPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.GetItemCount() > 0; }, 5000));
    sweep("outpatient", "waiting-list");
    clickCell(p.waitingListGrid, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.consultation.currentRecordNumber.IsEmpty(); }, 5000));
    QTest::qWait(500);
    sweep("outpatient", "visit-open");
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.chargeQueueGrid.GetItemCount() > 3; }, 5000));
    sweep("charge", "queue");
    clickCell(p.chargeQueueGrid, 3, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.chargeDetailGrid.GetItemCount() > 1 && p.chargeDetailGrid.LockCount() == 0; }, 5000));
    sweep("charge", "visit");
    clickControl(control("按钮EX_收费_收费"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.checkout.checkoutPopup.GetVisual(); }, 5000));
    sweep("charge", "checkout", &p.checkout.checkoutPopup);
}

TEST_F(Sweep, Pharmacy)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(3);
    PharmacyPage& p = page<PharmacyPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() > 0; }, 5000));
    sweep("pharmacy", "queue");
    // The third visit's prescription waits to be dispensed.
    clickCell(p.pharmacyQueueGrid, 2, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.dispenseButton.GetVisual(); }, 5000));
    QTest::qWait(300);
    sweep("pharmacy", "sheet");
    clickControl(p.dispenseButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.confirmBox.GetVisual(); }, 5000));
    sweep("pharmacy", "confirm", &p.confirmBox);
}

TEST_F(Sweep, Patients)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(4);
    PatientsPage& p = page<PatientsPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.patientListGrid.GetItemCount() > 0; }, 5000));
    sweep("patients", "list");
    clickCell(p.patientListGrid, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; }, 5000));
    sweep("patients", "profile");
    p.patientDetailNavBar.ChooseButton(1);
    QTest::qWait(500);
    sweep("patients", "visits");
    p.patientDetailNavBar.ChooseButton(2);
    QTest::qWait(300);
    sweep("patients", "packages");
}

TEST_F(Sweep, Inventory)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(6);
    InventoryPage& p = page<InventoryPage>();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.drugCatalogueGrid.GetItemCount() > 1 && !p.drugCatalogueGrid.GetDisabled(); }, 5000));
    sweep("inventory", "catalogue");
    clickControl(p.newRecordButton);
    QTest::qWait(100);
    sweep("inventory", "new-record-menu");
    clickControl(p.newDrugButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.drugForm.drugFormWindow.GetVisual(); }, 5000));
    sweep("inventory", "drug-form", &p.drugForm.drugFormWindow);
    p.drugForm.Close();
    p.inventorySubNavBar.ChooseButton(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptListGrid.GetItemCount() > 0; }, 5000));
    sweep("inventory", "receipts");
    clickControl(control("按钮EX_库存_入库_操作_采购入库"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.stockIn.stockInWindow.GetVisual(); }, 5000));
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
    }
    p.clinicAdminNavBar.ChooseButton(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.staff.staffGrid.GetItemCount() > 1; }, 5000));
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
    using Library = rg_ChengXuChuangKou_ZhongYaoChuFang_MoBan_GuanLi;
    window->OpenTemplateLibrary();
    auto& library = *static_cast<Library*>(window->TemplateLibrary());
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.topCategoryBar.GetButtonCount() > 0; }, 5000));
    library.topCategoryBar.ChooseButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.leftCategoryBar.GetButtonCount() > 0; }, 5000));
    library.leftCategoryBar.ChooseButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.formulaRows.Count() > 0; }, 5000));
    QTest::qWait(300);
    sweep("templates", "library");
    ControlEventArgs none;
    library.ServeControlEvent(ControlEventKind::ButtonClicked, &library.newFormulaButton, none);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.templateEditor.TopWidget()->isVisible(); }, 5000));
    QTest::qWait(300);
    sweep("templates", "editor");
    library.templateEditor.CloseWindow();
    library.CloseWindow();
}

// The checkout in each of its payment methods: a package's counts, the amounts of the others.
TEST_F(Sweep, ChargePopUps)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(2);
    ChargePage& p = page<ChargePage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.chargeQueueGrid.GetItemCount() > 3; }, 5000));
    clickCell(p.chargeQueueGrid, 3, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.chargeDetailGrid.GetItemCount() > 1 && p.chargeDetailGrid.LockCount() == 0; }, 5000));
    clickControl(p.checkoutButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.checkout.checkoutPopup.GetVisual(); }, 5000));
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
                5000))
                << caption.ToUtf8();
            // The pictures are named by the method's place: checkout-method0 (the member's account) to -method5.
            sweep("charge",
                  "checkout-method" + std::to_string(row * methods.GetColumnCount() + column),
                  &p.checkout.checkoutPopup);
        }
    }
    clickControl(p.checkout.closePicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.checkout.checkoutPopup.GetVisual(); }, 5000));
}

// The print window over the pharmacy: on every screen it lies whole, its buttons where they are drawn, its captions
// whole; it carries the main window's title, as its layout gives it none.
TEST_F(Sweep, PharmacyPrintWindow)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(3);
    PharmacyPage& p = page<PharmacyPage>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.pharmacyQueueGrid.GetItemCount() > 2; }, 5000));
    clickCell(p.pharmacyQueueGrid, 2, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.printButton.GetVisual() && p.pharmacyDetailGrid.GetItemCount() > 1; }, 5000));
    QTest::qWait(300);
    // The sheet's grid is as tall as its rows and its columns leave room beside a vertical bar: it shows no
    // scroll bar, which would hide its last row.
    const auto* sheetArea =
        qobject_cast<const QAbstractScrollArea*>(GridInspector::MouseTarget(p.pharmacyDetailGrid)->parentWidget());
    ASSERT_NE(sheetArea, nullptr);
    EXPECT_FALSE(sheetArea->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(sheetArea->verticalScrollBar()->isVisible());
    clickControl(p.printButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->printWindow && window->printWindow->IsOpen(); }, 5000));
    PrintWindowForm& form = *window->printWindow->Form();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 5000));
    QTest::qWait(300);
    sweep("pharmacy", "print-window");
    const std::vector<const QWidget*> controls = {form.viewRecordButton,
                                                  form.viewPrescriptionButton,
                                                  form.viewBillButton,
                                                  form.viewDecoctionButton,
                                                  form.printButton,
                                                  form.printRecordCheck,
                                                  form.printPrescriptionCheck,
                                                  form.printBillCheck,
                                                  form.printDecoctionCheck,
                                                  form.printHintLabel,
                                                  form.settingsNoteLabel,
                                                  form.printerSetupButton,
                                                  form.pageSetupButton};
    for (const ScreenSweep::Offender& o : ScreenSweep::CheckPlainWindow(&form, controls)) {
        ADD_FAILURE() << "pharmacy/print-window " << screenW << "x" << screenH << ": " << ScreenSweep::Describe(o);
    }
    // The preview shows its sheet above the buttons' row.
    EXPECT_LT(form.previewPanel->geometry().bottom(), form.printerSetupButton->geometry().top());
    EXPECT_GE(form.previewPanel->height(), 500);
    const QString mainTitle = window->TopWidget()->windowTitle();
    EXPECT_FALSE(mainTitle.isEmpty());
    EXPECT_EQ(form.windowTitle(), mainTitle);
    form.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->printWindow->IsOpen(); }, 5000));
}

// The drug form's calendar for each date box, in Chinese and beside the right-hand column; the delete prompt and
// the change form of a catalogue row; a receipt's detail.
TEST_F(Sweep, InventoryPopUps)
{
    enter();
    ASSERT_FALSE(HasFatalFailure());
    choosePage(6);
    InventoryPage& p = page<InventoryPage>();
    DrugFormPart& f = p.drugForm;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.drugCatalogueGrid.GetItemCount() > 1 && !p.drugCatalogueGrid.GetDisabled(); }, 5000));
    clickControl(p.newRecordButton);
    QTest::qWait(100);
    clickControl(p.newDrugButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.drugFormWindow.GetVisual(); }, 5000));
    // A click into a date box gives it the keyboard focus, which opens the calendar: the window takes the focus.
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
    const auto* calendar = static_cast<const QCalendarWidget*>(f.drugDateCalendar.Widget());
    // The right-hand column and both date boxes stay in sight while a date is picked.
    const std::initializer_list<const ExuiControl*> inSight = {&f.acronymEdit,
                                                               &f.saleUnitEdit,
                                                               &f.usageEdit,
                                                               &f.effectEdit,
                                                               &f.externalSaleCombo,
                                                               &f.pricingValueBox,
                                                               &f.storageEdit,
                                                               &f.productionDateEdit,
                                                               &f.expiryDateEdit};
    const std::pair<const EditBoxEx*, const char*> dates[] = {{&f.productionDateEdit, "calendar-production"},
                                                              {&f.expiryDateEdit, "calendar-expiry"}};
    for (const auto& [box, state] : dates) {
        clickControl(*box);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.drugDateCalendar.GetVisual(); }, 5000)) << state;
        QTest::qWait(200);
        sweep("inventory", state, &f.drugFormWindow);
        const QRect drawn(calendar->mapToGlobal(QPoint(0, 0)), calendar->size());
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.drugDateCalendar.GetVisual(); }, 5000)) << state;
    }
    clickControl(control("图片框EX_库存_药品_关闭新增窗口"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.drugFormWindow.GetVisual(); }, 5000));

    const auto clickElement = [&](AdvancedGridEx& grid, int row, int column, int element) {
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    };
    clickElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.drugDeleteBox.GetVisual(); }, 5000));
    sweep("inventory", "delete-prompt");
    clickControl(p.drugDeleteCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.drugDeleteBox.GetVisual(); }, 5000));
    clickElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return f.drugFormWindow.GetVisual() && !f.drugNameEdit.GetAttribute(EditBoxEx::kText).ToText().IsEmpty();
        },
        5000));
    QTest::qWait(200);
    sweep("inventory", "drug-change-form", &f.drugFormWindow);
    clickControl(control("图片框EX_库存_药品_关闭新增窗口"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.drugFormWindow.GetVisual(); }, 5000));

    p.inventorySubNavBar.ChooseButton(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return p.receiptListGrid.GetItemCount() > 1 && !p.receiptListGrid.GetDisabled(); }, 5000));
    const std::optional<QPoint> first = GridInspector::CellPoint(p.receiptListGrid, 1, 1);
    ASSERT_TRUE(first.has_value());
    QTest::mouseDClick(GridInspector::MouseTarget(p.receiptListGrid), Qt::LeftButton, {}, *first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.receiptDetailGrid.GetItemCount() > 1; }, 5000));
    QTest::qWait(200);
    sweep("inventory", "receipt-detail", &p.receiptDetailWindow);
}
