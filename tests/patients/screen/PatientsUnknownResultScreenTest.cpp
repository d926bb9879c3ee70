#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/LabelEx.h"
#include "common/exui/TabPanelEx.h"
#include "core/LateReplyText.h"
#include "core/RequestsInFlight.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/PatientsScreenFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

// A patient file or a package change whose reply never comes, worked by clicks and keys on the real screen: while
// the reply is awaited the form takes no typing and its button says it waits; at the bound the person is told the
// result is unknown over the list it names, even when they had left the page, the connection is made again and the
// list asked for on it; the form holds what was sent, to be edited again, until that list shows what the clinic
// stored, which the page then says once, the form left as the reply would have left it; and the next entry gets its
// own answer, with no second "unknown" and no further word of the first. The pictures are <size>-...-waiting.png and
// ...-result-unknown.png.

namespace {

using Form = PatientsScreenFixture::Form;

// The account whose packages the next binding binds: 张秀英's, not the first binding's.
constexpr const char* kNextAccount = "13805710321";

struct UnknownCase
{
    const char* name;
    Form form;
    const char* type;
    // A box of the form that a person types into while its request is on its way; none for the delete box.
    const char* typedBox;
};

void PrintTo(const UnknownCase& unknown, std::ostream* out)
{
    *out << unknown.name;
}

const UnknownCase kCases[] = {
    {"new_file", Form::NewFile, "outpatient_4001", "编辑框EX_患者_信息_姓名"},
    {"changed_file", Form::ChangedFile, "outpatient_4003", "编辑框EX_患者_信息_年龄"},
    {"package_balances", Form::Balances, "outpatient_4006", "编辑框EX_患者_套餐_充值数量"},
    {"package_binding", Form::Binding, "outpatient_4008", "编辑框EX_患者_套餐_绑定验证码"},
    {"package_deletion", Form::Deletion, "outpatient_4009", nullptr},
};

class PatientsUnknownResultScreen : public PatientsScreenFixture, public testing::WithParamInterface<UnknownCase>
{
protected:
    void SetUp() override
    {
        PatientsScreenFixture::SetUp();
        m_bound = PressGuard::ReplyBound();
    }

    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        PatientsScreenFixture::TearDown();
    }

    // The form's request is on its way: its button says so and takes no press, and what is typed into the form
    // goes nowhere.
    void expectWaiting(const UnknownCase& unknown)
    {
        ExuiControl& button = control(sendButton(unknown.form));
        EXPECT_EQ(textIn(button).rfind("正在", 0), 0U) << "the button does not say it waits: " << textIn(button);
        EXPECT_FALSE(ExuiInspector::IsEnabled(button));
        if (unknown.typedBox == nullptr) {
            return;
        }
        ExuiControl& box = control(unknown.typedBox);
        const std::string sent = textIn(box);
        typeInto(unknown.typedBox, "9");
        EXPECT_EQ(textIn(box), sent) << "the form took typing while it was being sent";
        EXPECT_FALSE(ExuiInspector::IsEnabled(box));
    }

    // The form prepared and sent; the clinic stores it and its reply is lost on the way, the connection kept. Once
    // the button shows it waits the bound is shortened, and the box telling the result unknown is answered by its
    // button. With `leave`, the person goes to the home page meanwhile: the box is read there, and the person goes
    // back to the patients page by its button.
    void sendAndLoseTheReply(const UnknownCase& unknown, bool leave)
    {
        openPatientsPage();
        ASSERT_FALSE(HasFatalFailure());
        // A notice shows at once and stays a while, so that the pictures show it.
        window->SetNoticeTimingForTesting(10, 4000);
        prepare(unknown.form);
        ASSERT_FALSE(HasFatalFailure());
        clinic->DropOneReply(unknown.type);
        // The list asked again waits until the form has been seen as sent.
        clinic->HoldReplies(listTypeOf(unknown.form));
        m_connection = RequestsInFlight::OnTheConnection().Connection();
        clickDrawn(centreOf(sendButton(unknown.form)));
        ASSERT_TRUE(eventually([&] { return clinic->Received(unknown.type).size() == 1; }));
        expectWaiting(unknown);
        shot("waiting");
        if (leave) {
            clickPage(0);
            ASSERT_TRUE(eventually([&] { return window->CurrentPage() == 0; }));
        }
        int pageBehindBox = -1;
        bool listInView = false;
        const std::string told = answerBox([&] { PressGuard::SetReplyBound(std::chrono::milliseconds(300)); },
                                           [&] {
                                               pageBehindBox = window->CurrentPage();
                                               listInView = listNamedInView(unknown.form);
                                               shot("result-unknown");
                                           });
        // What is sent next has the whole bound for its reply, however slow the machine.
        PressGuard::SetReplyBound(m_bound);
        ASSERT_NE(told.find("的结果未知"), std::string::npos) << told;
        EXPECT_EQ(told.find("重试"), std::string::npos) << told;
        EXPECT_EQ(pageBehindBox, leave ? 0 : page().Index()) << "the box is not read where the person is";
        EXPECT_TRUE(leave || listInView) << "the list it names went out of view";
        if (leave) {
            clickPage(page().Index());
            ASSERT_TRUE(eventually([&] { return window->CurrentPage() == page().Index(); }));
        }
        EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), m_connection)
            << "the connection was not made again";
        expectEditable(unknown.form);
        // Once the connection is back, the list shows what the clinic stored, and the page says so. The list is
        // refreshed where it stands: the packages of a binding sent from the profile are there when the person turns
        // to them. The form, still as sent, is left as the reply would have left it.
        clinic->ReleaseHeld();
        EXPECT_TRUE(eventually([&] { return window->ServerConnected() && listed(unknown.form, false); }));
        const std::string words = LateResultText(unknown.type, true)->ToUtf8();
        EXPECT_TRUE(eventually([&] { return textIn(window->noticeLabelPatients) == words; }))
            << textIn(window->noticeLabelPatients);
        // Told once: whatever the page says of the first from now on is told again.
        window->noticeLabelPatients.SetAttribute(LabelEx::kText, Text());
    }

    static const char* listTypeOf(Form form)
    {
        return form == Form::NewFile || form == Form::ChangedFile ? "outpatient_4000" : "outpatient_4002";
    }

    // The list the request lands in is the one in view: the patient list, or the patient's packages.
    bool listNamedInView(Form form)
    {
        PatientsPage& p = page();
        if (p.patientsSubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt() != 0 || p.recordViewMask.GetVisual()) {
            return false;
        }
        if (form == Form::NewFile || form == Form::ChangedFile) {
            return p.patientListGrid.Widget()->isVisible();
        }
        return p.patientDetailPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt() == 2
               && p.patientPackageGrid.Widget()->isVisible();
    }

    // What was sent is there to edit again, its button as it was before the press.
    void expectEditable(Form form)
    {
        PatientsPage& p = page();
        switch (form) {
        case Form::NewFile:
            EXPECT_EQ(textIn(p.profile.genderCombo), "男");
            EXPECT_EQ(textIn(p.profile.ageBox), "36");
            EXPECT_EQ(textIn(p.profile.phoneBox), "13911112222");
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.nameBox));
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.phoneBox));
            EXPECT_EQ(textIn(p.profile.saveButton), "新增");
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.saveButton));
            break;
        case Form::ChangedFile:
            EXPECT_EQ(textIn(p.profile.nameBox), "李建国");
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.ageBox));
            EXPECT_EQ(textIn(p.profile.saveButton), "保存");
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.saveButton));
            break;
        case Form::Balances:
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.packages.rechargeEdit));
            EXPECT_EQ(textIn(p.packages.saveButton), "确认保存");
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.packages.saveButton));
            break;
        case Form::Binding:
            EXPECT_FALSE(textIn(p.packages.bindCodeEdit).empty());
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.packages.bindCodeEdit));
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.packages.bindAccountEdit));
            EXPECT_EQ(textIn(p.packages.bindConfirmButton), "确认绑定");
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.packages.bindConfirmButton));
            break;
        case Form::Deletion:
            // The box named a row of the list as it stood; it went with the unknown result.
            EXPECT_EQ(textIn(p.packages.deleteConfirmButton), "确认删除");
            break;
        }
    }

    // After the box, the person goes on with the next entry of the same form.
    void typeNext(Form form)
    {
        PatientsPage& p = page();
        switch (form) {
        case Form::NewFile:
            clickDrawn(centreOf("按钮EX_患者_左布局_建档"));
            ASSERT_EQ(p.profile.Mode(), Text("新增"));
            typeInto("编辑框EX_患者_信息_姓名", "secondfile");
            pickFromCombo("组合框EX_患者_信息_性别", "女");
            typeInto("编辑框EX_患者_信息_年龄", "41");
            typeInto("编辑框EX_患者_信息_手机号", "13900002222");
            break;
        case Form::ChangedFile:
            // The change went as its reply would have taken it: the person opens the profile for the next.
            clickDrawn(centreOf("图片框EX_患者_修改患者信息"));
            ASSERT_EQ(p.profile.Mode(), Text("保存"));
            typeInto("编辑框EX_患者_信息_年龄", "48");
            break;
        case Form::Balances:
            clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 1));
            ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.editWindow); }));
            typeInto("编辑框EX_患者_套餐_充值数量", "15");
            break;
        case Form::Binding: {
            clickDrawn(centreOf("按钮EX_患者_绑定套餐"));
            ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.bindWindow); }));
            typeInto("编辑框EX_患者_套餐_绑定账号", kNextAccount);
            clickDrawn(centreOf("按钮EX_患者_发送绑定短信"));
            std::optional<std::string> code;
            ASSERT_TRUE(eventually([&] { return (code = clinic->BindPackageCode(kNextAccount)).has_value(); }));
            typeInto("编辑框EX_患者_套餐_绑定验证码", code->c_str());
            break;
        }
        case Form::Deletion:
            // The person opens the box for the package now in the first row.
            ASSERT_FALSE(ExuiInspector::IsShown(p.packages.deleteBox));
            clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 3));
            ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.deleteBox); }));
            break;
        }
    }

    // The clinic's answer to the next entry has been taken, and the list shows what the clinic stored of both.
    bool nextTaken(Form form)
    {
        PatientsPage& p = page();
        switch (form) {
        case Form::NewFile:
            return GridInspector::RowCount(p.patientListGrid) == 22 && p.profile.Mode().IsEmpty()
                   && rowOf("钱多多").has_value() && rowOf("secondfile").has_value();
        case Form::ChangedFile:
            return !ExuiInspector::IsShown(p.profile.saveButton)
                   && TextMember(clinicRecord("patients", "patient_id", "P1002"), "age") == "48";
        case Form::Balances:
            return !ExuiInspector::IsShown(p.packages.editWindow)
                   && cellText(p.patientPackageGrid, 1, 1).rfind("15", 0) == 0;
        case Form::Binding:
            return !ExuiInspector::IsShown(p.packages.bindWindow) && GridInspector::RowCount(p.patientPackageGrid) == 5;
        case Form::Deletion:
            return !ExuiInspector::IsShown(p.packages.deleteBox) && GridInspector::RowCount(p.patientPackageGrid) == 2;
        }
        return false;
    }

    // No notice of the page has told of a request answered after its result was told unknown.
    bool noWordOfTheFirst() const { return textIn(window->noticeLabelPatients).find("先前") == std::string::npos; }

private:
    std::chrono::milliseconds m_bound{};
    uint64_t m_connection = 0;
};

} // namespace

// The next entry goes once, on its own press, and is taken: no box tells its result unknown, and no notice names the
// first.
TEST_P(PatientsUnknownResultScreen, AfterTheBoxTheFormIsAsSentAndTheNextEntryGetsItsOwnAnswer)
{
    const UnknownCase& unknown = GetParam();
    sendAndLoseTheReply(unknown, true);
    ASSERT_FALSE(HasFatalFailure());
    typeNext(unknown.form);
    ASSERT_FALSE(HasFatalFailure());

    BoxAnswerer boxes(*this, "确定");
    clickDrawn(centreOf(sendButton(unknown.form)));
    EXPECT_TRUE(eventually([&] { return nextTaken(unknown.form); }));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(unknown.type).size(), 2U);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    EXPECT_TRUE(noWordOfTheFirst()) << textIn(window->noticeLabelPatients);
}

INSTANTIATE_TEST_SUITE_P(UnknownResult,
                         PatientsUnknownResultScreen,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });

namespace {

class PatientsSecondRequestScreen : public PatientsUnknownResultScreen
{
};

} // namespace

// The next entry is sent while the clinic holds its reply: its button waits for that reply however often it is
// pressed, and the reply, once it comes, is taken.
TEST_P(PatientsSecondRequestScreen, ASecondRequestWaitsForItsOwnReply)
{
    const UnknownCase& unknown = GetParam();
    sendAndLoseTheReply(unknown, false);
    ASSERT_FALSE(HasFatalFailure());
    typeNext(unknown.form);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies(unknown.type);
    clickDrawn(centreOf(sendButton(unknown.form)));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    expectWaiting(unknown);
    clickDrawn(centreOf(sendButton(unknown.form)));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(unknown.type).size(), 2U);

    BoxAnswerer boxes(*this, "确定");
    clinic->ReleaseHeld();
    EXPECT_TRUE(eventually([&] { return nextTaken(unknown.form); }));
    EXPECT_EQ(clinic->Received(unknown.type).size(), 2U);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

INSTANTIATE_TEST_SUITE_P(UnknownResult,
                         PatientsSecondRequestScreen,
                         testing::Values(kCases[0], kCases[2]),
                         [](const testing::TestParamInfo<UnknownCase>& info) { return std::string(info.param.name); });

namespace {

class PatientsRefusedBindingScreen : public PatientsScreenFixture
{
};

} // namespace

// A binding with a wrong code waits for its answer without taking typing; refused, the box holds the account and the
// code as typed, to be mended and sent again.
TEST_F(PatientsRefusedBindingScreen, ARefusedBindingLeavesWhatWasTypedToMend)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    prepare(Form::Binding);
    ASSERT_FALSE(HasFatalFailure());
    const std::string account = textIn(p.packages.bindAccountEdit);
    const std::string code = textIn(p.packages.bindCodeEdit);
    typeInto("编辑框EX_患者_套餐_绑定验证码", "000000");
    clinic->HoldReplies("outpatient_4008");
    clickDrawn(centreOf(sendButton(Form::Binding)));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    EXPECT_EQ(textIn(p.packages.bindConfirmButton), "正在绑定…");
    typeInto("编辑框EX_患者_套餐_绑定验证码", code.c_str());
    EXPECT_EQ(textIn(p.packages.bindCodeEdit), "000000") << "the form took typing while it was being sent";

    const std::string told = answerBox([&] { clinic->ReleaseHeld(); });
    EXPECT_NE(told.find("验证码错误"), std::string::npos) << told;
    EXPECT_TRUE(ExuiInspector::IsShown(p.packages.bindWindow));
    EXPECT_EQ(textIn(p.packages.bindAccountEdit), account);
    EXPECT_EQ(textIn(p.packages.bindCodeEdit), "000000");
    EXPECT_EQ(textIn(p.packages.bindConfirmButton), "确认绑定");
    EXPECT_TRUE(ExuiInspector::IsEnabled(p.packages.bindConfirmButton));

    typeInto("编辑框EX_患者_套餐_绑定验证码", code.c_str());
    clickDrawn(centreOf(sendButton(Form::Binding)));
    EXPECT_TRUE(eventually([&] { return taken(Form::Binding); }));
    EXPECT_EQ(clinic->Received("outpatient_4008").size(), 2U);
}
