// A settings file of any content: read and written, and what was written reads back.
#include "FuzzInput.h"
#include "common/IniFile.h"
#include "common/Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string& folderPath()
{
    static std::string path;
    return path;
}

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folderPath(), ignored);
}

// A folder of its own for the file, removed when the fuzzer ends.
const std::string& folder()
{
    if (folderPath().empty()) {
        char pattern[] = "/tmp/vantiro-fuzz-ini-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        folderPath() = pattern;
        std::atexit(removeFolder);
    }
    return folderPath();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string section(input.Take(input.Byte() % 8));
    const std::string key(input.Take(input.Byte() % 8));
    const std::string value(input.Take(input.Byte() % 16));
    const std::string_view content = input.Rest();

    const std::string path = folder() + "/settings.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    const Text file = Text::FromUtf8(path);
    const Text sectionText = Text::FromUtf8(section);
    const Text keyText = Text::FromUtf8(key);
    (void)IniFile::Read(file, sectionText, keyText, Text("default"));
    if (IniFile::Write(file, sectionText, keyText, Text::FromUtf8(value))) {
        // A key written can be read back (trimmed, one line, up to a NUL), whatever the file held before.
        const Text back = IniFile::Read(file, sectionText, keyText, Text("\x01missing"));
        if (back == Text("\x01missing")) {
            __builtin_trap();
        }
    }
    return 0;
}
