#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/RowCaches.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// A patient's packages on the patients page as the front desk works them with the mouse and the keyboard,
// against the scripted clinic: another account's packages bound with the code the clinic prints, one
// package's balance changed and one deleted. Pictures: <size>-BackOfficePackagesScreen-*.png.

namespace {

constexpr int kPatientsItem = 4;
constexpr const char* kAccount = "13957183360";

class BackOfficePackagesScreen : public BackOfficeScreenFixture
{
protected:
    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }

    std::string shown(const ExuiControl& control) const { return ExuiInspector::TextOf(control).ToUtf8(); }

    // The page's notice comes to say `text`: a notice told just before keeps its time to be read, and this one
    // follows it.
    bool noticeSays(const std::string& text) const
    {
        return eventually([&] { return shown(window->noticeLabelPatients) == text; });
    }

    // The packages the clinic holds for the patient.
    int clinicPackagesOf(const std::string& patientId) const
    {
        int count = 0;
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& package : state.Data().Root()["packages"]) {
                count += TextMember(package, "patient_id") == patientId ? 1 : 0;
            }
        });
        return count;
    }
};

} // namespace

TEST_F(BackOfficePackagesScreen, APackageIsBoundChangedAndDeleted)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(barItem(window->mainNavBar, kPatientsItem));
    PatientsPage& p = page();
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientListGrid) == 20; }));
    int row = -1;
    for (int r = 0; r < GridInspector::RowCount(p.patientListGrid) && row < 0; ++r) {
        row = cellText(p.patientListGrid, r, 0) == "李建国" ? r : -1;
    }
    ASSERT_GE(row, 0);
    clickDrawn(gridElement(p.patientListGrid, row, 0, 0));
    ASSERT_TRUE(eventually([&] { return shown(p.profile.nameBox) == "李建国"; }));
    EXPECT_EQ(shown(p.profile.packageIdLabel), "暂无套餐");
    EXPECT_EQ(clinicPackagesOf("P1002"), 0);
    EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1);

    // Binding: the clinic prints the code it sends, as it prints the log-in codes.
    PatientPackagesPart& packages = p.packages;
    clickDrawn(centreOf("按钮EX_患者_绑定套餐"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(packages.bindWindow); }));
    typeInto("编辑框EX_患者_套餐_绑定账号", kAccount);
    clickDrawn(centreOf("按钮EX_患者_发送绑定短信"));
    std::optional<std::string> code;
    ASSERT_TRUE(eventually([&] { return (code = clinic->BindPackageCode(kAccount)).has_value(); }));
    EXPECT_TRUE(clinicPrinted(std::string("短信验证码（绑定套餐）") + kAccount + "：" + *code));
    ASSERT_TRUE(eventually([&] { return shown(packages.sendCodeButton) == "已发送"; }));
    typeInto("编辑框EX_患者_套餐_绑定验证码", code->c_str());
    shot("binding");
    clickDrawn(centreOf("按钮EX_患者_套餐_确认绑定"));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientPackageGrid) == 4; }));
    EXPECT_FALSE(ExuiInspector::IsShown(packages.bindWindow));
    EXPECT_TRUE(noticeSays("恭喜您，套餐绑定成功！")) << shown(window->noticeLabelPatients);
    // The profile beside the grid names the bound account at once.
    EXPECT_EQ(shown(p.profile.packageIdLabel), kAccount);
    EXPECT_EQ(cellText(p.patientPackageGrid, 1, 0), "推拿");
    EXPECT_EQ(clinicPackagesOf("P1002"), 3);
    // The notice over the page goes before the packages' tab is clicked.
    ASSERT_TRUE(eventually([&] { return !control("分组框EX_患者_顶部提示框").GetVisual(); }));
    clickDrawn(barItem(p.patientDetailNavBar, 2));
    ASSERT_TRUE(eventually([&] { return p.patientPackageGrid.Widget()->isVisible(); }));
    shot("bound");

    // A balance changed.
    clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 1));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(packages.editWindow); }));
    EXPECT_EQ(shown(packages.memberAccountEdit), kAccount);
    EXPECT_EQ(shown(packages.packageNameEdit), "推拿");
    typeInto("编辑框EX_患者_套餐_充值数量", "-12");
    clickDrawn(centreOf("按钮EX_患者_套餐_保存更新"));
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text.ToUtf8(), "充值数量不能小于0，请重新填写！");
    EXPECT_TRUE(ExuiInspector::IsShown(packages.editWindow));
    shot("edit-refused");
    typeInto("编辑框EX_患者_套餐_充值数量", "12");
    shot("edit");
    clickDrawn(centreOf("按钮EX_患者_套餐_保存更新"));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(packages.editWindow); }));
    ASSERT_TRUE(eventually([&] { return cellText(p.patientPackageGrid, 1, 1).rfind("12", 0) == 0; }))
        << cellText(p.patientPackageGrid, 1, 1);
    EXPECT_TRUE(noticeSays("恭喜您，套餐数据修改成功！")) << shown(window->noticeLabelPatients);
    const std::string firstId =
        TextMember(ParseJsonObject(patientPackageRows.Get(0).ToUtf8()).value_or(Json::Value()), "ID");
    EXPECT_EQ(TextMember(clinicRecord("packages", "ID", firstId), "recharge_amount"), "12.00");

    // A package deleted: the list loses it and the page says so.
    clickDrawn(gridElement(p.patientPackageGrid, 1, 4, 3));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(packages.deleteBox); }));
    shot("delete");
    clickDrawn(centreOf("按钮EX_患者_提示框_确认删除套餐"));
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientPackageGrid) == 3; }));
    EXPECT_FALSE(ExuiInspector::IsShown(packages.deleteBox));
    EXPECT_TRUE(noticeSays("套餐删除成功！")) << shown(window->noticeLabelPatients);
    EXPECT_EQ(clinicPackagesOf("P1002"), 2);
    EXPECT_TRUE(clinicRecord("packages", "ID", firstId).isNull());
    shot("deleted");
}
