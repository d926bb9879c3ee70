/*
 * Finds the folder that config/ and data/ live under and makes folders below it. A folder set for
 * testing takes precedence over the executable's, and both carry a trailing "/". The mutex guards
 * the test folder alone; the executable's folder is a static that is set once.
 */
#include "common/platform/ProgramFolder.h"

#include <mutex>
#include <sys/stat.h>
#include <system_error>

namespace {

std::mutex& folderMutex()
{
    static std::mutex mutex;
    return mutex;
}

Text& testFolder()
{
    static Text folder;
    return folder;
}

Text withTrailingSlash(Text folder)
{
    if (!folder.EndsWith("/")) {
        folder += "/";
    }
    return folder;
}

Text executableFolder()
{
    // Found on the first call and then kept, so a later change of the current directory, which is
    // the fallback, does not move it.
    static const Text folder = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            return withTrailingSlash(Text::FromUtf8(std::filesystem::current_path(error).string()));
        }
        return withTrailingSlash(Text::FromUtf8(exe.parent_path().string()));
    }();
    return folder;
}

bool makeOwnerOnlyFolder(const std::filesystem::path& path)
{
    if (::mkdir(path.c_str(), 0700) == 0) {
        return true;
    }
    // mkdir also fails when the folder already exists, so what is there now decides the result.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

Text ProgramFolder::Path()
{
    {
        std::lock_guard lock(folderMutex());
        if (!testFolder().IsEmpty()) {
            return testFolder();
        }
    }
    return executableFolder();
}

std::filesystem::path ProgramFolder::ToNative(const Text& path)
{
    return std::filesystem::path(path.ToUtf8());
}

bool ProgramFolder::CreateFolder(const Text& relative)
{
    const std::filesystem::path base = ToNative(Path());
    std::filesystem::path current = base;
    for (const std::filesystem::path& part : std::filesystem::path(relative.ToUtf8()).relative_path()) {
        // Folders are made inside the program folder only.
        if (part.empty() || part == "." || part == "..") {
            // Parts before a ".." have been made by then: "a/../b" makes "a" and returns false.
            if (part == "..") {
                return false;
            }
            continue;
        }
        current /= part;
        if (!makeOwnerOnlyFolder(current)) {
            return false;
        }
    }
    return true;
}

bool ProgramFolder::CreateWorkingFolders()
{
    // Both are tried before the results are joined, so a failure on config/ does not skip data/.
    const bool config = CreateFolder("config");
    const bool data = CreateFolder("data");
    return config && data;
}

void ProgramFolder::SetForTesting(const Text& folder)
{
    std::lock_guard lock(folderMutex());
    testFolder() = folder.IsEmpty() ? Text() : withTrailingSlash(folder);
}
