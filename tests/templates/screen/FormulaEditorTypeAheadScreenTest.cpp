#include "common/JsonObject.h"
#include "common/TextArray.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "templates/HerbTemplateEditorWindow.h"
#include "templates/screen/FormulaEditorScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <string>
#include <utility>
#include <vector>

// A formula's herbs typed as a doctor types who does not wait for the screen: the letters, Enter, the quantity and
// Enter, whatever the clinic's answers take. An Enter before the answer to the letters in the box takes that answer's
// first herb when it comes, and the quantity typed after it goes to that herb, as 添加方剂 stores it. Pictures:
// <size>-FormulaEditorTypeAhead-*.png.

namespace {

using Quantities = std::vector<std::pair<std::string, std::string>>;

class FormulaEditorTypeAhead : public FormulaEditorScreenFixture, public testing::WithParamInterface<int>
{
protected:
    static Quantities herbsOf(const TextArray& lines)
    {
        Quantities herbs;
        for (const Text& line : lines) {
            JsonObject herb;
            herb.Parse(line);
            herbs.emplace_back(herb.GetString("tcmname").ToUtf8(), herb.GetString("qty").ToUtf8());
        }
        return herbs;
    }

    Quantities typed() { return herbsOf(editor().herbLineTexts); }

    static std::string printed(const Quantities& herbs)
    {
        std::string text;
        for (const auto& [name, quantity] : herbs) {
            text += name + " " + quantity + "; ";
        }
        return text;
    }
};

TEST_P(FormulaEditorTypeAhead, EachHerbIsTakenWithItsOwnQuantity)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeName("快手方");
    ASSERT_FALSE(HasFatalFailure());
    clickFreeHerbTile();
    ASSERT_FALSE(HasFatalFailure());

    clinic->DelayReplies(std::chrono::milliseconds(GetParam()));
    typeAtAPersonsPace("gc\n13\nhl\n6\n");
    const Quantities herbs{{"甘草", "13"}, {"黄连", "6"}};
    ASSERT_TRUE(eventually([&] { return typed() == herbs; })) << printed(typed());
    EXPECT_TRUE(eventually([&] { return e.herbEntryPart == 0 && e.herbEntryEdit.Widget()->hasFocus(); }))
        << "the box did not move on to the next tile";
    EXPECT_TRUE(e.herbEntryEdit.GetText().IsEmpty()) << e.herbEntryEdit.GetText().ToUtf8();
    shot("typed-ahead");

    clinic->DelayReplies(std::chrono::milliseconds(0));
    const size_t saves = clinic->Received("outpatient_template_1003").size();
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_template_1003").size() == saves + 1; }));
    const Quantities stored = herbsOf(
        Text::FromUtf8(TextMember(clinic->Received("outpatient_template_1003").back(), "data_2")).Split(Text("&&")));
    EXPECT_EQ(stored, herbs) << printed(stored);
}

std::string delayName(const testing::TestParamInfo<int>& info)
{
    return "Replies" + std::to_string(info.param) + "msLate";
}

INSTANTIATE_TEST_SUITE_P(Delays, FormulaEditorTypeAhead, testing::Values(0, 300, 1000), delayName);

} // namespace
