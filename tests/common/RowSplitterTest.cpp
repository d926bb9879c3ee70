/*
 * Checks three ways of cutting a list into trimmed, non-empty pieces. Split cuts at any one of the
 * separator characters, but not inside the strings of a JSON row; SplitAtSequence cuts wherever
 * the whole separator stands; SplitOutsideStrings cuts at the whole separator outside JSON
 * strings. For lists with no separator inside a string, Text::Split is the reference that Split
 * must agree with. Where a row cannot be read as JSON, cutting falls back to the plain way, and
 * the row cap holds on each of these paths of Split.
 */
#include "common/RowSplitter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(RowSplitter, KeepsSeparatorsInsideJsonStrings)
{
    // The first address holds a bare separator and then an escaped quote followed by another.
    // Taking \" for the end of the string would cut the row at that second separator.
    const Text list = R"({"name":"张三","address":"北京|朝阳 A\"|座"}|{"name":"李四","address":"上海"})";
    const TextArray expected = {R"({"name":"张三","address":"北京|朝阳 A\"|座"})",
                                R"({"name":"李四","address":"上海"})"};
    EXPECT_EQ(RowSplitter::Split(list, "|"), expected);

    // The doubled backslashes put the JSON escapes \r\n in the string, not real line breaks. Only
    // the real CR and LF between the rows cut, and the pair at the end adds no empty row.
    const Text catalogue = "{\"name\":\"a\\r\\n|b\"}\r\n{\"name\":\"c\"}\r\n";
    const TextArray rows = RowSplitter::Split(catalogue, "\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], Text("{\"name\":\"a\\r\\n|b\"}"));
}

TEST(RowSplitter, MatchesTextSplitForListsWithoutSeparatorsInStrings)
{
    struct Case
    {
        const char* name;
        Text list;
        Text separators;
    };
    // In quoteOutsideJson the quote stands in a row that is not JSON, so it hides no separator and
    // the list gives three pieces. In loneLf a single LF cuts although the separators are "\r\n",
    // because each character counts by itself.
    const Case cases[] = {
        {"empty", "", "|"},
        {"onlySeparator", "|", "|"},
        {"blanks", "  \u3000 ", "|"},
        {"rows", R"({"a":"1"}|{"b":"2"}|)", "|"},
        {"padded", " {\"a\":\"1\"} |\u3000{\"b\":[1,2]}\u3000||", "|"},
        {"crlf", "{\"a\":\"1\"}\r\n\r\n{\"b\":\"x y\"}\r\n", "\r\n"},
        {"loneLf", "{\"a\":\"1\"}\n{\"b\":\"2\"}", "\r\n"},
        {"imageUrls", "http://h/1.jpg|http://h/2.jpg", "|"},
        {"quoteOutsideJson", "say \"hi|there|x", "|"},
        {"arrays", "[1,\"a\"]|[2]", "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowSplitter::Split(c.list, c.separators), c.list.Split(c.separators));
    }
}

TEST(RowSplitter, UnclosedStringFallsBackToPlainCutting)
{
    // The string after "a" lacks its closing quote and would run across the separator to the quote
    // before b. The list must still give the three pieces of a plain cut.
    const Text list = R"({"a":"x}|{"b":1}|{"c":2})";
    EXPECT_EQ(RowSplitter::Split(list, "|"), list.Split("|"));
    // Rows before the malformed one keep their separators.
    const Text mixed = R"({"a":"p|q"}|{"b":"open}|{"c":"1"})";
    const TextArray expected = {R"({"a":"p|q"})", R"({"b":"open})", R"({"c":"1"})"};
    EXPECT_EQ(RowSplitter::Split(mixed, "|"), expected);
}

TEST(RowSplitter, SplitAtSequenceCutsOnlyAtTheWholeSeparator)
{
    struct Case
    {
        const char* list;
        const char* separator;
        std::vector<std::string> pieces;
    };
    // "a&&b" stays whole because two of the three characters are no separator. An empty separator
    // gives no pieces at all, whereas SplitOutsideStrings returns the text whole in that case.
    const Case cases[] = {
        {"推拿十次卡&&&针灸 & 艾灸&&&", "&&&", {"推拿十次卡", "针灸 & 艾灸"}},
        {"a&&b&&&c", "&&&", {"a&&b", "c"}},
        {" 黄芪 && && 当归 ", "&&", {"黄芪", "当归"}},
        {"1/2//3", "//", {"1/2", "3"}},
        {"", "&&&", {}},
        {"whole", "", {}},
    };
    for (const Case& c : cases) {
        const TextArray pieces = RowSplitter::SplitAtSequence(Text::FromUtf8(c.list), Text::FromUtf8(c.separator));
        std::vector<std::string> texts;
        for (const Text& piece : pieces) {
            texts.push_back(piece.ToUtf8());
        }
        EXPECT_EQ(texts, c.pieces) << c.list << " at " << c.separator;
    }
}

// A list brings at most kMaxRows rows, whichever way it is cut: the rest of a hostile list is not read.
TEST(RowSplitter, NoListGivesMoreThanTheRowCap)
{
    std::string plain;
    std::string json;
    // This string is never closed, so the list goes through the plain fallback, where the cap must
    // hold as well.
    std::string unclosed = "{\"a\":\"";
    // Ten rows more than the cap, so a list that was not limited would show in the size.
    for (size_t i = 0; i < RowSplitter::kMaxRows + 10; ++i) {
        plain += "1|";
        json += "{\"n\":\"|\"}|";
        unclosed += "x|";
    }
    for (const std::string& list : {plain, json, unclosed}) {
        const TextArray rows = RowSplitter::Split(Text::FromUtf8(list), Text("|"));
        EXPECT_EQ(rows.size(), RowSplitter::kMaxRows);
    }
    // The last row kept must be one row, not the rest of the list joined to it.
    EXPECT_EQ(RowSplitter::Split(Text::FromUtf8(json), Text("|")).back().ToUtf8(), "{\"n\":\"|\"}");
    EXPECT_EQ(RowSplitter::SplitAtSequence(Text::FromUtf8(plain), Text("|")).size(), RowSplitter::kMaxRows);
}

TEST(RowSplitter, SplitOutsideStringsCutsAtTheWholeSeparatorOutsideJsonStrings)
{
    struct Case
    {
        const char* text;
        const char* separator;
        std::vector<Text> pieces;
    };
    // Matches are taken from the left and do not overlap: "a///b" is cut at the first two slashes,
    // and the third begins the next piece, "/b". In the piece with a\"// the escaped quote leaves
    // the string open, so the slashes after it do not cut. The line breaks around "//" in the [1]
    // case are trimmed away.
    const std::vector<Case> cases = {
        {"a//b", "//", {"a", "b"}},
        {"a/b//c", "//", {"a/b", "c"}},
        {" a // // b ", "//", {"a", "b"}},
        {R"({"qty":"1/2"}//{"tisane":"先煎//后下"})", "//", {R"({"qty":"1/2"})", R"({"tisane":"先煎//后下"})"}},
        {R"({"n":"a\"//"}//x)", "//", {R"({"n":"a\"//"})", "x"}},
        {"a///b", "//", {"a", "/b"}},
        {"", "//", {}},
        {R"({"1":"a|b"}|{"1":"c"}|)", "|", {R"({"1":"a|b"})", R"({"1":"c"})"}},
        {R"({"p":"x&&&y"}&&&{"p":"z"}&&&)", "&&&", {R"({"p":"x&&&y"})", R"({"p":"z"})"}},
        {"{\"a\":\"]\\r\\n\"}\r\n//\r\n[1]", "//", {"{\"a\":\"]\\r\\n\"}", "[1]"}},
        {"whole//text", "", {"whole//text"}},
        // A string that never closes: the rest is cut the plain way.
        {R"({"a":"p//q"}//{"b":"open}//{"c":"1"})", "//", {R"({"a":"p//q"})", R"({"b":"open})", R"({"c":"1"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextArray pieces = RowSplitter::SplitOutsideStrings(Text::FromUtf8(c.text), Text(c.separator));
        EXPECT_EQ(std::vector<Text>(pieces.begin(), pieces.end()), c.pieces);
    }
}

// A row that cannot be read is cut at its first separator, as a plain list would cut it: one row, and the rows after
// it stay whole, a separator inside their strings included.
TEST(RowSplitter, AnUnreadableRowIsOneRowAndTheRowsAfterItStayWhole)
{
    struct Case
    {
        const char* name;
        const char* list;
        std::vector<std::string> rows;
    };
    // After an unreadable row is cut at its first separator, reading starts afresh behind it. In
    // strayQuote the first row ends as {"n":"x, and the next is read as JSON again, so its a|b
    // stays whole. In neverClosed this happens twice: {"n":"x is cut off, then y, which is no JSON
    // either, and then {"n":"c|d"} comes out whole.
    const Case cases[] = {
        {"garbage", R"(garbage-row|{"n":"a|b"})", {"garbage-row", R"({"n":"a|b"})"}},
        {"strayQuote", R"({"n":"x|{"n":"a|b"}|{"n":"c"})", {R"({"n":"x)", R"({"n":"a|b"})", R"({"n":"c"})"}},
        {"strayQuoteInAnObject", R"({"x"y"|{"n":"a|b"})", {R"({"x"y")", R"({"n":"a|b"})"}},
        {"quoteAfterTheObject", R"({"n":"x"}y"|{"n":"a|b"})", {R"({"n":"x"}y")", R"({"n":"a|b"})"}},
        {"unclosedObject", R"({"n":"x"|{"n":"a|b"})", {R"({"n":"x")", R"({"n":"a|b"})"}},
        {"neverClosed",
         R"({"n":"a|b"}|{"n":"x|y|{"n":"c|d"})",
         {R"({"n":"a|b"})", R"({"n":"x)", "y", R"({"n":"c|d"})"}},
        {"crlf", "{\"n\":\"x\r\n{\"n\":\"a\"}\r\n{\"n\":\"b\"}", {"{\"n\":\"x", "{\"n\":\"a\"}", "{\"n\":\"b\"}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows;
        // All three characters separate singly, so one call serves the pipe cases and the CRLF
        // case; the empty piece between CR and LF is dropped.
        for (const Text& row : RowSplitter::Split(Text::FromUtf8(c.list), Text("|\r\n"))) {
            rows.push_back(row.ToUtf8());
        }
        EXPECT_EQ(rows, c.rows);
    }
}
