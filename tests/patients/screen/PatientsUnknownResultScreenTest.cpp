#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/TabPanelEx.h"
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

// A clinic that stores a patient file or a package change and answers only after the desk has told the person the
// result is unknown, worked by clicks and keys on the real screen: the box is read over the list it names, even when
// the person had left the page; what is typed after the box (the next file, the next balance, the next binding, the
// next package to delete) outlives the late reply, which only brings the list up to date; and a request sent after
// the box waits for its own reply. The pictures are <size>-...-result-unknown.png and ...-typed-after-late-reply.png.

namespace {

using Form = PatientsScreenFixture::Form;

// The account whose packages the next binding binds: 张秀英's, not the first binding's.
constexpr const char* kNextAccount = "13805710321";

struct LateCase
{
    const char* name;
    Form form;
    const char* type;
};

void PrintTo(const LateCase& late, std::ostream* out)
{
    *out << late.name;
}

class PatientsLateReplyScreen : public PatientsScreenFixture, public testing::WithParamInterface<LateCase>
{
protected:
    void SetUp() override
    {
        PatientsScreenFixture::SetUp();
        m_bound = PressGuard::ReplyBound();
        PressGuard::SetReplyBound(std::chrono::milliseconds(1500));
    }

    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        PatientsScreenFixture::TearDown();
    }

    // The form prepared, its request sent with the clinic holding the reply, and the result told unknown: the box
    // answered by its button. With `leave`, the person goes to the home page while the reply is awaited; the box
    // must then bring the patients page back, its list in view.
    void sendAndAnswerUnknown(const LateCase& late, bool leave)
    {
        openPatientsPage();
        ASSERT_FALSE(HasFatalFailure());
        // A notice shows at once and stays a while, so that the pictures show it.
        window->SetNoticeTimingForTesting(10, 4000);
        prepare(late.form);
        ASSERT_FALSE(HasFatalFailure());
        clinic->HoldReplies(late.type);
        clickDrawn(centreOf(sendButton(late.form)));
        ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
        int pageBehindBox = -1;
        bool listInView = false;
        const std::string told = answerBox(
            [&] {
                if (leave) {
                    clickPage(0);
                    ASSERT_TRUE(eventually([&] { return window->CurrentPage() == 0 || openBox() != nullptr; }));
                }
            },
            [&] {
                pageBehindBox = window->CurrentPage();
                listInView = listNamedInView(late.form);
                shot("result-unknown");
            });
        // What is sent next has the whole bound for its reply, however slow the machine.
        PressGuard::SetReplyBound(m_bound);
        ASSERT_NE(told.find("的结果未知"), std::string::npos) << told;
        EXPECT_EQ(pageBehindBox, page().Index()) << "the box is not read over the patients page";
        EXPECT_TRUE(listInView) << "the box is not read over the list it names";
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
            typeInto("编辑框EX_患者_信息_年龄", "48");
            break;
        case Form::Balances:
            typeInto("编辑框EX_患者_套餐_充值数量", "15");
            break;
        case Form::Binding: {
            typeInto("编辑框EX_患者_套餐_绑定账号", kNextAccount);
            clickDrawn(centreOf("按钮EX_患者_发送绑定短信"));
            std::optional<std::string> code;
            ASSERT_TRUE(eventually([&] { return (code = clinic->BindPackageCode(kNextAccount)).has_value(); }));
            typeInto("编辑框EX_患者_套餐_绑定验证码", code->c_str());
            break;
        }
        case Form::Deletion:
            // The box of the package asked about went with the unknown result; the person opens it for the package
            // now in the first row.
            ASSERT_FALSE(ExuiInspector::IsShown(p.packages.deleteBox));
            clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 3));
            ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.packages.deleteBox); }));
            break;
        }
    }

    // The next entry is still in its form, ready to be sent.
    void expectNextKept(Form form)
    {
        PatientsPage& p = page();
        switch (form) {
        case Form::NewFile:
            EXPECT_EQ(p.profile.Mode(), Text("新增"));
            EXPECT_EQ(textIn(p.profile.nameBox), "secondfile");
            EXPECT_EQ(textIn(p.profile.genderCombo), "女");
            EXPECT_EQ(textIn(p.profile.ageBox), "41");
            EXPECT_EQ(textIn(p.profile.phoneBox), "13900002222");
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.nameBox));
            break;
        case Form::ChangedFile:
            EXPECT_EQ(p.profile.Mode(), Text("保存"));
            EXPECT_EQ(textIn(p.profile.nameBox), "李建国");
            EXPECT_EQ(textIn(p.profile.ageBox), "48");
            EXPECT_TRUE(ExuiInspector::IsShown(p.profile.saveButton));
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.ageBox));
            break;
        case Form::Balances:
            EXPECT_TRUE(ExuiInspector::IsShown(p.packages.editWindow));
            EXPECT_EQ(textIn(p.packages.rechargeEdit), "15");
            break;
        case Form::Binding:
            EXPECT_TRUE(ExuiInspector::IsShown(p.packages.bindWindow));
            EXPECT_EQ(textIn(p.packages.bindAccountEdit), kNextAccount);
            EXPECT_FALSE(textIn(p.packages.bindCodeEdit).empty());
            break;
        case Form::Deletion:
            EXPECT_TRUE(ExuiInspector::IsShown(p.packages.deleteBox));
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

    // The list the request lands in shows what the clinic stored of the first entry.
    bool firstListed(Form form)
    {
        PatientsPage& p = page();
        switch (form) {
        case Form::NewFile:
            return rowOf("钱多多").has_value();
        case Form::ChangedFile:
            return rowOf("李建国").has_value() && cellText(p.patientListGrid, *rowOf("李建国"), 0, 2) == "47";
        case Form::Balances:
            return cellText(p.patientPackageGrid, 1, 1).rfind("12", 0) == 0;
        case Form::Binding:
            return GridInspector::RowCount(p.patientPackageGrid) == 4;
        case Form::Deletion:
            return GridInspector::RowCount(p.patientPackageGrid) == 3;
        }
        return false;
    }

    // The late reply has been taken: the page tells what the clinic did with the request told unknown.
    bool lateNoticeShown() const { return textIn(window->noticeLabelPatients).find("结果未知") != std::string::npos; }

private:
    std::chrono::milliseconds m_bound{};
};

} // namespace

// The reply comes after the box, while the person types the next entry: it leaves the form and what is typed in it
// alone and brings the list up to date; the next entry then goes once, on its own press, and is taken.
TEST_P(PatientsLateReplyScreen, WhatIsTypedAfterTheBoxOutlivesTheLateReply)
{
    const LateCase& late = GetParam();
    sendAndAnswerUnknown(late, true);
    ASSERT_FALSE(HasFatalFailure());
    typeNext(late.form);
    ASSERT_FALSE(HasFatalFailure());

    clinic->ReleaseOldestHeld();
    EXPECT_TRUE(eventually([&] { return lateNoticeShown(); })) << "no word of what the clinic did";
    expectNextKept(late.form);
    EXPECT_TRUE(eventually([&] { return firstListed(late.form); })) << "the list does not show what was stored";
    // The picture shows the notice once it has faded in.
    static_cast<void>(eventually([&] { return window->noticePanelPatients.GetTransparency() == 255; }));
    shot("typed-after-late-reply");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(late.type).size(), 1U) << "the late reply sent something";

    clinic->ReleaseHeld();
    clickDrawn(centreOf(sendButton(late.form)));
    EXPECT_TRUE(eventually([&] { return nextTaken(late.form); }));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(late.type).size(), 2U);
}

INSTANTIATE_TEST_SUITE_P(LateReply,
                         PatientsLateReplyScreen,
                         testing::Values(LateCase{"new_file", Form::NewFile, "outpatient_4001"},
                                         LateCase{"changed_file", Form::ChangedFile, "outpatient_4003"},
                                         LateCase{"package_balances", Form::Balances, "outpatient_4006"},
                                         LateCase{"package_binding", Form::Binding, "outpatient_4008"},
                                         LateCase{"package_deletion", Form::Deletion, "outpatient_4009"}),
                         [](const testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

namespace {

class PatientsSecondRequestScreen : public PatientsLateReplyScreen
{
};

} // namespace

// The next entry is sent while the first request's reply is still held: the first's late reply, which comes first,
// neither opens the button nor touches the form; the second's own reply, when it comes, is taken.
TEST_P(PatientsSecondRequestScreen, ASecondRequestWaitsForItsOwnReply)
{
    const LateCase& late = GetParam();
    sendAndAnswerUnknown(late, false);
    ASSERT_FALSE(HasFatalFailure());
    typeNext(late.form);
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(centreOf(sendButton(late.form)));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 2; }));

    clinic->ReleaseOldestHeld();
    EXPECT_TRUE(eventually([&] { return lateNoticeShown(); })) << "no word of what the clinic did";
    expectNextKept(late.form);
    ASSERT_TRUE(ExuiInspector::IsShown(control(sendButton(late.form))));
    EXPECT_FALSE(ExuiInspector::IsEnabled(control(sendButton(late.form))))
        << "the first's late reply opened the second's button";
    clickDrawn(centreOf(sendButton(late.form)));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(late.type).size(), 2U);

    clinic->ReleaseHeld();
    EXPECT_TRUE(eventually([&] { return nextTaken(late.form); }));
    EXPECT_EQ(clinic->Received(late.type).size(), 2U);
}

INSTANTIATE_TEST_SUITE_P(LateReply,
                         PatientsSecondRequestScreen,
                         testing::Values(LateCase{"new_file", Form::NewFile, "outpatient_4001"},
                                         LateCase{"package_balances", Form::Balances, "outpatient_4006"}),
                         [](const testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });
