/*
 * Drives the patients page through clicks and typed text and judges the outcome from what the
 * widgets show. A form case runs in steps: openPatientsPage fills the list, prepare brings one
 * form up to its last press, sendButton names the button for that press, and taken or listed then
 * tells whether the page shows the result. The literal values link these steps, so an age, amount
 * or name typed in prepare has to match the one compared later. allArrived and answerBox stand
 * apart from the forms, one as a barrier on requests, the other as a driver for modal questions.
 */
#include "support/screen/PatientsScreenFixture.h"

#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/TabPanelEx.h"
#include "core/Requests.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

constexpr const char* kOwner = "13800138000";
// The account whose packages the binding case binds, and whose code the clinic sends.
constexpr const char* kBoundAccount = "13957183360";

} // namespace

PatientsPage& PatientsScreenFixture::page() const
{
    return PageOf<PatientsPage>(*window);
}

void PatientsScreenFixture::openPatientsPage()
{
    openPageAs(kOwner, "患者");
    // A fatal assertion inside a helper returns from that helper alone, so the caller has to ask
    // for the failure and stop itself. The same check follows the nested helpers below.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(page().patientListGrid) == 20; }, lookUpPromisedMs()));
}

// Compares the first column and gives the first match, so of two patients with one name the upper
// is found. The index holds only until the list is filled again.
std::optional<int> PatientsScreenFixture::rowOf(const char* name)
{
    AdvancedGridEx& grid = page().patientListGrid;
    for (int r = 0; r < GridInspector::RowCount(grid); ++r) {
        if (cellText(grid, r, 0) == name) {
            return r;
        }
    }
    return std::nullopt;
}

void PatientsScreenFixture::clickPatient(const char* name)
{
    const std::optional<int> row = rowOf(name);
    ASSERT_TRUE(row.has_value()) << name;
    clickDrawn(gridElement(page().patientListGrid, *row, 0, 0));
}

void PatientsScreenFixture::pick(const char* name)
{
    PatientsPage& p = page();
    clickPatient(name);
    ASSERT_FALSE(HasFatalFailure());
    // The name in the profile shows that the click has taken effect; the second wait then lets the
    // notice go, so that the next step starts on a settled page.
    ASSERT_TRUE(eventually([&] { return textIn(p.profile.nameBox) == name; }));
    ASSERT_TRUE(eventually([&] { return !control("分组框EX_患者_顶部提示框").GetVisual(); }));
}

void PatientsScreenFixture::openPackages()
{
    PatientsPage& p = page();
    // Item 2 of the bar belongs to page 2 of the detail tabs, the number listed compares with.
    clickDrawn(barItem(p.patientDetailNavBar, 2));
    ASSERT_TRUE(eventually([&] { return p.patientPackageGrid.Widget()->isVisible(); }));
}

// Expects the patients page open with its list drawn. It stops short of the sending press, so that
// a test can arrange the clinic's behaviour before pressing sendButton's control.
void PatientsScreenFixture::prepare(Form form)
{
    PatientsPage& p = page();
    switch (form) {
    case Form::NewFile:
        clickDrawn(centreOf("按钮EX_患者_左布局_建档"));
        ASSERT_EQ(p.profile.Mode(), Text("新增"));
        typeInto("编辑框EX_患者_信息_姓名", "钱多多");
        pickFromCombo("组合框EX_患者_信息_性别", "男");
        typeInto("编辑框EX_患者_信息_年龄", "36");
        typeInto("编辑框EX_患者_信息_手机号", "13911112222");
        break;
    case Form::ChangedFile:
        pick("李建国");
        ASSERT_FALSE(HasFatalFailure());
        clickDrawn(centreOf("图片框EX_患者_修改患者信息"));
        ASSERT_EQ(p.profile.Mode(), Text("保存"));
        typeInto("编辑框EX_患者_信息_年龄", "47");
        break;
    case Form::Balances:
        pick("赵丽华");
        ASSERT_FALSE(HasFatalFailure());
        openPackages();
        ASSERT_FALSE(HasFatalFailure());
        // Row 1, column 4 holds several clickable elements: element 1 opens the edit window, while
        // the Deletion case takes element 3 of the same cell for its question.
        clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 1));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.editWindow); }));
        typeInto("编辑框EX_患者_套餐_充值数量", "12");
        break;
    // The braces keep `code` local to this case; without them the jump to the next label would
    // cross its initialisation, which C++ rejects.
    case Form::Binding: {
        pick("李建国");
        ASSERT_FALSE(HasFatalFailure());
        clickDrawn(centreOf("按钮EX_患者_绑定套餐"));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.bindWindow); }));
        typeInto("编辑框EX_患者_套餐_绑定账号", kBoundAccount);
        clickDrawn(centreOf("按钮EX_患者_发送绑定短信"));
        std::optional<std::string> code;
        // The lambda stores each answer in `code`, so once the wait succeeds the optional is
        // filled and can be dereferenced below.
        ASSERT_TRUE(eventually([&] { return (code = clinic->BindPackageCode(kBoundAccount)).has_value(); }));
        typeInto("编辑框EX_患者_套餐_绑定验证码", code->c_str());
        break;
    }
    case Form::Deletion:
        pick("赵丽华");
        ASSERT_FALSE(HasFatalFailure());
        openPackages();
        ASSERT_FALSE(HasFatalFailure());
        clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 3));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.deleteBox); }));
        break;
    }
}

// New and changed files share one button, whose meaning follows the profile's mode. The empty
// string after the switch is reached only by a value outside the enum.
const char* PatientsScreenFixture::sendButton(Form form)
{
    switch (form) {
    case Form::NewFile:
    case Form::ChangedFile:
        return "按钮EX_患者_信息_操作";
    case Form::Balances:
        return "按钮EX_患者_套餐_保存更新";
    case Form::Binding:
        return "按钮EX_患者_套餐_确认绑定";
    case Form::Deletion:
        return "按钮EX_患者_提示框_确认删除套餐";
    }
    return "";
}

// Looks once and does not wait, so it suits a polling helper. The numbers follow from prepare: the
// list's 20 rows plus the new file make 21, and the typed age 47 must still stand in its box.
bool PatientsScreenFixture::taken(Form form)
{
    PatientsPage& p = page();
    switch (form) {
    case Form::NewFile:
        return GridInspector::RowCount(p.patientListGrid) == 21 && p.profile.Mode().IsEmpty();
    case Form::ChangedFile:
        return !p.profile.saveButton.GetVisual() && textIn(p.profile.ageBox) == "47";
    case Form::Balances:
        // rfind with start 0 can match only at the very beginning, so this is a prefix test: a
        // cell reading "12/30" passes, one reading "5/12" does not.
        return !ExuiInspector::IsShown(p.packages.editWindow)
               && cellText(p.patientPackageGrid, 1, 1).rfind("12", 0) == 0;
    case Form::Binding:
        return !ExuiInspector::IsShown(p.packages.bindWindow) && GridInspector::RowCount(p.patientPackageGrid) == 4;
    case Form::Deletion:
        return !ExuiInspector::IsShown(p.packages.deleteBox) && GridInspector::RowCount(p.patientPackageGrid) == 3;
    }
    return false;
}

bool PatientsScreenFixture::listed(Form form, bool inView)
{
    PatientsPage& p = page();
    // With `inView` false the tab is left out of the judgement and the packages' grid is read
    // whichever tab is in front.
    const bool packagesShown = !inView || p.patientDetailPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt() == 2;
    switch (form) {
    case Form::NewFile:
        return GridInspector::RowCount(p.patientListGrid) == 21 && rowOf("钱多多").has_value()
               && p.profile.Mode().IsEmpty();
    case Form::ChangedFile:
        // The has_value test comes first, so the second rowOf is dereferenced only when the
        // patient is listed. Unlike taken, this reads the age in the list's own row as well.
        return rowOf("李建国").has_value() && cellText(p.patientListGrid, *rowOf("李建国"), 0, 2) == "47"
               && !p.profile.saveButton.GetVisual() && textIn(p.profile.ageBox) == "47";
    case Form::Balances:
        return packagesShown && cellText(p.patientPackageGrid, 1, 1).rfind("12", 0) == 0
               && !ExuiInspector::IsShown(p.packages.editWindow);
    case Form::Binding:
        return packagesShown && GridInspector::RowCount(p.patientPackageGrid) == 4
               && !ExuiInspector::IsShown(p.packages.bindWindow);
    case Form::Deletion:
        return packagesShown && GridInspector::RowCount(p.patientPackageGrid) == 3
               && !ExuiInspector::IsShown(p.packages.deleteBox);
    }
    return false;
}

void PatientsScreenFixture::allArrived()
{
    // A decoction method: it has no reply and waits for nothing, so it leaves at once, after every request before it.
    const size_t before = clinic->Received("outpatient_1005").size();
    Request_outpatient_1005(Text("arrived"), Text());
    ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_1005").size() > before; }));
}

QMessageBox* PatientsScreenFixture::openBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == QLatin1String(MessageBox::kObjectName)) {
            return qobject_cast<QMessageBox*>(top);
        }
    }
    return nullptr;
}

// A timer does the answering because `act` may not return while a modal box runs its own event
// loop, and the timer still fires inside that loop. The wait after `act` covers a box that opens
// later or is still closing. `text` serves as result and as the mark that the box has been
// answered.
std::string
PatientsScreenFixture::answerBox(const std::function<void()>& act, const std::function<void()>& seen, int ms)
{
    std::string text;
    QPoint boxCentre;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        QMessageBox* box = openBox();
        // The box counts as drawn only when its native window exists and is exposed; before that
        // its buttons have no dependable place on the screen.
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed() || !text.empty()) {
            return;
        }
        // Text and centre are stored before `seen` and the click, which may run the event loop: a
        // tick arriving meanwhile finds `text` filled and does not click again, and the box may be
        // gone afterwards.
        text = box->text().toStdString();
        boxCentre = box->mapToGlobal(box->rect().center());
        if (seen) {
            seen();
        }
        const QAbstractButton* ok = box->buttons().front();
        clickAt(ok->mapToGlobal(ok->rect().center()));
    });
    watch.start();
    act();
    static_cast<void>(QTest::qWaitFor([&] { return !text.empty() && openBox() == nullptr; }, ms));
    // The window system takes the box off the screen a moment after the program has closed it: a click where it
    // stood must reach what lies under it.
    if (!text.empty()) {
        static_cast<void>(QTest::qWaitFor([&] { return QApplication::widgetAt(boxCentre) != nullptr; }, ms));
    }
    return text;
}
