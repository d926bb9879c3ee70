/*
 * Lists, names and creates the kinds of path a reader must refuse. A new kind has to be added to
 * the list and to both switches.
 */
#include "support/UnreadableFile.h"

#include <fstream>
#include <sys/stat.h>
#include <system_error>

const std::vector<UnreadableFile>& AllUnreadableFiles()
{
    static const std::vector<UnreadableFile> all = {
        UnreadableFile::Folder, UnreadableFile::LinkToDevZero, UnreadableFile::Fifo, UnreadableFile::Of200MB};
    return all;
}

std::string NameOf(UnreadableFile kind)
{
    switch (kind) {
    case UnreadableFile::Folder:
        return "Folder";
    case UnreadableFile::LinkToDevZero:
        return "LinkToDevZero";
    case UnreadableFile::Fifo:
        return "Fifo";
    case UnreadableFile::Of200MB:
        return "Of200MB";
    }
    return "Unknown";
}

bool MakeUnreadableFile(const std::filesystem::path& path, UnreadableFile kind)
{
    std::error_code error;
    switch (kind) {
    case UnreadableFile::Folder:
        // Also false when the folder already exists, as create_directory reports whether it made
        // one.
        return std::filesystem::create_directory(path, error);
    case UnreadableFile::LinkToDevZero:
        std::filesystem::create_symlink("/dev/zero", path, error);
        return !error;
    case UnreadableFile::Fifo:
        // Creating a FIFO does not block; opening it for reading does, until a writer comes.
        return ::mkfifo(path.c_str(), 0600) == 0;
    case UnreadableFile::Of200MB: {
        // resize_file needs an existing file. The temporary stream creates an empty one and closes
        // it at the end of this statement, before the length becomes 200 × 1,048,576 bytes.
        std::ofstream(path, std::ios::binary).flush();
        std::filesystem::resize_file(path, 200u << 20, error);
        return !error;
    }
    }
    return false;
}
