/*
 * Checks that NotesHtml::Reduce turns an arbitrary page into a small, balanced piece of HTML with
 * a few known elements. The first table compares exact output, and later tests check bounds on
 * time, size, nesting and input length. Reduce may put zero-width spaces into long words, so tests
 * that compare or measure such text first pass it through withoutWrapHints. The nesting limits
 * come from NotesHtml's own constants, so the expectations follow them when they change.
 */
#include "common/NotesHtml.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string repeated(std::string_view piece, size_t times)
{
    std::string result;
    result.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

// The text without the zero-width spaces that let very long words wrap.
std::string withoutWrapHints(std::string text)
{
    // The search resumes at the erased position, because the bytes that followed have moved there.
    // Each hint is three bytes in UTF-8.
    for (size_t at = text.find("\xE2\x80\x8B"); at != std::string::npos; at = text.find("\xE2\x80\x8B", at))
        text.erase(at, 3);
    return text;
}

TEST(NotesHtml, KeepsWhatANotesPageNeedsAndDropsTheRest)
{
    struct Case
    {
        const char* name;
        std::string page;
        std::string reduced;
    };
    // Attributes are dropped except a web address in href, and missing closing tags are added, as
    // for the two list items. Cells of a row run together and a new row starts with a break, so
    // the table gives "12<br>3". Both numeric references name one character, 0x4E2D being 20013,
    // while the unknown &bogus; has its ampersand escaped. The three bad bytes 0xFF, 0xC0 and 0x80
    // each become one replacement character.
    const Case cases[] = {
        {"headings, paragraphs, lists, emphasis and links",
         "<html><head><title>t</title><style>p{}</style></head><body><h2 class=\"x\">更新说明</h2>"
         "<p>新增<b>处方</b>模板。<br/>修正<i>错误</i>。</p><ul><li>一<li>二</ul>"
         "<a href=\"https://example.org/a?b=1&amp;c=2\" onclick=\"x()\">详情</a></body></html>",
         "<h2>更新说明</h2><p>新增<b>处方</b>模板。<br>修正<i>错误</i>。</p><ul><li>一</li><li>二</li></ul>"
         "<a href=\"https://example.org/a?b=1&amp;c=2\">详情</a>"},
        {"script with its content", "a<script>document.write('脚本<p>');</script>b", "ab"},
        {"tables become line breaks", "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "12<br>3"},
        {"images, forms and their attributes", "<img src=\"http://x/y.png\"><form><input value=\"v\"></form>z", "z"},
        {"links that are not web addresses keep only their text",
         "<a href=\"javascript:alert(1)\">x</a><a href=\"file:///etc/passwd\">y</a><a>z</a>",
         "xyz"},
        {"text is escaped again",
         "1 &lt; 2 &amp;&amp; 3 > 2 &bogus; &#x4E2D;&#20013; <",
         "1 &lt; 2 &amp;&amp; 3 &gt; 2 &amp;bogus; 中中 &lt;"},
        {"a paragraph never nests", "<p>a<p>b</p></p>", "<p>a</p><p>b</p>"},
        {"unbalanced emphasis is closed", "<p><b>a<i>b</p>c", "<p><b>a<i>b</i></b></p>c"},
        {"invalid UTF-8 is replaced", "a\xFF\xC0\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"comments and declarations", "<!DOCTYPE html><!-- <p>x</p> -->y", "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotesHtml::Reduce(c.page), c.reduced);
    }
}

TEST(NotesHtml, ListsNestOnlyAFewLevels)
{
    const std::string page = repeated("<ul><li>x", 50) + repeated("</li></ul>", 50);
    const std::string reduced = NotesHtml::Reduce(page);
    // One level more than the limit must not appear and exactly the limit must, so the two checks
    // together pin the depth from both sides.
    EXPECT_EQ(reduced.find(repeated("<ul><li>x", NotesHtml::kMaxListDepth + 1)), std::string::npos);
    EXPECT_NE(reduced.find(repeated("<ul><li>x", NotesHtml::kMaxListDepth)), std::string::npos);
}

// What froze or crashed the window when laid out as it came: deep tables, deep everything, a huge page.
TEST(NotesHtml, HostilePagesComeOutSmallAndFlat)
{
    struct Case
    {
        const char* name;
        std::string page;
    };
    const Case cases[] = {
        {"5,000 nested tables", repeated("<table><tr><td>", 5000) + "x" + repeated("</td></tr></table>", 5000)},
        {"20 nested tables", repeated("<table><tr><td>", 20) + "x"},
        {"deep mixed nesting", repeated("<div><b><ul><li><i><p><a href=\"http://a\">", 3000)},
        {"2 MB of text", std::string(2 * 1024 * 1024, 'x')},
        {"many paragraphs", repeated("<p>x</p>", 100000)},
        {"a page cut inside a tag", "<p>a<a href=\"http://x"},
        {"an unclosed script", "<script>" + std::string(100000, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const std::string reduced = NotesHtml::Reduce(c.page);
        // A second is ample for linear work; the bound is there to catch time that grows with the
        // square of the nesting or length.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        // Output can be longer than the input that was read, since "<" becomes the four bytes of
        // "&lt;", and closing tags and wrap hints are added.
        EXPECT_LE(reduced.size(), 8 * NotesHtml::kMaxInputBytes);
        // Never more than a few elements open at once.
        size_t depth = 0;
        size_t deepest = 0;
        for (size_t i = 0; i + 1 < reduced.size(); ++i) {
            // Text has its "<" escaped, so each one left in the output starts a tag. A "<br>" is
            // skipped below because it has no closing tag and would leave the count too high.
            if (reduced[i] != '<')
                continue;
            if (reduced.compare(i, 4, "<br>") == 0)
                continue;
            if (reduced[i + 1] == '/')
                --depth;
            else
                deepest = std::max(deepest, ++depth);
        }
        EXPECT_EQ(depth, 0u);
        // Each list level opens two elements, the list and its item. Inline elements have their
        // own limit, and the 1 leaves room for one more element, such as a paragraph.
        EXPECT_LE(deepest, 2 * NotesHtml::kMaxListDepth + NotesHtml::kMaxInlineDepth + 1);
    }
}

TEST(NotesHtml, OnlyTheFirst64KiBAreReadAndNoCharacterIsCutInTwo)
{
    // "中" is three bytes: 21,846 of them pass the bound in the middle of one.
    std::string page;
    for (int i = 0; i < 21846; ++i)
        page += "中";
    const std::string reduced = withoutWrapHints(NotesHtml::Reduce(page));
    // The bound is 65536 bytes and 21845 characters fill 65535, so only the first byte of the next
    // one fits. That character must be left out whole, not turned into a replacement character.
    // The wrap hints are removed first because they would add to the size.
    EXPECT_EQ(reduced.size(), 21845u * 3);
    EXPECT_EQ(reduced.find("\xEF\xBF\xBD"), std::string::npos);
}

} // namespace

TEST(NotesHtml, AVeryLongWordGetsAChanceToWrap)
{
    const std::string reduced = NotesHtml::Reduce("<p>" + std::string(1000, 'x') + " short words stay whole</p>");
    // With the hints taken out the page is unchanged, so they are the only thing Reduce added.
    EXPECT_EQ(withoutWrapHints(reduced), "<p>" + std::string(1000, 'x') + " short words stay whole</p>");
    // The first hint follows 80 letters: "<p>" takes bytes 0 to 2 and the letters 3 to 82. The
    // match begins with the letter before the hint, at 3 + 80 - 1 = 82.
    EXPECT_EQ(reduced.find("x\xE2\x80\x8Bx"), 3u + 80u - 1u);
    EXPECT_NE(reduced.find("short words stay whole"), std::string::npos);
}
