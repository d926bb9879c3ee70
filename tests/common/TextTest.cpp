/*
 * Checks how Text converts to and from UTF-8, UTF-16 bytes and code page 936, and how it splits
 * and formats numbers, with two short tests for ByteBuffer and TextArray. The expected values are
 * written out as bytes or units, so a change of encoding shows here directly.
 */
#include "common/Text.h"

#include "common/ByteBuffer.h"
#include "common/TextArray.h"

#include <gtest/gtest.h>

TEST(Text, Utf8RoundTripKeepsChineseAndSupplementaryCharacters)
{
    // The four escaped bytes are U+1F600, which takes a surrogate pair in UTF-16; the round trip
    // must join the pair again.
    const std::string utf8 = "患者 张三 \xF0\x9F\x98\x80 ok";
    const Text text = Text::FromUtf8(utf8);
    EXPECT_EQ(text.ToUtf8(), utf8);
    EXPECT_EQ(Text("患者").Length(), 2u);
}

TEST(Text, ToUtf8WritesEveryWidthAndALoneSurrogateAsTheReplacementCharacter)
{
    // D83D DE00 is a pair and becomes one four-byte sequence. D800 before b and DC00 at the end
    // have no partner, so each becomes U+FFFD, EF BF BD.
    const Text text(std::u16string{u'a', u'\u00e9', u'\u4e2d', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00});
    // The literal is broken before "b" because b is a hex digit and would otherwise be read as
    // part of \xBD.
    EXPECT_EQ(text.ToUtf8(),
              "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD"
              "b"
              "\xEF\xBF\xBD");
    EXPECT_EQ(Text().ToUtf8(), "");
}

TEST(Text, FromUtf16BytesStopsAtZeroAndKeepsOddLastByte)
{
    const uint8_t withZero[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
    EXPECT_EQ(Text::FromUtf16Bytes(withZero, sizeof withZero), Text("ab"));
    // A last byte without a partner counts as a low byte with a zero high byte, so 'b' is kept. A
    // single zero byte makes a zero unit that way and ends the text, as oddZero shows.
    const uint8_t odd[] = {'a', 0, 'b'};
    EXPECT_EQ(Text::FromUtf16Bytes(odd, sizeof odd), Text("ab"));
    const uint8_t oddZero[] = {'a', 0, 0};
    EXPECT_EQ(Text::FromUtf16Bytes(oddZero, sizeof oddZero), Text("a"));
    const uint8_t chinese[] = {0x2D, 0x4E, 0x87, 0x65};
    EXPECT_EQ(Text::FromUtf16Bytes(chinese, sizeof chinese), Text("中文"));
    EXPECT_EQ(Text::FromUtf16Bytes(chinese, 0), Text());
}

TEST(Text, SplitCutsAtEveryDelimiterCharacterTrimsAndDropsEmptyPieces)
{
    struct Case
    {
        const char* name;
        Text input;
        Text delimiters;
        TextArray expected;
    };
    // The delimiters are a set of characters, so "&&&" cuts at each single & and the empty pieces
    // between them vanish. U+3000 is trimmed like an ordinary blank.
    const Case cases[] = {
        {"bar", "{\"a\":1}|{\"b\":2}", "|", {"{\"a\":1}", "{\"b\":2}"}},
        {"crlf", "x\r\ny\r\n\r\nz", "\r\n", {"x", "y", "z"}},
        {"packages", "p1&&&p2&&&", "&&&", {"p1", "p2"}},
        {"ideographicSpace", "\u3000 a \u3000|\u3000", "|", {"a"}},
        {"onlySeparator", "|", "|", {}},
        {"blanks", "   ", "|", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.input.Split(c.delimiters), c.expected);
    }
}

TEST(Text, AnsiIsCp936WithQuestionMarkForWhatItCannotHold)
{
    EXPECT_EQ(Text("中文").ToAnsi(), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Text::FromAnsi("\xD6\xD0\xCE\xC4"), Text("中文"));
    // The character is two units in UTF-16 but gives one question mark, not two.
    EXPECT_EQ(Text("a\xF0\x9F\x98\x80z").ToAnsi(), "a?z");
}

TEST(Text, FromInt)
{
    EXPECT_EQ(Text::FromInt(0), Text("0"));
    EXPECT_EQ(Text::FromInt(-42), Text("-42"));
    EXPECT_EQ(Text::FromInt(2147483647), Text("2147483647"));
}

TEST(ByteBuffer, AppendUtf16WritesLittleEndianUnitsWithoutTerminator)
{
    ByteBuffer buffer;
    buffer.AppendUtf16(Text("a中"));
    const std::vector<uint8_t> expected = {'a', 0, 0x2D, 0x4E};
    EXPECT_EQ(buffer.Bytes(), expected);
}

TEST(TextArray, IndexedAccessStaysInsideTheList)
{
    TextArray rows;
    rows.Add("a");
    rows.Add("b");
    rows.Add("c");
    EXPECT_EQ(rows.Count(), 3u);
    EXPECT_EQ(rows.Get(1), Text("b"));
    // Index 3 is one past the end and reads as an empty text. Set(9) below changes nothing and
    // does not grow the list.
    EXPECT_EQ(rows.Get(3), Text());
    rows.Set(0, "A");
    rows.Set(9, "x");
    rows.Remove(1);
    EXPECT_EQ(rows, TextArray({"A", "c"}));
    // Start index and count: five rows from index 1 are asked for, only one is there, and just
    // that one goes.
    rows.Remove(1, 5);
    rows.Remove(4);
    EXPECT_EQ(rows, TextArray({"A"}));
    rows.Clear();
    EXPECT_EQ(rows.Count(), 0u);
}
