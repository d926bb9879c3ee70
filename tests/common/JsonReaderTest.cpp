/*
 * Checks reading JSON text with a bound on nesting, and the measuring pass that counts what a text
 * holds. Read takes a text, a root value to fill and options, and reports an Outcome instead of
 * throwing, on a worker thread too. Measure takes limits and returns the counts it reached. Both
 * must tell brackets inside strings from real nesting, so several inputs are built around quotes
 * and backslashes.
 */
#include "common/JsonReader.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// Builds arrays nested depth times around inner: nested(2) gives [[1]].
std::string nested(size_t depth, const std::string& inner = "1")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

} // namespace

TEST(JsonReader, OutcomesByDepthAndForm)
{
    struct Case
    {
        const char* name;
        std::string text;
        int maxDepth;
        bool strict;
        JsonReader::Outcome outcome;
    };
    using O = JsonReader::Outcome;
    // A text that is both too deep and malformed, such as the run of opening braces, is reported
    // as TooDeep and not as NotJson. The row with brackets inside strings nests only once, so it
    // passes a limit of 2, while the three nested objects exceed that same limit.
    const Case cases[] = {
        {"flat object", R"({"type":"version","state":"1"})", 128, false, O::Read},
        {"at the limit", nested(128), 128, false, O::Read},
        {"one past the limit", nested(129), 128, false, O::TooDeep},
        {"past the parser's own limit", nested(1200), 128, false, O::TooDeep},
        {"open only", std::string(100000, '{'), 128, false, O::TooDeep},
        {"brackets inside strings do not nest",
         "[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]",
         2,
         false,
         O::Read},
        {"a lower limit of its own", R"({"a":{"b":{"c":1}}})", 2, false, O::TooDeep},
        {"not JSON", "{not json", 128, false, O::NotJson},
        {"empty", "", 128, false, O::NotJson},
        {"strict refuses a comment", "// c\n{}", 128, true, O::NotJson},
        {"strict refuses trailing text", "{} {}", 128, true, O::NotJson},
        {"lenient takes a comment", "// c\n{}", 128, false, O::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root starts as 7 so that the null check below proves Read cleared it; a default
        // value would be null already.
        Json::Value root(7);
        EXPECT_EQ(JsonReader::Read(c.text, root, {.strict = c.strict, .maxDepth = c.maxDepth}), c.outcome);
        if (c.outcome == O::TooDeep) {
            EXPECT_TRUE(root.isNull());
        }
    }
}

// A worker thread reads the same way: nothing it is given throws past Read (a thread ended by an exception ends
// the program).
TEST(JsonReader, NothingThrowsOnAWorkerThread)
{
    JsonReader::Outcome outcomes[3] = {};
    std::thread worker([&outcomes] {
        Json::Value root;
        // The object around the arrays adds a level, making 1201, and no options are given, so the
        // default limit has to catch it. The same root then serves the next two reads, so the last
        // one also shows that a refused text leaves it usable.
        outcomes[0] = JsonReader::Read("{\"choices\":" + nested(1200) + "}", root);
        outcomes[1] = JsonReader::Read(std::string(300000, '['), root);
        outcomes[2] = JsonReader::Read(R"({"choices":[{"delta":{"content":"桂枝汤"}}]})", root);
    });
    // The results may be read only after the join, which also orders the worker's writes before
    // the checks.
    worker.join();
    EXPECT_EQ(outcomes[0], JsonReader::Outcome::TooDeep);
    EXPECT_EQ(outcomes[1], JsonReader::Outcome::TooDeep);
    EXPECT_EQ(outcomes[2], JsonReader::Outcome::Read);
}

// The count before a parse: values and depth outside strings only, a string's bytes to its closing quote (one
// that no backslash escapes), and a count past its limit stops the pass one above it.
TEST(JsonReader, MeasuresValuesDepthAndStringBytes)
{
    struct Case
    {
        const char* name;
        std::string text;
        JsonReader::Extent stop;
        JsonReader::Extent seen;
    };
    constexpr int64_t kAny = 1'000'000;
    // Each row gives the limits, then the expected counts, as depth, values and string bytes.
    // Values rise by one at each opening bracket or brace and at each comma outside strings: [1,
    // 2, 3, 4] with a limit of 2 stops at 3. String bytes take in backslashes and the closing
    // quote but not the opening one: "a\"b" counts 5 and "c\\" counts 4, which makes the 9 of the
    // second row.
    const Case cases[] = {
        {"an object", R"({"a":"x"})", {64, kAny, kAny}, {1, 1, 4}},
        {"an escaped quote and an escaped backslash", R"(["a\"b", "c\\", [1]])", {64, kAny, kAny}, {2, 4, 9}},
        {"brackets and commas inside a string", R"(["[{,", 1])", {64, kAny, kAny}, {1, 2, 4}},
        {"three backslashes, then a quote", R"(["\\\"x"])", {64, kAny, kAny}, {1, 1, 6}},
        {"four backslashes close the string", R"(["\\\\", [2]])", {64, kAny, kAny}, {2, 3, 5}},
        {"a string left open", R"(["ab, [)", {64, kAny, kAny}, {1, 1, 5}},
        {"string bytes past their limit", R"(["abcdef", [[[[1]]]]])", {64, kAny, 3}, {1, 1, 4}},
        {"values past their limit", R"([1, 2, 3, 4])", {64, 2, kAny}, {1, 3, 0}},
        {"depth past its limit", R"([[["deep"]]])", {2, kAny, kAny}, {3, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonReader::Extent seen = JsonReader::Measure(c.text, c.stop);
        EXPECT_EQ(seen.depth, c.seen.depth);
        EXPECT_EQ(seen.values, c.seen.values);
        EXPECT_EQ(seen.stringBytes, c.seen.stringBytes);
    }
}
