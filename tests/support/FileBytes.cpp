/*
 * Moves whole files in and out of memory in binary mode, so no byte is translated, and builds a
 * program image of a minimum size from an existing executable.
 */
#include "support/FileBytes.h"

#include <fstream>
#include <iterator>

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ProgramBytes(size_t size)
{
    std::string bytes = ReadFileBytes("/bin/false");
    // Only ever grows: a program already longer than `size` keeps all its bytes.
    if (bytes.size() < size) {
        bytes.resize(size, '\0');
    }
    return bytes;
}
