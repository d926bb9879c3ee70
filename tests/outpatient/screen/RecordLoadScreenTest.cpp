#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>
#include <vector>

// A visit picked in the waiting list while the clinic is slow to send its record, in a doctor's hands: until the
// record that answers this pick has come, the form shows the picked row's patient and nothing of the visit open
// before; what is typed and pressed meanwhile waits, and is served into the record once it is shown.

namespace {

constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kLinVisit = "MZ20261217011";
constexpr const char* kZhengVisit = "MZ20261217012";
constexpr int kWuJunjie = 6;
constexpr int kZhengGuodong = 11;
constexpr std::chrono::milliseconds kShortBound{1500};

class RecordLoadScreen : public OutpatientScreenFixture
{
};

// 何秀珍 open with a 主诉 and a fee, then 林婉清 picked while her record is on its way: the form shows her name over
// none of 何秀珍's texts or fees. A click on the patient's name, keys typed and 保存退出 wait for her record: nothing
// reaches the form or the clinic meanwhile; once her record is shown they are served in their order, into her form,
// and the save sends her visit with what was typed for her and nothing of 何秀珍's.
TEST_F(RecordLoadScreen, APickedVisitShowsNoneOfTheLastRecordUntilItsOwnHasCome)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    writeModule("主诉", "aaaa");
    ASSERT_FALSE(HasFatalFailure());
    addFee("针灸");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_门诊_接诊_收费金额") == "80.00"; }, lookUpPromisedMs()));
    const QPoint saveAndLeave = onScreen("按钮EX_门诊_保存退出接诊").center();

    clinic->HoldReplies("outpatient_1008");
    clickAt(cellOnScreen(p.waitingListGrid, kLinWanqing, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sentFor(kHerVisit).empty(); }, lookUpPromisedMs()))
        << "her visit was not saved";
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "林婉清");
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "aaaa"));
    EXPECT_FALSE(gridHolds(p.fees.itemGrid, "针灸"));
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_收费金额"), "0.00");
    shot("record-loading");

    // The patient's name clicked where it is drawn and typed into; 保存退出 pressed.
    clickAt(onScreen("编辑框EX_门诊_接诊_患者姓名").center());
    typeKeys("cccc");
    const size_t saves = clinic->Received("outpatient_1009").size();
    const BoxAnswerer answerer(*this, "确认");
    clickAt(saveAndLeave);
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "林婉清");
    EXPECT_TRUE(answerer.Texts().empty()) << answerer.Texts().front();
    EXPECT_EQ(clinic->Received("outpatient_1009").size(), saves);
    EXPECT_EQ(p.consultation.currentRecordNumber, Text(kLinVisit));

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_1009").size() > saves; }, lookUpPromisedMs()))
        << "保存退出 was not served once her record came";
    EXPECT_EQ(answerer.Texts().size(), 1u);
    const Json::Value save = clinic->Received("outpatient_1009").back();
    EXPECT_EQ(TextMember(save, "medical_record_number"), kLinVisit);
    const std::string record = TextMember(save, "data");
    for (const char* foreign : {"aaaa", "针灸"}) {
        EXPECT_EQ(record.find(foreign), std::string::npos) << foreign << " in " << record;
        EXPECT_FALSE(RecordDraft::Read(Text(kLinVisit), Text("主诉")).Contains(Text(foreign))) << foreign;
    }
    const Json::Value patient = ParseJsonObject(TextMember(save, "data_patient")).value_or(Json::Value());
    EXPECT_NE(TextMember(patient, "name").find("cccc"), std::string::npos) << TextMember(patient, "name");
    shot("record-loaded-and-saved");
}

// 吴俊杰's visit (a stored record with herbs, fees and a delivery address) picked while the clinic holds his record,
// then 郑国栋's row clicked: the click waits for 吴俊杰's record, and is served once it has been given up at its bound;
// 郑国栋's own record then fills the form, and his draft holds nothing of 吴俊杰's.
TEST_F(RecordLoadScreen, APickMadeWhileARecordIsOnItsWayWaitsForIt)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    shortenLookUpBound(kShortBound);
    OutpatientPage& p = page();
    clinic->HoldReplies("outpatient_1008");
    clickAt(cellOnScreen(p.waitingListGrid, kWuJunjie, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    clickAt(cellOnScreen(p.waitingListGrid, kZhengGuodong, 0));
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "吴俊杰");
    EXPECT_EQ(clinic->Received("outpatient_1008").size(), 1u);

    // Given up at his record's bound, and then his pick: its look-up leaves on the connection made again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_1008").size() == 2; },
                                static_cast<int>(kShortBound.count()) + 8000));
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "郑国栋");
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordShown(kZhengVisit); }, lookUpPromisedMs()))
        << "his record did not come";
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "郑国栋");
    EXPECT_EQ(moduleText("主诉"), Text());
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "失眠"));
    EXPECT_TRUE(p.consultation.herbLines.empty());
    EXPECT_FALSE(gridHolds(p.fees.itemGrid, "代煎费"));
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_收费金额"), "0.00");
    EXPECT_FALSE(p.form.deliveryGroup.GetVisual());
    EXPECT_EQ(shown("组合框EX_门诊_医嘱事项"), "");
    EXPECT_EQ(RecordDraft::Read(Text(kZhengVisit), Text("主诉")), Text());
    EXPECT_TRUE(RecordDraft::Read(Text(kZhengVisit), Text("project_2")).IsEmpty());
    shot("earlier-record-given-up");
}

// 何秀珍's details asked for in the patient panel while the clinic is slow, then 林婉清 opened: 何秀珍's details, when
// they come, go into none of 林婉清's fields, and her save carries none of them.
TEST_F(RecordLoadScreen, APatientsDetailsThatComeAfterAnotherPickFillNothing)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies("outpatient_1006");
    clickBox("图片框EX_门诊_就诊_添加患者");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    clinic->ReleaseHeld();
    waitForTheListAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_门诊_管理患者_体重"), "");
    EXPECT_EQ(shown("编辑框EX_门诊_管理患者_职业"), "");
    EXPECT_EQ(shown("编辑框EX_门诊_管理患者_身份证"), "");

    // Her visit saved by 保存退出 (a pick of another visit would send nothing for a form not changed).
    const Json::Value save = saveAndLeave(kLinVisit);
    ASSERT_FALSE(HasFailure());
    const Json::Value patient = ParseJsonObject(TextMember(save, "data_patient")).value_or(Json::Value());
    EXPECT_EQ(TextMember(patient, "name"), "林婉清");
    EXPECT_EQ(TextMember(patient, "weight"), "");
    EXPECT_EQ(TextMember(patient, "id_card_number"), "");
}

// A walk-in taken as 张秀英 by her phone number while the clinic is slow to send her delivery address, then 林婉清
// opened: the address, when it comes, is none of 林婉清's.
TEST_F(RecordLoadScreen, ADeliveryAddressThatComesAfterAnotherPickFillsNothing)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clickAt(onScreen("按钮EX_门诊_左布局_接诊").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.waitingListGrid) == 13; }, lookUpPromisedMs()));
    openVisit(12, "MZ20261217013");
    ASSERT_FALSE(HasFatalFailure());
    clickBox("编辑框EX_门诊_接诊_患者手机号");
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.patientPhoneBox.Widget()->hasFocus(); }, lookUpPromisedMs()));
    typeKeys("138057103");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.form.patientSearchGrid.GetVisual() && GridInspector::RowCount(p.form.patientSearchGrid) == 2
                   && GridInspector::ElementText(p.form.patientSearchGrid, 1, 1, 0) == Text("张秀英");
        },
        lookUpPromisedMs()))
        << "no list under the number";
    clinic->HoldReplies("outpatient_1016");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    clinic->ReleaseHeld();
    waitForTheListAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(p.consultation.currentAddressId.IsEmpty());
    EXPECT_EQ(shown("编辑框EX_门诊_收件人"), "");
    EXPECT_EQ(shown("编辑框EX_门诊_收货地址"), "");
    EXPECT_EQ(shown("编辑框EX_门诊_收件联系方式"), "");
}

} // namespace
