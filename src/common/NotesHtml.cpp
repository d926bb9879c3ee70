/*
 * Reduces HTML to a small set of plain tags: headings, paragraphs, line breaks, lists, emphasis
 * and web links. Reduce cuts overlong input and hands it to a Reducer, which goes from one "<" to
 * the next, sending the text between to text() and the markup to tag(). Text has its character
 * references resolved and is then escaped again, so no input text reaches the output as markup.
 * Tags are written anew from their names, and a stack of open elements ensures that each one
 * written is closed in the right order. Limits on blocks, list depth, inline depth and word length
 * bound the work of the layout.
 */
#include "common/NotesHtml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace {

enum class Kind
{
    // An element not named in kindOf, such as span: its tags go, its text stays.
    None,
    Heading, // h1..h6
    Paragraph,
    // Written at once and not put on the stack of open elements, as it has no end.
    Break,
    List,   // ul, ol
    Item,   // li
    Inline, // b, strong, i, em
    Link,
    Skipped,  // script, style and the like: their content goes too
    Boundary, // div, table, tr and other blocks: only a line break is left of them
};

// An element whose opening tag is in the output and whose closing tag is still owed; the name is
// what the closing tag is written from.
struct Element
{
    std::string name; // as written out
    Kind kind = Kind::None;
};

// A fixed set of ASCII bytes, whatever the locale. A non-breaking space is not among them, so it
// neither separates attributes nor ends a word.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lower(std::string_view text)
{
    std::string result(text);
    // The cast matters: tolower is undefined for the negative values that bytes above 0x7F have
    // where char is signed.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Expects the name in lower case, as the comparisons are exact. "hr" passes the length test of a
// heading but not the digit test, and ends up a boundary.
Kind kindOf(const std::string& name)
{
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
        return Kind::Heading;
    if (name == "p")
        return Kind::Paragraph;
    if (name == "br")
        return Kind::Break;
    if (name == "ul" || name == "ol")
        return Kind::List;
    if (name == "li")
        return Kind::Item;
    if (name == "b" || name == "strong" || name == "i" || name == "em")
        return Kind::Inline;
    if (name == "a")
        return Kind::Link;
    static constexpr std::array<std::string_view, 12> kSkipped = {"script",
                                                                  "style",
                                                                  "head",
                                                                  "title",
                                                                  "template",
                                                                  "noscript",
                                                                  "textarea",
                                                                  "select",
                                                                  "svg",
                                                                  "math",
                                                                  "iframe",
                                                                  "object"};
    if (std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end())
        return Kind::Skipped;
    static constexpr std::array<std::string_view, 16> kBoundaries = {"div",
                                                                     "table",
                                                                     "tr",
                                                                     "blockquote",
                                                                     "section",
                                                                     "article",
                                                                     "header",
                                                                     "footer",
                                                                     "center",
                                                                     "pre",
                                                                     "dl",
                                                                     "dt",
                                                                     "dd",
                                                                     "hr",
                                                                     "nav",
                                                                     "main"};
    if (std::find(kBoundaries.begin(), kBoundaries.end(), name) != kBoundaries.end())
        return Kind::Boundary;
    return Kind::None;
}

// Appends a code point as UTF-8; a surrogate, NUL or one past Unicode becomes U+FFFD.
void appendCodePoint(std::string& out, uint32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    // The first byte tells the length and each later byte carries six bits: U+20AC becomes E2 82
    // AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The text with its character references resolved (the common named ones and numeric ones), and every
// invalid UTF-8 sequence replaced.
std::string decodeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            const size_t semicolon = text.find(';', i + 1);
            // The distance of 10 leaves nine characters for the name, just enough for "#x" and
            // seven digits. A semicolon further on belongs to the text, not to this ampersand.
            if (semicolon != std::string_view::npos && semicolon - i <= 10) {
                const std::string_view name = text.substr(i + 1, semicolon - i - 1);
                uint32_t cp = 0;
                bool known = true;
                if (name == "amp")
                    cp = '&';
                else if (name == "lt")
                    cp = '<';
                else if (name == "gt")
                    cp = '>';
                else if (name == "quot")
                    cp = '"';
                else if (name == "apos")
                    cp = '\'';
                else if (name == "nbsp")
                    cp = 0xA0;
                else if (name.size() >= 2 && name[0] == '#') {
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    const std::string_view digits = name.substr(hex ? 2 : 1);
                    // Seven digits are at most 0xFFFFFFF, so the sum below cannot overflow 32
                    // bits; a value past Unicode is left to appendCodePoint.
                    known = !digits.empty() && digits.size() <= 7;
                    for (char d : digits) {
                        // A hex letter in a decimal reference gives -1 like any other stray
                        // character, so "&#4A;" is not a reference.
                        const int value = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                                          : hex && std::isxdigit(static_cast<unsigned char>(d))
                                              ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                                              : -1;
                        if (value < 0) {
                            known = false;
                            break;
                        }
                        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(value);
                    }
                } else {
                    known = false;
                }
                if (known) {
                    appendCodePoint(out, cp);
                    // Goes on after the semicolon, so the result is not resolved a second time:
                    // "&amp;lt;" becomes the text "&lt;", not "<".
                    i = semicolon + 1;
                    continue;
                }
            }
            // Not a known reference: only the ampersand is taken here, and what follows is read as
            // ordinary text, so "&foo;" stays as it is.
            out += '&';
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A multi-byte sequence: kept only when it is well formed.
        const size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        // The length is checked before the loop reads the bytes that follow, so a sequence cut off
        // by the end of the text is not read past it.
        bool valid = length != 0 && i + length <= text.size();
        // Starts with the payload bits of the first byte; the loop adds six from each byte after
        // it. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        uint32_t cp = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // Refuses surrogates and characters written longer than needed: E0 80 AF would be 0x2F, a
        // plain "/". The two-byte case needs no test, as C0 and C1 were given no length above.
        valid = valid && !(length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
                && !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            appendCodePoint(out, 0xFFFD);
            // Skips one byte only, so that a good character right after a broken one survives: C3
            // 41 becomes U+FFFD and "A".
            ++i;
        }
    }
    return out;
}

// Serves both element text and the href value. The double quote is escaped for the latter, which
// is written between double quotes.
void appendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

// The value of attribute `wanted` in the text between a tag's name and its end, or none.
std::string attributeOf(std::string_view attributes, std::string_view wanted, bool& found)
{
    // Tells an absent attribute from an empty one: "href" without a value is found, with an empty
    // result. The value is returned with its character references unresolved.
    found = false;
    size_t i = 0;
    while (i < attributes.size()) {
        // Slashes between attributes count as spaces, so the one that ends "<br/>" does not become
        // a name.
        while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '/'))
            ++i;
        const size_t nameStart = i;
        while (i < attributes.size() && !isSpace(attributes[i]) && attributes[i] != '=' && attributes[i] != '/')
            ++i;
        const std::string name = lower(attributes.substr(nameStart, i - nameStart));
        while (i < attributes.size() && isSpace(attributes[i]))
            ++i;
        std::string value;
        if (i < attributes.size() && attributes[i] == '=') {
            ++i;
            while (i < attributes.size() && isSpace(attributes[i]))
                ++i;
            if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i++];
                // A quote that is never closed takes the rest of the attributes as its value.
                const size_t end = attributes.find(quote, i);
                value =
                    std::string(attributes.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
                i = end == std::string_view::npos ? attributes.size() : end + 1;
            } else {
                const size_t start = i;
                while (i < attributes.size() && !isSpace(attributes[i]))
                    ++i;
                value = std::string(attributes.substr(start, i - start));
            }
        }
        if (name.empty() && i == nameStart)
            ++i;
        // The first attribute of the name wins; a later duplicate is never reached.
        if (name == wanted) {
            found = true;
            return value;
        }
    }
    return {};
}

bool isWebAddress(const std::string& address)
{
    const std::string head = lower(address.substr(0, 8));
    return head.starts_with("http://") || head.starts_with("https://");
}

// Holds the output and the stack of elements open in it. Blocks close the inline elements before
// they are pushed, so inline elements are always at the top of the stack, and a paragraph or
// heading has nothing but them above it. The closing methods below rely on this. The counts are
// not reset, so one object serves one run.
class Reducer
{
public:
    std::string Run(std::string_view html)
    {
        size_t i = 0;
        while (i < html.size()) {
            const size_t open = html.find('<', i);
            text(html.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i));
            if (open == std::string_view::npos)
                break;
            i = tag(html, open);
        }
        // Closes what the input left open or lost to the cut: "<b>hi" becomes "<b>hi</b>".
        closeTo(0);
        // Moves the output out, as the object is not used again.
        return std::move(m_out);
    }

private:
    // Takes the markup that starts at `at` (a "<"); gives where the text goes on.
    size_t tag(std::string_view html, size_t at)
    {
        if (html.substr(at).starts_with("<!--")) {
            // A comment without an end takes the rest of the input with it.
            const size_t end = html.find("-->", at + 4);
            return end == std::string_view::npos ? html.size() : end + 3;
        }
        const bool closing = at + 1 < html.size() && html[at + 1] == '/';
        const size_t nameStart = at + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd])))
            ++nameEnd;
        // A name must follow the "<" or "</" at once, so "a < b" and "1<" keep their sign. "<!"
        // and "<?" have no name either but are markup, and are dropped below.
        if (nameEnd == nameStart && !(nameStart < html.size() && (html[nameStart] == '!' || html[nameStart] == '?'))) {
            // Not markup: a lone "<" is text.
            text("<");
            return at + 1;
        }
        const size_t end = html.find('>', nameEnd);
        // Without a ">" the rest of the input belongs to the tag.
        const size_t tagEnd = end == std::string_view::npos ? html.size() : end + 1;
        if (nameEnd == nameStart)
            return tagEnd; // <!DOCTYPE ...>, <?xml ...?>
        const std::string name = lower(html.substr(nameStart, nameEnd - nameStart));
        const Kind kind = kindOf(name);
        // Comes before any other handling: inside skipped content a tag has no effect unless it is
        // the end tag of the element that began the skipping. A nested element of the same name is
        // not counted.
        if (m_skipping) {
            if (closing && name == m_skippedName)
                m_skipping = false;
            return tagEnd;
        }
        if (kind == Kind::Skipped && !closing) {
            // A self-closed element such as <svg/> has no content and no end tag to wait for;
            // skipping after it would swallow the text that follows.
            const bool selfClosed = end != std::string_view::npos && end > 0 && html[end - 1] == '/';
            if (!selfClosed) {
                m_skipping = true;
                m_skippedName = name;
            }
            return tagEnd;
        }
        const std::string_view attributes =
            html.substr(nameEnd, (end == std::string_view::npos ? html.size() : end) - nameEnd);
        if (closing)
            closeTag(name, kind);
        else
            openTag(name, kind, attributes);
        return tagEnd;
    }

    void openTag(const std::string& name, Kind kind, std::string_view attributes)
    {
        switch (kind) {
        case Kind::Heading:
        case Kind::Paragraph:
            // Ends the previous block even when the budget is spent. The new one is then not
            // opened, and its text goes on without a tag of its own.
            closeBlocks();
            if (countBlock())
                push(name, kind);
            break;
        case Kind::Break:
            if (countBlock())
                m_out += "<br>";
            break;
        case Kind::Boundary:
            closeBlocks();
            // Breaks only between things: "<div>a</div><div>b</div>" becomes "a<br>b", with no
            // break at the start and none doubled. The budget is asked last, so that a break not
            // written is not charged. Input text cannot pass for the "<br>", as its "<" is
            // escaped.
            if (!m_out.empty() && !m_out.ends_with("<br>") && countBlock())
                m_out += "<br>";
            break;
        case Kind::List:
            // A list cannot sit inside a paragraph, so the paragraph ends here. An enclosing item
            // stays open and holds the nested list.
            closeInlines();
            closeParagraph();
            // A list past the limit is left out, and its items become items of the list around it.
            if (depthOf(Kind::List) < NotesHtml::kMaxListDepth)
                push(name, kind);
            break;
        case Kind::Item:
            // An item outside a list loses its tag and keeps its text.
            if (depthOf(Kind::List) == 0)
                break;
            // What is open inside the previous item must go first, or that item would not be at
            // the top of the stack for the test below. "<ul><li><b>a<li>b" gives
            // "<ul><li><b>a</b></li><li>b</li></ul>". In a nested list the top is the inner list,
            // and the outer item stays open.
            closeInlines();
            closeParagraph();
            // An item ends the previous item of the same list.
            if (!m_open.empty() && m_open.back().kind == Kind::Item)
                pop();
            if (countBlock())
                push(name, kind);
            break;
        case Kind::Inline:
        case Kind::Link:
            openInline(name, kind, attributes);
            break;
        default:
            break;
        }
    }

    void openInline(const std::string& name, Kind kind, std::string_view attributes)
    {
        // Emphasis and links share one limit. Past it the tag is dropped and the text kept.
        if (depthOf(Kind::Inline) + depthOf(Kind::Link) >= NotesHtml::kMaxInlineDepth)
            return;
        for (const Element& element : m_open) {
            if (element.name == name)
                return; // the same emphasis twice adds nothing
        }
        if (kind == Kind::Link) {
            bool found = false;
            const std::string href = decodeText(attributeOf(attributes, "href", found));
            // A link without a web address is not pushed, so its text stays plain and its end tag
            // finds nothing to close.
            if (!found || !isWebAddress(href))
                return;
            m_out += "<a href=\"";
            appendEscaped(m_out, href);
            m_out += "\">";
            // Pushed by hand because push() writes a tag without attributes; pop() closes it like
            // the others.
            m_open.push_back({name, kind});
            return;
        }
        push(name, kind);
    }

    void closeTag(const std::string& name, Kind kind)
    {
        // Boundaries are never on the stack. Their end finishes the open paragraph, heading or
        // inline elements but writes no break; the next boundary that opens does that.
        if (kind == Kind::Boundary) {
            closeBlocks();
            return;
        }
        // Looks from the innermost element outwards and closes everything inside the match first:
        // "<b><i>x</b></i>" becomes "<b><i>x</i></b>", and the late "</i>" finds nothing. An end
        // tag without a match is ignored.
        for (size_t k = m_open.size(); k > 0; --k) {
            if (m_open[k - 1].name == name) {
                closeTo(k - 1);
                return;
            }
            // A list's end is not looked for past the list: the markup is unbalanced.
            if (m_open[k - 1].kind == Kind::List && kind != Kind::List)
                return;
        }
    }

    void text(std::string_view raw)
    {
        if (raw.empty() || m_skipping)
            return;
        const std::string decoded = decodeText(raw);
        // A word of thousands of letters costs the layout dearly: it gets a chance to wrap now and then.
        size_t start = 0;
        // The count lives in the object, so a word split by tags, as in "aa<b>aa</b>", is still
        // one word.
        for (size_t i = 0; i < decoded.size(); ++i) {
            const auto c = static_cast<unsigned char>(decoded[i]);
            if (isSpace(static_cast<char>(c))) {
                // A space allows a wrap by itself, so the count starts anew.
                m_wordLength = 0;
            } else if ((c & 0xC0) != 0x80 && ++m_wordLength > kLongestWord) {
                // Only first bytes of characters are counted, so the split never falls inside a
                // character. At the 81st letter the 80 before it are written, and that letter
                // becomes the first of the next piece, hence the count of 1.
                appendEscaped(m_out, std::string_view(decoded).substr(start, i - start));
                m_out += "\xE2\x80\x8B"; // zero-width space
                start = i;
                m_wordLength = 1;
            }
        }
        appendEscaped(m_out, std::string_view(decoded).substr(start));
    }

    // In characters, not bytes.
    static constexpr size_t kLongestWord = 80;

    // Charges one block to the budget that headings, paragraphs, items and breaks share. Once it
    // is spent the answer stays false; call it only when the block will be written if it says yes.
    bool countBlock()
    {
        if (m_blocks >= NotesHtml::kMaxBlocks)
            return false;
        ++m_blocks;
        return true;
    }

    // Counts over the whole stack, not just the top.
    size_t depthOf(Kind kind) const
    {
        return static_cast<size_t>(
            std::count_if(m_open.begin(), m_open.end(), [&](const Element& e) { return e.kind == kind; }));
    }

    // Writes the bare name, which is how attributes such as style or onclick are lost.
    void push(const std::string& name, Kind kind)
    {
        m_out += '<';
        m_out += name;
        m_out += '>';
        m_open.push_back({name, kind});
    }

    // The stack must not be empty.
    void pop()
    {
        m_out += "</";
        m_out += m_open.back().name;
        m_out += '>';
        m_open.pop_back();
    }

    // `size` is the number of outermost elements that stay open; 0 closes them all.
    void closeTo(size_t size)
    {
        while (m_open.size() > size)
            pop();
    }

    void closeInlines()
    {
        while (!m_open.empty() && (m_open.back().kind == Kind::Inline || m_open.back().kind == Kind::Link))
            pop();
    }

    void closeParagraph()
    {
        // Inline elements lie above the paragraph, so it is at the top only once they are gone.
        closeInlines();
        if (!m_open.empty() && (m_open.back().kind == Kind::Paragraph || m_open.back().kind == Kind::Heading))
            pop();
    }

    // A heading or paragraph never holds another block: what is open of them, and inside them, ends here.
    void closeBlocks()
    {
        // At most one paragraph or heading is open at a time, since each closes the other before
        // it opens. Lists and items below it stay open, so a paragraph can start inside an item.
        for (size_t k = 0; k < m_open.size(); ++k) {
            if (m_open[k].kind == Kind::Paragraph || m_open[k].kind == Kind::Heading) {
                closeTo(k);
                return;
            }
        }
        // Inline elements outside a paragraph must end as well: "<b>a<p>b" gives
        // "<b>a</b><p>b</p>".
        closeInlines();
    }

    std::string m_out;
    // Outermost first; the last one is the next to be closed.
    std::vector<Element> m_open;
    size_t m_blocks = 0;
    // Characters since the last space, kept between calls of text().
    size_t m_wordLength = 0;
    bool m_skipping = false;
    // Holds a meaningful name only while m_skipping is set.
    std::string m_skippedName;
};

} // namespace

std::string NotesHtml::Reduce(std::string_view html)
{
    if (html.size() > kMaxInputBytes) {
        html = html.substr(0, kMaxInputBytes);
        // A character cut in two is dropped rather than replaced.
        size_t continuation = 0;
        // Steps back over at most three continuation bytes, the most a character has, to reach the
        // byte that should start the last one.
        while (continuation < 3 && continuation < html.size()
               && (static_cast<unsigned char>(html[html.size() - 1 - continuation]) & 0xC0) == 0x80)
            ++continuation;
        if (continuation < html.size()) {
            const auto lead = static_cast<unsigned char>(html[html.size() - 1 - continuation]);
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            // The first byte asks for more bytes than are there. With E2 82 left of E2 82 AC, one
            // continuation byte was counted and 3 > 2, so both bytes go; the complete character
            // gives 3 > 3 and stays.
            if (length > continuation + 1)
                html.remove_suffix(continuation + 1);
        }
    }
    return Reducer().Run(html);
}
