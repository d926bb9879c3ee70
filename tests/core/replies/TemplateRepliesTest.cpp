/*
 * Checks the parsers for template categories, formulas and herb searches, whose "data" is text
 * holding further JSON. Category and herb search rows are cut at "|", a formula's herb lines at
 * "&&", and a category row stays text until ParseTemplateCategory reads it. Replies are built from
 * raw JSON, or through JsonObject where the nesting would need two levels of escaping.
 */
#include "core/replies/TemplateReplies.h"

#include "common/JsonObject.h"

#include <gtest/gtest.h>
#include <string>

namespace {

ServerReply reply(const std::string& json)
{
    return ServerReply::FromText(Text::FromUtf8(json));
}

// Turns the texts into plain strings so that a whole list is compared, and printed on failure, in
// one expectation.
std::vector<std::string> utf8(const TextArray& texts)
{
    std::vector<std::string> out;
    for (const Text& text : texts) {
        out.push_back(text.ToUtf8());
    }
    return out;
}

} // namespace

TEST(TemplateReplies, OnlyTheExactMinusOneIsTheTopLevel)
{
    struct Case
    {
        const char* json;
        bool top;
    };
    // The near misses matter: "-10" begins with "-1" and "-1 " only differs by a space, so neither
    // a prefix match nor a trimmed comparison would pass.
    const Case cases[] = {{R"({"ID":"-1","data":""})", true},
                          {R"({"ID":"12","data":""})", false},
                          {R"({"data":""})", false},
                          {R"({"ID":"-10","data":""})", false},
                          {R"({"ID":"-1 ","data":""})", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ParseTemplateCategoryList(reply(c.json)).topLevel, c.top);
    }
}

TEST(TemplateReplies, CategoryRowsKeepTheirOrderAndTheirTexts)
{
    // Three edge cases in one reply: the "|" within the notes does not cut the row, the spaces
    // around the separator are trimmed, and the "|" at the end adds no third row.
    const TemplateCategoryList list = ParseTemplateCategoryList(reply(
        R"({"ID":"-1","data":"{\"ID\":\"1\",\"name\":\"经典名方\",\"notes\":\"a|b\"} | {\"ID\":\"2\",\"name\":\"协定方\"}|"})"));
    ASSERT_EQ(list.rows.Count(), 2u);
    EXPECT_EQ(list.rows.Get(0).ToUtf8(), R"({"ID":"1","name":"经典名方","notes":"a|b"})");
    const TemplateCategory first = ParseTemplateCategory(list.rows.Get(0));
    EXPECT_EQ(first.id.ToUtf8(), "1");
    EXPECT_EQ(first.notes.ToUtf8(), "a|b");
    // The second row has no "notes" member, which reads as an empty text.
    EXPECT_EQ(ParseTemplateCategory(list.rows.Get(1)).notes.ToUtf8(), "");
}

TEST(TemplateReplies, HerbLinesAreCutAtTheWholeSeparatorOnly)
{
    struct Case
    {
        const char* ingredients;
        std::vector<std::string> lines;
    };
    // Blank pieces are dropped, so a closing "&&" adds no line and " && && " gives none at all.
    const Case cases[] = {
        {R"({"tcmname":"甘草"}&&{"tcmname":"当归"}&&)", {R"({"tcmname":"甘草"})", R"({"tcmname":"当归"})"}},
        // A single "&" inside a line stays in it.
        {R"({"tcmname":"A&B"}&&{"tcmname":"C"})", {R"({"tcmname":"A&B"})", R"({"tcmname":"C"})"}},
        {"", {}},
        {" && && ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ingredients);
        JsonObject formula;
        formula.SetString("name", "方");
        formula.SetString("ingredients", c.ingredients);
        JsonObject message;
        message.SetString("type", "outpatient_9002");
        // The formula goes in as text, not as a nested object, so ParseFormula has to parse JSON
        // twice: the message first, then its "data".
        message.SetString("data", formula.ToText());
        const Formula parsed = ParseFormula(ServerReply::FromText(message.ToText()));
        EXPECT_EQ(parsed.name.ToUtf8(), "方");
        EXPECT_EQ(utf8(parsed.herbLines), c.lines);
    }
}

TEST(TemplateReplies, AFormulaThatIsNotAnObjectLeavesEveryFieldEmpty)
{
    const Formula formula = ParseFormula(reply(R"({"type":"outpatient_9002","data":"not json"})"));
    EXPECT_TRUE(formula.name.IsEmpty());
    EXPECT_TRUE(formula.herbLines.empty());
}

TEST(TemplateReplies, HerbSearchRowsOnlyOnSuccess)
{
    const HerbSearchReply found = ParseHerbSearchReply(reply(
        R"({"state":"1","data":" {\"ID\":\"H1\",\"name\":\"黄芪\",\"origin\":\"甘肃\"} | {\"ID\":\"H2\",\"name\":\"当归\"} "})"));
    ASSERT_TRUE(found.succeeded);
    ASSERT_EQ(found.rows.size(), 2u);
    EXPECT_EQ(found.rows[0].origin.ToUtf8(), "甘肃");
    EXPECT_EQ(found.rows[1].id.ToUtf8(), "H2");
    // The failed reply carries a readable row on purpose: the state alone must keep the rows
    // empty.
    const HerbSearchReply failed = ParseHerbSearchReply(reply(R"({"state":"0","data":"{\"ID\":\"H1\"}"})"));
    EXPECT_FALSE(failed.succeeded);
    EXPECT_TRUE(failed.rows.empty());
}

TEST(TemplateReplies, ASavedFormulaNamesItselfOnlyOnSuccess)
{
    const FormulaSaved saved = ParseFormulaSaved(reply(R"({"state":"1","name":"四君子汤"})"));
    EXPECT_TRUE(saved.succeeded);
    EXPECT_EQ(saved.name.ToUtf8(), "四君子汤");
    EXPECT_FALSE(ParseFormulaSaved(reply(R"({"state":"2","name":"x"})")).succeeded);
}
