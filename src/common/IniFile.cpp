#include "common/IniFile.h"

#include "common/platform/BoundedFile.h"
#include "common/platform/FileStanding.h"
#include "common/platform/ProgramFolder.h"

#include <algorithm>
#include <mutex>
#include <string>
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

struct Line
{
    std::string raw;        // the line's bytes without terminator (and without byte-order mark)
    std::string terminator; // its line end as it was: CR LF, LF or nothing for an unterminated last line
    LineKind kind = LineKind::Other;
    Text name;  // section or key name
    Text value; // key value
};

struct Document
{
    Encoding encoding = Encoding::Ansi;
    std::string byteOrderMark;
    std::vector<Line> lines;
};

const std::string kUtf16Bom = "\xFF\xFE";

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

Text decode(const std::string& raw, Encoding encoding)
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

// A name as it reads back from the file: characters the code page cannot hold become "?".
Text asStored(const Text& name, Encoding encoding)
{
    return encoding == Encoding::Ansi ? Text::FromAnsi(name.ToAnsi()) : name;
}

void classify(Line& line, Encoding encoding)
{
    const Text text = trimmed(decode(line.raw, encoding));
    if (text.IsEmpty()) {
        line.kind = LineKind::Blank;
        return;
    }
    if (text.At(0) == u'[') {
        const size_t close = text.Find("]");
        if (close != Text::npos) {
            line.kind = LineKind::Section;
            line.name = trimmed(text.Mid(1, close - 1));
            return;
        }
    }
    if (text.At(0) == u';') {
        return;
    }
    const size_t equals = text.Find("=");
    if (equals != Text::npos) {
        line.kind = LineKind::Key;
        line.name = trimmed(text.Left(equals));
        line.value = trimmed(text.Mid(equals + 1));
    }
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
    size_t start = 0;
    while (start < body.size()) {
        size_t end = start;
        while (end < body.size() && !isUnit(end, '\n')) {
            end += unit;
        }
        Line line;
        size_t contentEnd = std::min(end, body.size());
        if (end < body.size()) {
            if (contentEnd >= start + unit && isUnit(contentEnd - unit, '\r')) {
                contentEnd -= unit;
            }
            line.terminator = std::string(body.substr(contentEnd, end + unit - contentEnd));
        }
        line.raw = std::string(body.substr(start, contentEnd - start));
        classify(line, document.encoding);
        document.lines.push_back(std::move(line));
        start = end + unit;
    }
    return document;
}

std::string serialize(const Document& document)
{
    std::string bytes = document.byteOrderMark;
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

Line newLine(const Text& text, Encoding encoding)
{
    Line line;
    line.raw = encode(text, encoding);
    line.terminator = encode("\r\n", encoding);
    return line;
}

} // namespace

bool IniFile::SameName(const Text& a, const Text& b)
{
    const std::u16string& x = a.Units();
    const std::u16string& y = b.Units();
    if (x.size() != y.size()) {
        return false;
    }
    for (size_t i = 0; i < x.size(); ++i) {
        const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
        if (fold(x[i]) != fold(y[i])) {
            return false;
        }
    }
    return true;
}

Text IniFile::Read(const Text& file, const Text& section, const Text& key, const Text& defaultValue)
{
    std::lock_guard lock(fileMutex());
    FileStanding standing;
    const Document document = parse(readFile(file, standing));
    const size_t first = findSection(document, trimmed(section));
    if (first == Text::npos) {
        return defaultValue;
    }
    const Text stored = asStored(trimmed(key), document.encoding);
    const size_t end = sectionEnd(document, first);
    for (size_t i = first + 1; i < end; ++i) {
        const Line& line = document.lines[i];
        if (line.kind == LineKind::Key && IniFile::SameName(line.name, stored)) {
            return line.value;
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
            document.lines[index].terminator = encode("\r\n", encoding);
        }
    };

    const size_t first = findSection(document, sectionName);
    if (first == Text::npos) {
        if (!document.lines.empty()) {
            terminate(document.lines.size() - 1);
        }
        document.lines.push_back(newLine("[" + sectionName + "]", encoding));
        document.lines.push_back(newLine(entry, encoding));
    } else {
        const Text stored = asStored(keyName, encoding);
        const size_t end = sectionEnd(document, first);
        size_t lastFilled = first;
        size_t found = Text::npos;
        for (size_t i = first + 1; i < end && found == Text::npos; ++i) {
            const Line& line = document.lines[i];
            if (line.kind == LineKind::Key && IniFile::SameName(line.name, stored)) {
                found = i;
            } else if (line.kind != LineKind::Blank) {
                lastFilled = i;
            }
        }
        if (found != Text::npos) {
            document.lines[found].raw = encode(entry, encoding);
            terminate(found);
        } else {
            terminate(lastFilled);
            document.lines.insert(document.lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                                  newLine(entry, encoding));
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
    std::vector<Text> names;
    for (const Line& line : parse(bytes).lines) {
        if (line.kind == LineKind::Section) {
            names.push_back(line.name);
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
    const auto removed = [&](const Line& line) {
        return std::any_of(sections.begin(), sections.end(), [&](const Text& section) {
            return IniFile::SameName(line.name, asStored(trimmed(section), document.encoding));
        });
    };
    std::vector<Line> kept;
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
