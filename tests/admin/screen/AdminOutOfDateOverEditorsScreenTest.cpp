#include "admin/ManagementPage.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/exui/ExuiInspector.h"
#include "shell/api/ListRequest.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// The management page with an editor open over its list, the list asked again by its bar on coming back to the page
// and not answered twice: the words that the list may be out of date lie where a person reads them, over no box or
// button of the editor. Pictures: <size>-...-<state>.png.

namespace {

// Long enough for a list given up, the connection made again and the list asked again on it, under load.
constexpr int kReconnectMs = 20000;

// The button that opens the editor, the editor, and a box of it typed into.
struct EditorControls
{
    const char* addButton;
    const char* editor;
    const char* box;
};

// The request that asks for the list.
const char* listType(ManagementList list)
{
    switch (list) {
    case ManagementList::Departments:
        return "outpatient_8001";
    case ManagementList::Staff:
        return "outpatient_8005";
    case ManagementList::OtherFees:
        return "outpatient_8009";
    }
    return "";
}

struct OpenEditor
{
    const char* name;
    ManagementList list;
    EditorControls controls;
};

class AdminOutOfDateOverEditors : public AdminListsFixture, public testing::WithParamInterface<OpenEditor>
{
private:
    LookUpBoundShortened m_bound{std::chrono::milliseconds(2000)};
};

TEST_P(AdminOutOfDateOverEditors, TheWordsLieOverNoBoxOrButtonOfTheEditor)
{
    const OpenEditor& row = GetParam();
    const EditorControls& e = row.controls;
    openList(row.list);
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(centreOf(e.addButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(e.editor)); })) << e.editor;
    typeInto(e.box, "针灸科");
    clinic->HoldReplies(listType(row.list));
    leaveAndComeBack("首页", "管理");
    ASSERT_FALSE(HasFatalFailure());
    turnToList(row.list);
    ASSERT_FALSE(HasFatalFailure());
    const std::string words = ListRequest::OutOfDateText().ToUtf8();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(words).isEmpty(); }, 2 * kReconnectMs))
        << "the list was not told out of date";
    ASSERT_TRUE(ExuiInspector::IsShown(control(e.editor))) << "closed on coming back";
    shot(std::string("out-of-date-over-") + row.name);
    EXPECT_EQ(NoticeCover::Covered(words), "") << "the notice covers what a person reads or uses";
    EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(words))) << "the notice is not where a person sees it";
    clinic->ReleaseHeld();
}

INSTANTIATE_TEST_SUITE_P(OpenEditors,
                         AdminOutOfDateOverEditors,
                         testing::Values(OpenEditor{"department",
                                                    ManagementList::Departments,

                                                    {"按钮EX_管理_诊所设置_新增科室",
                                                     "分组框EX_管理_诊所设置_窗口_新增科室",
                                                     "编辑框EX_管理_诊所设置_新增科室_科室名称"}},
                                         OpenEditor{"member",
                                                    ManagementList::Staff,

                                                    {"按钮EX_管理_诊所设置_新增成员",
                                                     "分组框EX_管理_诊所设置_窗口_新增成员",
                                                     "编辑框EX_管理_诊所设置_新增成员_电话"}},
                                         OpenEditor{"other_fee",
                                                    ManagementList::OtherFees,

                                                    {"按钮EX_管理_诊疗项目_新增其他项目",
                                                     "分组框EX_管理_诊疗项目_其他费用窗口",
                                                     "编辑框EX_管理_诊疗项目_其他费用_项目名称"}}),
                         [](const testing::TestParamInfo<OpenEditor>& info) { return std::string(info.param.name); });

} // namespace
