#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/report/ReportDesigner.h"
#include "core/AppGlobals.h"
#include "designer/ReportDesignerWindow.h"
#include "inventory/InventoryPage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <string>

// Escape closes every window and panel that a close button closes, with the focus in a list or a box inside it, as
// a person presses it after working there: the formula library, the report designer (which asks about unsaved
// changes first), the drug form and its calendar, the stock-in and its pick list, 入库单详情, 成员设置 and the
// other editors of the management page; a form holding typing asks first. Enter presses the focused 完成收费. The
// pictures are kept as <size>-EscapeAndEnter...-<panel>-open.png and -closed.png.

namespace {

class EscapeAndEnter : public BackOfficeScreenFixture
{
protected:
    void TearDown() override
    {
        closeReportDesigner();
        BackOfficeScreenFixture::TearDown();
    }

    // Whether the keyboard focus is in the control (or an inner widget of it).
    static bool focusIn(const ExuiControl& control)
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && (focus == control.Widget() || control.Widget()->isAncestorOf(focus));
    }

    // The panel is open with the focus clicked into `inside` (a list or a box of it); Escape closes it. The
    // pictures show it before and after.
    void escapeCloses(const std::string& what, const ExuiControl& panel, const ExuiControl& inside, QPoint at)
    {
        clickDrawn(at);
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(panel); })) << what << " is not open";
        ASSERT_TRUE(eventually([&] { return focusIn(inside); }))
            << what << ": the click did not put the focus in " << inside.LayoutName().ToUtf8();
        shot(what + "-open");
        pressInActiveWindow(Qt::Key_Escape);
        EXPECT_TRUE(eventually([&] { return !panel.GetVisual(); })) << what << " stays open after Escape";
        shot(what + "-closed");
    }

    // Runs `answer` on the designer's question once it is drawn.
    static void whenQuestionOpens(const std::function<void(QMessageBox&)>& answer)
    {
        auto* timer = new QTimer(qApp);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->objectName() != QStringLiteral("designerClosePrompt")
                || !box->windowHandle()->isExposed()) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            answer(*box);
        });
        timer->start();
    }

    // Turns the wheel over the consultation form until `drawn` holds.
    void wheelFormUntil(const std::function<bool()>& drawn)
    {
        for (int notch = 0; notch < 40 && !drawn(); ++notch) {
            wheelAt(onScreen("滚动布局框EX_门诊_中间布局").center(), 1);
        }
        ASSERT_TRUE(drawn()) << "the form does not scroll it into view";
    }

    // Logged in, the management page chosen on the navigation bar.
    void openManagement()
    {
        logInAsOwner();
        ASSERT_FALSE(HasFatalFailure());
        clickDrawn(barItem(window->mainNavBar, 8));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(management().managementPages); }));
    }

    InventoryPage& inventory() const { return PageOf<InventoryPage>(*window); }
    ManagementPage& management() const { return PageOf<ManagementPage>(*window); }
};

} // namespace

TEST_F(EscapeAndEnter, TheStockPanelsCloseOnEscapeFromTheirBoxesAndLists)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(ScreenKeys::BarItem(window->mainNavBar, QStringLiteral("库存")));
    InventoryPage& p = inventory();
    ASSERT_TRUE(eventually([&] { return p.drugCatalogueGrid.GetItemCount() == 51; }));

    // The drug form: its calendar, opened from the production date, goes first; then the form.
    DrugFormPart& d = p.drugForm;
    clickDrawn(centreOf("按钮EX_库存_药品_操作_建档"));
    clickDrawn(centreOf("按钮EX_库存_药品_新建药品"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(d.drugFormWindow); }));
    escapeCloses("calendar", d.drugDateCalendar, d.productionDateEdit, centreOf(d.productionDateEdit));
    EXPECT_TRUE(d.drugFormWindow.GetVisual()) << "the calendar's Escape closed its form too";
    ASSERT_TRUE(focusIn(d.productionDateEdit));
    pressInActiveWindow(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !d.drugFormWindow.GetVisual(); })) << "the drug form stays open after Escape";
    shot("drug-form-closed");

    // 入库单详情, with a line of the receipt picked in its list.
    clickAt(ScreenKeys::BarItem(control("工具条EX_库存_总导航"), QStringLiteral("采购入库")));
    ASSERT_TRUE(eventually([&] { return p.receiptListGrid.GetItemCount() == 4; }));
    doubleClickAt(gridCell(p.receiptListGrid, 1, 1));
    ASSERT_TRUE(eventually([&] { return p.receiptDetailGrid.GetItemCount() > 1; }));
    escapeCloses("receipt-detail", p.receiptDetailWindow, p.receiptDetailGrid, gridCell(p.receiptDetailGrid, 1, 1));

    // The stock-in: a herb typed opens its pick list, which Escape closes alone; the next Escape closes the window.
    StockInPart& s = p.stockIn;
    clickDrawn(centreOf("按钮EX_库存_入库_操作_采购入库"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.stockInWindow); }));
    clickDrawn(centreOf("标签EX_库存_入库_提示搜索入库药品"));
    ASSERT_TRUE(eventually([&] { return focusIn(s.stockInSearchEdit); }));
    ScreenKeys::Type(QStringLiteral("HQ"),
                     [&] { ASSERT_TRUE(eventually([&] { return s.stockInSearchGrid.LockCount() == 0; })); });
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.stockInSearchGrid); }));
    shot("stock-in-pick-list-open");
    pressInActiveWindow(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !s.stockInSearchGrid.GetVisual(); }));
    EXPECT_TRUE(s.stockInWindow.GetVisual()) << "the pick list's Escape closed the stock-in too";
    escapeCloses("stock-in", s.stockInWindow, s.stockInSearchEdit, centreOf(s.stockInSearchEdit));
}

TEST_F(EscapeAndEnter, TheManagementEditorsCloseOnEscapeFromTheirBoxes)
{
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = management();
    StaffPart& s = p.staff;

    clickDrawn(barItem(p.clinicAdminNavBar, 1));
    ASSERT_TRUE(eventually([&] { return s.departmentGrid.GetItemCount() == 5; }));
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增科室"));
    const ExuiControl& departmentName = control("编辑框EX_管理_诊所设置_新增科室_科室名称");
    escapeCloses("department", s.departmentWindow, departmentName, centreOf(departmentName));

    // 成员设置, opened from a member's row of the list.
    clickDrawn(barItem(p.clinicAdminNavBar, 2));
    ASSERT_TRUE(eventually([&] { return s.staffGrid.GetItemCount() == 7; }));
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增成员"));
    escapeCloses("staff", s.staffWindow, s.staffNameEdit, centreOf(s.staffNameEdit));

    clickDrawn(treeItem(p.managementTree, 1));
    FeeListsPart& f = p.fees;
    ASSERT_TRUE(eventually([&] { return f.registration.grid.GetItemCount() == 3; }));
    clickDrawn(centreOf("按钮EX_管理_诊疗项目_新增挂号费"));
    const ExuiControl& price = control("编辑框EX_管理_诊疗项目_挂号费_销售价格");
    escapeCloses("registration-fee", f.registration.window, price, centreOf(price));

    // The other fee lists' editors, each from its name box. A list's answer closes its editor, so the editor is
    // opened once the list is drawn, as a person does.
    struct Editor
    {
        int bar;
        const char* open;
        const FeeListControls* list;
        const char* name;
    };
    for (const Editor& editor :
         {Editor{1, "按钮EX_管理_诊疗项目_新增治疗理疗", &f.treatment, "编辑框EX_管理_诊疗项目_治疗理疗费_项目名称"},
          Editor{2, "按钮EX_管理_诊疗项目_新增其他项目", &f.other, "编辑框EX_管理_诊疗项目_其他费用_项目名称"},
          Editor{3, "按钮EX_管理_诊疗项目_新增办卡套餐", &f.card, "编辑框EX_管理_诊疗项目_办卡套餐_项目名称"}}) {
        SCOPED_TRACE(editor.open);
        clickDrawn(barItem(p.feeKindNavBar, editor.bar));
        ASSERT_TRUE(eventually(
            [&] { return ExuiInspector::IsShown(control(editor.open)) && editor.list->grid.GetItemCount() > 1; }));
        clickDrawn(centreOf(editor.open));
        const ExuiControl& name = control(editor.name);
        escapeCloses(std::string("fee-") + std::to_string(editor.bar), editor.list->window, name, centreOf(name));
    }
}

// A department's name typed into 新增科室: Escape asks before it drops it; 取消 keeps the form and the name, 确定
// closes it. Opened again with nothing typed, the form closes on Escape without a question.
TEST_F(EscapeAndEnter, TheDepartmentFormAsksBeforeEscapeDropsWhatWasTyped)
{
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = management();
    StaffPart& s = p.staff;
    clickDrawn(barItem(p.clinicAdminNavBar, 1));
    ASSERT_TRUE(eventually([&] { return s.departmentGrid.GetItemCount() == 5; }));
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增科室"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.departmentWindow); }));
    const char* const nameBox = "编辑框EX_管理_诊所设置_新增科室_科室名称";
    const ExuiControl& name = control(nameBox);
    clickDrawn(centreOf(name));
    ASSERT_TRUE(eventually([&] { return focusIn(name); }));
    typeKeys("针灸科");
    const std::string question = "当前填写的内容尚未保存，确定要关闭吗？";

    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "取消", [&] { shot("department-question"); }), question)
        << "Escape dropped the typed department without a word";
    EXPECT_TRUE(s.departmentWindow.GetVisual());
    EXPECT_EQ(name.GetAttribute(EditBoxEx::kText).ToText(), Text("针灸科"));
    shot("department-kept");
    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "确定"), question);
    EXPECT_TRUE(eventually([&] { return !s.departmentWindow.GetVisual(); }));

    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增科室"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.departmentWindow); }));
    clickDrawn(centreOf(name));
    ASSERT_TRUE(eventually([&] { return focusIn(name); }));
    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "取消"), "") << "a form opened again asked for typing it does not hold";
    EXPECT_TRUE(eventually([&] { return !s.departmentWindow.GetVisual(); }));
}

TEST_F(EscapeAndEnter, TheFormulaLibraryClosesOnEscapeWithAFormulaPicked)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    openWaitingVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = PageOf<OutpatientPage>(*window);
    // A herb typed in the prescription opens its pick list: Escape closes the list, the visit stays.
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    wheelFormUntil([&] { return drawnWhole(tiles); });
    clickDrawn(gridElement(tiles, 0, 0, 0));
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    ASSERT_TRUE(eventually([&] { return herb.GetVisual() && focusIn(herb); }));
    typeKeys("dg", herb.Widget());
    AdvancedGridEx& pickList = p.prescription.herbPickerGrid;
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(pickList) && pickList.LockCount() == 0; }));
    shot("herb-pick-list-open");
    pressKey(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !pickList.GetVisual(); })) << "Escape left the herb pick list open";
    // As its close picture does, the list takes its entry box along; the prescription stays.
    EXPECT_FALSE(herb.GetVisual());
    EXPECT_TRUE(tiles.GetVisual());
    EXPECT_TRUE(p.prescription.prescriptionTemplateButton.GetVisual());
    shot("herb-pick-list-closed");

    QWidget* button = p.prescription.prescriptionTemplateButton.Widget();
    wheelFormUntil([&] { return drawnWhole(p.prescription.prescriptionTemplateButton); });
    clickDrawn(button->mapToGlobal(button->rect().center()));
    auto* library = static_cast<HerbTemplateLibraryWindow*>(window->TemplateLibrary());
    ASSERT_TRUE(eventually([&] { return library != nullptr && library->IsLibraryOpen(); }));
    HerbTemplateLibraryWindow& l = *library;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.TopWidget()));
    ASSERT_TRUE(eventually([&] { return l.topCategoryBar.GetButtonCount() == 2; }));
    clickDrawn(barItem(l.topCategoryBar, 0));
    ASSERT_TRUE(eventually([&] { return l.leftCategoryBar.GetButtonCount() == 3; }));
    clickDrawn(barItem(l.leftCategoryBar, 0));
    ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == 3; }));

    // The editor, opened from the library, with the focus clicked into its list of fields: Escape leaves it and the
    // library stays.
    clickDrawn(centreOf(l.newFormulaButton));
    HerbTemplateEditorWindow& e = l.templateEditor;
    ASSERT_TRUE(eventually([&] { return e.IsWindowOpen(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.TopWidget()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    clickDrawn(gridCell(e.formulaFieldGrid, 0, 0));
    ASSERT_TRUE(eventually([&] {
        const QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && e.TopWidget()->isAncestorOf(focus);
    }));
    shot("editor-open");
    pressInActiveWindow(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !e.IsWindowOpen(); })) << "Escape in the editor's fields left it open";
    EXPECT_TRUE(l.IsLibraryOpen());

    // A formula picked in the list: the list has the keys.
    clickDrawn(gridCell(l.formulaListGrid, 1, 0));
    ASSERT_TRUE(eventually([&] { return focusIn(l.formulaListGrid); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget()));
    shot("library-open");
    pressInActiveWindow(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !l.IsLibraryOpen(); })) << "Escape in the formula list left the library open";
    EXPECT_TRUE(window->TopWidget()->isVisible());
    shot("library-closed");
}

TEST_F(EscapeAndEnter, TheDesignerAsksBeforeEscapeClosesIt)
{
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = management();
    clickDrawn(treeItem(p.managementTree, 5));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.templateFieldGrid); }));
    clickDrawn(centreOf("按钮EX_管理_模版设置_设计模版"));
    ASSERT_TRUE(eventually([&] { return window->reportDesigner && window->reportDesigner->IsOpen(); }));
    ReportDesignerWindow& designerWindow = *window->reportDesigner;
    QWidget* form = designerWindow.Form();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ReportDesigner& designer = *designerWindow.designer;

    // A field double-clicked in the list is placed on the sheet: the design has an unsaved change, and the list
    // keeps the keys.
    QListWidget& fields = *designer.fieldList;
    ASSERT_GT(fields.count(), 0);
    const QRect item = fields.visualItemRect(fields.item(0));
    doubleClickAt(fields.viewport()->mapToGlobal(item.center()));
    ASSERT_TRUE(eventually([&] { return designer.Dirty(); })) << "the field was not placed";
    clickDrawn(fields.viewport()->mapToGlobal(item.center()));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == &fields; }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));

    // Escape asks as the close button does; 取消 (Escape again) keeps the window and its change. The question holds
    // the key that opened it until it is answered, so it is answered once it is drawn.
    bool asked = false;
    whenQuestionOpens([&](QMessageBox& box) {
        asked = true;
        shot("designer-question");
        QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
    });
    pressInActiveWindow(Qt::Key_Escape);
    ASSERT_TRUE(asked) << "Escape did not ask about the unsaved change";
    EXPECT_TRUE(designerWindow.IsOpen());
    EXPECT_TRUE(designer.Dirty());

    // Asked again, 否 leaves without applying.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    asked = false;
    whenQuestionOpens([&](QMessageBox& box) {
        asked = true;
        const QAbstractButton* no = box.button(QMessageBox::No);
        ASSERT_NE(no, nullptr);
        clickDrawn(no->mapToGlobal(no->rect().center()));
    });
    pressInActiveWindow(Qt::Key_Escape);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(eventually([&] { return !designerWindow.IsOpen(); }));
    shot("designer-closed");
}

TEST_F(EscapeAndEnter, EnterPressesTheFocusedSettleButton)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickPage(2);
    ChargePage& c = PageOf<ChargePage>(*window);
    ASSERT_TRUE(eventually([&] { return c.chargeQueueGrid.GetItemCount() == 8; }));
    clickDrawn(gridCell(c.chargeQueueGrid, 3, 0));
    ASSERT_TRUE(eventually([&] { return c.checkoutButton.GetVisual() && c.chargeDetailGrid.LockCount() == 0; }));
    clickDrawn(centreOf("按钮EX_收费_收费"));
    CheckoutPanel& k = c.checkout;
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(k.checkoutPopup); }));

    // What the visit owes typed as received, then Tab to 完成收费, as a person moves to it.
    clickDrawn(centreOf(k.receivedEdit));
    ScreenKeys::Type(QStringLiteral("38.50"));
    ASSERT_EQ(k.receivedEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("38.50"));
    for (int i = 0; i < 20 && QApplication::focusWidget() != k.settleButton.Widget(); ++i) {
        pressKey(Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), k.settleButton.Widget()) << "Tab does not reach 完成收费";
    shot("settle-focused");
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return !k.checkoutPopup.GetVisual(); })) << "Enter on 完成收费 did not settle";
    EXPECT_TRUE(eventually([&] { return visitStatus("MZ20261217004") == "已收"; }));
    shot("settled");
}

TEST_F(EscapeAndEnter, ThePatientsPanelsCloseOnEscapeFromTheirBoxes)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(ScreenKeys::BarItem(window->mainNavBar, QStringLiteral("患者")));
    PatientsPage& p = PageOf<PatientsPage>(*window);
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientListGrid) == 20; }));
    clickDrawn(gridElement(p.patientListGrid, 0, 0, 0));
    ASSERT_TRUE(eventually([&] { return !control("分组框EX_患者_顶部提示框").GetVisual(); }));

    // The package binding, with the focus in its account box.
    clickDrawn(centreOf("按钮EX_患者_绑定套餐"));
    const ExuiControl& account = control("编辑框EX_患者_套餐_绑定账号");
    escapeCloses("package-binding", p.packages.bindWindow, account, centreOf(account));

    // A visit's record, opened from the visit list, with the focus in its herb list.
    clickDrawn(barItem(p.patientDetailNavBar, 1));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientVisitGrid) == 4; }));
    doubleClickAt(gridCell(p.patientVisitGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.recordViewHerbGrid) == 2; }));
    for (int notch = 0; notch < 40 && !drawnWhole(p.recordViewHerbGrid); ++notch) {
        wheelAt(onScreen("滚动布局框EX_患者_病历详情").center(), 1);
    }
    escapeCloses("record-view", p.recordViewBox, p.recordViewHerbGrid, gridCell(p.recordViewHerbGrid, 1, 0));
    EXPECT_FALSE(p.recordViewMask.GetVisual());
}

// The 就诊时间 calendar opens from its picture in the date box; with the focus clicked into the box, where a person
// reads the dates, Escape closes it.
TEST_F(EscapeAndEnter, TheVisitDateCalendarClosesOnEscapeFromItsDateBox)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(ScreenKeys::BarItem(window->mainNavBar, QStringLiteral("患者")));
    PatientsPage& p = PageOf<PatientsPage>(*window);
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientListGrid) == 20; }));

    clickDrawn(centreOf(p.visitDatePicture));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.visitDatePopup); })) << "the calendar is not open";
    const QWidget* box = p.visitDateQueryBox.Widget();
    clickDrawn(box->mapToGlobal(QPoint(box->width() / 4, box->height() / 2)));
    ASSERT_TRUE(eventually([&] { return focusIn(p.visitDateQueryBox); })) << "the click did not focus the date box";
    ASSERT_TRUE(p.visitDatePopup.GetVisual());
    shot("visit-date-open");
    pressInActiveWindow(Qt::Key_Escape);
    EXPECT_TRUE(eventually([&] { return !p.visitDatePopup.GetVisual(); })) << "the calendar stays open after Escape";
    shot("visit-date-closed");
}
