#include "admin/AdminGrids.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/exui/ExuiInspector.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"

#include <QTest>

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A management editor opened for a new entry right after it showed an entry for a change holds nothing of that entry:
// the department's head, the fee item's name, unit and prices are not the new one's. What the person typed into a new
// entry stays for the next new one, as the editor was left. Worked by clicks and keys on the real screen; the entry
// the clinic stores is what the editor showed. Pictures: <size>-AdminNewEntry-*.png.

namespace {

using AdminGrids::kEditElement;
using List = ManagementList;

struct Box
{
    const char* name;
    // What the editor shows for the entry opened for a change, and for a new entry.
    const char* changed;
    const char* fresh;
    // The member of the stored record the box gives.
    const char* member;
};

struct NewEntryCase
{
    const char* name;
    List list;
    const char* type;
    const char* addButton;
    const char* closeButton;
    const char* panel;
    const char* save;
    const char* nameBox;
    const char* typedName;
    std::vector<Box> boxes;
    // A box typed into for a new entry, closed and opened again for a new one: it keeps what was typed.
    const char* keptBox;
    const char* kept;
    const char* keptMember;
};

void PrintTo(const NewEntryCase& c, std::ostream* out)
{
    *out << c.name;
}

const NewEntryCase kCases[] = {
    {"Department",
     List::Departments,
     "outpatient_8000",
     "按钮EX_管理_诊所设置_新增科室",
     "按钮EX_管理_诊所设置_新增科室_取消新增科室",
     "分组框EX_管理_诊所设置_窗口_新增科室",
     "按钮EX_管理_诊所设置_新增科室_新增科室",
     "编辑框EX_管理_诊所设置_新增科室_科室名称",
     "fuke",
     {{"编辑框EX_管理_诊所设置_新增科室_负责人", "沈济仁", "", "HeadOfDepartment"},
      {"编辑框EX_管理_诊所设置_新增科室_科室电话", "0571-88231561", "", "ContactNumber"}},
     "编辑框EX_管理_诊所设置_新增科室_负责人",
     "Xu Qing",
     "HeadOfDepartment"},
    {"OtherFee",
     List::OtherFees,
     "outpatient_8008",
     "按钮EX_管理_诊疗项目_新增其他项目",
     "按钮EX_管理_诊疗项目_其他费用_关闭窗口",
     "分组框EX_管理_诊疗项目_其他费用窗口",
     "按钮EX_管理_诊疗项目_其他费用_新增",
     "编辑框EX_管理_诊疗项目_其他费用_项目名称",
     "baozhuang",
     {{"组合框EX_管理_诊疗项目_其他费用_销售单位", "袋", "次", "price_unit"},
      {"编辑框EX_管理_诊疗项目_其他费用_成本价格", "1.00", "0.00", "cost_price"},
      {"编辑框EX_管理_诊疗项目_其他费用_销售价格", "3.00", "0.00", "selling_price"}},
     "编辑框EX_管理_诊疗项目_其他费用_销售价格",
     "2.5",
     "selling_price"},
};

class AdminNewEntry : public AdminListsFixture, public testing::WithParamInterface<NewEntryCase>
{
protected:
    std::string textOf(const char* layoutName) const { return ExuiInspector::TextOf(control(layoutName)).ToUtf8(); }

    void openFor(const char* button)
    {
        clickDrawn(centreOf(button));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(GetParam().panel)); }));
    }

    void close()
    {
        clickDrawn(centreOf(GetParam().closeButton));
        ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(GetParam().panel)); }));
    }
};

} // namespace

TEST_P(AdminNewEntry, ANewEntryHoldsNothingOfTheEntryChangedBeforeAndKeepsWhatWasTyped)
{
    const NewEntryCase& c = GetParam();
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());

    // The first row opened for a change, then closed.
    clickDrawn(rowButton(c.list, 1, kEditElement));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(c.panel)); }));
    for (const Box& box : c.boxes) {
        EXPECT_EQ(textOf(box.name), box.changed) << box.name;
    }
    close();
    ASSERT_FALSE(HasFatalFailure());

    openFor(c.addButton);
    ASSERT_FALSE(HasFatalFailure());
    shot("new-after-change");
    for (const Box& box : c.boxes) {
        EXPECT_EQ(textOf(box.name), box.fresh) << box.name << " shows the entry changed before";
    }

    // Typed into the new entry, closed and opened again for a new one: what was typed is there.
    typeInto(c.keptBox, c.kept);
    close();
    ASSERT_FALSE(HasFatalFailure());
    openFor(c.addButton);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(textOf(c.keptBox), c.kept);

    typeInto(c.nameBox, c.typedName);
    clickDrawn(centreOf(c.save));
    ASSERT_TRUE(eventually([&] { return clinic->Received(c.type).size() == 1; })) << "nothing was sent";
    const std::optional<Json::Value> stored = ParseJsonObject(clinic->Received(c.type).front()["data"].asString());
    ASSERT_TRUE(stored.has_value());
    for (const Box& box : c.boxes) {
        if (std::string(box.name) != c.keptBox) {
            EXPECT_EQ(TextMember(*stored, box.member), box.fresh) << box.member;
        }
    }
    EXPECT_EQ(TextMember(*stored, c.keptMember), c.kept);
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(c.panel)); })) << "the entry was not stored";
}

INSTANTIATE_TEST_SUITE_P(Editors, AdminNewEntry, testing::ValuesIn(kCases), [](const auto& info) {
    return std::string(info.param.name);
});
