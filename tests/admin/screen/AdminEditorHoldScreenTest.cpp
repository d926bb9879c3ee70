#include "admin/AdminGrids.h"
#include "admin/ManagementPage.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/exui/ExuiInspector.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenShots.h"

#include <QApplication>
#include <QTest>

#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// What was sent is what stays shown: from the press of a management editor's save until the clinic's answer, or until
// its result is told unknown, the editor takes no typing (a click on a box and keys change nothing), its save button
// reads "正在保存…" and its list's add button is shut. A refusal or an unknown result gives back the editor as it was
// at the press, every box to be edited again. Pictures: <size>-AdminEditorHold-*.png.

namespace {

using AdminGrids::kEditElement;
using List = ManagementList;
using namespace std::chrono_literals;

struct Typed
{
    const char* box;
    const char* text;
};

enum class Outcome
{
    // The clinic refuses the change: the record was deleted meanwhile.
    Refused,
    // The reply is lost: the result is told unknown at the bound.
    Unknown,
};

struct HoldCase
{
    const char* name;
    const char* type;
    List list;
    // The data row changed (its record deleted at the clinic before the press), or 0: a new entry by `addButton`.
    int row;
    const char* addButton;
    const char* panel;
    const char* save;
    Outcome outcome;
    std::array<Typed, 2> typed;
    // The clinic's list the changed record is taken from.
    const char* dataSet;
};

// A case reads by its name in the test log.
void PrintTo(const HoldCase& c, std::ostream* out)
{
    *out << c.name;
}

const HoldCase kCases[] = {
    {"DepartmentChangeRefused",
     "outpatient_8003",
     List::Departments,
     1,
     "按钮EX_管理_诊所设置_新增科室",
     "分组框EX_管理_诊所设置_窗口_新增科室",
     "按钮EX_管理_诊所设置_新增科室_新增科室",
     Outcome::Refused,
     {{{"编辑框EX_管理_诊所设置_新增科室_科室名称", "中医内科一"},
       {"编辑框EX_管理_诊所设置_新增科室_科室电话", "0571-88230000"}}},
     "departments"},
    {"DepartmentAddUnknown",
     "outpatient_8000",
     List::Departments,
     0,
     "按钮EX_管理_诊所设置_新增科室",
     "分组框EX_管理_诊所设置_窗口_新增科室",
     "按钮EX_管理_诊所设置_新增科室_新增科室",
     Outcome::Unknown,
     {{{"编辑框EX_管理_诊所设置_新增科室_科室名称", "妇科"}, {"编辑框EX_管理_诊所设置_新增科室_负责人", "许清"}}},
     nullptr},
    {"MemberChangeRefused",
     "outpatient_8007",
     List::Staff,
     2,
     "按钮EX_管理_诊所设置_新增成员",
     "分组框EX_管理_诊所设置_窗口_新增成员",
     "按钮EX_管理_诊所设置_新增成员_新增成员",
     Outcome::Refused,
     {{{"编辑框EX_管理_诊所设置_新增成员_电话", "13900002222"},
       {"编辑框EX_管理_诊所设置_新增成员_医保编码", "YB8888"}}},
     "staff"},
    {"OtherFeeAddUnknown",
     "outpatient_8008",
     List::OtherFees,
     0,
     "按钮EX_管理_诊疗项目_新增其他项目",
     "分组框EX_管理_诊疗项目_其他费用窗口",
     "按钮EX_管理_诊疗项目_其他费用_新增",
     Outcome::Unknown,
     {{{"编辑框EX_管理_诊疗项目_其他费用_项目名称", "包装费"}, {"编辑框EX_管理_诊疗项目_其他费用_销售价格", "1"}}},
     nullptr},
};

class AdminEditorHold : public AdminListsFixture, public testing::WithParamInterface<HoldCase>
{
protected:
    std::string textOf(const char* layoutName) const { return ExuiInspector::TextOf(control(layoutName)).ToUtf8(); }

    // The clinic no longer holds the record of data row `row` (its first, second ... entry).
    void deleteAtTheClinic(const char* dataSet, int row)
    {
        clinic->Change([&](ClinicState& state) {
            Json::Value removed;
            state.Data().Root()[dataSet].removeIndex(static_cast<Json::ArrayIndex>(row - 1), &removed);
        });
    }

    // A person clicks each box and types: nothing reaches the editor.
    void tryToType(const HoldCase& c)
    {
        for (const Typed& t : c.typed) {
            clickDrawn(centreOf(t.box));
            for (Qt::Key key : {Qt::Key_Z, Qt::Key_9, Qt::Key_Backspace}) {
                pressInActiveWindow(key);
            }
        }
        QTest::qWait(0);
    }

    void expectHeld(const HoldCase& c)
    {
        EXPECT_EQ(textOf(c.save), "正在保存…");
        EXPECT_FALSE(ExuiInspector::IsEnabled(control(c.save)));
        EXPECT_FALSE(ExuiInspector::IsEnabled(control(c.addButton)));
        for (const Typed& t : c.typed) {
            EXPECT_EQ(textOf(t.box), t.text) << t.box;
            EXPECT_FALSE(ExuiInspector::IsEnabled(control(t.box))) << t.box << " takes typing";
        }
    }

    void expectGivenBack(const HoldCase& c, const std::string& mode)
    {
        ASSERT_TRUE(ExuiInspector::IsShown(control(c.panel)));
        EXPECT_EQ(textOf(c.save), mode);
        EXPECT_TRUE(ExuiInspector::IsEnabled(control(c.save)));
        EXPECT_TRUE(ExuiInspector::IsEnabled(control(c.addButton)));
        for (const Typed& t : c.typed) {
            EXPECT_EQ(textOf(t.box), t.text) << t.box;
            EXPECT_TRUE(ExuiInspector::IsEnabled(control(t.box))) << t.box << " takes no typing";
        }
    }
};

} // namespace

TEST_P(AdminEditorHold, TheEditorTakesNoTypingUntilTheAnswerThenGivesItBack)
{
    const HoldCase& c = GetParam();
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    if (c.row > 0) {
        clickDrawn(rowButton(c.list, c.row, kEditElement));
    } else {
        clickDrawn(centreOf(c.addButton));
    }
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(c.panel)); }));
    for (const Typed& t : c.typed) {
        typeInto(t.box, t.text);
    }
    const std::string mode = textOf(c.save);
    if (c.outcome == Outcome::Refused) {
        deleteAtTheClinic(c.dataSet, c.row);
        clinic->HoldReplies(c.type);
    } else {
        shortenReplyBound(3000ms);
        clinic->DropOneReply(c.type);
        // The list asked again waits: until it shows what became of the entry, the editor is as it was given back.
        clinic->HoldReplies(c.list == List::Departments ? "outpatient_8001" : "outpatient_8009");
    }
    clickDrawn(centreOf(c.save));
    ASSERT_TRUE(eventually([&] { return !clinic->Received(c.type).empty(); })) << "nothing was sent";

    tryToType(c);
    expectHeld(c);
    shot("held");

    if (c.outcome == Outcome::Refused) {
        clinic->ReleaseHeld();
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsEnabled(control(c.save)); })) << "no answer taken";
    } else {
        const BoxRead box = readAndAnswerBox(8000);
        EXPECT_EQ(box.title, "操作结果未知");
    }
    expectGivenBack(c, mode);
    shot("given-back");

    // What was typed is there to edit again.
    typeInto(c.typed[1].box, "8");
    EXPECT_EQ(textOf(c.typed[1].box), "8");
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Editors, AdminEditorHold, testing::ValuesIn(kCases), [](const auto& info) {
    return std::string(info.param.name);
});
