/*
 * Builds the cases that run the shared result-found-out test over three management lists. Each
 * case is made of steps, closures that receive the running screen fixture, so building the table
 * touches no window and everything happens when the test plays the steps. The opening steps bring
 * a list up and wait for its starting rows, the added ones fill an editor or open a delete box,
 * and the closing check compares the list and editor with whether the clinic did the work. That
 * check reads the outcome from the test parameter as well as from the numbers given to it, so the
 * two must agree.
 */
#include "admin/AdminGrids.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/FoundOutSteps.h"
#include "support/screen/ResultFoundOut.h"

#include <gtest/gtest.h>
#include <string>

// The management page's rows of the found-out table: a department, a member and an other-fee item added, changed and
// deleted, told unknown, then shown by their list asked for again, done and not done; an editor that still holds what
// was sent closes as its reply would have closed it.

namespace {

using namespace Person;

constexpr const char* kDepartments = "高级表格EX_管理_诊所设置_科室列表";
constexpr const char* kStaff = "高级表格EX_管理_诊所设置_成员列表";
constexpr const char* kOtherFees = "高级表格EX_管理_诊疗项目_其他费用列表";
// One panel and one save button serve both a new entry and a change, so the add and change cases
// of a list share these names.
constexpr const char* kDepartmentEditor = "分组框EX_管理_诊所设置_窗口_新增科室";
constexpr const char* kDepartmentSave = "按钮EX_管理_诊所设置_新增科室_新增科室";
constexpr const char* kStaffEditor = "分组框EX_管理_诊所设置_窗口_新增成员";
constexpr const char* kStaffSave = "按钮EX_管理_诊所设置_新增成员_新增成员";
constexpr const char* kOtherEditor = "分组框EX_管理_诊疗项目_其他费用窗口";
constexpr const char* kOtherSave = "按钮EX_管理_诊疗项目_其他费用_新增";

// A row's edit or delete button, in the list's last column.
PersonStep ClickRowButton(const char* grid, int row, int element)
{
    // Captured by value because the step runs long after this function has returned; the captured
    // pointer stays good only because the names passed are string literals.
    return [=](ResultFoundOutScreen& t) {
        // The pointer form of the cast gives null for a control of another kind, and the assertion
        // then leaves this step before any click.
        const auto* list = dynamic_cast<const AdvancedGridEx*>(&t.control(grid));
        ASSERT_NE(list, nullptr);
        // The column count is read when the step runs, and columns count from 0, so a grid of 5
        // columns is clicked in column 4. ClickElement only makes a step; the trailing (t)
        // performs it at once.
        ClickElement(grid, row, GridInspector::ColumnCount(*list) - 1, element)(t);
    };
}

std::vector<PersonStep> departments()
{
    // The count includes row 0, above the entries: 5 means departments in rows 1 to 4. A new one
    // therefore lands in row 5 and makes the count 6. The numbers in managementRows() rest on this
    // starting count.
    return {GoTo("管理"), ClickBarItem("工具条EX_管理_诊所设置", "科室设置"), WaitForRows(kDepartments, 5)};
}

std::vector<PersonStep> staff()
{
    return {GoTo("管理"), ClickBarItem("工具条EX_管理_诊所设置", "员工设置"), WaitForRows(kStaff, 7)};
}

std::vector<PersonStep> otherFees()
{
    return {GoTo("管理"),
            ClickTreeItem("树形列表框EX_管理_总导航", 1),
            WaitShown("工具条EX_管理_诊疗项目"),
            ClickBarItem("工具条EX_管理_诊疗项目", "其他费用"),
            WaitForRows(kOtherFees, 3)};
}

// Takes the opening steps by value, so each case extends its own list and none shares steps with
// another.
std::vector<PersonStep> then(std::vector<PersonStep> steps, std::initializer_list<PersonStep> more)
{
    steps.insert(steps.end(), more);
    return steps;
}

// The list as it now stands, and the editor closed once the clinic is known to have done what it sent, else open as
// typed and taking the press again.
PersonStep
Follows(const char* grid, int rows, int row, int column, const char* text, const char* editor, const char* save)
{
    return [=](ResultFoundOutScreen& t) {
        EXPECT_EQ(t.rowCount(grid), rows) << grid;
        // A null text skips the cell check, and row and column then go unused. Deletions and
        // changes that were not done pass null and are judged by the row count.
        if (text != nullptr) {
            EXPECT_EQ(t.cellText(grid, row, column, 0), text);
        }
        // Deletions pass a null editor, since they are sent from a confirmation box; the save name
        // is then not looked at either.
        if (editor != nullptr) {
            const bool done = ResultFoundOutScreen::GetParam().done;
            // Done expects the editor gone, not done expects it still open.
            EXPECT_EQ(ExuiInspector::IsShown(t.control(editor)), !done) << editor;
            if (!done) {
                EXPECT_TRUE(ExuiInspector::IsEnabled(t.control(save))) << "the press cannot be made again";
            }
        }
    };
}

std::vector<FoundOutCase> managementRows()
{
    using AdminGrids::kDeleteElement;
    using AdminGrids::kEditElement;
    constexpr const char* kName = "编辑框EX_管理_诊所设置_新增科室_科室名称";
    std::vector<FoundOutCase> rows;
    // True comes first so that rows.front() is the finished new department, which the extra case
    // after the loop copies.
    for (const bool done : {true, false}) {
        rows.push_back(FoundOutRow(
            "new_department",
            "outpatient_8000",
            "outpatient_8001",
            done,
            then(departments(),
                 {Click("按钮EX_管理_诊所设置_新增科室"), WaitShown(kDepartmentEditor), TypeInto(kName, "妇科")}),
            kDepartmentSave,
            "新增科室",
            "科室列表",
            Follows(kDepartments, done ? 6 : 5, 5, 0, done ? "妇科" : nullptr, kDepartmentEditor, kDepartmentSave)));
        // A change keeps the count at 5 either way, so only the new name in row 1 tells that it
        // was done.
        rows.push_back(FoundOutRow(
            "changed_department",
            "outpatient_8003",
            "outpatient_8001",
            done,
            then(departments(),
                 {ClickRowButton(kDepartments, 1, kEditElement),
                  WaitShown(kDepartmentEditor),
                  TypeInto(kName, "中医内科一")}),
            kDepartmentSave,
            "保存科室",
            "科室列表",
            Follows(kDepartments, 5, 1, 0, done ? "中医内科一" : nullptr, kDepartmentEditor, kDepartmentSave)));
        // Row 4 is the last department; done leaves a count of 4, not done leaves 5.
        rows.push_back(FoundOutRow(
            "deleted_department",
            "outpatient_8002",
            "outpatient_8001",
            done,
            then(departments(),
                 {ClickRowButton(kDepartments, 4, kDeleteElement), WaitShown("信息框_管理_诊所设置_删除科室")}),
            "按钮EX_管理_诊所设置_确认删除科室",
            "删除科室",
            "科室列表",
            Follows(kDepartments, done ? 4 : 5, 0, 0, nullptr, nullptr, nullptr)));
        rows.push_back(
            FoundOutRow("new_member",
                        "outpatient_8004",
                        "outpatient_8005",
                        done,
                        then(staff(),
                             {Click("按钮EX_管理_诊所设置_新增成员"),
                              WaitShown(kStaffEditor),
                              TypeInto("编辑框EX_管理_诊所设置_新增成员_姓名", "孙思远"),
                              TypeInto("编辑框EX_管理_诊所设置_新增成员_电话", "13900001111")}),
                        kStaffSave,
                        "新增成员",
                        "成员列表",
                        Follows(kStaff, done ? 8 : 7, 7, 0, done ? "孙思远" : nullptr, kStaffEditor, kStaffSave)));
        // Row 6 is the last of the six members, and column 3 shows the phone number that was
        // typed.
        rows.push_back(FoundOutRow("changed_member",
                                   "outpatient_8007",
                                   "outpatient_8005",
                                   done,
                                   then(staff(),
                                        {ClickRowButton(kStaff, 6, kEditElement),
                                         WaitShown(kStaffEditor),
                                         TypeInto("编辑框EX_管理_诊所设置_新增成员_电话", "13900002222")}),
                                   kStaffSave,
                                   "保存成员",
                                   "成员列表",
                                   Follows(kStaff, 7, 6, 3, done ? "13900002222" : nullptr, kStaffEditor, kStaffSave)));
        rows.push_back(FoundOutRow(
            "deleted_member",
            "outpatient_8006",
            "outpatient_8005",
            done,
            then(staff(), {ClickRowButton(kStaff, 6, kDeleteElement), WaitShown("信息框_管理_诊所设置_删除成员")}),
            "按钮EX_管理_诊所设置_确认删除成员",
            "删除成员",
            "成员列表",
            Follows(kStaff, done ? 6 : 7, 0, 0, nullptr, nullptr, nullptr)));
        rows.push_back(
            FoundOutRow("new_fee_item",
                        "outpatient_8008",
                        "outpatient_8009",
                        done,
                        then(otherFees(),
                             {Click("按钮EX_管理_诊疗项目_新增其他项目"),
                              WaitShown(kOtherEditor),
                              TypeInto("编辑框EX_管理_诊疗项目_其他费用_项目名称", "包装费"),
                              TypeInto("编辑框EX_管理_诊疗项目_其他费用_销售价格", "1")}),
                        kOtherSave,
                        "新增项目",
                        "收费项目列表",
                        Follows(kOtherFees, done ? 4 : 3, 3, 0, done ? "包装费" : nullptr, kOtherEditor, kOtherSave)));
        // The price is typed as "12" but the list shows it with two decimals, so the cell is
        // compared with "12.00".
        rows.push_back(FoundOutRow("changed_fee_item",
                                   "outpatient_8011",
                                   "outpatient_8009",
                                   done,
                                   then(otherFees(),
                                        {ClickRowButton(kOtherFees, 1, kEditElement),
                                         WaitShown(kOtherEditor),
                                         TypeInto("编辑框EX_管理_诊疗项目_其他费用_销售价格", "12")}),
                                   kOtherSave,
                                   "保存项目",
                                   "收费项目列表",
                                   Follows(kOtherFees, 3, 1, 2, done ? "12.00" : nullptr, kOtherEditor, kOtherSave)));
        rows.push_back(FoundOutRow(
            "deleted_fee_item",
            "outpatient_8010",
            "outpatient_8009",
            done,
            then(otherFees(),
                 {ClickRowButton(kOtherFees, 2, kDeleteElement), WaitShown("信息框_管理_诊疗项目_删除其他费用")}),
            "按钮EX_管理_诊疗项目_其他费用_确认删除",
            "删除项目",
            "收费项目列表",
            Follows(kOtherFees, done ? 2 : 3, 0, 0, nullptr, nullptr, nullptr)));
    }
    // The box closed before the list comes again, the person goes on to the staff list: the page says it.
    FoundOutCase closed = rows.front();
    // The copy needs a name of its own because test names within one suite must differ.
    closed.name = "new_department_done_box_closed";
    closed.boxClosedFirst = true;
    closed.then = {ClickBarItem("工具条EX_管理_诊所设置", "员工设置"), WaitForRows(kStaff, 7)};
    // The staff list is in front by now, yet the department list is still the one checked: 6 rows
    // with the new entry in row 5. The copied case keeps done as true, so the editor must be
    // closed.
    closed.follows = Follows(kDepartments, 6, 5, 0, "妇科", kDepartmentEditor, kDepartmentSave);
    rows.push_back(closed);
    return rows;
}

} // namespace

// The table is built while the tests are being registered, before any fixture exists, so
// managementRows() must not reach for a window or the clinic.
INSTANTIATE_TEST_SUITE_P(Management, ResultFoundOutScreen, testing::ValuesIn(managementRows()), FoundOutCaseName());
