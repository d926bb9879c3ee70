/*
 * Walks the template library from categories to formula lists to a single formula, then saves a
 * new formula and finds it again the same way. Categories are asked by ID, but formula lists and
 * saves name their place by zero-based positions, so the two kinds of number must not be mixed.
 * Herb lines travel as JSON objects each followed by "&&". The save test passes its result through
 * the list and detail requests, so it depends on both working.
 */
#include "clinic/ClinicFixture.h"
#include "common/JsonObject.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>

// The template library's messages against the clinic's categories and formulas (clinic_data.json): top
// categories "经典名方" (ID 1) and "本院协定方" (ID 2); under "经典名方" "补益剂" (11), "和解剂" (12), "解表剂" (13).

namespace {

class ClinicTemplates : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // Keeps the order of the rows, so comparing the result checks sorting as well as content.
    static std::vector<std::string> names(const std::vector<Json::Value>& list)
    {
        std::vector<std::string> result;
        for (const Json::Value& row : list) {
            result.push_back(TextMember(row, "name"));
        }
        return result;
    }
};

} // namespace

TEST_F(ClinicTemplates, CategoriesAnswerTheChildrenOfTheAskedParentWithItsId)
{
    // "-1" asks for the top categories, which have no parent; the reply repeats it as its "ID".
    Request_outpatient_9000(Text("-1"));
    const Json::Value top = next();
    EXPECT_EQ(member(top, "type"), "outpatient_9000");
    EXPECT_EQ(member(top, "ID"), "-1");
    EXPECT_EQ(names(rowsOf(top)), (std::vector<std::string>{"经典名方", "本院协定方"}));
    EXPECT_EQ(TextMember(rowsOf(top)[0], "notes"), "历代医家常用方剂//按功用分类");

    Request_outpatient_9000(Text("1"));
    const Json::Value left = next();
    EXPECT_EQ(member(left, "ID"), "1");
    EXPECT_EQ(names(rowsOf(left)), (std::vector<std::string>{"补益剂", "和解剂", "解表剂"}));
}

TEST_F(ClinicTemplates, FormulaListsAreAskedByThePositionsOfThePair)
{
    // Positions count from 0: this pair is "经典名方" and its first child "补益剂", whose IDs are 1 and
    // 11.
    Request_outpatient_9001(Text("0"), Text("0"));
    EXPECT_EQ(names(rowsOf(next())), (std::vector<std::string>{"四君子汤", "四物汤", "六味地黄丸"}));
    // A pair that is not there answers an empty list.
    Request_outpatient_9001(Text("1"), Text("5"));
    EXPECT_TRUE(rowsOf(next()).empty());
}

TEST_F(ClinicTemplates, AFormulaComesWithItsHerbLinesEachFollowedByTheSeparator)
{
    Request_outpatient_9002(Text("FM01"));
    const Json::Value reply = next();
    const std::optional<Json::Value> formula = ParseJsonObject(member(reply, "data"));
    ASSERT_TRUE(formula.has_value());
    EXPECT_EQ(TextMember(*formula, "name"), "四君子汤");
    const std::string ingredients = TextMember(*formula, "ingredients");
    // The separator also follows the last herb line.
    EXPECT_EQ(ingredients.substr(ingredients.size() - 2), "&&");
    EXPECT_NE(ingredients.find(R"("tcmname":"党参")"), std::string::npos);
}

TEST_F(ClinicTemplates, HerbSearchGivesIdNameAndOrigin)
{
    Request_outpatient_template_1002(Text("当归"));
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    const std::vector<Json::Value> found = rowsOf(reply);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(TextMember(found[0], "ID"), "H0002");
    EXPECT_EQ(TextMember(found[0], "origin"), "甘肃岷县");
}

TEST_F(ClinicTemplates, ASavedFormulaIsKeptUnderItsPairAndListedAfterwards)
{
    JsonObject fields;
    for (const char* key : {"0", "1", "2", "3", "4"}) {
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address. Field "0" becomes the formula's name, as the reply shows.
        fields.SetString(key, key == std::string("0") ? Text("当归补血汤") : Text("内容"));
    }
    JsonObject usage;
    usage.SetString("0", Text("煎服"));
    Request_outpatient_template_1003(
        Text("0-0"),
        fields.ToText(),
        Text(R"({"ID":"H0001","qty":"30","tcmname":"黄芪"}&&{"ID":"H0002","qty":"6","tcmname":"当归"}&&)"),
        usage);
    const Json::Value saved = next();
    EXPECT_EQ(member(saved, "state"), "1");
    EXPECT_EQ(member(saved, "name"), "当归补血汤");

    Request_outpatient_9001(Text("0"), Text("0"));
    const std::vector<Json::Value> list = rowsOf(next());
    // The pair held three formulas before, so the new one is the fourth and sits at the end.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(TextMember(list[3], "name"), "当归补血汤");
    Request_outpatient_9002(Text::FromUtf8(TextMember(list[3], "ID")));
    const std::optional<Json::Value> formula = ParseJsonObject(member(next(), "data"));
    ASSERT_TRUE(formula.has_value());
    // The herb lines come back exactly as they were sent, closing separator included.
    EXPECT_EQ(TextMember(*formula, "ingredients"),
              R"({"ID":"H0001","qty":"30","tcmname":"黄芪"}&&{"ID":"H0002","qty":"6","tcmname":"当归"}&&)");
}

TEST_F(ClinicTemplates, AFormulaUnderAPairThatIsNotThereIsRefused)
{
    JsonObject fields;
    fields.SetString("0", Text("无名方"));
    JsonObject usage;
    usage.SetString("0", Text("煎服"));
    // In turn: a missing top category, a missing child, an empty text, a single position and
    // positions that are not numbers. The trace names the failing one.
    for (const char* parent : {"9-0", "0-9", "", "0", "a-b"}) {
        SCOPED_TRACE(parent);
        Request_outpatient_template_1003(Text(parent), fields.ToText(), Text(), usage);
        EXPECT_EQ(member(next(), "state"), "0");
    }
}
