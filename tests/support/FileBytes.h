#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The whole content of a file, as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Replaces the file's content with `bytes`, creating it when missing.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
// A real program of this machine (/bin/false), padded with zeros to at least `size` bytes; the padding does
// not change what its header says.
std::string ProgramBytes(size_t size = 0);
