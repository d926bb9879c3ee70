/*
 * Builds the table of cases that runs the patients page through saves, a binding and deletions
 * whose outcome is first unknown and then found out. Each case pairs the steps that fill a form
 * with the button that sends it, the request sent, the list request that settles the outcome, and
 * a closing check of the form. Steps are closures over a ResultFoundOutScreen, so building the
 * table touches no window; they act only once a test hands them its screen. The order within a
 * list matters, since each step relies on the page state the one before it waited for.
 */
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/FoundOutSteps.h"
#include "support/screen/ResultFoundOut.h"
#include "support/ui/PageOf.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

// The patients page's rows of the found-out table: a new file, a changed file, a package's balances, a binding and
// a deletion told unknown, then shown by the patient list or the patient's packages asked for again, done and not
// done; the form that sent it follows.

namespace {

using namespace Person;

// The control names are lookup keys passed on as they stand: the prefix is spelled Ex here and EX
// in the names below, so copy them exactly.
constexpr const char* kPatientList = "高级表格Ex_患者_患者档案表";
constexpr const char* kPackages = "高级表格EX_患者_会员套餐表";
constexpr const char* kSaveFile = "按钮EX_患者_信息_操作";
// The account whose packages are bound, and whose code the clinic sends.
constexpr const char* kBoundAccount = "13957183360";

PatientsPage& patients(ResultFoundOutScreen& t)
{
    return PageOf<PatientsPage>(*t.window);
}

PersonStep PatientsShown()
{
    return WaitForRows(kPatientList, 20);
}

// The patient of that name clicked in the list where drawn, and the file read.
PersonStep Pick(const char* name)
{
    // Captures by copy because the closure outlives this call. Only the pointer is copied, so name
    // must point to something lasting, such as a string literal.
    return [=](ResultFoundOutScreen& t) {
        std::optional<int> row;
        // The scan does not stop at a match, so with two patients of one name the last row would
        // be clicked.
        for (int r = 0; r < t.rowCount(kPatientList); ++r) {
            if (t.cellText(kPatientList, r, 0, 0) == name) {
                row = r;
            }
        }
        // A fatal assertion returns from this closure only, before the empty row could be
        // dereferenced.
        ASSERT_TRUE(row.has_value()) << "no patient " << name;
        t.clickCell(kPatientList, *row, 0);
        PatientsPage& p = patients(t);
        // Both halves are needed: the name in the box does not by itself say that the profile is
        // no longer awaited, and later steps edit that profile.
        t.waitFor([&] { return t.textIn(p.profile.nameBox) == name && !p.profile.AwaitingProfile(); },
                  std::string(name) + "'s file was not read",
                  ScreenWindowFixture::lookUpPromisedMs());
        t.waitFor([&] { return !t.control("分组框EX_患者_顶部提示框").GetVisual(); },
                  "the loading notice stays",
                  ScreenWindowFixture::lookUpPromisedMs());
    };
}

PersonStep OpenPackages(int rows)
{
    // The row count includes the header: 4 means three packages.
    return [=](ResultFoundOutScreen& t) {
        // ClickBarItem and WaitForRows only make steps; the trailing (t) runs each at once, in
        // this order.
        ClickBarItem("工具条EX_患者_管理区_患者档案", "会员套餐")(t);
        WaitForRows(kPackages, rows)(t);
    };
}

std::vector<PersonStep> newFile()
{
    // Stops short of saving. The save button goes to FoundOutRow separately, as in the other step
    // lists.
    return {GoTo("患者"),
            PatientsShown(),
            Click("按钮EX_患者_左布局_建档"),
            TypeInto("编辑框EX_患者_信息_姓名", "钱多多"),
            Choose("组合框EX_患者_信息_性别", "男"),
            TypeInto("编辑框EX_患者_信息_年龄", "36"),
            TypeInto("编辑框EX_患者_信息_手机号", "13911112222")};
}

std::vector<PersonStep> changedFile()
{
    return {GoTo("患者"),
            PatientsShown(),
            Pick("李建国"),
            Click("图片框EX_患者_修改患者信息"),
            TypeInto("编辑框EX_患者_信息_年龄", "47")};
}

std::vector<PersonStep> balances()
{
    // Row 1 is the first package, as row 0 is the header. The last number picks the element
    // clicked in column 4: 1 leads to the change window here, 3 to the deletion box in deletion().
    return {GoTo("患者"),
            PatientsShown(),
            Pick("赵丽华"),
            OpenPackages(4),
            ClickElement(kPackages, 1, 4, 1),
            WaitShown("分组框EX_患者_套餐_修改窗口"),
            TypeInto("编辑框EX_患者_套餐_充值数量", "12")};
}

std::vector<PersonStep> binding()
{
    return {GoTo("患者"),
            PatientsShown(),
            Pick("李建国"),
            Click("按钮EX_患者_绑定套餐"),
            WaitShown("分组框EX_患者_套餐_绑定窗口"),
            TypeInto("编辑框EX_患者_套餐_绑定账号", kBoundAccount),
            Click("按钮EX_患者_发送绑定短信"),
            [](ResultFoundOutScreen& t) {
                std::optional<std::string> code;
                // The condition itself stores the code, so the value that ends the wait is the one
                // typed below.
                t.waitFor([&] { return (code = t.clinic->BindPackageCode(kBoundAccount)).has_value(); },
                          "no code was sent",
                          ScreenWindowFixture::lookUpPromisedMs());
                // The step runs at once, while code still owns the characters that c_str() points
                // to.
                TypeInto("编辑框EX_患者_套餐_绑定验证码", code->c_str())(t);
            }};
}

std::vector<PersonStep> deletion()
{
    return {GoTo("患者"),
            PatientsShown(),
            Pick("赵丽华"),
            OpenPackages(4),
            ClickElement(kPackages, 1, 4, 3),
            WaitShown("信息框_患者_删除会员套餐")};
}

// What the form shows once the outcome is told.
PersonStep FileForm(bool done, const char* mode, const char* box, const char* typed)
{
    return [=](ResultFoundOutScreen& t) {
        PatientsPage& p = patients(t);
        // Read before the checks so that a failure message can name the mode the form was left in.
        const std::string shownMode = p.profile.Mode().ToUtf8();
        if (done) {
            // As the reply would have left it: a new file's form emptied, a change's form read-only, as saved.
            EXPECT_FALSE(p.profile.saveButton.GetVisual()) << "the form still offers " << shownMode;
            EXPECT_FALSE(p.profile.Editing());
        } else {
            EXPECT_EQ(shownMode, mode);
            EXPECT_TRUE(p.profile.Editing());
            EXPECT_TRUE(ExuiInspector::IsEnabled(p.profile.saveButton)) << "the press cannot be made again";
        }
        // Only a new file that was stored loses its typed text. A stored change keeps it: with
        // mode 保存 and done true, the age box must still read 47. The std::string makes this
        // compare text, not pointers.
        if (done && std::string(mode) == "新增") {
            EXPECT_NE(t.textIn(p.profile.nameBox), "钱多多");
        } else {
            EXPECT_EQ(t.textIn(t.control(box)), typed);
        }
    };
}

PersonStep PanelFollows(const char* panel, bool done, const char* button)
{
    return [=](ResultFoundOutScreen& t) {
        // The window must be closed when the work was done and still open when it was not, hence
        // the comparison with !done.
        EXPECT_EQ(ExuiInspector::IsShown(t.control(panel)), !done) << panel;
        if (!done) {
            EXPECT_TRUE(ExuiInspector::IsEnabled(t.control(button))) << "the press cannot be made again";
        }
    };
}

PersonStep PackagesListed(int rows)
{
    // Counts at once without waiting, so the packages must already have been listed again when
    // this step runs.
    return [=](ResultFoundOutScreen& t) { EXPECT_EQ(t.rowCount(kPackages), rows); };
}

std::vector<FoundOutCase> patientRows()
{
    std::vector<FoundOutCase> rows;
    // Five kinds of press, each done and not done, give ten rows; the closed-box case after the
    // loop makes eleven.
    for (const bool done : {true, false}) {
        // The first request type is what the press sends, the second the list that shows whether
        // it was stored: 4000 for the two file cases, 4002 for the three package cases.
        rows.push_back(FoundOutRow("new_patient_file",
                                   "outpatient_4001",
                                   "outpatient_4000",
                                   done,
                                   newFile(),
                                   kSaveFile,
                                   "新增患者",
                                   "患者列表",
                                   FileForm(done, "新增", "编辑框EX_患者_信息_姓名", "钱多多")));
        rows.push_back(FoundOutRow("changed_patient_file",
                                   "outpatient_4003",
                                   "outpatient_4000",
                                   done,
                                   changedFile(),
                                   kSaveFile,
                                   "保存患者档案",
                                   "患者列表",
                                   FileForm(done, "保存", "编辑框EX_患者_信息_年龄", "47")));
        rows.push_back(FoundOutRow("package_balances",
                                   "outpatient_4006",
                                   "outpatient_4002",
                                   done,
                                   balances(),
                                   "按钮EX_患者_套餐_保存更新",
                                   "保存套餐余额",
                                   "会员套餐列表",
                                   PanelFollows("分组框EX_患者_套餐_修改窗口", done, "按钮EX_患者_套餐_保存更新")));
        rows.push_back(FoundOutRow("package_binding",
                                   "outpatient_4008",
                                   "outpatient_4002",
                                   done,
                                   binding(),
                                   "按钮EX_患者_套餐_确认绑定",
                                   "绑定套餐",
                                   "会员套餐列表",
                                   PanelFollows("分组框EX_患者_套餐_绑定窗口", done, "按钮EX_患者_套餐_确认绑定")));
        // From four rows, header included, a deletion that was done leaves 3; one that was not
        // leaves 4.
        rows.push_back(FoundOutRow("package_deletion",
                                   "outpatient_4009",
                                   "outpatient_4002",
                                   done,
                                   deletion(),
                                   "按钮EX_患者_提示框_确认删除套餐",
                                   "删除套餐",
                                   "会员套餐列表",
                                   PackagesListed(done ? 3 : 4)));
    }
    // The box closed before the packages come again, the person goes on to the patient's visits: the page says it.
    FoundOutCase closed = FoundOutRow("package_deletion_box_closed",
                                      "outpatient_4009",
                                      "outpatient_4002",
                                      true,
                                      deletion(),
                                      "按钮EX_患者_提示框_确认删除套餐",
                                      "删除套餐",
                                      "会员套餐列表",
                                      PackagesListed(3));
    // Replaces the name given above, keeping this case distinct from the plain deletion rows;
    // gtest refuses duplicate test names within a suite.
    closed.name = "package_deletion_done_box_closed";
    closed.boxClosedFirst = true;
    // Leaves the packages tab, yet PackagesListed(3) still reads the package grid, which must have
    // been refilled by then.
    closed.then = {ClickBarItem("工具条EX_患者_管理区_患者档案", "病历记录")};
    rows.push_back(closed);
    return rows;
}

} // namespace

// gtest calls patientRows() while registering tests, before any fixture exists, so nothing in it
// may need a window or clinic outside a step's body.
INSTANTIATE_TEST_SUITE_P(Patients, ResultFoundOutScreen, testing::ValuesIn(patientRows()), FoundOutCaseName());
