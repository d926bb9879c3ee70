#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <ostream>
#include <string>

// A walk-in's patient picked by a doctor on the real screen, after another picked before in the same visit: the
// recipient boxes of 快递到家 show the address of the patient picked now, or nothing, from the pick on, whether her
// stored address comes late, never or she has none; the boxes take no typing while it is on its way; and the save
// sends one patient's address id only with that patient's address; what is pressed while it is on its way waits for it.
// The pictures are <size>-PatientPicked...-<state>.png.

namespace {

constexpr std::chrono::milliseconds kLookUpBound{1500};
constexpr const char* kWalkIn = "MZ20261217013";
// 王芳 has no stored address; the search for her name finds her address on file.
constexpr const char* kWangPhone = "158571299";
constexpr const char* kWangStreet = "解放路";
// 张秀英's stored address, AP1001.
constexpr const char* kZhangPhone = "138057103";
constexpr const char* kZhangStreet = "文三路";

class PatientPicked : public OutpatientScreenFixture
{
protected:
    void SetUp() override
    {
        OutpatientScreenFixture::SetUp();
        shortenLookUpBound(kLookUpBound);
    }

    // A new visit for a walk-in, its medicines to be sent: 快递到家 chosen.
    void openWalkInForDelivery()
    {
        OutpatientPage& p = page();
        openOutpatientPage();
        ASSERT_FALSE(HasFatalFailure());
        receiveWalkIn(kWalkIn);
        ASSERT_FALSE(HasFatalFailure());
        scrollFormTo("组合框EX_门诊_取药方式");
        pickFromCombo("组合框EX_门诊_取药方式", "快递到家");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.deliveryGroup.GetVisual(); }, lookUpPromisedMs()));
    }

    // The patient of that phone number taken with Enter from the list under the phone box; a patient taken before is
    // let go first, as a person does: her name emptied.
    void takeByPhone(const char* digits, const char* name)
    {
        OutpatientPage& p = page();
        if (!p.consultation.currentPatientId.IsEmpty()) {
            scrollFormTo("编辑框EX_门诊_接诊_患者姓名");
            clickBox("编辑框EX_门诊_接诊_患者姓名");
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return p.form.patientNameBox.Widget()->hasFocus(); }, lookUpPromisedMs()));
            pressKey(Qt::Key_A, Qt::ControlModifier);
            pressKey(Qt::Key_Delete);
            ASSERT_TRUE(p.consultation.currentPatientId.IsEmpty());
        }
        scrollFormTo("编辑框EX_门诊_接诊_患者手机号");
        clickBox("编辑框EX_门诊_接诊_患者手机号");
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.patientPhoneBox.Widget()->hasFocus(); }, lookUpPromisedMs()));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(digits);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return p.form.patientSearchGrid.GetVisual() && GridInspector::RowCount(p.form.patientSearchGrid) == 2
                       && GridInspector::ElementText(p.form.patientSearchGrid, 1, 1, 0) == Text(name);
            },
            lookUpPromisedMs()))
            << name << " is not offered";
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_门诊_接诊_患者姓名") == name; }, lookUpPromisedMs()));
    }

    // An address found by the search under 搜索收件人 taken with Enter.
    void chooseAddress(const char* search, const char* name)
    {
        OutpatientPage& p = page();
        scrollFormTo("编辑框EX_门诊_搜索快递地址");
        clickBox("编辑框EX_门诊_搜索快递地址");
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.addressSearchEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
        typeText(search);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const AdvancedGridEx& list = p.form.addressPickerGrid;
                return list.GetVisual() && GridInspector::CurrentRow(list) == 1
                       && GridInspector::ElementText(list, 1, 1, 0) == Text(name);
            },
            lookUpPromisedMs()))
            << "no address of " << name << " offered";
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_门诊_收件人") == name; }, lookUpPromisedMs()));
    }

    // What the three recipient boxes show.
    std::string recipient() const
    {
        return shown("编辑框EX_门诊_收件人") + "|" + shown("编辑框EX_门诊_收件联系方式") + "|"
               + shown("编辑框EX_门诊_收货地址");
    }

    bool recipientTakesKeys() const
    {
        const OutpatientPage& p = page();
        return !p.form.recipientBox.GetDisabled() && !p.form.recipientPhoneBox.GetDisabled()
               && !p.form.deliveryAddressBox.GetDisabled();
    }

    // The address the save sends is one patient's: her id with her address, or neither; never `other`'s street.
    static void expectOnePatientsAddress(const Json::Value& save, const char* other)
    {
        const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
        const std::string id = TextMember(record, "address_id");
        const std::string data = CompactJson(record["address_data"]);
        EXPECT_EQ(data.find(other), std::string::npos) << CompactJson(record);
        if (id == "AP1001") {
            EXPECT_NE(data.find(kZhangStreet), std::string::npos) << CompactJson(record);
        } else {
            EXPECT_EQ(id, "") << CompactJson(record);
            EXPECT_EQ(TextMember(record, "address_data"), "") << CompactJson(record);
        }
    }
};

// 王芳 taken and an address of hers chosen; then 张秀英, whose stored address is held back by the clinic: from the
// pick on the boxes show nothing of 王芳's and take no typing; 保存退出 pressed meanwhile waits for the address, and
// once it is given up at its bound the save sends nothing of 王芳's address.
TEST_F(PatientPicked, AnAddressOnItsWayShowsNothingOfThePatientBefore)
{
    openWalkInForDelivery();
    ASSERT_FALSE(HasFatalFailure());
    takeByPhone(kWangPhone, "王芳");
    ASSERT_FALSE(HasFatalFailure());
    chooseAddress("王芳", "王芳");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(recipient().find(kWangStreet), std::string::npos) << recipient();

    const size_t asked = clinic->Received("outpatient_1016").size();
    clinic->HoldReplies("outpatient_1016");
    takeByPhone(kZhangPhone, "张秀英");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_1016").size() == asked + 1; }, lookUpPromisedMs()));
    EXPECT_EQ(recipient(), "||");
    EXPECT_FALSE(recipientTakesKeys());
    shot("address-on-its-way");

    const size_t saves = clinic->Received("outpatient_1009").size();
    const Json::Value save = saveAndLeave(kWalkIn);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(clinic->Received("outpatient_1009").size(), saves + 1);
    expectOnePatientsAddress(save, kWangStreet);
    clinic->ReleaseHeld();
}

// The same with her address answered late: it fills the boxes once it comes, and the save sends it with its id.
TEST_F(PatientPicked, AnAddressAnsweredLateFillsTheBoxesThen)
{
    openWalkInForDelivery();
    ASSERT_FALSE(HasFatalFailure());
    takeByPhone(kWangPhone, "王芳");
    ASSERT_FALSE(HasFatalFailure());
    chooseAddress("王芳", "王芳");
    ASSERT_FALSE(HasFatalFailure());

    const size_t asked = clinic->Received("outpatient_1016").size();
    clinic->HoldReplies("outpatient_1016");
    takeByPhone(kZhangPhone, "张秀英");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_1016").size() == asked + 1; }, lookUpPromisedMs()));
    EXPECT_EQ(recipient(), "||");
    clinic->ReleaseHeld();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recipient().find(kZhangStreet) != std::string::npos; }, lookUpPromisedMs()))
        << recipient();
    EXPECT_EQ(shown("编辑框EX_门诊_收件人"), "张秀英");
    EXPECT_TRUE(recipientTakesKeys());

    const Json::Value save = saveAndLeave(kWalkIn);
    ASSERT_FALSE(HasFailure());
    const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
    EXPECT_EQ(TextMember(record, "address_id"), "AP1001") << CompactJson(record);
    EXPECT_EQ(TextMember(record["address_data"], "name"), "张秀英") << CompactJson(record);
    expectOnePatientsAddress(save, kWangStreet);
}

// Her address lost: told on the page; the boxes show nothing of 王芳's and take typing again.
TEST_F(PatientPicked, ALostAddressLeavesTheBoxesEmpty)
{
    openWalkInForDelivery();
    ASSERT_FALSE(HasFatalFailure());
    takeByPhone(kWangPhone, "王芳");
    ASSERT_FALSE(HasFatalFailure());
    chooseAddress("王芳", "王芳");
    ASSERT_FALSE(HasFatalFailure());

    clinic->DropOneReply("outpatient_1016");
    takeByPhone(kZhangPhone, "张秀英");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeShows("没有读到张秀英的收货地址，请重新选择该患者。"); },
                                static_cast<int>(kLookUpBound.count()) + 8000));
    EXPECT_EQ(recipient(), "||");
    EXPECT_TRUE(recipientTakesKeys());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, lookUpPromisedMs()));

    const Json::Value save = saveAndLeave(kWalkIn);
    ASSERT_FALSE(HasFailure());
    expectOnePatientsAddress(save, kWangStreet);
}

// 张秀英 with her stored address, then 王芳, who has none: the boxes are emptied at the pick, and the save sends no
// address of 张秀英's in 王芳's visit.
TEST_F(PatientPicked, APatientWithoutAnAddressEmptiesTheBoxes)
{
    openWalkInForDelivery();
    ASSERT_FALSE(HasFatalFailure());
    takeByPhone(kZhangPhone, "张秀英");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recipient().find(kZhangStreet) != std::string::npos; }, lookUpPromisedMs()))
        << recipient();
    // Her address made her default.
    OutpatientPage& p = page();
    scrollFormTo("选择框EX_门诊_设置默认地址");
    clickBox("选择框EX_门诊_设置默认地址");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.form.defaultAddressCheck.GetAttribute(8).ToInt() == 1; }, lookUpPromisedMs()));

    takeByPhone(kWangPhone, "王芳");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(recipient(), "||");
    EXPECT_TRUE(recipientTakesKeys());
    EXPECT_EQ(p.form.defaultAddressCheck.GetAttribute(8).ToInt(), 0);
    scrollFormTo("编辑框EX_门诊_收件人");
    shot("patient-without-address");

    const Json::Value save = saveAndLeave(kWalkIn);
    ASSERT_FALSE(HasFailure());
    const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
    EXPECT_EQ(TextMember(record, "address_id"), "") << CompactJson(record);
    EXPECT_EQ(CompactJson(record["address_data"]).find(kZhangStreet), std::string::npos) << CompactJson(record);
    EXPECT_EQ(TextMember(record, "default_address"), "0") << CompactJson(record);
    EXPECT_NE(TextMember(save, "data_patient").find("P1003"), std::string::npos) << TextMember(save, "data_patient");
}

} // namespace
