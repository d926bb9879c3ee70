#include "common/exui/ExuiControl.h"
#include "shell/MainWindow.h"
#include "shell/api/ListRequest.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The patients page with a file, the packages or a package window open, its list asked again on coming back to the
// page and not answered twice: the words that the list may be out of date lie where a person reads them, over no box
// or button of what is open. Pictures: <size>-...-<state>.png.

namespace {

// Long enough for a list given up, the connection made again and the list asked again on it, under load.
constexpr int kReconnectMs = 20000;

struct OpenState
{
    const char* name;
    // The form filled as a person fills it; none: the file of 赵丽华 picked, and her packages shown when `packages`.
    std::optional<PatientsScreenFixture::Form> form;
    bool packages;
    // A box of what is open, drawn while it stays open.
    const char* box;
};

class PatientsOutOfDateOverForms : public PatientsScreenFixture, public testing::WithParamInterface<OpenState>
{
protected:
    void open(const OpenState& state)
    {
        if (state.form.has_value()) {
            prepare(*state.form);
            return;
        }
        pick("赵丽华");
        if (state.packages && !HasFatalFailure()) {
            openPackages();
        }
    }

private:
    LookUpBoundShortened m_bound{std::chrono::milliseconds(2000)};
};

TEST_P(PatientsOutOfDateOverForms, TheWordsLieOverNoBoxOrButtonOfWhatIsOpen)
{
    const OpenState& state = GetParam();
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    open(state);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies("outpatient_4000");
    leaveAndComeBack("首页", "患者");
    ASSERT_FALSE(HasFatalFailure());
    const std::string words = ListRequest::OutOfDateText().ToUtf8();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(words).isEmpty(); }, 2 * kReconnectMs))
        << "the list was not told out of date";
    ASSERT_TRUE(control(state.box).Widget()->isVisible()) << state.box << " closed on coming back";
    shot(std::string("out-of-date-over-") + state.name);
    EXPECT_EQ(NoticeCover::Covered(words), "") << "the notice covers what a person reads or uses";
    EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(words))) << "the notice is not where a person sees it";
    clinic->ReleaseHeld();
}

using Form = PatientsScreenFixture::Form;

INSTANTIATE_TEST_SUITE_P(OpenStates,
                         PatientsOutOfDateOverForms,
                         testing::Values(OpenState{"file", std::nullopt, false, "编辑框EX_患者_信息_姓名"},
                                         OpenState{"packages", std::nullopt, true, "高级表格EX_患者_会员套餐表"},
                                         OpenState{"new-file", Form::NewFile, false, "编辑框EX_患者_信息_姓名"},
                                         OpenState{"changed-file", Form::ChangedFile, false, "编辑框EX_患者_信息_年龄"},
                                         OpenState{"balances", Form::Balances, false, "编辑框EX_患者_套餐_充值数量"},
                                         OpenState{"binding", Form::Binding, false, "编辑框EX_患者_套餐_绑定验证码"}),
                         [](const testing::TestParamInfo<OpenState>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

} // namespace
