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

class HerbTilesTypedAhead : public OutpatientScreenFixture, public testing::WithParamInterface<int>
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

    static constexpr const char* kHerVisit = "MZ20261217010";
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
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    scrollFormTo([&] { return QRect(tileName(0), QSize(1, 1)); }, "the first tile");
    clickAt(tileName(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()));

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

} // namespace
