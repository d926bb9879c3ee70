#include "charge/PharmacyPage.h"
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>
#include <json/value.h>
#include <ostream>
#include <string>
#include <vector>

// What the consultation form shows is what the clinic stores, by clicks and keys on the real screen against the
// scripted clinic: a walk-in's delivery address typed and saved comes back when the visit is opened again and goes on
// with its finish to the pharmacy; and a form the person has not changed since it was opened writes nothing over the
// record another desk stored meanwhile, when another visit is picked or the window is closed.
// The pictures are <size>-<suite>...-<state>.png.

namespace {

constexpr const char* kWalkIn = "MZ20261217013";
constexpr const char* kRecipient = "赵明远";
constexpr const char* kRecipientPhone = "13600000001";
constexpr const char* kStreet = "杭州市西湖区文一西路8号";

// The address member of a save, a finish or a dispensing as the clinic received it ("address_data" of its record).
Json::Value sentAddress(const Json::Value& request)
{
    const Json::Value record = ParseJsonObject(TextMember(request, "data")).value_or(Json::Value());
    return record["address_data"];
}

void expectTheAddress(const Json::Value& address, const std::string& what)
{
    EXPECT_EQ(TextMember(address, "name"), kRecipient) << what << ": " << CompactJson(address);
    EXPECT_EQ(TextMember(address, "phone_number"), kRecipientPhone) << what << ": " << CompactJson(address);
    EXPECT_EQ(TextMember(address, "address"), kStreet) << what << ": " << CompactJson(address);
}

class WalkInAddressScreen : public OutpatientScreenFixture
{
protected:
    // What the three recipient boxes show.
    std::string recipient() const
    {
        return shown("编辑框EX_门诊_收件人") + "|" + shown("编辑框EX_门诊_收件联系方式") + "|"
               + shown("编辑框EX_门诊_收货地址");
    }

    // The box clicked where it is drawn, once it is in view, and `utf8` typed into it.
    void typeInto(const char* layoutName, const char* utf8)
    {
        scrollFormTo(layoutName);
        clickBox(layoutName);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control(layoutName).Widget()->hasFocus(); }, lookUpPromisedMs()))
            << layoutName;
        typeText(utf8);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(layoutName) == utf8; }, lookUpPromisedMs()))
            << layoutName << " reads " << shown(layoutName);
    }
};

// 接诊 with no patient picked, the patient typed, 快递到家 and its recipient, phone and address typed, 保存退出; the
// visit opened again shows the address it was saved with (no address record named), 完成接诊 sends it, and once the
// visit is paid the pharmacy's 发药 sends it too.
TEST_F(WalkInAddressScreen, ATypedAddressComesBackAndGoesWithTheFinishAndTheDispensing)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    receiveWalkIn(kWalkIn);
    ASSERT_FALSE(HasFatalFailure());
    // A name and a phone number no patient has: no patient is taken.
    typeInto("编辑框EX_门诊_接诊_患者姓名", kRecipient);
    ASSERT_FALSE(HasFatalFailure());
    typeInto("编辑框EX_门诊_接诊_患者年龄", "45");
    ASSERT_FALSE(HasFatalFailure());
    typeInto("编辑框EX_门诊_接诊_患者手机号", kRecipientPhone);
    ASSERT_FALSE(HasFatalFailure());
    pickFromCombo("组合框EX_门诊_接诊_患者性别", "男");
    ASSERT_FALSE(HasFatalFailure());
    pickFromCombo("组合框EX_门诊_接诊_接诊医生", "沈济仁");
    ASSERT_FALSE(HasFatalFailure());
    writeModule("主诉", "头痛三天");
    ASSERT_FALSE(HasFatalFailure());
    writeModule("诊断", "感冒");
    ASSERT_FALSE(HasFatalFailure());
    addHerb("黄芪", "12");
    ASSERT_FALSE(HasFatalFailure());
    scrollFormTo("组合框EX_门诊_取药方式");
    pickFromCombo("组合框EX_门诊_取药方式", "快递到家");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.deliveryGroup.GetVisual(); }, lookUpPromisedMs()));
    typeInto("编辑框EX_门诊_收件人", kRecipient);
    ASSERT_FALSE(HasFatalFailure());
    typeInto("编辑框EX_门诊_收件联系方式", kRecipientPhone);
    ASSERT_FALSE(HasFatalFailure());
    typeInto("编辑框EX_门诊_收货地址", kStreet);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(p.consultation.currentPatientId.IsEmpty()) << p.consultation.currentPatientId.ToUtf8();

    const Json::Value save = saveAndLeave(kWalkIn);
    ASSERT_FALSE(HasFailure());
    const Json::Value saved = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
    EXPECT_EQ(TextMember(saved, "address_id"), "") << CompactJson(saved);
    expectTheAddress(sentAddress(save), "the save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.currentRecordNumber.IsEmpty(); }, lookUpPromisedMs()));

    // Opened again: the address it was stored with, under 快递到家.
    openVisit(12, kWalkIn);
    ASSERT_FALSE(HasFatalFailure());
    scrollFormTo("编辑框EX_门诊_收件人");
    EXPECT_EQ(recipient(), std::string(kRecipient) + "|" + kRecipientPhone + "|" + kStreet);
    EXPECT_EQ(shown("组合框EX_门诊_取药方式"), "快递到家");
    EXPECT_TRUE(p.form.deliveryGroup.GetVisual());
    shot("address-back");

    finishByClicks(kWalkIn);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<Json::Value> finishes = clinic->Received("outpatient_1007");
    ASSERT_FALSE(finishes.empty());
    EXPECT_EQ(TextMember(finishes.back(), "medical_record_number"), kWalkIn);
    expectTheAddress(sentAddress(finishes.back()), "the finish");

    // Paid at the charge desk; the pharmacy hands the herbs out to be sent.
    clinic->Change([](ClinicState& state) {
        for (Json::Value& visit : state.Data().Root()["visits"]) {
            if (TextMember(visit, "medical_record_number") == kWalkIn) {
                visit["reception_status_data"] = "已收";
            }
        }
    });
    clickPage(3);
    PharmacyPage& pharmacy = PageOf<PharmacyPage>(*window);
    AdvancedGridEx& queue = pharmacy.pharmacyQueueGrid;
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < GridInspector::RowCount(queue); ++r) {
                if (GridInspector::ElementText(queue, r, 0, 0) == Text(kRecipient)) {
                    row = r;
                }
            }
            return row >= 0 && queue.LockCount() == 0;
        },
        lookUpPromisedMs()))
        << "the walk-in is not in the pharmacy's queue";
    clickAt(cellOnScreen(queue, row, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pharmacy.dispenseButton.GetVisual() && pharmacy.pharmacyDetailGrid.LockCount() == 0
                   && shown("编辑框EX_药房_收货地址") == kStreet;
        },
        lookUpPromisedMs()))
        << "the sheet shows " << shown("编辑框EX_药房_收货地址");
    shot("pharmacy-sheet");
    clickAt(onScreen("按钮EX_药房_发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pharmacy.confirmBox.GetVisual(); }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_药房_提示框_确认发药").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return visitStatus(kWalkIn) == "已发药"; }, lookUpPromisedMs()));
    const std::vector<Json::Value> dispensed = clinic->Received("outpatient_3002");
    ASSERT_FALSE(dispensed.empty());
    EXPECT_EQ(TextMember(dispensed.back(), "medical_record_number"), kWalkIn);
    expectTheAddress(dispensed.back()["address_data"], "the dispensing");
}

// --- two desks ----------------------------------------------------------------------------------------------------

constexpr const char* kLinVisit = "MZ20261217011";
constexpr const char* kHerVisit = "MZ20261217010";
// What desk A typed into 林婉清's visit and stored with its 保存退出.
constexpr const char* kComplaintOfA = "咳嗽五天";
constexpr const char* kDiagnosisOfA = "风热犯肺";

struct Untouched
{
    const char* name;
    // How this desk leaves the visit: the window closed by the window manager, or another visit of the list picked.
    bool closed;
    // What this desk types into 主诉 before it leaves: nothing, or one letter.
    const char* typed;
};

void PrintTo(const Untouched& untouched, std::ostream* out)
{
    *out << untouched.name;
}

class UntouchedFormScreen : public OutpatientScreenFixture, public testing::WithParamInterface<Untouched>
{
protected:
    // Desk A's 保存退出 of 林婉清's visit, as the clinic stores it: her age, 主诉, 诊断 and three herbs.
    void storedAtDeskA()
    {
        clinic->Change([](ClinicState& state) {
            Json::Value record;
            record["module_list"] = "发病日期-主诉-望闻问切-辨证-诊断-";
            record["chief_complaint"] = kComplaintOfA;
            record["diagnosis"] = kDiagnosisOfA;
            std::string herbs;
            for (const char* herb : {"黄芪", "甘草", "白术"}) {
                Json::Value line;
                line["ID"] = "";
                line["tcmname"] = herb;
                line["qty"] = "10";
                line["sale_unit"] = "克";
                line["price_per_unit"] = "0.5";
                line["tisane"] = "";
                herbs += CompactJson(line) + "//";
            }
            record["project_2"] = herbs;
            record["project_2_number"] = "3";
            for (Json::Value& visit : state.Data().Root()["visits"]) {
                if (TextMember(visit, "medical_record_number") == kLinVisit) {
                    visit["age"] = "29";
                    visit["record"] = CompactJson(record);
                    visit["amount_details"] = R"({"charge_amount":"15.00"})";
                }
            }
        });
    }

    Json::Value storedRecord() const
    {
        return ParseJsonObject(TextMember(clinicRecord("visits", "medical_record_number", kLinVisit), "record"))
            .value_or(Json::Value(Json::objectValue));
    }

    // How many times the clinic's console says that a connection ended.
    size_t connectionsEnded() const
    {
        size_t ended = 0;
        for (const std::string& line : clinic->ConsoleLines()) {
            ended += line.find("已断开") != std::string::npos ? 1 : 0;
        }
        return ended;
    }
};

// Desk B (this one) opens 林婉清's visit, still empty; desk A stores her record; B leaves the visit. Untouched, B
// sends nothing for it and A's record is kept, as B sees when it opens her visit again; one letter typed is a change,
// which B saves as it leaves.
TEST_P(UntouchedFormScreen, AFormNotChangedSendsNothingAsItIsLeft)
{
    const Untouched& untouched = GetParam();
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(moduleText("主诉").ToUtf8(), "");
    storedAtDeskA();
    const bool changed = *untouched.typed != '\0';
    if (changed) {
        writeModule("主诉", untouched.typed);
        ASSERT_FALSE(HasFatalFailure());
    }
    shot("before-leaving");

    if (!untouched.closed) {
        // The clinic answers in order: once her record is in, a save sent before its look-up has come.
        openVisit(kHeXiuzhen, kHerVisit);
        ASSERT_FALSE(HasFatalFailure());
    } else {
        const size_t ended = connectionsEnded();
        closeByWindowManager();
        ASSERT_TRUE(QTest::qWaitFor([&] { return connectionsEnded() > ended; }, lookUpPromisedMs()))
            << "the window did not close";
    }

    const std::vector<Json::Value> sent = sentFor(kLinVisit);
    if (!changed) {
        EXPECT_TRUE(sent.empty()) << "sent " << CompactJson(sent.front());
        const Json::Value record = storedRecord();
        EXPECT_EQ(TextMember(record, "chief_complaint"), kComplaintOfA) << CompactJson(record);
        EXPECT_EQ(TextMember(record, "diagnosis"), kDiagnosisOfA) << CompactJson(record);
        EXPECT_NE(TextMember(record, "project_2").find("白术"), std::string::npos) << CompactJson(record);
    } else {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(TextMember(sent.front(), "type"), "outpatient_1009");
        EXPECT_EQ(TextMember(storedRecord(), "chief_complaint"), untouched.typed) << CompactJson(storedRecord());
    }
    if (untouched.closed || changed) {
        return;
    }

    // Opened again, her visit shows what desk A stored.
    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(moduleText("主诉").ToUtf8(), kComplaintOfA);
    EXPECT_EQ(moduleText("诊断").ToUtf8(), kDiagnosisOfA);
    for (const char* herb : {"黄芪", "甘草", "白术"}) {
        EXPECT_TRUE(gridHolds(page().prescription.prescriptionGrid, herb)) << herb;
    }
    shot("record-of-desk-a");
}

INSTANTIATE_TEST_SUITE_P(Leaving,
                         UntouchedFormScreen,
                         testing::Values(Untouched{"PickedUntouched", false, ""},
                                         Untouched{"PickedAfterOneLetter", false, "咳"},
                                         Untouched{"ClosedUntouched", true, ""},
                                         Untouched{"ClosedAfterOneLetter", true, "咳"}),
                         [](const testing::TestParamInfo<Untouched>& info) { return std::string(info.param.name); });

} // namespace
