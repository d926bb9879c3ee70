#pragma once

#include "common/platform/BoundedFile.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

// How a file of the program's own stood when it was read, kept for the write that would replace it. A file that was
// missing may be created and one that was read and taken may be replaced; one that is there but was refused (not a
// regular file, over its bound, not what its reader takes) is never written over: it stays as it was for whoever
// can mend it, and the person is told instead. Every write of such a file goes through Write, which also keeps the
// file within the bound its reader reads.
class FileStanding
{
public:
    // A file not read: nothing stands against writing it.
    FileStanding() = default;
    // A bounded read whose bytes the reader took (`taken`), or refused as not its own.
    static FileStanding Of(const BoundedFile::Result& read, bool taken);

    bool Refused() const { return m_refused; }

    // Replaces the whole file with `bytes` (never half written) unless it was refused when read or `bytes` would take
    // it past `mostBytes`. A refusal is told in the program's log by the file's path and why, never its content;
    // false then, and the file is as it was.
    bool Write(const std::filesystem::path& path, std::string_view bytes, size_t mostBytes) const;

private:
    bool m_refused = false;
};
