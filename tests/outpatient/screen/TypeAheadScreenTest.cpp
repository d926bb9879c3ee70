#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Herbs typed into the prescription's tiles as a doctor types who does not wait for the screen: the letters, Enter,
// the dose and Enter, whatever the clinic's answers take. An Enter that comes before the answer to the letters in the
// box takes that answer's first herb when it comes, and the dose typed after it goes to that herb.

namespace {

using Doses = std::vector<std::pair<std::string, std::string>>;

class HerbTiles : public OutpatientScreenFixture
{
protected:
    // Where the name of the first row's tile is drawn.
    QPoint tileName(int column)
    {
        AdvancedGridEx& tiles = page().prescription.prescriptionGrid;
        const std::optional<QPoint> at = GridInspector::ElementPoint(tiles, 0, column, 0);
        return at ? GridInspector::MouseTarget(tiles)->mapToGlobal(*at) : QPoint(-1, -1);
    }

    // Each herb of the prescription with its dose, in order.
    Doses doses() const
    {
        Doses herbs;
        for (const Text& line : page().consultation.herbLines) {
            JsonObject herb;
            herb.Parse(line);
            herbs.emplace_back(herb.GetString("tcmname").ToUtf8(), herb.GetString("qty").ToUtf8());
        }
        return herbs;
    }

    static Doses saved(const Json::Value& save)
    {
        const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
        Doses herbs;
        for (const Text& line : Text::FromUtf8(TextMember(record, "project_2")).Split(Text("//"))) {
            const Json::Value herb = ParseJsonObject(line.ToUtf8()).value_or(Json::Value());
            herbs.emplace_back(TextMember(herb, "tcmname"), TextMember(herb, "qty"));
        }
        return herbs;
    }

    // Her visit open, the first tile clicked: its box takes the herb's letters.
    void clickHerFirstTile()
    {
        openHerVisit();
        ASSERT_FALSE(HasFatalFailure());
        EditBoxEx& herb = page().prescription.herbEntryEdit;
        scrollFormTo([&] { return QRect(tileName(0), QSize(1, 1)); }, "the first tile");
        clickAt(tileName(0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()));
    }

    static constexpr const char* kHerVisit = "MZ20261217010";
};

class HerbTilesTypedAhead : public HerbTiles, public testing::WithParamInterface<int>
{
};

std::string printed(const Doses& doses)
{
    std::string text;
    for (const auto& [name, dose] : doses) {
        text += name + " " + dose + "; ";
    }
    return text;
}

TEST_P(HerbTilesTypedAhead, EachHerbIsTakenWithItsOwnDose)
{
    clickHerFirstTile();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    EditBoxEx& herb = p.prescription.herbEntryEdit;

    clinic->DelayReplies(std::chrono::milliseconds(GetParam()));
    // 甘草 by its initials with 13 g, then 黄连 with 6 g.
    typeAtAPersonsPace("gc\n13\nhl\n6\n");
    const Doses typed{{"甘草", "13"}, {"黄连", "6"}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return doses() == typed; }, lookUpPromisedMs())) << printed(doses());
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbCellElement == 0 && herb.Widget()->hasFocus(); },
                                lookUpPromisedMs()))
        << "the box did not move on to the next tile";
    EXPECT_TRUE(herb.GetAttribute(EditBoxEx::kText).ToText().IsEmpty());
    shot("typed-ahead");

    clinic->DelayReplies(std::chrono::milliseconds(0));
    const Json::Value save = saveAndLeave(kHerVisit);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(saved(save), typed) << printed(saved(save));
}

std::string delayName(const testing::TestParamInfo<int>& info)
{
    return "Replies" + std::to_string(info.param) + "msLate";
}

INSTANTIATE_TEST_SUITE_P(Delays, HerbTilesTypedAhead, testing::Values(0, 300, 1000), delayName);

// Every reply 3 s late: the letters of the second herb, kept behind the first herb's Enter, are typed into the next
// tile's box when the first answer comes, and its list is asked once, for the two letters, not for the first alone
// and then for both. Both herbs are taken with their doses, and the save carries them.
TEST_F(HerbTiles, KeysGivenBackAskTheListOnceForTheLettersTheyType)
{
    clickHerFirstTile();
    ASSERT_FALSE(HasFatalFailure());
    const size_t before = clinic->Received("outpatient_1002").size();

    clinic->DelayReplies(std::chrono::milliseconds(3000));
    typeAtAPersonsPace("hq\n12\ngc\n9\n");
    const Doses typed{{"黄芪", "12"}, {"甘草", "9"}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return doses() == typed; }, lookUpPromisedMs())) << printed(doses());
    shot("second-herb-taken");
    std::vector<std::string> asked;
    const std::vector<Json::Value> searches = clinic->Received("outpatient_1002");
    for (size_t i = before; i < searches.size(); ++i) {
        asked.push_back(TextMember(searches[i], "conditions"));
    }
    // "h" went as it was typed, and "hq" once its answer came; the keys given back then asked for "gc" alone.
    EXPECT_EQ(asked, (std::vector<std::string>{"h", "hq", "gc"}));

    clinic->DelayReplies(std::chrono::milliseconds(0));
    const Json::Value save = saveAndLeave(kHerVisit);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(saved(save), typed) << printed(saved(save));
}

} // namespace
