#include "admin/AdminGrids.h"
#include "admin/ManagementPage.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/exui/ExuiInspector.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenShots.h"

#include <QTest>

#include <array>
#include <gtest/gtest.h>
#include <string>

// Every press of the management page that stores something goes once, against a clinic that is slow to answer or
// whose connection drops after it has stored: three presses of a save or a delete 0.7 s apart send one request, and
// the reply, once it comes, is taken as usual; a department whose reply is lost is told as a result unknown over the
// department list, which shows it once the connection is back. Pictures: <size>-AdminOnePress*-*.png.

namespace {

using AdminGrids::kDeleteElement;
using AdminGrids::kEditElement;

using List = ManagementList;

enum class Form
{
    Add,
    Change,
    Delete,
};

struct Typed
{
    const char* box;
    const char* text;
};

enum class Presses
{
    // Three clicks where the button is drawn.
    Clicks,
    // A click, then Enter twice: the click left the keyboard's focus on the button, where Enter presses it.
    ClickThenEnter,
};

struct Case
{
    const char* name;
    const char* type;
    List list;
    Form form;
    // The data row changed or deleted; the add button for a new entry.
    int row;
    const char* addButton;
    // The editor or the delete box, and the button pressed in it.
    const char* panel;
    const char* press;
    std::array<Typed, 2> typed;
    // Once the reply is taken: the data rows listed and what one cell reads.
    int rowsAfter;
    int checkRow;
    int checkColumn;
    const char* checkText;
    Presses presses = Presses::Clicks;
};

constexpr const char* kDepartmentEditor = "分组框EX_管理_诊所设置_窗口_新增科室";
constexpr const char* kDepartmentSave = "按钮EX_管理_诊所设置_新增科室_新增科室";
constexpr const char* kDepartmentName = "编辑框EX_管理_诊所设置_新增科室_科室名称";
constexpr const char* kStaffEditor = "分组框EX_管理_诊所设置_窗口_新增成员";
constexpr const char* kStaffSave = "按钮EX_管理_诊所设置_新增成员_新增成员";
constexpr const char* kOtherEditor = "分组框EX_管理_诊疗项目_其他费用窗口";
constexpr const char* kOtherSave = "按钮EX_管理_诊疗项目_其他费用_新增";
constexpr Typed kNothing{nullptr, nullptr};

const Case kCases[] = {
    {"NewDepartment",
     "outpatient_8000",
     List::Departments,
     Form::Add,
     0,
     "按钮EX_管理_诊所设置_新增科室",
     kDepartmentEditor,
     kDepartmentSave,
     {{{kDepartmentName, "妇科"}, kNothing}},
     5,
     5,
     0,
     "妇科"},
    {"NewDepartmentByEnter",
     "outpatient_8000",
     List::Departments,
     Form::Add,
     0,
     "按钮EX_管理_诊所设置_新增科室",
     kDepartmentEditor,
     kDepartmentSave,
     {{{kDepartmentName, "儿科"}, kNothing}},
     5,
     5,
     0,
     "儿科",
     Presses::ClickThenEnter},
    {"ChangedDepartment",
     "outpatient_8003",
     List::Departments,
     Form::Change,
     1,
     nullptr,
     kDepartmentEditor,
     kDepartmentSave,
     {{{kDepartmentName, "中医内科一"}, kNothing}},
     4,
     1,
     0,
     "中医内科一"},
    {"DeletedDepartment",
     "outpatient_8002",
     List::Departments,
     Form::Delete,
     4,
     nullptr,
     "信息框_管理_诊所设置_删除科室",
     "按钮EX_管理_诊所设置_确认删除科室",
     {kNothing, kNothing},
     3,
     3,
     0,
     "中药房"},
    {"NewMember",
     "outpatient_8004",
     List::Staff,
     Form::Add,
     0,
     "按钮EX_管理_诊所设置_新增成员",
     kStaffEditor,
     kStaffSave,
     {{{"编辑框EX_管理_诊所设置_新增成员_姓名", "孙思远"}, {"编辑框EX_管理_诊所设置_新增成员_电话", "13900001111"}}},
     7,
     7,
     0,
     "孙思远"},
    {"ChangedMember",
     "outpatient_8007",
     List::Staff,
     Form::Change,
     6,
     nullptr,
     kStaffEditor,
     kStaffSave,
     {{{"编辑框EX_管理_诊所设置_新增成员_电话", "13900002222"}, kNothing}},
     6,
     6,
     3,
     "13900002222"},
    {"DeletedMember",
     "outpatient_8006",
     List::Staff,
     Form::Delete,
     6,
     nullptr,
     "信息框_管理_诊所设置_删除成员",
     "按钮EX_管理_诊所设置_确认删除成员",
     {kNothing, kNothing},
     5,
     5,
     0,
     "林晓燕"},
    {"NewFeeItem",
     "outpatient_8008",
     List::OtherFees,
     Form::Add,
     0,
     "按钮EX_管理_诊疗项目_新增其他项目",
     kOtherEditor,
     kOtherSave,
     {{{"编辑框EX_管理_诊疗项目_其他费用_项目名称", "包装费"}, {"编辑框EX_管理_诊疗项目_其他费用_销售价格", "1"}}},
     3,
     3,
     0,
     "包装费"},
    {"ChangedFeeItem",
     "outpatient_8011",
     List::OtherFees,
     Form::Change,
     1,
     nullptr,
     kOtherEditor,
     kOtherSave,
     {{{"编辑框EX_管理_诊疗项目_其他费用_销售价格", "12"}, kNothing}},
     2,
     1,
     2,
     "12.00"},
    {"DeletedFeeItem",
     "outpatient_8010",
     List::OtherFees,
     Form::Delete,
     2,
     nullptr,
     "信息框_管理_诊疗项目_删除其他费用",
     "按钮EX_管理_诊疗项目_其他费用_确认删除",
     {kNothing, kNothing},
     1,
     1,
     0,
     "代煎费"},
};

class AdminOnePressFixture : public AdminListsFixture
{
};

class AdminOnePress : public AdminOnePressFixture, public testing::WithParamInterface<Case>
{
};

} // namespace

// The reply is held back while the person presses three times, 0.7 s apart: the button shows shut while the request
// is on its way (a fee's delete box closes as its deletion leaves), one request reaches the clinic, and the reply,
// once released, closes the form and shows the list as the clinic holds it.
TEST_P(AdminOnePress, ThreeSlowPressesSendOneRequest)
{
    const Case& c = GetParam();
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    switch (c.form) {
    case Form::Add:
        clickDrawn(centreOf(c.addButton));
        break;
    case Form::Change:
        clickDrawn(rowButton(c.list, c.row, kEditElement));
        break;
    case Form::Delete:
        clickDrawn(rowButton(c.list, c.row, kDeleteElement));
        break;
    }
    ExuiControl& panel = control(c.panel);
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(panel); })) << c.panel;
    for (const Typed& typed : c.typed) {
        if (typed.box != nullptr) {
            typeInto(typed.box, typed.text);
        }
    }

    clinic->HoldReplies(c.type);
    ExuiControl& button = control(c.press);
    const QPoint at = centreOf(button);
    for (int press = 0; press < 3; ++press) {
        if (press > 0) {
            // The spacing is what is tested: a person who presses again because nothing seems to happen.
            QTest::qWait(700);
        }
        if (press == 0 || c.presses == Presses::Clicks) {
            clickDrawn(at);
        } else {
            pressInActiveWindow(Qt::Key_Return);
        }
        if (press == 0) {
            ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; })) << "the first press sent nothing";
        }
        EXPECT_FALSE(ExuiInspector::IsShown(button) && ExuiInspector::IsEnabled(button))
            << "press " << press + 1 << ": the button takes presses while its request is on its way";
    }
    if (c.form != Form::Delete) {
        EXPECT_TRUE(ExuiInspector::IsShown(panel)) << "the form waits for the reply";
    }
    // The test's name holds the case's after a slash: the picture is named by the case alone.
    ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminOnePress-" + c.name + "-held");

    clinic->ReleaseHeld();
    AdvancedGridEx& grid = gridOf(c.list);
    ASSERT_TRUE(eventually([&] {
        return grid.GetItemCount() == c.rowsAfter + 1 && cellText(grid, c.checkRow, c.checkColumn) == c.checkText;
    })) << "rows shown: "
        << grid.GetItemCount() - 1 << ", row " << c.checkRow << " reads " << cellText(grid, c.checkRow, c.checkColumn);
    EXPECT_TRUE(eventually([&] { return !ExuiInspector::IsShown(panel); })) << "the form stays after the reply";
    // The list came after the reply to the first request: any other request of the presses had reached the clinic.
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
    EXPECT_EQ(clinic->HeldCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Saves, AdminOnePress, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name);
});

// The clinic adds the department and the connection drops before its reply: the person is told that the result is
// unknown (never to try again), the department list is in view, the editor keeps what was typed, and once the
// connection is back the list shows the department. Nothing goes again without a new press.
TEST_F(AdminOnePressFixture, ADroppedDepartmentIsToldUnknownAndListedAfterTheReconnect)
{
    openList(List::Departments);
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = page();
    StaffPart& s = p.staff;
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增科室"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.departmentWindow); }));
    typeInto(kDepartmentName, "妇科");
    typeInto("编辑框EX_管理_诊所设置_新增科室_负责人", "许清");
    clinic->DropConnectionInsteadOfReply("outpatient_8000");

    // Before the press the person went to the staff list and back to the editor: the box is read there, and the
    // department list is refreshed where it stands, out of view.
    const QPoint save = centreOf(kDepartmentSave);
    const BoxRead box = answerBoxAfter(
        [&] {
            clickDrawn(barItem(p.clinicAdminNavBar, 2));
            ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.staffGrid); }));
            clickDrawn(save);
        },
        15000,
        [&] {
            // The person is where they were, the editor over it as typed.
            EXPECT_EQ(p.managementPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 0);
            EXPECT_EQ(p.clinicAdminPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 2);
            QTest::qWait(300);
            shot("result-unknown");
        });
    const std::string& title = box.title;
    const std::string& text = box.text;
    EXPECT_EQ(title, "操作结果未知");
    EXPECT_NE(text.find("网络连接已断开，新增科室的结果未知"), std::string::npos) << text;
    EXPECT_NE(text.find("科室列表"), std::string::npos) << text;
    EXPECT_EQ(text.find("重试"), std::string::npos) << text;

    // Nothing typed is lost, and the editor takes a press again.
    EXPECT_TRUE(ExuiInspector::IsShown(s.departmentWindow));
    EXPECT_EQ(ExuiInspector::TextOf(s.departmentNameEdit).ToUtf8(), "妇科");
    EXPECT_EQ(ExuiInspector::TextOf(s.departmentHeadEdit).ToUtf8(), "许清");
    EXPECT_TRUE(ExuiInspector::IsEnabled(s.departmentSaveButton));

    // The watchdog reconnects within five seconds; the list asked for again then shows what the clinic stored.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.departmentGrid.GetItemCount() == 6 && cellText(s.departmentGrid, 5, 0) == "妇科"; }, 20000))
        << "rows shown: " << s.departmentGrid.GetItemCount() - 1;
    // The person turns to the list the box named.
    clickDrawn(barItem(p.clinicAdminNavBar, 1));
    EXPECT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.departmentGrid); }));
    shot("listed-after-reconnect");
    // The list asked for after the reconnect came back, so anything sent before it had arrived: one department.
    EXPECT_EQ(clinic->Received("outpatient_8000").size(), 1u);
    int stored = 0;
    clinic->Inspect([&](const ClinicState& state) {
        for (const Json::Value& record : state.Data().Root()["departments"]) {
            stored += TextMember(record, "DepartmentName") == "妇科" ? 1 : 0;
        }
    });
    EXPECT_EQ(stored, 1);
}
