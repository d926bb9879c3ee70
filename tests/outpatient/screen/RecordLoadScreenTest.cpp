#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <json/value.h>
#include <string>
#include <vector>

// A visit picked in the waiting list while the clinic is slow to send its record, in a doctor's hands: until the
// record that answers this pick has come, the form shows the picked row's patient and nothing of the visit open
// before; it takes no typing and no press acts on it; a record that answers an earlier pick fills nothing.

namespace {

constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kLinVisit = "MZ20261217011";
constexpr const char* kZhengVisit = "MZ20261217012";
constexpr int kWuJunjie = 6;
constexpr int kZhengGuodong = 11;

class RecordLoadScreen : public OutpatientScreenFixture
{
protected:
    // Where the module's text is drawn.
    QPoint moduleCell(const char* caption)
    {
        AdvancedGridEx& modules = page().form.recordModuleGrid;
        for (int row = 0; row < GridInspector::RowCount(modules); ++row) {
            if (GridInspector::ElementText(modules, row, 0, 0) == Text(caption)) {
                return cellOnScreen(modules, row, 1);
            }
        }
        ADD_FAILURE() << "no module " << caption;
        return {};
    }
};

// 何秀珍 open with a 主诉 and a fee, then 林婉清 picked while her record is on its way: the form shows her name over
// none of 何秀珍's texts or fees; a click on the module and keys typed reach nothing, nor do 完成接诊 and 保存退出;
// once her record has come it is hers, and no save of her visit carries 何秀珍's text.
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
    // Where her 主诉, the patient's name and the action bar's presses are drawn while her visit is open.
    scrollFormTo([&] { return QRect(moduleCell("主诉"), QSize(1, 1)); }, "主诉");
    const QPoint complaint = moduleCell("主诉");
    const QPoint finish = onScreen("按钮EX_门诊_完成接诊").center();
    const QPoint saveAndLeave = onScreen("按钮EX_门诊_保存退出接诊").center();
    const QPoint deletion = onScreen("按钮EX_门诊_删除患者").center();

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

    // Her 主诉 clicked where it was and keys typed; the patient's name clicked and typed into.
    clickAt(complaint);
    typeText("bbbb");
    clickAt(onScreen("编辑框EX_门诊_接诊_患者姓名").center());
    typeKeys("cccc");
    EXPECT_FALSE(p.form.recordModuleEdit.GetVisual());
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "bbbb"));
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "林婉清");
    // The action bar's presses where they were drawn: nothing asked, nothing sent.
    const size_t saves = clinic->Received("outpatient_1009").size();
    {
        const BoxAnswerer answerer(*this, "确认");
        clickAt(finish);
        clickAt(saveAndLeave);
        clickAt(deletion);
        EXPECT_TRUE(answerer.Texts().empty()) << answerer.Texts().front();
    }
    EXPECT_FALSE(p.finishConfirmBox.GetVisual());
    EXPECT_EQ(p.consultation.currentRecordNumber, Text(kLinVisit));

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordShown(kLinVisit); }, lookUpPromisedMs()))
        << "her record did not come";
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "林婉清");
    EXPECT_EQ(moduleText("主诉"), Text());
    for (const char* typed : {"aaaa", "bbbb", "cccc"}) {
        EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, typed)) << typed;
        EXPECT_FALSE(RecordDraft::Read(Text(kLinVisit), Text("主诉")).Contains(Text(typed))) << typed;
    }
    EXPECT_FALSE(gridHolds(p.fees.itemGrid, "针灸"));
    shot("record-loaded");

    // The next pick saves her visit as the form shows it: nothing of 何秀珍's in it.
    openVisit(kZhengGuodong, kZhengVisit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_1009").size(), saves + 1);
    const std::vector<Json::Value> sent = sentFor(kLinVisit);
    ASSERT_FALSE(sent.empty()) << "her visit was not saved";
    for (const Json::Value& request : sent) {
        const std::string record = TextMember(request, "data");
        for (const char* foreign : {"aaaa", "bbbb", "cccc", "针灸"}) {
            EXPECT_EQ(record.find(foreign), std::string::npos) << foreign << " in " << record;
        }
        const Json::Value patient = ParseJsonObject(TextMember(request, "data_patient")).value_or(Json::Value());
        EXPECT_EQ(TextMember(patient, "name"), "林婉清");
    }
}

// 吴俊杰's visit (a stored record with herbs, fees and a delivery address) picked, then 郑国栋's before 吴俊杰's record
// has come: 吴俊杰's record, when it comes, fills nothing; 郑国栋's own fills the form, and his draft holds nothing of
// 吴俊杰's.
TEST_F(RecordLoadScreen, ARecordThatAnswersAnEarlierPickFillsNothing)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clinic->HoldReplies("outpatient_1008");
    clickAt(cellOnScreen(p.waitingListGrid, kWuJunjie, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    clickAt(cellOnScreen(p.waitingListGrid, kZhengGuodong, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_门诊_接诊_患者姓名") == "郑国栋"; }, lookUpPromisedMs()));
    // His look-up waits for 吴俊杰's, which is on its way.
    EXPECT_EQ(clinic->Received("outpatient_1008").size(), 1u);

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
    shot("earlier-record-dropped");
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

    openVisit(kZhengGuodong, kZhengVisit);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<Json::Value> sent = sentFor(kLinVisit);
    ASSERT_FALSE(sent.empty()) << "her visit was not saved";
    const Json::Value patient = ParseJsonObject(TextMember(sent.back(), "data_patient")).value_or(Json::Value());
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
