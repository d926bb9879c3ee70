#pragma once

#include "common/Text.h"

#include <optional>
#include <vector>

// Reads and writes one key of one section of an INI file, as the Windows profile functions do: section
// and key names compare without regard to case, values are trimmed, a new key goes to the end of its
// section and a new section to the end of the file, lines end with CR LF. The file is in the ANSI code
// page (CP936) unless it starts with a UTF-16LE byte-order mark; a write keeps the file's encoding and
// leaves every other line as it was.
class IniFile
{
public:
    // The value of the key, or `defaultValue` when the file, the section or the key is missing. A file that
    // cannot be read (not a regular file, over BoundedFile::kMostSettingsBytes, a failing disk) reads as missing.
    static Text Read(const Text& file, const Text& section, const Text& key, const Text& defaultValue = Text());

    // Sets the key to the value (an empty value is written as empty), creating the file (owner-only), the
    // section and the key as needed; the file is replaced as a whole, never left half written, and not at all when
    // the key already holds the value. A line break in the value is written as a blank, so that it cannot start a
    // line of its own, and the value ends at a NUL. Refused (false): a section name holding "]", CR, LF or NUL; a key
    // name holding "=", CR, LF or NUL or starting with "[" or ";"; a file that exists but cannot be read (kept as it
    // is); a write that would take the file past BoundedFile::kMostSettingsBytes, which it could not be read back from
    // (kept as it is, and told in the program's log); a failed write.
    static bool Write(const Text& file, const Text& section, const Text& key, const Text& value);

    // Whether two section or key names are one: they compare without regard to the case of ASCII letters.
    static bool SameName(const Text& a, const Text& b);

    // The names of the file's sections in file order (a name that occurs twice is listed twice); none for a missing
    // file; nothing (nullopt) for a file that cannot be read.
    static std::optional<std::vector<Text>> Sections(const Text& file);
    // Removes each named section with its lines (up to the next section); names compare as a read compares them.
    // True when none of them is left, also for a missing file; false for a file that cannot be read, which is left
    // as it was, and for a failed write.
    static bool RemoveSections(const Text& file, const std::vector<Text>& sections);
};
