#include "common/exui/GridInspector.h"
#include "common/exui/TreeListEx.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/clinic/ClinicVisits.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <json/value.h>
#include <ostream>
#include <string>
#include <vector>

// A visit picked in the waiting list, and the other records a doctor's click asks the clinic for (the patient's
// details, the visit history, a past record, the delivery address, the upload code), against a clinic that loses
// one reply with the connection kept, answers two picks out of their order, or answers with another record than the
// one asked for: a record that does not come is told on the page and can be asked for again, nothing stays covered
// or frozen for it, and a record fills only the visit that asked for it.

namespace {

constexpr const char* kZhaoVisit = "MZ20261217008";
constexpr const char* kSunVisit = "MZ20261217009";
constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kLinVisit = "MZ20261217011";
constexpr const char* kZhengVisit = "MZ20261217012";
constexpr int kZhaoLihua = 7;
constexpr int kSunHaitao = 8;
constexpr int kZhengGuodong = 11;
// 赵丽华's stored record.
constexpr const char* kHerComplaint = "关节疼痛遇寒加重一月";
constexpr std::chrono::milliseconds kLookUpBound{1500};

class RecordLookUpScreen : public OutpatientScreenFixture
{
public:
    using OutpatientScreenFixture::cellOnScreen;
    using OutpatientScreenFixture::clickAt;
    using OutpatientScreenFixture::clickBox;
    using OutpatientScreenFixture::clinic;
    using OutpatientScreenFixture::doubleClickAt;
    using OutpatientScreenFixture::gridHolds;
    using OutpatientScreenFixture::noticeShows;
    using OutpatientScreenFixture::onScreen;
    using OutpatientScreenFixture::openHerVisit;
    using OutpatientScreenFixture::openOutpatientPage;
    using OutpatientScreenFixture::openVisit;
    using OutpatientScreenFixture::page;
    using OutpatientScreenFixture::pressKey;
    using OutpatientScreenFixture::recordShown;
    using OutpatientScreenFixture::shot;
    using OutpatientScreenFixture::shown;
    using OutpatientScreenFixture::typeKeys;
    using OutpatientScreenFixture::waitForTheListAgain;

    // Waits until the page tells `text`, within the look-up's bound and a margin for a busy machine.
    void waitUntilTold(const std::string& text)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return noticeShows(text); }, static_cast<int>(kLookUpBound.count()) + 8000))
            << "not told: " << text << " (the notice reads " << shown("标签EX_195") << ")";
    }

    // Where item `index` of the visit history is drawn.
    QPoint historyItem(int index)
    {
        TreeListEx& tree = page().visitHistoryTree;
        const std::optional<QPoint> at = GridInspector::ItemPoint(tree, index);
        EXPECT_TRUE(at.has_value()) << "history item " << index << " is not drawn";
        return at ? GridInspector::MouseTarget(tree)->mapToGlobal(*at) : QPoint();
    }

    // 孙海涛's three past visits are listed (and the day's, once it has been saved).
    bool historyListed() const { return GridInspector::ItemCount(page().visitHistoryTree) >= 6; }

protected:
    void SetUp() override
    {
        OutpatientScreenFixture::SetUp();
        shortenLookUpBound(kLookUpBound);
    }
};

// A visit's record lost on its way (the connection kept): once the bound has passed the page says so, the form
// holds no visit and nothing is covered; the same visit picked again, and another, each open with their own record.
TEST_F(RecordLookUpScreen, ALostRecordIsToldAndTheVisitCanBePickedAgain)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const struct
    {
        int row;
        const char* told;
        int againRow;
        const char* againNumber;
        const char* againName;
    } picks[] = {
        {kHeXiuzhen, "没有读到何秀珍的病历，请再点一次该患者。", kHeXiuzhen, kHerVisit, "何秀珍"},
        {kLinWanqing, "没有读到林婉清的病历，请再点一次该患者。", kZhengGuodong, kZhengVisit, "郑国栋"},
    };
    bool pictured = false;
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.told);
        const size_t asked = clinic->Received("outpatient_1008").size();
        clinic->DropOneReply("outpatient_1008");
        clickAt(cellOnScreen(p.waitingListGrid, pick.row, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_1008").size() == asked + 1; },
                                    lookUpPromisedMs()));
        waitUntilTold(pick.told);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(p.scrollRelayPanel.GetVisual()) << "the form stays covered";
        EXPECT_FALSE(p.outpatientScrollBox.GetDisabled());
        EXPECT_TRUE(p.outpatientHintLabel.GetVisual());
        EXPECT_TRUE(p.consultation.currentRecordNumber.IsEmpty());
        // The list shows the visit as waiting again, in consultation nowhere.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return GridInspector::ElementText(p.waitingListGrid, pick.row, 0, 3) == Text("待诊"); },
            lookUpPromisedMs()));
        if (!pictured) {
            shot("record-not-read");
            pictured = true;
        }
        openVisit(pick.againRow, pick.againNumber);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), pick.againName);
    }
}

// 赵丽华's record held, 何秀珍 picked and hers answered first, then 赵丽华's: 何秀珍's form shows nothing of 赵丽华's
// record, and the save of her visit carries her own text only.
TEST_F(RecordLookUpScreen, RecordsAnsweredOutOfOrderFillOnlyTheirOwnVisit)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clinic->HoldReplies("outpatient_1008");
    clickAt(cellOnScreen(p.waitingListGrid, kZhaoLihua, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    clickAt(cellOnScreen(p.waitingListGrid, kHeXiuzhen, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 2; }, lookUpPromisedMs()));
    clinic->ReleaseNewestHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordShown(kHerVisit); }, lookUpPromisedMs()))
        << "her record did not come";
    writeModule("主诉", "头痛三天");
    ASSERT_FALSE(HasFatalFailure());
    // 赵丽华's record comes now.
    clinic->ReleaseHeld();
    waitForTheListAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "何秀珍");
    EXPECT_TRUE(recordShown(kHerVisit));
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, kHerComplaint));
    EXPECT_TRUE(gridHolds(p.form.recordModuleGrid, "头痛三天"));
    EXPECT_TRUE(p.consultation.herbLines.empty());
    EXPECT_FALSE(gridHolds(p.fees.itemGrid, "针灸"));
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_收费金额"), "0.00");
    shot("records-out-of-order");

    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<Json::Value> sent = sentFor(kHerVisit);
    ASSERT_FALSE(sent.empty()) << "her visit was not saved";
    for (const Json::Value& request : sent) {
        const std::string record = TextMember(request, "data");
        EXPECT_EQ(record.find(kHerComplaint), std::string::npos) << record;
        EXPECT_NE(record.find("头痛三天"), std::string::npos) << record;
    }
    EXPECT_TRUE(sentFor(kZhaoVisit).empty());
}

// A record answered for 林婉清's pick that is 何秀珍's (a clinic that mixed two answers up): it fills nothing, and her
// own record, when it comes, fills her form; her save carries none of 何秀珍's text.
TEST_F(RecordLookUpScreen, ARecordOfAnotherVisitThanAskedFillsNothing)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    writeModule("主诉", "alphaten");
    ASSERT_FALSE(HasFatalFailure());
    // Opening the next visit saves hers: the clinic keeps "alphaten" in her record.
    openVisit(kZhengGuodong, kZhengVisit);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sentFor(kHerVisit).empty(); }, lookUpPromisedMs()));
    Json::Value herRecord;
    clinic->Inspect([&](const ClinicState& state) {
        for (const Json::Value& visit : state.Data().Root()["visits"]) {
            if (TextMember(visit, "medical_record_number") == kHerVisit) {
                herRecord = StoredRecord(state, visit);
            }
        }
    });
    ASSERT_NE(CompactJson(herRecord).find("alphaten"), std::string::npos);

    clinic->HoldReplies("outpatient_1008");
    clickAt(cellOnScreen(p.waitingListGrid, kLinWanqing, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    Json::Value mixedUp;
    mixedUp["type"] = "outpatient_1008";
    mixedUp["state"] = "1";
    mixedUp["data"] = CompactJson(herRecord);
    clinic->SendUnasked(mixedUp);
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "林婉清");
    EXPECT_EQ(p.consultation.currentRecordNumber, Text(kLinVisit));

    // Her own record follows the other one on the connection: once it is shown, the other one has been read, and
    // had it been taken for hers, hers would have filled nothing over it.
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordShown(kLinVisit); }, lookUpPromisedMs()))
        << "her own record did not come";
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "林婉清");
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "alphaten"));
    // Her visit saved by 保存退出 (a pick of another visit would send nothing for a form not changed).
    saveAndLeave(kLinVisit);
    ASSERT_FALSE(HasFailure());
    const std::vector<Json::Value> sent = sentFor(kLinVisit);
    ASSERT_FALSE(sent.empty()) << "her visit was not saved";
    for (const Json::Value& request : sent) {
        EXPECT_EQ(TextMember(request, "data").find("alphaten"), std::string::npos);
    }
}

// A past visit double-clicked where it is drawn, whose record comes without the detail item and the number it answers
// (nothing promises them): it opens where it was double-clicked, with its own record, and the tree is not left frozen.
TEST_F(RecordLookUpScreen, APastRecordWithoutItsItemAndNumberOpensWhereItWasDoubleClicked)
{
    clinic->StripMember("outpatient_1013", "id");
    clinic->StripMember("outpatient_1013", "medical_record_number");
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    openVisit(kSunHaitao, kSunVisit);
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return historyListed(); }, lookUpPromisedMs())) << "no history";
    doubleClickAt(historyItem(2));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::ItemHeight(p.visitHistoryTree, 3) > 50; }, lookUpPromisedMs()))
        << "the second past visit did not open";
    EXPECT_EQ(GridInspector::ItemHeight(p.visitHistoryTree, 1), 0);
    EXPECT_EQ(p.history.loadedHistoryRecords.Get(1), Text("MZ20260918011"));
    EXPECT_EQ(p.visitHistoryTree.LockCount(), 0);
    shot("past-record-without-its-number");
}

// A look-up of a doctor's click other than the visit's record, whose reply the clinic loses: how the record it asks
// for is shown and asked for (the reply is lost on the first ask), what the page then tells, and what shows once it
// is asked for again.
struct LostLookUp
{
    const char* type;
    std::function<void(RecordLookUpScreen&)> open;
    std::function<void(RecordLookUpScreen&)> ask;
    const char* told;
    std::function<void(RecordLookUpScreen&)> afterTold;
    std::function<bool(RecordLookUpScreen&)> answered;
};

void PrintTo(const LostLookUp& lookUp, std::ostream* out)
{
    *out << lookUp.type;
}

class LostLookUpScreen : public RecordLookUpScreen, public testing::WithParamInterface<LostLookUp>
{
};

// The walk-in taken as 张秀英 by her phone number, whose stored delivery address is asked for.
void takeZhangXiuyingByPhone(RecordLookUpScreen& t)
{
    OutpatientPage& p = t.page();
    t.clickBox("编辑框EX_门诊_接诊_患者手机号");
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.patientPhoneBox.Widget()->hasFocus(); },
                                ScreenWindowFixture::lookUpPromisedMs()));
    t.pressKey(Qt::Key_A, Qt::ControlModifier);
    t.typeKeys("138057103");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.form.patientSearchGrid.GetVisual() && GridInspector::RowCount(p.form.patientSearchGrid) == 2
                   && GridInspector::ElementText(p.form.patientSearchGrid, 1, 1, 0) == Text("张秀英");
        },
        ScreenWindowFixture::lookUpPromisedMs()))
        << "no list under " << t.shown("编辑框EX_门诊_接诊_患者手机号") << " name "
        << t.shown("编辑框EX_门诊_接诊_患者姓名") << " patient " << p.consultation.currentPatientId.ToUtf8() << " rows "
        << GridInspector::RowCount(p.form.patientSearchGrid) << " shown " << p.form.patientSearchGrid.GetVisual();
    t.pressKey(Qt::Key_Return);
}

std::vector<LostLookUp> lostLookUps()
{
    using S = RecordLookUpScreen;
    return {
        {"outpatient_1006",
         [](S& t) { t.openHerVisit(); },
         [](S& t) { t.clickBox("图片框EX_门诊_就诊_添加患者"); },
         "没有读到何秀珍的患者资料，请再打开一次患者信息。",
         [](S& t) { EXPECT_FALSE(t.page().patientEditPanel.GetVisual()); },
         [](S& t) { return t.shown("编辑框EX_门诊_管理患者_体重") == "59"; }},
        {"outpatient_1012",
         [](S& t) { t.openOutpatientPage(); },
         [](S& t) { t.clickAt(t.cellOnScreen(t.page().waitingListGrid, kSunHaitao, 0)); },
         "没有读到孙海涛的历史病历，请再点一次该患者。",
         [](S& t) { EXPECT_EQ(GridInspector::ItemCount(t.page().visitHistoryTree), 0); },
         [](S& t) { return t.recordShown(kSunVisit) && t.historyListed(); }},
        {"outpatient_1013",
         [](S& t) {
             t.openOutpatientPage();
             if (!t.HasFatalFailure()) {
                 t.openVisit(kSunHaitao, kSunVisit);
             }
             ASSERT_TRUE(QTest::qWaitFor([&] { return t.historyListed(); }, ScreenWindowFixture::lookUpPromisedMs()))
                 << "no history";
         },
         [](S& t) { t.doubleClickAt(t.historyItem(0)); },
         "没有读到这次就诊的病历，请再双击一次。",
         [](S& t) { EXPECT_EQ(t.page().visitHistoryTree.LockCount(), 0) << "the history stays frozen"; },
         [](S& t) { return GridInspector::ItemHeight(t.page().visitHistoryTree, 1) > 50; }},
        {"outpatient_1016",
         [](S& t) {
             t.openOutpatientPage();
             if (t.HasFatalFailure()) {
                 return;
             }
             OutpatientPage& p = t.page();
             t.clickBox("按钮EX_门诊_左布局_接诊");
             ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.waitingListGrid) == 13; },
                                         ScreenWindowFixture::lookUpPromisedMs()));
             t.openVisit(12, "MZ20261217013");
         },
         [](S& t) { takeZhangXiuyingByPhone(t); },
         "没有读到张秀英的收货地址，请重新选择该患者。",
         [](S& t) {
             // To choose the patient again, her name is emptied; her number is then typed anew.
             OutpatientPage& p = t.page();
             EXPECT_EQ(t.shown("编辑框EX_门诊_收件人"), "");
             t.clickBox("编辑框EX_门诊_接诊_患者姓名");
             ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.patientNameBox.Widget()->hasFocus(); },
                                         ScreenWindowFixture::lookUpPromisedMs()));
             t.pressKey(Qt::Key_A, Qt::ControlModifier);
             t.pressKey(Qt::Key_Delete);
             EXPECT_TRUE(p.consultation.currentPatientId.IsEmpty());
         },
         [](S& t) { return t.shown("编辑框EX_门诊_收件人") == "张秀英"; }},
        {"outpatient_1017",
         [](S& t) { t.openHerVisit(); },
         [](S& t) { t.clickBox("按钮EX_门诊_处方_设置_上传资料"); },
         "没有取到上传资料的二维码，请再点一次上传资料。",
         [](S& t) { EXPECT_FALSE(t.page().uploadWindow.GetVisual()); },
         [](S& t) { return t.page().uploadWindow.GetVisual() && !t.page().images.uploadCodeLabel.GetVisual(); }},
    };
}

// The reply lost once: told on the page within the bound, then asked again by the same click and answered.
TEST_P(LostLookUpScreen, ALostLookUpIsToldAndCanBeAskedAgain)
{
    const LostLookUp& lookUp = GetParam();
    lookUp.open(*this);
    ASSERT_FALSE(HasFatalFailure());
    const size_t asked = clinic->Received(lookUp.type).size();
    clinic->DropOneReply(lookUp.type);
    lookUp.ask(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(lookUp.type).size() == asked + 1; }, lookUpPromisedMs()))
        << "not asked";
    waitUntilTold(lookUp.told);
    ASSERT_FALSE(HasFatalFailure());
    // The connection the desk may have made again (a reply awaited in order that did not come) is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, lookUpPromisedMs()));
    lookUp.afterTold(*this);
    ASSERT_FALSE(HasFatalFailure());
    lookUp.ask(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor([&] { return lookUp.answered(*this); }, lookUpPromisedMs()))
        << "not answered when asked again (the notice reads " << shown("标签EX_195") << ")";
    EXPECT_GE(clinic->Received(lookUp.type).size(), asked + 2);
}

INSTANTIATE_TEST_SUITE_P(LookUps,
                         LostLookUpScreen,
                         testing::ValuesIn(lostLookUps()),
                         [](const testing::TestParamInfo<LostLookUp>& info) {
                             std::string name = info.param.type;
                             return name.substr(name.find('_') + 1);
                         });

} // namespace
