#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The whole content of a file under the folder, as bytes; empty when it cannot be read.
    std::string ReadBytes(const std::filesystem::path& relative) const;
    void WriteBytes(const std::filesystem::path& relative, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};
