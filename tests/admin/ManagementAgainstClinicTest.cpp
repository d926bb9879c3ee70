#include "admin/FontFamilies.h"
#include "admin/ManagementFixture.h"
#include "common/IniFile.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "support/FileBytes.h"
#include "support/MoneyFigures.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ExuiTestDriver.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

// The management page end to end against the scripted clinic (tests/support/clinic/clinic_data.json): its
// tree and bars request the lists, the lists show the clinic's rows, and the editors' changes reach the clinic
// and come back in the refreshed lists.

namespace {

using ExuiTestDriver::WaitFor;
using Row = std::vector<std::string>;

class ManagementAgainstClinic : public ManagementFixture
{
protected:
    // Types into a box as the user does: the text changes and the kit raises its change event.
    void typeIn(EditBoxEx& box, const char* utf8)
    {
        type(box, utf8);
        serve(ControlEventKind::EditBoxTextChanged, box);
    }

    Row rowOf(const AdvancedGridEx& grid, int32_t row) const
    {
        Row cells;
        for (int32_t c = 0; c + 1 < grid.GetColumnCount(); ++c) {
            cells.push_back(cell(grid, row, c));
        }
        return cells;
    }

    // The editor of the list opened for an addition and filled as it may go.
    void openFilledEditor(FeeList list)
    {
        FeeListsPart& f = page().fees;
        FeeListControls& c = f.Of(list);
        ExuiTestDriver::Click(c.addButton);
        ASSERT_TRUE(c.window.GetVisual());
        type(c.costEdit, "0.00");
        type(c.saleEdit, "25.00");
        setText(f.registrationDepartmentCombo, "针灸推拿科");
        setText(f.registrationDoctorCombo, "周慧敏");
        type(f.treatmentNameEdit, "刮痧");
        f.physiotherapyRadio.SetAttribute(RadioBoxEx::kState, 1);
        type(f.otherNameEdit, "包装费");
        type(f.cardNameEdit, "艾灸五次卡");
        setText(f.cardUnitCombo, "次");
        type(f.cardRechargeEdit, "5");
        type(f.cardGiftEdit, "0");
        type(f.cardConsumptionEdit, "1");
    }

    // Waits until the list shows `rows` data rows below its header.
    bool waitForRows(const AdvancedGridEx& grid, int32_t rows) const
    {
        return WaitFor([&] { return grid.GetItemCount() == rows + 1; });
    }

    // The clinic's record with that identifier, as the clinic holds it now.
    Json::Value clinicRecord(const char* dataSet, const char* key, const std::string& id) const
    {
        Json::Value found;
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& row : state.Data().Root()[dataSet]) {
                if (row[key].asString() == id) {
                    found = row;
                }
            }
        });
        return found;
    }
};

TEST_F(ManagementAgainstClinic, TheTreeAndTheBarsShowTheirSectionsAndRequestTheirLists)
{
    openManagementPage();
    ManagementPage& p = page();
    // The page is built with every list down to its header row.
    EXPECT_EQ(p.staff.departmentGrid.GetColumnCount(), 5);
    EXPECT_EQ(p.staff.departmentGrid.GetItemCount(), 1);
    EXPECT_EQ(cell(p.staff.departmentGrid, 0, 3), "是否接受挂号预约");
    EXPECT_EQ(p.fees.card.grid.GetColumnCount(), 10);
    // The sections end at the screen's right edge, so the lists' last columns are not cut.
    EXPECT_EQ(p.managementPages.GetLeft() + p.managementPages.GetWidth(), window->ScreenWidth());
    // The kind bar shows 病历表 chosen from the start; the first entry shows its fields and makes it the
    // template the designer opens.
    EXPECT_TRUE(p.templateKindNavBar.GetButtonSelected(0));
    EXPECT_EQ(p.templateFieldGrid.GetItemCount(), 17);
    EXPECT_EQ(cell(p.templateFieldGrid, 1, 1), "*门诊名称");
    EXPECT_EQ(printTemplateKind, Text("病历表"));

    p.clinicAdminNavBar.ChooseButton(1);
    EXPECT_EQ(p.clinicAdminPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 1);
    ASSERT_TRUE(waitForRows(p.staff.departmentGrid, 4));
    EXPECT_EQ(rowOf(p.staff.departmentGrid, 4), (Row{"舌诊检查室", "检查科室", "全科", "不接受预约"}));
    EXPECT_EQ(ControlGetElementData_Text(p.staff.departmentGrid, kCellElement, 1, 4, 1), Text("编辑"));
    EXPECT_EQ(ControlGetElementData_Text(p.staff.departmentGrid, kCellElement, 1, 4, 2), Text("删除"));
    EXPECT_EQ(p.clinicAdminNavBar.GetButtonFontColor(1), 0xFF0088FFu);
    EXPECT_EQ(p.clinicAdminNavBar.GetButtonFontColor(0), 0xFF606060u);

    p.clinicAdminNavBar.ChooseButton(2);
    ASSERT_TRUE(waitForRows(p.staff.staffGrid, 6));
    EXPECT_EQ(rowOf(p.staff.staffGrid, 5), (Row{"林晓燕", "医助", "舌诊检查室", "15868102233", "", "2"}));

    // Choosing the page again empties the lists; the tree's first item asks again for the chosen sub-page's.
    window->mainNavBar.ChooseButton(0);
    window->mainNavBar.ChooseButton(8);
    EXPECT_EQ(p.staff.staffGrid.GetItemCount(), 1);
    serve(ControlEventKind::TreeListItemSelected, p.managementTree, {0});
    ASSERT_TRUE(waitForRows(p.staff.staffGrid, 6));
    EXPECT_EQ(p.staff.departmentGrid.GetItemCount(), 1);

    // The fee section opens on the first kind when none was chosen.
    serve(ControlEventKind::TreeListItemSelected, p.managementTree, {1});
    EXPECT_EQ(p.managementPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 1);
    ASSERT_TRUE(waitForRows(p.fees.registration.grid, 2));
    EXPECT_EQ(rowOf(p.fees.registration.grid, 2), (Row{"王若兰", "中医内科", "", "20.00", "0.00"}));

    struct Kind
    {
        int32_t item;
        FeeListControls& list;
        int32_t rows;
        Row last;
    };
    const Kind kinds[] = {
        {1, p.fees.treatment, 4, {"拔罐", "理疗费", "40.00", "部位", "5.00"}},
        {2, p.fees.other, 2, {"快递费", "其他费用", "12.00", "次", "10.00"}},
        {3, p.fees.card, 2, {"储值卡 2000 元", "2000.00", "元", "2000", "200", "1", "赠送数量", "0.00", "4"}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.item);
        p.feeKindNavBar.ChooseButton(kind.item);
        EXPECT_EQ(p.feeKindPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), kind.item);
        ASSERT_TRUE(waitForRows(kind.list.grid, kind.rows));
        EXPECT_EQ(rowOf(kind.list.grid, kind.rows), kind.last);
    }
    EXPECT_EQ(treatmentFeeRows.Count(), 4u);

    // Other items only switch the section.
    serve(ControlEventKind::TreeListItemSelected, p.managementTree, {6});
    EXPECT_EQ(p.managementPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 6);
}

// The fee lists share one request on its way. With the clinic slow, 治疗理疗, 其他费用 and 办卡套餐 are chosen in turn:
// 其他费用's request, waiting behind 治疗理疗's, gives its place to 办卡套餐's, and that one to the other-fee list that
// a late reply asks for. 办卡套餐, the list in view, is asked again (taking that place in its turn) and shows;
// 其他费用, out of view, is asked when the person chooses it.
TEST_F(ManagementAgainstClinic, AFeeListInViewWhoseRequestGaveItsPlaceIsAskedAgain)
{
    openManagementPage();
    ManagementPage& p = page();
    serve(ControlEventKind::TreeListItemSelected, p.managementTree, {1});
    ASSERT_TRUE(waitForRows(p.fees.registration.grid, 2));
    const size_t asked = clinic->Received("outpatient_8009").size();
    const auto kindsAsked = [&] {
        std::vector<std::string> kinds;
        const std::vector<Json::Value> received = clinic->Received("outpatient_8009");
        for (size_t i = asked; i < received.size(); ++i) {
            kinds.push_back(TextMember(received[i], "ServiceType"));
        }
        return kinds;
    };

    clinic->HoldReplies("outpatient_8009");
    p.feeKindNavBar.ChooseButton(1);
    ASSERT_TRUE(WaitFor([&] { return clinic->HeldCount() == 1; }));
    p.feeKindNavBar.ChooseButton(2);
    p.feeKindNavBar.ChooseButton(3);
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    Request_outpatient_8009(Text("其他费用"));
    const uint64_t refresh = inFlight.LastId();
    ASSERT_TRUE(WaitFor([&] { return inFlight.NewestPending("outpatient_8009", refresh) != 0; }))
        << "the list in view was not asked again";
    clinic->ReleaseHeld();
    ASSERT_TRUE(waitForRows(p.fees.treatment.grid, 4));
    ASSERT_TRUE(waitForRows(p.fees.card.grid, 2));
    EXPECT_EQ(p.feeKindPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 3);
    EXPECT_EQ(cardPackageRows.Count(), 2u);
    EXPECT_EQ(kindsAsked(), (std::vector<std::string>{"治疗费|理疗费", "办卡套餐"}));
    EXPECT_EQ(p.fees.other.grid.GetItemCount(), static_cast<int32_t>(otherFeeRows.Count()) + 1);

    p.feeKindNavBar.ChooseButton(2);
    ASSERT_TRUE(waitForRows(p.fees.other.grid, 2));
    EXPECT_EQ(kindsAsked(), (std::vector<std::string>{"治疗费|理疗费", "办卡套餐", "其他费用"}));
}

TEST_F(ManagementAgainstClinic, ADepartmentIsAddedChangedAndDeleted)
{
    openManagementPage();
    StaffPart& s = page().staff;
    page().clinicAdminNavBar.ChooseButton(1);
    ASSERT_TRUE(waitForRows(s.departmentGrid, 4));

    ExuiTestDriver::Click(s.departmentAddButton);
    ASSERT_TRUE(s.departmentWindow.GetVisual());
    EXPECT_EQ(s.departmentWindow.GetWidth(), 440);
    EXPECT_EQ(caption(s.departmentSaveButton), "新增科室");
    // Without a name nothing is sent.
    ExuiTestDriver::Click(s.departmentSaveButton);
    EXPECT_EQ(notices().back(), "科室名称不能为空，请先输入科室名称！");
    type(s.departmentNameEdit, "妇科");
    type(s.departmentHeadEdit, "许清");
    s.functionalRadio.SetAttribute(RadioBoxEx::kState, 1);
    s.noAppointmentRadio.SetAttribute(RadioBoxEx::kState, 1);
    // A second press while the first is unanswered sends nothing more.
    ExuiTestDriver::Click(s.departmentSaveButton);
    ExuiTestDriver::Click(s.departmentSaveButton);
    ASSERT_TRUE(waitForRows(s.departmentGrid, 5));
    EXPECT_FALSE(s.departmentWindow.GetVisual());
    EXPECT_EQ(rowOf(s.departmentGrid, 5), (Row{"妇科", "职能科室", "中医科", "不接受预约"}));
    const Json::Value added = clinicRecord("departments", "DepartmentID", "D05");
    EXPECT_EQ(added["HeadOfDepartment"].asString(), "许清");
    EXPECT_TRUE(clinicRecord("departments", "DepartmentID", "D06").isNull());

    // Edit: the editor shows the row's record and saves it under its identifier.
    clickElement(s.departmentGrid, 5, 1);
    ASSERT_TRUE(s.departmentWindow.GetVisual());
    EXPECT_EQ(caption(s.departmentSaveButton), "保存科室");
    EXPECT_EQ(s.departmentIdLabel.GetAttribute(LabelEx::kText).ToText(), Text("D05"));
    EXPECT_EQ(s.departmentHeadEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("许清"));
    EXPECT_EQ(s.functionalRadio.GetAttribute(RadioBoxEx::kState).ToInt(), 1);
    type(s.departmentNameEdit, "妇儿科");
    ExuiTestDriver::Click(s.departmentSaveButton);
    ASSERT_TRUE(WaitFor([&] { return cell(s.departmentGrid, 5, 0) == "妇儿科"; }));
    EXPECT_FALSE(s.departmentWindow.GetVisual());

    // Delete: the box over the row, then the confirmation.
    clickElement(s.departmentGrid, 5, 2);
    ASSERT_TRUE(s.departmentDeleteBox.GetVisual());
    const int32_t s5 = (s.departmentGrid.GetWidth() / 5) / 2;
    EXPECT_EQ(s.departmentDeleteBox.GetLeft(), s.departmentGrid.GetWidth() - s5 - 1);
    EXPECT_EQ(s.departmentDeleteBox.GetTop(), 5 * 40);
    ExuiTestDriver::Click(s.departmentDeleteConfirm);
    ASSERT_TRUE(waitForRows(s.departmentGrid, 4));
    EXPECT_FALSE(s.departmentDeleteBox.GetVisual());
    EXPECT_TRUE(clinicRecord("departments", "DepartmentID", "D05").isNull());
}

TEST_F(ManagementAgainstClinic, ADeleteActsOnlyOnTheEntryItsBoxWasOpenedFor)
{
    openManagementPage();
    StaffPart& s = page().staff;
    page().clinicAdminNavBar.ChooseButton(1);
    ASSERT_TRUE(waitForRows(s.departmentGrid, 4));
    // The header row's button elements stand for no department.
    clickElement(s.departmentGrid, 0, 2);
    EXPECT_FALSE(s.departmentDeleteBox.GetVisual());

    clickElement(s.departmentGrid, 4, 2);
    ASSERT_TRUE(s.departmentDeleteBox.GetVisual());
    // Meanwhile the department is renamed: the list comes back without the entry the box was opened for.
    clickElement(s.departmentGrid, 4, 1);
    type(s.departmentNameEdit, "舌象检查室");
    ExuiTestDriver::Click(s.departmentSaveButton);
    ASSERT_TRUE(WaitFor([&] { return cell(s.departmentGrid, 4, 0) == "舌象检查室"; }));
    ExuiTestDriver::Click(s.departmentDeleteConfirm);
    EXPECT_FALSE(s.departmentDeleteBox.GetVisual());
    // A round trip later the clinic still has all four.
    page().clinicAdminNavBar.ChooseButton(1);
    ASSERT_TRUE(WaitFor([] { return departmentRows.Count() == 4; }));
    EXPECT_FALSE(clinicRecord("departments", "DepartmentID", "D04").isNull());

    // Cancelling closes the box and sends nothing.
    clickElement(s.departmentGrid, 1, 2);
    ExuiTestDriver::Click(s.departmentDeleteCancel);
    EXPECT_FALSE(s.departmentDeleteBox.GetVisual());
    EXPECT_FALSE(clinicRecord("departments", "DepartmentID", "D01").isNull());
}

TEST_F(ManagementAgainstClinic, AStaffMemberIsAddedChangedAndDeleted)
{
    openManagementPage();
    StaffPart& s = page().staff;
    page().clinicAdminNavBar.ChooseButton(2);
    ASSERT_TRUE(waitForRows(s.staffGrid, 6));

    ExuiTestDriver::Click(s.staffAddButton);
    ASSERT_TRUE(s.staffWindow.GetVisual());
    EXPECT_EQ(s.staffDepartmentCombo.ItemCount(), 4);
    EXPECT_TRUE(s.staffPermissionsEdit.GetAttribute(EditBoxEx::kText).ToText().IsEmpty());
    type(s.staffNameEdit, "孙思远");
    ExuiTestDriver::Click(s.staffSaveButton);
    EXPECT_EQ(notices().back(), "成员关键信息不足，无法新增！");
    type(s.staffPhoneEdit, "13900001111");
    setText(s.staffRoleCombo, "医生");
    setText(s.staffDepartmentCombo, "中医内科");
    type(s.staffPermissionsEdit, "1");
    ExuiTestDriver::Click(s.staffSaveButton);
    ASSERT_TRUE(waitForRows(s.staffGrid, 7));
    EXPECT_EQ(rowOf(s.staffGrid, 7), (Row{"孙思远", "医生", "中医内科", "13900001111", "", "1"}));
    EXPECT_FALSE(s.staffWindow.GetVisual());

    clickElement(s.staffGrid, 7, 1);
    EXPECT_EQ(caption(s.staffSaveButton), "保存成员");
    EXPECT_TRUE(s.staffNameEdit.GetDisabled());
    type(s.staffPhoneEdit, "");
    ExuiTestDriver::Click(s.staffSaveButton);
    EXPECT_EQ(notices().back(), "成员关键信息不足，无法修改！");
    type(s.staffPhoneEdit, "13900002222");
    ExuiTestDriver::Click(s.staffSaveButton);
    ASSERT_TRUE(WaitFor([&] { return cell(s.staffGrid, 7, 3) == "13900002222"; }));
    EXPECT_EQ(clinicRecord("staff", "ID", "S07")["PhoneNumber"].asString(), "13900002222");

    clickElement(s.staffGrid, 7, 2);
    ASSERT_TRUE(s.staffDeleteBox.GetVisual());
    EXPECT_EQ(s.staffDeleteBox.GetLeft(), 6 * (s.staffGrid.GetWidth() / 7));
    ExuiTestDriver::Click(s.staffDeleteConfirm);
    ASSERT_TRUE(waitForRows(s.staffGrid, 6));
    EXPECT_TRUE(clinicRecord("staff", "ID", "S07").isNull());
}

TEST_F(ManagementAgainstClinic, OneFeeItemOfEachKindIsAddedChangedAndDeleted)
{
    openManagementPage();
    FeeListsPart& f = page().fees;
    serve(ControlEventKind::TreeListItemSelected, page().managementTree, {1});
    ASSERT_TRUE(waitForRows(f.registration.grid, 2));

    // Registration: department and doctor come from the clinic's lists.
    ExuiTestDriver::Click(f.registration.addButton);
    ASSERT_TRUE(f.registration.window.GetVisual());
    EXPECT_EQ(f.registrationDoctorCombo.ItemCount(), 6);
    setText(f.registrationDepartmentCombo, "");
    ExuiTestDriver::Click(f.registration.saveButton);
    EXPECT_EQ(notices().back(), "请先选择科室！");
    setText(f.registrationDepartmentCombo, "针灸推拿科");
    setText(f.registrationDoctorCombo, "");
    ExuiTestDriver::Click(f.registration.saveButton);
    EXPECT_EQ(notices().back(), "请先选择医生！");
    setText(f.registrationDoctorCombo, "周慧敏");
    type(f.registration.saleEdit, "25.00");
    ExuiTestDriver::Click(f.registration.saveButton);
    ASSERT_TRUE(waitForRows(f.registration.grid, 3));
    EXPECT_EQ(rowOf(f.registration.grid, 3), (Row{"周慧敏", "针灸推拿科", "", "25.00", "0.00"}));
    EXPECT_EQ(clinicRecord("fee_items", "ID", "F11")["FullName"].asString(), "周慧敏");
    EXPECT_EQ(clinicRecord("fee_items", "ID", "F11")["price_unit"].asString(), "元");

    // Treatment: not saved until its kind is chosen.
    page().feeKindNavBar.ChooseButton(1);
    ASSERT_TRUE(waitForRows(f.treatment.grid, 4));
    ExuiTestDriver::Click(f.treatment.addButton);
    f.treatmentRadio.SetAttribute(RadioBoxEx::kState, 0);
    f.physiotherapyRadio.SetAttribute(RadioBoxEx::kState, 0);
    type(f.treatmentNameEdit, "刮痧");
    type(f.treatment.saleEdit, "50.00");
    ExuiTestDriver::Click(f.treatment.saveButton);
    EXPECT_EQ(notices().back(), "请先选择治疗费或理疗费！");
    EXPECT_TRUE(f.treatment.window.GetVisual());
    f.physiotherapyRadio.SetAttribute(RadioBoxEx::kState, 1);
    ExuiTestDriver::Click(f.treatment.saveButton);
    ASSERT_TRUE(waitForRows(f.treatment.grid, 5));
    EXPECT_EQ(rowOf(f.treatment.grid, 5), (Row{"刮痧", "理疗费", "50.00", "次", "0.00"}));
    EXPECT_TRUE(clinicRecord("fee_items", "ID", "F13").isNull());

    // Change: the editor opens on the row's record and saves under its ID.
    clickElement(f.treatment.grid, 1, 1);
    EXPECT_EQ(caption(f.treatment.saveButton), "保存项目");
    EXPECT_EQ(f.treatment.idLabel.GetAttribute(LabelEx::kText).ToText(), Text("F03"));
    EXPECT_EQ(f.treatmentRadio.GetAttribute(RadioBoxEx::kState).ToInt(), 1);
    type(f.treatment.saleEdit, "88.00");
    ExuiTestDriver::Click(f.treatment.saveButton);
    ASSERT_TRUE(WaitFor([&] { return cell(f.treatment.grid, 1, 2) == "88.00"; }));
    EXPECT_FALSE(f.treatment.window.GetVisual());

    // Other: added, then deleted through its box.
    page().feeKindNavBar.ChooseButton(2);
    ASSERT_TRUE(waitForRows(f.other.grid, 2));
    ExuiTestDriver::Click(f.other.addButton);
    type(f.otherNameEdit, "包装费");
    setText(f.otherUnitCombo, "袋");
    type(f.other.saleEdit, "1.00");
    ExuiTestDriver::Click(f.other.saveButton);
    ASSERT_TRUE(waitForRows(f.other.grid, 3));
    EXPECT_EQ(rowOf(f.other.grid, 3), (Row{"包装费", "其他费用", "1.00", "袋", "0.00"}));
    clickElement(f.other.grid, 3, 2);
    ASSERT_TRUE(f.other.deleteBox.GetVisual());
    ExuiTestDriver::Click(f.other.deleteConfirm);
    EXPECT_FALSE(f.other.deleteBox.GetVisual());
    ASSERT_TRUE(waitForRows(f.other.grid, 2));

    // Card package: the three checks in order, then the record with its quantities.
    page().feeKindNavBar.ChooseButton(3);
    ASSERT_TRUE(waitForRows(f.card.grid, 2));
    ExuiTestDriver::Click(f.card.addButton);
    EXPECT_EQ(f.card.window.GetHeight(), 550);
    type(f.cardNameEdit, "艾灸五次卡");
    type(f.card.saleEdit, "");
    setText(f.cardUnitCombo, "");
    ExuiTestDriver::Click(f.card.saveButton);
    EXPECT_EQ(notices().back(), "请设置扣费单位！");
    setText(f.cardUnitCombo, "次");
    ExuiTestDriver::Click(f.card.saveButton);
    EXPECT_EQ(notices().back(), "请设置销售价格！");
    type(f.card.saleEdit, "280.00");
    type(f.cardRechargeEdit, "5");
    type(f.cardGiftEdit, "1");
    type(f.cardConsumptionEdit, "1");
    ExuiTestDriver::Click(f.card.saveButton);
    ASSERT_TRUE(waitForRows(f.card.grid, 3));
    EXPECT_EQ(rowOf(f.card.grid, 3), (Row{"艾灸五次卡", "280.00", "次", "5", "1", "1", "充值数量", "0.00", ""}));
}

// A fee item goes only with a name and with figures that are numbers of zero or more: a refused box is named in
// the editor's notice, the editor stays open and nothing reaches the clinic.
TEST_F(ManagementAgainstClinic, AFeeItemGoesOnlyWithANameAndFiguresOfZeroOrMore)
{
    openManagementPage();
    FeeListsPart& f = page().fees;
    serve(ControlEventKind::TreeListItemSelected, page().managementTree, {1});
    ASSERT_TRUE(waitForRows(f.registration.grid, 2));
    const auto openFilled = [&](FeeList list) { openFilledEditor(list); };
    const struct
    {
        FeeList list;
        EditBoxEx* box;
        const char* typed;
        const char* notice;
    } cases[] = {
        {FeeList::Registration, &f.registration.costEdit, "-30", "成本价格不能小于0，请重新填写！"},
        {FeeList::Registration, &f.registration.saleEdit, "abc", "销售价格只能填写数字，请重新填写！"},
        {FeeList::Registration, &f.registration.saleEdit, "", "请填写销售价格！"},
        {FeeList::Treatment, &f.treatmentNameEdit, "", "请填写项目名称！"},
        {FeeList::Treatment, &f.treatment.costEdit, "1e3", "成本价格只能填写数字，请重新填写！"},
        {FeeList::Other, &f.otherNameEdit, "  ", "请填写项目名称！"},
        {FeeList::Other, &f.other.saleEdit, "abc", "销售价格只能填写数字，请重新填写！"},
        {FeeList::CardPackage, &f.cardNameEdit, "", "请填写项目名称！"},
        {FeeList::CardPackage, &f.cardRechargeEdit, "-5", "充值数量不能小于0，请重新填写！"},
        {FeeList::CardPackage, &f.cardGiftEdit, "abc", "赠送数量只能填写数字，请重新填写！"},
        {FeeList::CardPackage, &f.cardConsumptionEdit, "", "请填写消费数量！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.notice) + " <- " + c.typed);
        openFilled(c.list);
        type(*c.box, c.typed);
        ExuiTestDriver::Click(f.Of(c.list).saveButton);
        ASSERT_FALSE(notices().empty());
        EXPECT_EQ(notices().back(), c.notice);
        EXPECT_TRUE(f.Of(c.list).window.GetVisual());
        ExuiTestDriver::Click(f.Of(c.list).closeButton);
    }

    // The one item that passes goes with its figures as numbers, without the blanks around them.
    page().feeKindNavBar.ChooseButton(2);
    ASSERT_TRUE(waitForRows(f.other.grid, 2));
    openFilled(FeeList::Other);
    type(f.other.saleEdit, " 1.00 ");
    ExuiTestDriver::Click(f.other.saveButton);
    ASSERT_TRUE(waitForRows(f.other.grid, 3));
    const std::vector<Json::Value> added = clinic->Received("outpatient_8008");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]["data"].asString(),
              R"({"ServiceType":"其他费用","cost_price":"0.00","price_unit":"次","project_name":"包装费",)"
              R"("selling_price":"1.00"})");
}

// Both price boxes of each of the four fee editors take only a figure to the cent: a figure refused is named in
// the editor's notice and nothing reaches the clinic; a figure taken goes without the blanks around it.
TEST_F(ManagementAgainstClinic, EveryPriceOfTheFeeEditorsTakesOnlyAFigureToTheCent)
{
    openManagementPage();
    FeeListsPart& f = page().fees;
    serve(ControlEventKind::TreeListItemSelected, page().managementTree, {1});
    ASSERT_TRUE(waitForRows(f.registration.grid, 2));
    const FeeList lists[] = {FeeList::Registration, FeeList::Treatment, FeeList::Other, FeeList::CardPackage};
    for (const FeeList list : lists) {
        FeeListControls& c = f.Of(list);
        const std::pair<EditBoxEx*, const char*> boxes[] = {{&c.costEdit, "成本价格"}, {&c.saleEdit, "销售价格"}};
        for (const auto& [box, name] : boxes) {
            const size_t added = clinic->Received("outpatient_8008").size();
            for (const MoneyFigures::Refused& r : MoneyFigures::RefusedFigures()) {
                SCOPED_TRACE(std::string(name) + " " + MoneyFigures::Traced(r.typed));
                openFilledEditor(list);
                type(*box, r.typed.c_str());
                ExuiTestDriver::Click(c.saveButton);
                ASSERT_FALSE(notices().empty());
                EXPECT_EQ(notices().back(), name + r.why);
                EXPECT_TRUE(c.window.GetVisual());
                ExuiTestDriver::Click(c.closeButton);
            }
            EXPECT_EQ(clinic->Received("outpatient_8008").size(), added);
            for (const MoneyFigures::Taken& t : MoneyFigures::TakenFigures()) {
                SCOPED_TRACE(std::string(name) + " " + MoneyFigures::Traced(t.typed));
                const size_t before = clinic->Received("outpatient_8008").size();
                openFilledEditor(list);
                type(*box, t.typed.c_str());
                // Only the list the clinic sends after taking the item fills the grid again.
                c.grid.DeleteItem(1, c.grid.GetItemCount() - 1);
                ExuiTestDriver::Click(c.saveButton);
                ASSERT_TRUE(WaitFor([&] { return clinic->Received("outpatient_8008").size() == before + 1; }));
                const std::optional<Json::Value> item =
                    ParseJsonObject(TextMember(clinic->Received("outpatient_8008").back(), "data"));
                ASSERT_TRUE(item.has_value());
                EXPECT_EQ(TextMember(*item, box == &c.costEdit ? "cost_price" : "selling_price"), t.trimmed);
                // The item's own list has come, so its save has had its answer: the next save is a press of its own
                // (an editor opened before the list came would be closed by it).
                ASSERT_TRUE(WaitFor([&] { return !c.window.GetVisual() && c.grid.GetItemCount() > 1; }));
            }
        }
    }

    // A card's quantities are uses, whole, on a card counted in 次, and money on a card counted in 元.
    const struct
    {
        const char* unit;
        EditBoxEx* box;
        const char* typed;
        const char* notice; // null: taken, and sent as `sent`
        const char* sent;
    } quantities[] = {
        {"次", &f.cardRechargeEdit, "2.5", "充值数量只能填写整数，请重新填写！", nullptr},
        {"次", &f.cardGiftEdit, "1.", "赠送数量只能填写整数，请重新填写！", nullptr},
        {"次", &f.cardConsumptionEdit, "12345678901", "消费数量的数值过大，请重新填写！", nullptr},
        {"元", &f.cardRechargeEdit, "12.345", "充值数量最多只能填写两位小数，请重新填写！", nullptr},
        {"元", &f.cardGiftEdit, ".5", "赠送数量只能填写数字，请重新填写！", nullptr},
        {"次", &f.cardRechargeEdit, " 10 ", nullptr, "10"},
        {"元", &f.cardRechargeEdit, " 2000.50 ", nullptr, "2000.50"},
    };
    for (const auto& q : quantities) {
        SCOPED_TRACE(std::string(q.unit) + " " + q.typed);
        const size_t before = clinic->Received("outpatient_8008").size();
        openFilledEditor(FeeList::CardPackage);
        setText(f.cardUnitCombo, q.unit);
        type(*q.box, q.typed);
        f.card.grid.DeleteItem(1, f.card.grid.GetItemCount() - 1);
        ExuiTestDriver::Click(f.card.saveButton);
        if (q.notice != nullptr) {
            ASSERT_FALSE(notices().empty());
            EXPECT_EQ(notices().back(), q.notice);
            EXPECT_EQ(clinic->Received("outpatient_8008").size(), before);
            ExuiTestDriver::Click(f.card.closeButton);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return clinic->Received("outpatient_8008").size() == before + 1; }));
        const std::optional<Json::Value> item =
            ParseJsonObject(TextMember(clinic->Received("outpatient_8008").back(), "data"));
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(TextMember(*item, "recharge_amount"), q.sent);
        ASSERT_TRUE(WaitFor([&] { return !f.card.window.GetVisual() && f.card.grid.GetItemCount() > 1; }));
    }
}

TEST_F(ManagementAgainstClinic, TheProfileLandsInBasicIniAsTyped)
{
    openManagementPage();
    ManagementPage& p = page();
    const Text ini = ProgramFolder::Path() + "config/basic.ini";
    typeIn(p.clinicNameEdit, "杏林堂");
    typeIn(p.contactPhoneEdit, "0571-88231560");
    EXPECT_EQ(IniFile::Read(ini, "account", "机构名称"), Text("杏林堂"));
    EXPECT_EQ(IniFile::Read(ini, "account", "联系人电话"), Text("0571-88231560"));

    // A line break cannot start a line of its own and "=" stays inside the value.
    typeIn(p.clinicIntroEdit, "专注中医\r\n[account]\n机构名称=假名");
    EXPECT_EQ(IniFile::Read(ini, "account", "机构名称"), Text("杏林堂"));
    const Text intro = IniFile::Read(ini, "account", "机构简介");
    EXPECT_TRUE(intro.Contains(Text("机构名称=假名")));
    EXPECT_FALSE(intro.Contains(Text("\n")));
    typeIn(p.clinicNameEdit, "");
    EXPECT_EQ(IniFile::Read(ini, "account", "机构名称", "missing"), Text());

    // The page shows what the file holds each time it is built.
    typeIn(p.clinicTypeEdit, "中医诊所");
    type(p.clinicTypeEdit, "");
    ASSERT_TRUE(IniFile::Write(ini, "account", "机构类型", "中医门诊部"));
    p.FillManagementPage();
    EXPECT_EQ(p.clinicTypeEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("中医门诊部"));
    EXPECT_EQ(p.clinicIntroEdit.GetAttribute(EditBoxEx::kText).ToText(), intro);
}

TEST_F(ManagementAgainstClinic, TheFontPickerListsChineseFamiliesWithoutVerticalOnes)
{
    openManagementPage();
    ComboBoxEx& combo = page().fontCombo;
    serve(ControlEventKind::ComboBoxClicked, combo);
    serve(ControlEventKind::ComboBoxClicked, combo);
    const TextArray expected = FontFamilies::SimplifiedChinese();
    ASSERT_EQ(combo.ItemCount(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < combo.ItemCount(); ++i) {
        EXPECT_EQ(combo.ItemText(i), expected[static_cast<size_t>(i)]);
        EXPECT_FALSE(combo.ItemText(i).Contains(Text("@")));
    }
    EXPECT_EQ(FontFamilies::WithoutVerticalFaces({Text("@宋体"), Text("宋体"), Text("黑体"), Text("@黑体")}),
              (TextArray{Text("宋体"), Text("黑体")}));
}

TEST_F(ManagementAgainstClinic, TheTemplateKindsShowTheirFieldsAndTheUpgradeRestoresTheTemplates)
{
    openManagementPage();
    ManagementPage& p = page();
    const int32_t counts[] = {16, 19, 12};
    for (int32_t kind = 2; kind >= 0; --kind) {
        p.templateKindNavBar.ChooseButton(kind);
        EXPECT_EQ(p.templateFieldGrid.GetItemCount(), counts[kind] + 1);
    }
    EXPECT_EQ(printTemplateKind, Text("病历表"));
    EXPECT_EQ(cell(p.templateFieldGrid, 8, 1), "*主诉");
    EXPECT_EQ(cell(p.templateFieldGrid, 8, 2), "#数据_主诉");
    EXPECT_EQ(cell(p.templateFieldGrid, 0, 1), "字段名称");

    std::vector<std::string> shown;
    MessageBox::SetTestAnswerer([&](const Text& title, const Text& text, const TextArray&) {
        shown.push_back(title.ToUtf8() + "|" + text.ToUtf8());
        return 0;
    });
    const auto templates = window->ReportTemplateDefaults();
    ASSERT_EQ(templates.size(), 3u);
    const std::filesystem::path folder = keys.Folder();
    for (const auto& entry : templates) {
        std::ofstream(folder / entry.file.ToUtf8(), std::ios::binary) << "changed in the designer";
    }
    ExuiTestDriver::Click(p.upgradeTemplatesButton);
    for (const auto& entry : templates) {
        EXPECT_EQ(ReadFileBytes(folder / entry.file.ToUtf8()), entry.bytes.View()) << entry.file.ToUtf8();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "模版设置|升级成功，您可以正常使用模版了！");

    // A template that cannot be replaced is named, and the others are still written.
    const std::filesystem::path blocked = folder / templates[1].file.ToUtf8();
    std::filesystem::remove(blocked);
    std::filesystem::create_directories(blocked / "inside");
    std::ofstream(folder / templates[0].file.ToUtf8(), std::ios::binary) << "changed again";
    ExuiTestDriver::Click(p.upgradeTemplatesButton);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].find("升级成功"), std::string::npos);
    EXPECT_NE(shown[1].find(templates[1].file.ToUtf8()), std::string::npos);
    EXPECT_EQ(shown[1].find(templates[0].file.ToUtf8()), std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder / templates[0].file.ToUtf8()), templates[0].bytes.View());

    ExuiTestDriver::Click(p.previewTemplateButton);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], "管理操作|该功能暂未开放！");
    MessageBox::SetTestAnswerer(nullptr);
}

} // namespace
