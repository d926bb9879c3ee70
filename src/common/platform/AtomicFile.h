#pragma once

#include <filesystem>
#include <string_view>

// Writes whole files so that a reader sees either the old or the new content, never a part: the bytes go
// to a temporary file beside the target, which then replaces it by rename.
class AtomicFile
{
public:
    // A new file is readable and writable by its owner only; a replaced file keeps its permissions.
    static bool Write(const std::filesystem::path& path, std::string_view bytes);
};
