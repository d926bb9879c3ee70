#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The one way the program reads a file of its own (settings, keys, templates, what an update leaves): a regular
// file only, opened without waiting (a folder, a FIFO or a device is refused before anything is read from it), and
// never more than a bound that fits what the program itself writes there. A file that is there but cannot be read
// reads as nothing, with a line in the program's log naming the file and why (never its content); a missing file
// reads as nothing without one. No exception leaves a read.
class BoundedFile
{
public:
    // The bound of a settings file: the program writes a few kilobytes to any of them.
    static constexpr size_t kMostSettingsBytes = 1024 * 1024;

    enum class Outcome
    {
        Read,
        Missing,
        NotAFile, // a folder, a FIFO, a device, a socket
        TooLarge,
        Failed // could not be opened or read
    };

    struct Result
    {
        Outcome outcome = Outcome::Missing;
        // The whole file when it was read; empty otherwise.
        std::string bytes;

        bool Read() const { return outcome == Outcome::Read; }
    };

    // At most `mostBytes`: a longer file is not read at all. `padding` more bytes of capacity are kept past the
    // content for a parser that may look past the end of its text.
    static Result Read(const std::filesystem::path& path, size_t mostBytes, size_t padding = 0);

    // The file opened for reading (close-on-exec) when it is a regular file, or -1: opened without waiting on a
    // FIFO or a device. For a reader of a large file that reads parts of it where it needs them.
    static int OpenRegular(const std::filesystem::path& path);
};
