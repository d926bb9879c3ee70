#include "common/IniFile.h"

#include "common/platform/BoundedFile.h"
#include "common/platform/FileStanding.h"
#include "common/platform/ProgramFolder.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

enum class Encoding
{
    Ansi,
    Utf16
};

enum class LineKind
{
    Other,
    Blank,
    Section,
    Key
};

// A line is seen where it lies in the file's bytes (or in what a write made of it), never copied: a pass over a
// file of the bound's many short lines costs the reading of them and little more.
struct Line
{
    std::string_view raw;        // the line's bytes without terminator (and without byte-order mark)
    std::string_view terminator; // its line end as it was: CR LF, LF or nothing for an unterminated last line
    LineKind kind = LineKind::Other;
    Text name; // a section's name; a key's name and value are read where they are looked for (entryOf)
};

struct Document
{
    Encoding encoding = Encoding::Ansi;
    std::string_view byteOrderMark;
    std::vector<Line> lines; // seen in the bytes parsed, which outlive the document, or in `made`
    std::deque<std::string> made;

    std::string_view Keep(std::string bytes) { return made.emplace_back(std::move(bytes)); }
};

constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kAnsiLineEnd = "\r\n";
constexpr std::string_view kUtf16LineEnd{"\r\0\n\0", 4};

// Reads and rewrites of one process never interleave; the atomic replace keeps other readers safe.
std::mutex& fileMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool isBlank(char16_t unit)
{
    return unit <= 0x20;
}

Text trimmed(const Text& text)
{
    const std::u16string& units = text.Units();
    size_t begin = 0;
    size_t end = units.size();
    while (begin < end && isBlank(units[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(units[end - 1])) {
        --end;
    }
    return Text(units.substr(begin, end - begin));
}

Text decode(std::string_view raw, Encoding encoding)
{
    if (encoding == Encoding::Utf16) {
        return Text::FromUtf16Bytes(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    }
    bool ascii = true;
    for (char c : raw) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    return ascii ? Text::FromUtf8(raw) : Text::FromAnsi(raw);
}

std::string encode(const Text& text, Encoding encoding)
{
    if (encoding == Encoding::Utf16) {
        std::string bytes;
        for (char16_t unit : text.Units()) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return bytes;
    }
    return text.ToAnsi();
}

bool isAscii(std::u16string_view units)
{
    return std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit < 0x80; });
}

// A name as it reads back from the file: characters the code page cannot hold become "?". The code page holds
// every ASCII character as itself, so such a name (a record number, any key the program writes) needs no
// conversion, which costs more than the rest of a line's reading.
Text asStored(const Text& name, Encoding encoding)
{
    return encoding == Encoding::Ansi && !isAscii(name.Units()) ? Text::FromAnsi(name.ToAnsi()) : name;
}

char16_t folded(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i])) {
            return false;
        }
    }
    return true;
}

// Names hashed as sameName compares them, so that a section is looked up among many names at once.
struct NameHash
{
    size_t operator()(std::u16string_view name) const
    {
        uint64_t hash = 14695981039346656037ull;
        for (char16_t unit : name) {
            hash = (hash ^ folded(unit)) * 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

struct SameNameAs
{
    bool operator()(std::u16string_view a, std::u16string_view b) const { return sameName(a, b); }
};

template <typename Char> std::basic_string_view<Char> trimmedView(std::basic_string_view<Char> text)
{
    const auto blank = [](Char c) { return isBlank(static_cast<std::make_unsigned_t<Char>>(c)); };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The kind of a line from its characters, and a section's name.
template <typename Char> LineKind kindOf(std::basic_string_view<Char> text, std::basic_string_view<Char>& sectionName)
{
    text = trimmedView(text);
    if (text.empty()) {
        return LineKind::Blank;
    }
    if (text.front() == Char('[')) {
        const size_t close = text.find(Char(']'));
        if (close != std::basic_string_view<Char>::npos) {
            sectionName = trimmedView(text.substr(1, close - 1));
            return LineKind::Section;
        }
    }
    if (text.front() == Char(';')) {
        return LineKind::Other;
    }
    return text.find(Char('=')) != std::basic_string_view<Char>::npos ? LineKind::Key : LineKind::Other;
}

// Every pass over a file reads each of its lines: a line of ASCII, as most of them are, reads as its own bytes, so
// it is classified on them without a conversion nor a copy.
void classify(Line& line, Encoding encoding)
{
    if (encoding == Encoding::Ansi
        && std::all_of(line.raw.begin(), line.raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string_view name;
        line.kind = kindOf(line.raw, name);
        if (line.kind == LineKind::Section) {
            line.name = Text(std::u16string(name.begin(), name.end()));
        }
        return;
    }
    const Text text = decode(line.raw, encoding);
    std::u16string_view name;
    line.kind = kindOf(std::u16string_view(text.Units()), name);
    if (line.kind == LineKind::Section) {
        line.name = Text(std::u16string(name));
    }
}

// The name and value of a key's line.
std::pair<Text, Text> entryOf(const Line& line, Encoding encoding)
{
    const Text text = decode(line.raw, encoding);
    const std::u16string_view units = trimmedView(std::u16string_view(text.Units()));
    const size_t equals = units.find(u'=');
    return {Text(std::u16string(trimmedView(units.substr(0, equals)))),
            Text(std::u16string(trimmedView(units.substr(equals + 1))))};
}

Document parse(const std::string& bytes)
{
    Document document;
    std::string_view body(bytes);
    if (body.starts_with(kUtf16Bom)) {
        document.encoding = Encoding::Utf16;
        document.byteOrderMark = kUtf16Bom;
        body.remove_prefix(kUtf16Bom.size());
        // A dangling last byte is half a character: kept, it would shift every line written after it by one
        // byte, so the file is read, and rewritten, without it.
        if (body.size() % 2 != 0) {
            body.remove_suffix(1);
        }
    }
    const size_t unit = document.encoding == Encoding::Utf16 ? 2 : 1;
    const auto isUnit = [&](size_t at, char c) {
        return at + unit <= body.size() && body[at] == c && (unit == 1 || body[at + 1] == '\0');
    };
    document.lines.reserve(static_cast<size_t>(std::count(body.begin(), body.end(), '\n')) + 1);
    size_t start = 0;
    while (start < body.size()) {
        size_t end = unit == 1 ? std::min(body.find('\n', start), body.size()) : start;
        while (unit == 2 && end < body.size() && !isUnit(end, '\n')) {
            end += unit;
        }
        Line& line = document.lines.emplace_back();
        size_t contentEnd = std::min(end, body.size());
        if (end < body.size()) {
            if (contentEnd >= start + unit && isUnit(contentEnd - unit, '\r')) {
                contentEnd -= unit;
            }
            line.terminator = body.substr(contentEnd, end + unit - contentEnd);
        }
        line.raw = body.substr(start, contentEnd - start);
        classify(line, document.encoding);
        start = end + unit;
    }
    return document;
}

std::string serialize(const Document& document)
{
    size_t size = document.byteOrderMark.size();
    for (const Line& line : document.lines) {
        size += line.raw.size() + line.terminator.size();
    }
    std::string bytes;
    bytes.reserve(size);
    bytes += document.byteOrderMark;
    for (const Line& line : document.lines) {
        bytes += line.raw;
        bytes += line.terminator;
    }
    return bytes;
}

// The file's bytes (none when it is missing or could not be read) and how it stood.
std::string readFile(const Text& file, FileStanding& standing)
{
    BoundedFile::Result read = BoundedFile::Read(ProgramFolder::ToNative(file), BoundedFile::kMostSettingsBytes);
    standing = FileStanding::Of(read, true);
    return std::move(read.bytes);
}

// Index of the first line of the section, or npos.
size_t findSection(const Document& document, const Text& section)
{
    const Text stored = asStored(section, document.encoding);
    for (size_t i = 0; i < document.lines.size(); ++i) {
        const Line& line = document.lines[i];
        if (line.kind == LineKind::Section && IniFile::SameName(line.name, stored)) {
            return i;
        }
    }
    return Text::npos;
}

size_t sectionEnd(const Document& document, size_t sectionLine)
{
    size_t i = sectionLine + 1;
    while (i < document.lines.size() && document.lines[i].kind != LineKind::Section) {
        ++i;
    }
    return i;
}

bool holdsAny(const Text& text, std::u16string_view units)
{
    for (char16_t unit : text.Units()) {
        if (units.find(unit) != std::u16string_view::npos) {
            return true;
        }
    }
    return false;
}

// The value as one line: it ends at a NUL, and each line break (CR LF, CR or LF) becomes a blank.
Text singleLine(const Text& value)
{
    std::u16string out;
    const std::u16string& units = value.Units();
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        if (units[i] == u'\r' || units[i] == u'\n') {
            if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
                ++i;
            }
            out.push_back(u' ');
        } else {
            out.push_back(units[i]);
        }
    }
    return Text(std::move(out));
}

std::string_view lineEnd(Encoding encoding)
{
    return encoding == Encoding::Utf16 ? kUtf16LineEnd : kAnsiLineEnd;
}

Line newLine(Document& document, const Text& text)
{
    Line line;
    line.raw = document.Keep(encode(text, document.encoding));
    line.terminator = lineEnd(document.encoding);
    return line;
}

} // namespace

bool IniFile::SameName(const Text& a, const Text& b)
{
    return sameName(a.Units(), b.Units());
}

Text IniFile::Read(const Text& file, const Text& section, const Text& key, const Text& defaultValue)
{
    std::lock_guard lock(fileMutex());
    FileStanding standing;
    const std::string bytes = readFile(file, standing);
    const Document document = parse(bytes);
    const size_t first = findSection(document, trimmed(section));
    if (first == Text::npos) {
        return defaultValue;
    }
    const Text stored = asStored(trimmed(key), document.encoding);
    const size_t end = sectionEnd(document, first);
    for (size_t i = first + 1; i < end; ++i) {
        const Line& line = document.lines[i];
        if (line.kind != LineKind::Key) {
            continue;
        }
        auto [name, value] = entryOf(line, document.encoding);
        if (IniFile::SameName(name, stored)) {
            return value;
        }
    }
    return defaultValue;
}

bool IniFile::Write(const Text& file, const Text& section, const Text& key, const Text& value)
{
    const Text sectionName = trimmed(section);
    const Text keyName = trimmed(key);
    if (holdsAny(section, std::u16string_view(u"]\r\n\0", 4)) || holdsAny(key, std::u16string_view(u"=\r\n\0", 4))
        || keyName.StartsWith("[") || keyName.StartsWith(";")) {
        return false;
    }
    const Text entry = keyName + "=" + singleLine(value);

    std::lock_guard lock(fileMutex());
    FileStanding standing;
    const std::string before = readFile(file, standing);
    Document document = parse(before);
    const Encoding encoding = document.encoding;
    const auto terminate = [&](size_t index) {
        if (document.lines[index].terminator.empty()) {
            document.lines[index].terminator = lineEnd(encoding);
        }
    };

    const size_t first = findSection(document, sectionName);
    if (first == Text::npos) {
        if (!document.lines.empty()) {
            terminate(document.lines.size() - 1);
        }
        document.lines.push_back(newLine(document, "[" + sectionName + "]"));
        document.lines.push_back(newLine(document, entry));
    } else {
        const Text stored = asStored(keyName, encoding);
        const size_t end = sectionEnd(document, first);
        size_t lastFilled = first;
        size_t found = Text::npos;
        for (size_t i = first + 1; i < end && found == Text::npos; ++i) {
            const Line& line = document.lines[i];
            if (line.kind == LineKind::Key && IniFile::SameName(entryOf(line, encoding).first, stored)) {
                found = i;
            } else if (line.kind != LineKind::Blank) {
                lastFilled = i;
            }
        }
        if (found != Text::npos) {
            document.lines[found].raw = document.Keep(encode(entry, encoding));
            terminate(found);
        } else {
            terminate(lastFilled);
            document.lines.insert(document.lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                                  newLine(document, entry));
        }
    }
    std::string after = serialize(document);
    // A key set to the value it holds leaves the file as it is: nothing to write.
    if (!standing.Refused() && after == before) {
        return true;
    }
    return standing.Write(ProgramFolder::ToNative(file), after, BoundedFile::kMostSettingsBytes);
}

std::optional<std::vector<Text>> IniFile::Sections(const Text& file)
{
    std::lock_guard lock(fileMutex());
    FileStanding standing;
    const std::string bytes = readFile(file, standing);
    if (standing.Refused()) {
        return std::nullopt;
    }
    Document document = parse(bytes);
    std::vector<Text> names;
    names.reserve(static_cast<size_t>(std::count_if(document.lines.begin(), document.lines.end(), [](const Line& line) {
        return line.kind == LineKind::Section;
    })));
    for (Line& line : document.lines) {
        if (line.kind == LineKind::Section) {
            names.push_back(std::move(line.name));
        }
    }
    return names;
}

bool IniFile::RemoveSections(const Text& file, const std::vector<Text>& sections)
{
    std::lock_guard lock(fileMutex());
    FileStanding standing;
    const std::string bytes = readFile(file, standing);
    if (standing.Refused()) {
        return false;
    }
    Document document = parse(bytes);
    // Opening a visit drops nearly every section of a large draft: each section is looked up among the names
    // once, never compared with each of them.
    std::deque<Text> converted; // the names the code page holds otherwise than they were given
    std::unordered_set<std::u16string_view, NameHash, SameNameAs> names;
    names.reserve(sections.size());
    for (const Text& section : sections) {
        std::u16string_view name = trimmedView(std::u16string_view(section.Units()));
        if (document.encoding == Encoding::Ansi && !isAscii(name)) {
            name = converted.emplace_back(asStored(Text(std::u16string(name)), document.encoding)).Units();
        }
        names.insert(name);
    }
    const auto removed = [&](const Line& line) { return names.contains(line.name.Units()); };
    std::vector<Line> kept;
    kept.reserve(document.lines.size());
    bool dropping = false;
    bool changed = false;
    for (Line& line : document.lines) {
        if (line.kind == LineKind::Section) {
            dropping = removed(line);
        }
        changed = changed || dropping;
        if (!dropping) {
            kept.push_back(std::move(line));
        }
    }
    if (!changed) {
        return true;
    }
    document.lines = std::move(kept);
    return standing.Write(ProgramFolder::ToNative(file), serialize(document), BoundedFile::kMostSettingsBytes);
}
