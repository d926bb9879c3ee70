/*
 * Carries the outcome of a file's read over to its later write, which goes ahead only when the
 * file was not refused and the new bytes fit the bound.
 */
#include "common/platform/FileStanding.h"

#include "common/platform/AtomicFile.h"
#include "common/platform/ProgramLog.h"

#include <string>

FileStanding FileStanding::Of(const BoundedFile::Result& read, bool taken)
{
    FileStanding standing;
    // A missing file is not refused even when `taken` is false, since there is nothing to
    // preserve.
    standing.m_refused = read.outcome != BoundedFile::Outcome::Missing && !(read.Read() && taken);
    return standing;
}

bool FileStanding::Write(const std::filesystem::path& path, std::string_view bytes, size_t mostBytes) const
{
    const auto tell = [&path](const std::string& why) {
        ProgramLog::Write("file \"" + path.string() + "\" not written: " + why);
        return false;
    };
    if (m_refused) {
        return tell("it could not be read, and is kept as it is");
    }
    if (bytes.size() > mostBytes) {
        return tell(std::to_string(bytes.size()) + " bytes would take it past its bound of " + std::to_string(mostBytes)
                    + " bytes");
    }
    return AtomicFile::Write(path, bytes);
}
