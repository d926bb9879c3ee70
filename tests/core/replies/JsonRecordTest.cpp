#include "core/replies/JsonRecord.h"

#include <gtest/gtest.h>

namespace {

struct Pair
{
    Text first;
    Text second;
};

constexpr JsonField<Pair> kPairFields[] = {{"a", &Pair::first}, {"b", &Pair::second}};

// A row read over a record that already holds "old" in both members.
struct ReadCase
{
    const char* row;
    bool read;
    const char* first;
    const char* second;
};

TEST(JsonRecord, ARowIsReadWholeOrNotAtAll)
{
    const ReadCase cases[] = {
        {R"({"a":"x","b":"y"})", true, "x", "y"},
        // A member the row lacks reads as empty, a number as its decimal text.
        {R"({"a":"x"})", true, "x", ""},
        {R"({"a":12,"b":"y","c":"z"})", true, "12", "y"},
        // A row cut short keeps nothing the parser read before the cut.
        {R"({"a":"x","b":)", false, "old", "old"},
        {"not json", false, "old", "old"},
        {"", false, "old", "old"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.row);
        Pair pair{Text("old"), Text("old")};
        EXPECT_EQ(ReadJsonFields<Pair>(Text::FromUtf8(c.row), pair, kPairFields), c.read);
        EXPECT_EQ(pair.first.ToUtf8(), c.first);
        EXPECT_EQ(pair.second.ToUtf8(), c.second);
        const Pair fresh = ReadJsonRecord<Pair>(Text::FromUtf8(c.row), kPairFields);
        EXPECT_EQ(fresh.first.ToUtf8(), c.read ? c.first : "");
        EXPECT_EQ(fresh.second.ToUtf8(), c.read ? c.second : "");
    }
}

} // namespace
