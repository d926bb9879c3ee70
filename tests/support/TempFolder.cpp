/*
 * Creates a uniquely named folder for the object's lifetime and resolves the paths of the byte
 * helpers against it.
 */
#include "support/TempFolder.h"

#include "support/FileBytes.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vantiro-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    // Reports failure through `error`, since a destructor must not throw.
    std::filesystem::remove_all(m_path, error);
}

std::string TempFolder::ReadBytes(const std::filesystem::path& relative) const
{
    // An absolute path would replace m_path in this join instead of landing under it.
    return ReadFileBytes(m_path / relative);
}

void TempFolder::WriteBytes(const std::filesystem::path& relative, std::string_view bytes) const
{
    WriteFileBytes(m_path / relative, bytes);
}
