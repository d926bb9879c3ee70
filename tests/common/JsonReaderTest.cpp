#include "common/JsonReader.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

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
        outcomes[0] = JsonReader::Read("{\"choices\":" + nested(1200) + "}", root);
        outcomes[1] = JsonReader::Read(std::string(300000, '['), root);
        outcomes[2] = JsonReader::Read(R"({"choices":[{"delta":{"content":"桂枝汤"}}]})", root);
    });
    worker.join();
    EXPECT_EQ(outcomes[0], JsonReader::Outcome::TooDeep);
    EXPECT_EQ(outcomes[1], JsonReader::Outcome::TooDeep);
    EXPECT_EQ(outcomes[2], JsonReader::Outcome::Read);
}
