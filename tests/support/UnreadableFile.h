#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What a settings file can be that a reader must not follow: a folder (as a failing disk reads), a link to
// /dev/zero (endless), a FIFO nobody writes to (a read that waits for ever) and a 200 MB file (sparse: nothing is
// written but its length).
enum class UnreadableFile
{
    Folder,
    LinkToDevZero,
    Fifo,
    Of200MB
};

const std::vector<UnreadableFile>& AllUnreadableFiles();
// "Folder", "LinkToDevZero" ..., for a test's name.
std::string NameOf(UnreadableFile kind);
// Puts it at `path`, whose folder exists and where nothing is; false when it could not be made.
bool MakeUnreadableFile(const std::filesystem::path& path, UnreadableFile kind);
