#include "common/exui/ExuiInspector.h"
#include "common/exui/TabPanelEx.h"
#include "core/Requests.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/PatientsScreenFixture.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>
#include <ostream>
#include <string>

// The patient files and a patient's packages against a clinic that is slow to answer, worked by clicks and keys on
// the real screen: a file, a change, a package's balances, a binding and a deletion each go once per press however
// often their button is pressed while the reply is on its way.

namespace {

struct HeldCase
{
    const char* name;
    PatientsScreenFixture::Form form;
    const char* type;
};

void PrintTo(const HeldCase& held, std::ostream* out)
{
    *out << held.name;
}

class PatientsPressScreen : public PatientsScreenFixture, public testing::WithParamInterface<HeldCase>
{
};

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
    clickDrawn(centreOf(sendButton(held.form)));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    for (int press = 2; press <= 3; ++press) {
        // The spacing of the presses is what is tested here, not a wait for an outcome.
        QTest::qWait(700);
        clickDrawn(centreOf(sendButton(held.form)));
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
    testing::Values(HeldCase{"new_file", PatientsScreenFixture::Form::NewFile, "outpatient_4001"},
                    HeldCase{"changed_file", PatientsScreenFixture::Form::ChangedFile, "outpatient_4003"},
                    HeldCase{"package_balances", PatientsScreenFixture::Form::Balances, "outpatient_4006"},
                    HeldCase{"package_binding", PatientsScreenFixture::Form::Binding, "outpatient_4008"},
                    HeldCase{"package_deletion", PatientsScreenFixture::Form::Deletion, "outpatient_4009"}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// The clinic stores and the connection drops before its reply: the box says the result is unknown and is answered by
// its button; the list the request lands in shows what the clinic stored once the desk has reconnected, the person
// stays on the part of the file they were on, the form that still held what was sent is left as the reply would have
// left it, and nothing is sent again without a new press.
TEST_P(PatientsPressScreen, ALostReplyIsToldUnknownAndItsListShowsWhatWasStored)
{
    const HeldCase& held = GetParam();
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    prepare(held.form);
    ASSERT_FALSE(HasFatalFailure());
    clinic->DropConnectionInsteadOfReply(held.type);
    const int64_t detailPage = page().patientDetailPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt();

    const std::string text = answerBox([&] { clickDrawn(centreOf(sendButton(held.form))); });
    ASSERT_FALSE(text.empty()) << "nothing was told";
    EXPECT_NE(text.find("的结果未知"), std::string::npos) << text;
    EXPECT_EQ(text.find("重试"), std::string::npos) << text;

    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(held.form, false); }, 20000));
    EXPECT_EQ(page().patientDetailPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), detailPage);
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(held.type).size(), 1U);
}

namespace {

class PatientsDisconnectedScreen : public PatientsScreenFixture
{
};

} // namespace

// A new file pressed while the connection is down: nothing leaves the desk, the box says so (not that the result is
// unknown), the form keeps what was typed, and nothing goes by itself once the connection is back; the next press
// then sends it once.
TEST_F(PatientsDisconnectedScreen, ANewFilePressedWhileTheConnectionIsDownIsNotSent)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    prepare(Form::NewFile);
    ASSERT_FALSE(HasFatalFailure());
    // The clinic closes the connection instead of answering a drug search.
    clinic->DropConnectionInsteadOfReply("outpatient_6003");
    Request_outpatient_6003(Text("甘草"));
    ASSERT_TRUE(eventually([&] { return !window->ServerConnected(); }));

    std::string title;
    const std::string told = answerBox([&] { clickDrawn(centreOf(sendButton(Form::NewFile))); },
                                       [&] {
                                           title = openBox()->windowTitle().toStdString();
                                           shot("not-sent");
                                       });
    EXPECT_EQ(title, "操作未发送");
    EXPECT_NE(told.find("新增患者没有发出，诊所什么也没有收到"), std::string::npos) << told;
    EXPECT_EQ(told.find("结果未知"), std::string::npos) << told;
    PatientsPage& p = page();
    const auto expectTyped = [&] {
        EXPECT_EQ(p.profile.Mode(), Text("新增"));
        EXPECT_EQ(textIn(p.profile.nameBox), "钱多多");
        EXPECT_EQ(textIn(p.profile.genderCombo), "男");
        EXPECT_EQ(textIn(p.profile.ageBox), "36");
        EXPECT_EQ(textIn(p.profile.phoneBox), "13911112222");
        EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.saveButton));
    };
    expectTyped();
    shot("typed-after-not-sent");

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, 20000));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_4001").size(), 0U) << "a press while the connection was down was sent";
    expectTyped();

    clickDrawn(centreOf(sendButton(Form::NewFile)));
    EXPECT_TRUE(eventually([&] { return taken(Form::NewFile); }));
    EXPECT_EQ(clinic->Received("outpatient_4001").size(), 1U);
}
