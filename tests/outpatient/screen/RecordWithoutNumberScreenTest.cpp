#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/clinic/ClinicVisits.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>
#include <vector>

// Visits picked in the waiting list while the clinic's records carry no "medical_record_number" (nothing promises
// that they do): the record a pick asks for fills the form whole as that pick's answer, a pick made while another's
// record is on its way waits for it showing that it loads, and a pick made long after shows its own record.

namespace {

constexpr std::chrono::milliseconds kLookUpBound{1500};
// The visits of the day's list that have a stored record, by row.
constexpr int kChenJing = 4;
constexpr int kZhuYongkang = 5;
constexpr int kWuJunjie = 6;
constexpr int kZhaoLihua = 7;

class RecordWithoutNumberScreen : public OutpatientScreenFixture
{
protected:
    void SetUp() override
    {
        OutpatientScreenFixture::SetUp();
        shortenLookUpBound(kLookUpBound);
    }

    // The record the clinic keeps for the visit, as it answers it.
    Json::Value storedRecord(const char* number) const
    {
        Json::Value record;
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& visit : state.Data().Root()["visits"]) {
                if (TextMember(visit, "medical_record_number") == number) {
                    record = StoredRecord(state, visit);
                }
            }
        });
        return record;
    }

    static std::vector<std::string> herbNames(const std::vector<Text>& lines)
    {
        std::vector<std::string> names;
        for (const Text& line : lines) {
            JsonObject herb;
            herb.Parse(line);
            if (!herb.GetString("tcmname").IsEmpty()) {
                names.push_back(herb.GetString("tcmname").ToUtf8());
            }
        }
        return names;
    }

    // The form shows the visit's stored record whole: its complaint, diagnosis, herbs and amount, the form open to
    // the keys and the patient of that visit.
    bool recordWhole(const char* number, const char* name) const
    {
        const OutpatientPage& p = page();
        const Json::Value record = storedRecord(number);
        std::vector<Text> stored;
        for (const Text& line : Text::FromUtf8(TextMember(record, "project_2")).Split(Text("//"))) {
            stored.push_back(line);
        }
        const Json::Value amounts = ParseJsonObject(TextMember(record, "amount_details")).value_or(Json::Value());
        std::vector<Text> shownHerbs(p.consultation.herbLines.begin(), p.consultation.herbLines.end());
        return p.consultation.loadedRecordNumber == Text(number) && !p.outpatientScrollBox.GetDisabled()
               && shown("编辑框EX_门诊_接诊_患者姓名") == name
               && moduleText("主诉").ToUtf8() == TextMember(record, "chief_complaint")
               && moduleText("诊断").ToUtf8() == TextMember(record, "diagnosis") && !stored.empty()
               && herbNames(shownHerbs) == herbNames(stored)
               && shown("编辑框EX_门诊_接诊_收费金额") == TextMember(amounts, "charge_amount");
    }

    void pick(int row) { clickAt(cellOnScreen(page().waitingListGrid, row, 0)); }
};

TEST_F(RecordWithoutNumberScreen, EachPickShowsItsOwnRecordWhole)
{
    clinic->StripMember("outpatient_1008", "medical_record_number");
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();

    // 吴俊杰, and 0.4 s later 赵丽华: hers is the record shown, whole, with nothing of his.
    pick(kWuJunjie);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_1008").size() == 1; }, lookUpPromisedMs()));
    QTest::qWait(400);
    pick(kZhaoLihua);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordWhole("MZ20261217008", "赵丽华"); }, lookUpPromisedMs()))
        << "her record is not shown whole: " << moduleText("主诉").ToUtf8();
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "失眠多梦两周"));
    EXPECT_TRUE(p.awaitingPaymentStamp.GetVisual());
    shot("second-pick-whole");

    // 朱永康's record on its way when 陈静 is picked: her pick waits for his record, which does not come; once it has
    // been given up at its bound her pick is served, and the form shows that hers loads, with her name and nothing of
    // his; hers follows.
    clinic->HoldReplies("outpatient_1008");
    pick(kZhuYongkang);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    QTest::qWait(400);
    pick(kChenJing);
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "朱永康") << "her pick did not wait for his record";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shown("编辑框EX_门诊_接诊_患者姓名") == "陈静" && clinic->Received("outpatient_1008").size() == 4;
        },
        lookUpPromisedMs()));
    // His record not read is told for its time before her loading is.
    EXPECT_TRUE(shown("标签EX_195") == "没有读到朱永康的病历，请再点一次该患者。"
                || shown("标签EX_195") == "正在加载患者信息，请稍后......")
        << "the notice reads " << shown("标签EX_195");
    EXPECT_TRUE(p.scrollRelayPanel.GetVisual());
    EXPECT_TRUE(p.outpatientScrollBox.GetDisabled());
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "腰膝酸软半年"));
    shot("pick-waits-loading");
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordWhole("MZ20261217005", "陈静"); }, lookUpPromisedMs()))
        << "her record is not shown whole: " << moduleText("主诉").ToUtf8();
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "腰膝酸软半年"));
    EXPECT_TRUE(p.dispensedStamp.GetVisual());

    // Long after (past the bound of every look-up before), 吴俊杰 again: his own record.
    QTest::qWait(static_cast<int>(kLookUpBound.count()) + 500);
    pick(kWuJunjie);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordWhole("MZ20261217007", "吴俊杰"); }, lookUpPromisedMs()))
        << "his record is not shown whole: " << moduleText("主诉").ToUtf8();
    EXPECT_FALSE(gridHolds(p.form.recordModuleGrid, "咳嗽痰多一周"));
    EXPECT_EQ(clinic->Received("outpatient_1008").size(), 5u);
}

} // namespace
