#include "admin/AdminGrids.h"
#include "admin/ManagementPage.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/JsonObject.h"
#include "common/exui/ExuiInspector.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"

#include <gtest/gtest.h>
#include <string>

// A department whose type or appointment setting is none the editor offers opens with none of those radios picked,
// not with the radios of the department opened before, and is saved without a type or a setting it never had.
// Pictures: <size>-AdminDepartmentType-*.png.

namespace {

using AdminGrids::kEditElement;
using List = ManagementList;

constexpr const char* kTypeRadios[] = {
    "单选框EX_管理_设置科室_临床科室",
    "单选框EX_管理_设置科室_检查科室",
    "单选框EX_管理_设置科室_职能科室",
};
constexpr const char* kAppointmentRadios[] = {
    "单选框EX_管理_设置科室_接受预约",
    "单选框EX_管理_设置科室_不接受预约",
};
constexpr const char* kEditor = "分组框EX_管理_诊所设置_窗口_新增科室";

class AdminDepartmentType : public AdminListsFixture
{
protected:
    int picked(const char* radio) const { return ExuiInspector::Current(control(radio)); }
};

} // namespace

TEST_F(AdminDepartmentType, ADepartmentOfAnotherTypeShowsNoTypePickedAndSavesNone)
{
    // The clinic keeps 中药房 (the third department) as a type and a setting of its own.
    clinic->Change([](ClinicState& state) {
        Json::Value& pharmacy = state.Data().Root()["departments"][2];
        pharmacy["DepartmentType"] = "门诊科室";
        pharmacy["IsAppointmentAvailable"] = "";
    });
    openList(List::Departments);
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = page();

    // 中医内科 first: 临床科室 and 接受预约 picked.
    clickDrawn(rowButton(List::Departments, 1, kEditElement));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(kEditor)); }));
    ASSERT_EQ(picked(kTypeRadios[0]), 1);
    ASSERT_EQ(picked(kAppointmentRadios[0]), 1);
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增科室_取消新增科室"));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(kEditor)); }));

    clickDrawn(rowButton(List::Departments, 3, kEditElement));
    ASSERT_TRUE(eventually([&] {
        return ExuiInspector::IsShown(control(kEditor))
               && ExuiInspector::TextOf(p.staff.departmentNameEdit) == Text("中药房");
    }));
    for (const char* radio : kTypeRadios) {
        EXPECT_EQ(picked(radio), 0) << radio;
    }
    for (const char* radio : kAppointmentRadios) {
        EXPECT_EQ(picked(radio), 0) << radio;
    }
    shot("none-picked");

    // Saved with only its telephone changed: no type and no setting go with it.
    typeInto("编辑框EX_管理_诊所设置_新增科室_科室电话", "0571-88230000");
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增科室_新增科室"));
    ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_8003").size() == 1; })) << "nothing was sent";
    const Json::Value sent = clinic->Received("outpatient_8003").front();
    EXPECT_EQ(TextMember(sent, "ID"), "D03");
    JsonObject data;
    ASSERT_TRUE(data.Parse(TextMember(sent, "data")));
    EXPECT_EQ(data.GetString("DepartmentType"), Text());
    EXPECT_EQ(data.GetString("IsAppointmentAvailable"), Text());
    EXPECT_EQ(data.GetString("ContactNumber"), Text("0571-88230000"));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(kEditor)); }));
}
