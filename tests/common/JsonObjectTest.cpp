/*
 * Checks how JsonObject writes and reads JSON text. Members go in through SetString, SetNull and
 * SetValue and come out of ToText or ToUtf8 as compact text in key order, while Parse fills an
 * object from text and GetString hands a member back as Text. The tables run several inputs
 * through one path, some of them out to text and back. The later tests fix what an object holds
 * after a parse that failed, which depends on how it failed.
 */
#include "common/JsonObject.h"

#include "common/ByteBuffer.h"

#include <gtest/gtest.h>

TEST(JsonObject, VersionRequestIsCompactWithSortedKeys)
{
    JsonObject message;
    message.SetString("type", "version");
    message.SetString("number", "1.0.0.22");
    const Text text = message.ToText();
    EXPECT_EQ(text, Text("{\"number\":\"1.0.0.22\",\"type\":\"version\"}"));
    ByteBuffer body;
    body.AppendUtf16(text);
    // The text is ASCII, so 38 characters are 38 UTF-16 units, and AppendUtf16 adds two bytes for
    // each: 76 bytes, with no byte order mark and no terminating zero.
    EXPECT_EQ(text.Length(), 38u);
    EXPECT_EQ(body.Size(), 76u);
}

TEST(JsonObject, MembersReachTheTextInKeyOrderWhateverTheSettingOrder)
{
    JsonObject message;
    message.SetString("type", "outpatient_1001");
    message.SetString("account", "13800000000");
    message.SetString("password", "");
    message.SetString("p", "0");
    // An empty password is still written as a member, not dropped, and "p" comes before "password"
    // because a prefix sorts first.
    EXPECT_EQ(message.ToUtf8(), R"({"account":"13800000000","p":"0","password":"","type":"outpatient_1001"})");

    // Compared as UTF-8 bytes: upper case before "_" before lower case, a prefix first, non-ASCII last.
    JsonObject keys;
    // The first bytes decide most of the order: "I" is 0x49, "_" 0x5F, "a" 0x61, "i" 0x69, and the
    // Chinese character starts with 0xE4. Empty values keep the expected text down to the keys.
    for (const char* key : {"中", "ab", "a", "_", "ID", "id"}) {
        keys.SetString(key, "");
    }
    EXPECT_EQ(keys.ToUtf8(), R"({"ID":"","_":"","a":"","ab":"","id":"","中":""})");
}

TEST(JsonObject, WritesNonAsciiUnescapedAndEscapesOnlyWhatJsonRequires)
{
    struct Case
    {
        const char* name;
        Text value;
        std::string expected;
    };
    // The control-character rows pass an explicit length of 3, since a u16string built from the
    // literal alone would end at the zero unit of "a\0b". Units 0x01 and 0x1F must be escaped, but
    // 0x7F goes out as it is. The last row is one character outside the basic plane, a surrogate
    // pair in UTF-16, and must come out as a single four-byte UTF-8 sequence.
    const Case cases[] = {
        {"chinese", "张三 中药", R"({"v":"张三 中药"})"},
        {"quotationMark", "他说\"好\"", R"({"v":"他说\"好\""})"},
        {"reverseSolidus", "a\\b", R"({"v":"a\\b"})"},
        {"solidusStaysPlain", "http://x/y", R"({"v":"http://x/y"})"},
        {"lineBreaks", "a\r\nb\tc", R"({"v":"a\r\nb\tc"})"},
        {"otherControls", Text(std::u16string(u"\x01\x1f\x7f", 3)), "{\"v\":\"\\u0001\\u001f\x7f\"}"},
        {"zeroUnit", Text(std::u16string(u"a\0b", 3)), R"({"v":"a\u0000b"})"},
        {"supplementary", "\xF0\x9F\x98\x80", "{\"v\":\"\xF0\x9F\x98\x80\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonObject object;
        object.SetString("v", c.value);
        EXPECT_EQ(object.ToUtf8(), c.expected);
        JsonObject back;
        // Reading the written text back shows that the escapes lose nothing, the zero unit
        // included. ASSERT stops here because the comparison below means nothing after a failed
        // parse.
        ASSERT_TRUE(back.Parse(object.ToUtf8()));
        EXPECT_EQ(back.GetString("v"), c.value);
    }
}

TEST(JsonObject, RecordTextInsideAStringHasItsQuotesEscaped)
{
    JsonObject amounts;
    amounts.SetString("prescription_amount", "36.00");
    amounts.SetString("item_amount", "0.00");
    amounts.SetString("charge_amount", "12.50");
    JsonObject message;
    message.SetString("type", "outpatient_1007");
    // ToText makes the record a plain string, so the message carries JSON inside a JSON string and
    // the receiver has to parse twice. SetValue would nest it as an object instead.
    message.SetString("amount_details", amounts.ToText());
    EXPECT_EQ(
        message.ToUtf8(),
        R"({"amount_details":"{\"charge_amount\":\"12.50\",\"item_amount\":\"0.00\",\"prescription_amount\":\"36.00\"}","type":"outpatient_1007"})");
}

TEST(JsonObject, SetValueNestsAnObjectAndALaterSetWins)
{
    JsonObject address;
    address.SetString("name", "李四");
    address.SetString("phone_number", "13900000000");
    address.SetString("address", "北京|朝阳");
    JsonObject message;
    message.SetString("type", "outpatient_3002");
    message.SetString("medical_record_number", "first");
    message.SetString("medical_record_number", "M001");
    message.SetValue("address_data", address);
    // The message keeps the address as it was when SetValue ran, so this change must not show in
    // the expected text.
    address.SetString("name", "changed afterwards");
    EXPECT_EQ(
        message.ToUtf8(),
        R"({"address_data":{"address":"北京|朝阳","name":"李四","phone_number":"13900000000"},"medical_record_number":"M001","type":"outpatient_3002"})");
}

TEST(JsonObject, ACommentOfTheParsedTextIsNotWrittenAgain)
{
    // The first text has its comment on a line before the object, the second has one on each side.
    // JsonCpp can keep comments with the values it reads, so writing the value back could repeat
    // them.
    for (const char* text : {"//\n{\"type\":\"ve\"}", "/* note */ {\"type\":\"ve\"} // after"}) {
        SCOPED_TRACE(text);
        JsonObject reply;
        ASSERT_TRUE(reply.Parse(text));
        EXPECT_EQ(reply.ToUtf8(), R"({"type":"ve"})");
        JsonObject again;
        EXPECT_TRUE(again.Parse(reply.ToUtf8()));
    }
}

TEST(JsonObject, SetNullWritesNullAndReadsAsEmpty)
{
    JsonObject item;
    item.SetString("6", "replaced");
    // SetNull replaces the string but keeps the key, so the output holds "6":null. GetString
    // returns empty text for it, which a caller cannot tell from a missing member or an empty
    // string.
    item.SetNull("6");
    item.SetString("7", "1700000000");
    EXPECT_EQ(item.ToUtf8(), R"({"6":null,"7":"1700000000"})");
    EXPECT_EQ(item.GetString("6"), Text());
}

TEST(JsonObject, GetStringGivesEveryKindOfMemberAsText)
{
    JsonObject reply;
    // The compiler joins the two raw literals into one JSON text before Parse sees it. The value
    // of "big" is 2^64 - 1, which fits only an unsigned 64-bit integer, and 1e20 fits no 64-bit
    // integer at all.
    ASSERT_TRUE(reply.Parse(R"({"s":"1","i":1,"r":1.0,"h":12.5,"t":0.1,"n":-3,"z":-0.0,"big":18446744073709551615,)"
                            R"("e":1e20,"yes":true,"no":false,"nul":null,"o":{"b":1,"a":"x"},"arr":[1,"二",null]})"));
    struct Case
    {
        const char* key;
        Text expected;
    };
    // Whole numbers lose their fraction and zero loses its sign: 1.0 reads as "1" and -0.0 as "0".
    // 1e20 is spelled out in digits, unlike Text::FromDouble, which gives "1E+20". Objects and
    // arrays come back as compact JSON, with object keys sorted and array elements in their own
    // order.
    const Case cases[] = {
        {"s", "1"},
        {"i", "1"},
        {"r", "1"},
        {"h", "12.5"},
        {"t", "0.1"},
        {"n", "-3"},
        {"z", "0"},
        {"big", "18446744073709551615"},
        {"e", "100000000000000000000"},
        {"yes", "true"},
        {"no", "false"},
        {"nul", ""},
        {"missing", ""},
        {"o", R"({"a":"x","b":1})"},
        {"arr", R"([1,"二",null])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reply.GetString(c.key), c.expected);
    }
}

TEST(JsonObject, ParseAcceptsOnlyAnObjectOrAnArrayAtTheRoot)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    // Blanks around the root are accepted, and an empty object or array counts as a good parse.
    // Scalars are valid JSON in newer standards but are refused here, as is an object whose
    // closing brace is cut off.
    const Case cases[] = {
        {"{}", true},
        {"[]", true},
        {R"( {"state":"1"} )", true},
        {"", false},
        {"1", false},
        {R"("text")", false},
        {"null", false},
        {"not json", false},
        {R"({"state":"1")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonObject object;
        EXPECT_EQ(object.Parse(std::string_view(c.text)), c.ok);
    }
}

TEST(JsonObject, FailedParseKeepsWhatWasReadBeforeTheError)
{
    JsonObject reply;
    reply.SetString("old", "x");
    // The text breaks off inside the string of "data", after "type" was read in full. The old
    // member is gone even though the parse failed, so a caller must look at the result and not
    // expect the previous content to survive.
    EXPECT_FALSE(reply.Parse(R"({"type":"outpatient_1001","data":"a|b)"));
    EXPECT_EQ(reply.GetString("type"), Text("outpatient_1001"));
    EXPECT_EQ(reply.GetString("old"), Text());
}

TEST(JsonObject, ArrayRootIsReadByDecimalIndex)
{
    JsonObject buckets;
    // The first element is a string that itself holds JSON. GetString("0") returns it with the
    // escapes removed, ready for a second Parse.
    ASSERT_TRUE(buckets.Parse(Text(R"(["{\"amount\":\"1\"}",null,"x"])")));
    EXPECT_EQ(buckets.Size(), 3u);
    EXPECT_EQ(buckets.GetString("0"), Text(R"({"amount":"1"})"));
    EXPECT_EQ(buckets.GetString("1"), Text());
    EXPECT_EQ(buckets.GetString("2"), Text("x"));
    EXPECT_EQ(buckets.GetString("3"), Text());
    // An index must be written in its plain decimal form: "02" does not find element 2, and "-1"
    // does not count from the end. Both give empty text, like index 3, which is past the last
    // element.
    EXPECT_EQ(buckets.GetString("02"), Text());
    EXPECT_EQ(buckets.GetString("-1"), Text());

    JsonObject object;
    ASSERT_TRUE(object.Parse(R"({"0":"a","1":"b"})"));
    EXPECT_EQ(object.Size(), 2u);
    // With an object at the root, "1" is an ordinary key and not a position.
    EXPECT_EQ(object.GetString("1"), Text("b"));
}

// JsonCpp throws past its nesting limit instead of failing; a reply nested that deep must read as text that
// does not parse (and be ignored), and leave the thread able to parse the next reply.
TEST(JsonObject, ReplyNestedPastTheParserLimitIsAFailedParse)
{
    for (const size_t depth : {size_t{1000}, size_t{100000}}) {
        SCOPED_TRACE(depth);
        // The arrays sit inside the outer object, so a depth of 1000 makes 1001 levels in all.
        const std::string deep = R"({"type":"login","data":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
        JsonObject reply;
        reply.SetString("old", "x");
        EXPECT_FALSE(reply.Parse(std::string_view(deep)));
        // Nothing is kept here, neither "old" nor the "type" that stands before the deep part,
        // whereas a syntax error leaves the members read so far.
        EXPECT_EQ(reply.Size(), 0u);
        EXPECT_EQ(reply.GetString("type"), Text());

        JsonObject next;
        ASSERT_TRUE(next.Parse(R"({"type":"version","data":[[1]]})"));
        EXPECT_EQ(next.GetString("data"), Text("[[1]]"));
    }
}
