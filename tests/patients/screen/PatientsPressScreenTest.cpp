#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "core/Requests.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

// The patient files and a patient's packages against a clinic that is slow to answer, worked by clicks and keys on
// the real screen: a file, a change, a package's balances, a binding and a deletion each go once per press however
// often their button is pressed while the reply is on its way.

namespace {

constexpr int kPatientsItem = 4;
constexpr const char* kAccount = "13957183360";

enum class Form
{
    NewFile,
    ChangedFile,
    Balances,
    Binding,
    Deletion,
};

struct HeldCase
{
    const char* name;
    Form form;
    const char* type;
    // The button that sends it, pressed where it is drawn.
    const char* button;
};

void PrintTo(const HeldCase& held, std::ostream* out)
{
    *out << held.name;
}

class PatientsPressScreen : public BackOfficeScreenFixture, public testing::WithParamInterface<HeldCase>
{
protected:
    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }

    std::string shown(const ExuiControl& control) const { return ExuiInspector::TextOf(control).ToUtf8(); }

    void openPatientsPage()
    {
        logInAsOwner();
        ASSERT_FALSE(HasFatalFailure());
        clickDrawn(barItem(window->mainNavBar, kPatientsItem));
        ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(page().patientListGrid) == 20; }));
    }

    // The patient of that name clicked in the list; waits for the profile and for the loading notice to go.
    void pick(const char* name)
    {
        PatientsPage& p = page();
        int row = -1;
        for (int r = 0; r < GridInspector::RowCount(p.patientListGrid) && row < 0; ++r) {
            row = cellText(p.patientListGrid, r, 0) == name ? r : -1;
        }
        ASSERT_GE(row, 0) << name;
        clickDrawn(gridElement(p.patientListGrid, row, 0, 0));
        ASSERT_TRUE(eventually([&] { return shown(p.profile.nameBox) == name; }));
        ASSERT_TRUE(eventually([&] { return !control("分组框EX_患者_顶部提示框").GetVisual(); }));
    }

    // The patient's packages in view: the 会员套餐 tab clicked.
    void openPackages()
    {
        PatientsPage& p = page();
        clickDrawn(barItem(p.patientDetailNavBar, 2));
        ASSERT_TRUE(eventually([&] { return p.patientPackageGrid.Widget()->isVisible(); }));
    }

    // The form of the case filled as a person fills it, up to the press that sends it.
    void prepare(Form form)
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
            clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 1));
            ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.editWindow); }));
            typeInto("编辑框EX_患者_套餐_充值数量", "12");
            break;
        case Form::Binding: {
            pick("李建国");
            ASSERT_FALSE(HasFatalFailure());
            clickDrawn(centreOf("按钮EX_患者_绑定套餐"));
            ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.bindWindow); }));
            typeInto("编辑框EX_患者_套餐_绑定账号", kAccount);
            clickDrawn(centreOf("按钮EX_患者_发送绑定短信"));
            std::optional<std::string> code;
            ASSERT_TRUE(eventually([&] { return (code = clinic->BindPackageCode(kAccount)).has_value(); }));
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

    // What the page shows once the clinic's reply has been taken.
    bool taken(Form form)
    {
        PatientsPage& p = page();
        switch (form) {
        case Form::NewFile:
            return GridInspector::RowCount(p.patientListGrid) == 21 && p.profile.Mode().IsEmpty();
        case Form::ChangedFile:
            return !p.profile.saveButton.GetVisual() && shown(p.profile.ageBox) == "47";
        case Form::Balances:
            return !ExuiInspector::IsShown(p.packages.editWindow)
                   && cellText(p.patientPackageGrid, 1, 1).rfind("12", 0) == 0;
        case Form::Binding:
            return !ExuiInspector::IsShown(p.packages.bindWindow) && GridInspector::RowCount(p.patientPackageGrid) == 4;
        case Form::Deletion:
            return !ExuiInspector::IsShown(p.packages.deleteBox) && GridInspector::RowCount(p.patientPackageGrid) == 3;
        }
        return false;
    }

    // What the page shows once the list the request lands in has come again after the reconnect, the form as typed.
    bool listed(Form form)
    {
        PatientsPage& p = page();
        const bool packagesShown = p.patientDetailPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt() == 2;
        switch (form) {
        case Form::NewFile:
            return GridInspector::RowCount(p.patientListGrid) == 21 && p.profile.Mode() == Text("新增")
                   && shown(p.profile.nameBox) == "钱多多";
        case Form::ChangedFile:
            return rowOf("李建国").has_value() && cellText(p.patientListGrid, *rowOf("李建国"), 0, 2) == "47"
                   && p.profile.Mode() == Text("保存") && shown(p.profile.ageBox) == "47";
        case Form::Balances:
            return packagesShown && cellText(p.patientPackageGrid, 1, 1).rfind("12", 0) == 0
                   && ExuiInspector::IsShown(p.packages.editWindow) && shown(p.packages.rechargeEdit) == "12";
        case Form::Binding:
            return packagesShown && GridInspector::RowCount(p.patientPackageGrid) == 4
                   && ExuiInspector::IsShown(p.packages.bindWindow) && shown(p.packages.bindAccountEdit) == kAccount;
        case Form::Deletion:
            return packagesShown && GridInspector::RowCount(p.patientPackageGrid) == 3
                   && !ExuiInspector::IsShown(p.packages.deleteBox);
        }
        return false;
    }

    std::optional<int> rowOf(const char* name)
    {
        AdvancedGridEx& grid = page().patientListGrid;
        for (int r = 0; r < GridInspector::RowCount(grid); ++r) {
            if (cellText(grid, r, 0) == name) {
                return r;
            }
        }
        return std::nullopt;
    }

    // Every request sent so far has reached the clinic: one connection keeps their order, so one sent now arrives
    // after them.
    void allArrived()
    {
        const size_t before = clinic->Received("outpatient_6003").size();
        Request_outpatient_6003(Text("甘草"));
        ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_6003").size() > before; }));
    }
};

// The modal box open now, if any.
QMessageBox* openBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == QLatin1String(MessageBox::kObjectName)) {
            return qobject_cast<QMessageBox*>(top);
        }
    }
    return nullptr;
}

} // namespace

// The clinic stores on the first press at once and keeps its reply back: the presses after it, 0.7 s apart as a
// receptionist who sees nothing happen presses again, send nothing; the reply once it comes is taken as ever.
TEST_P(PatientsPressScreen, ThreePressesWhileTheReplyIsHeldSendOne)
{
    const HeldCase& held = GetParam();
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    prepare(held.form);
    ASSERT_FALSE(HasFatalFailure());

    clinic->HoldReplies(held.type);
    clickDrawn(centreOf(held.button));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    for (int press = 2; press <= 3; ++press) {
        // The spacing of the presses is what is tested here, not a wait for an outcome.
        QTest::qWait(700);
        clickDrawn(centreOf(held.button));
    }
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(held.type).size(), 1U);

    clinic->ReleaseHeld();
    EXPECT_TRUE(eventually([&] { return taken(held.form); }));
    EXPECT_EQ(clinic->Received(held.type).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    OneRequestPerPress,
    PatientsPressScreen,
    testing::Values(HeldCase{"new_file", Form::NewFile, "outpatient_4001", "按钮EX_患者_信息_操作"},
                    HeldCase{"changed_file", Form::ChangedFile, "outpatient_4003", "按钮EX_患者_信息_操作"},
                    HeldCase{"package_balances", Form::Balances, "outpatient_4006", "按钮EX_患者_套餐_保存更新"},
                    HeldCase{"package_binding", Form::Binding, "outpatient_4008", "按钮EX_患者_套餐_确认绑定"},
                    HeldCase{"package_deletion", Form::Deletion, "outpatient_4009", "按钮EX_患者_提示框_确认删除套餐"}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// The clinic stores and the connection drops before its reply: the box says the result is unknown and is answered by
// its button; the list the request lands in shows what the clinic stored once the desk has reconnected, the form
// still holds what was typed, and nothing is sent again without a new press.
TEST_P(PatientsPressScreen, ALostReplyIsToldUnknownAndItsListShowsWhatWasStored)
{
    const HeldCase& held = GetParam();
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    prepare(held.form);
    ASSERT_FALSE(HasFatalFailure());
    clinic->DropConnectionInsteadOfReply(held.type);

    std::string text;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        QMessageBox* box = openBox();
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed() || !text.empty()) {
            return;
        }
        text = box->text().toStdString();
        const QAbstractButton* ok = box->buttons().front();
        clickAt(ok->mapToGlobal(ok->rect().center()));
    });
    watch.start();
    clickDrawn(centreOf(held.button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.empty() && openBox() == nullptr; }, 10000)) << "nothing was told";
    watch.stop();
    EXPECT_NE(text.find("的结果未知"), std::string::npos) << text;
    EXPECT_EQ(text.find("重试"), std::string::npos) << text;

    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(held.form); }, 20000));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(held.type).size(), 1U);
}
