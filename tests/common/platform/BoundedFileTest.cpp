/*
 * Checks reading a whole file into memory under a size limit. A table of cases puts a file, link,
 * folder or pipe at one path, and a single parameterised test reads it and compares the outcome,
 * the bytes, the log lines and what is left on disk. Separate tests cover a file without read
 * rights, spare capacity behind the text, and opening a descriptor without reading. Log lines are
 * captured by replacing the program's log sink for as long as a LogLines object lives.
 */
#include "common/platform/BoundedFile.h"

#include "common/platform/ProgramLog.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = BoundedFile::Outcome;
using Clock = std::chrono::steady_clock;

constexpr size_t kBound = 4096;

// The program's log lines while the test runs.
class LogLines
{
public:
    LogLines()
    {
        // The sink keeps `this`, hence the deleted copy operations. Each line is copied into a
        // string, as a view need not outlive the call.
        ProgramLog::SetSinkForTesting([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    // An empty sink takes the place of the one that points at this object before m_lines is
    // destroyed.
    ~LogLines() { ProgramLog::SetSinkForTesting({}); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

struct Case
{
    // It also becomes the last part of the test's name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    // Puts the file at `path` (its folder exists).
    std::function<void(const std::filesystem::path& path)> make;
    Outcome outcome;
    // What the log line says of it; null: no line.
    const char* told;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before anyone reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A sparse file of the given size: nothing is written but its length.
void sparseFile(const std::filesystem::path& path, uintmax_t size)
{
    // resize_file needs an existing file, so an empty one is made first.
    writeFile(path, "");
    std::filesystem::resize_file(path, size);
}

const std::vector<Case>& cases()
{
    // Built on the first call, so the table is ready whenever the suite's registration asks for
    // it.
    static const std::vector<Case> all = {
        {"NormalFile", [](const auto& path) { writeFile(path, "[account]\r\nphone=1\r\n"); }, Outcome::Read, nullptr},
        {"EmptyFile", [](const auto& path) { writeFile(path, ""); }, Outcome::Read, nullptr},
        {"FileOfTheBound", [](const auto& path) { writeFile(path, std::string(kBound, 'x')); }, Outcome::Read, nullptr},
        {"Missing", [](const auto&) {}, Outcome::Missing, nullptr},
        {"DanglingLink",
         [](const auto& path) { std::filesystem::create_symlink(path.parent_path() / "nowhere", path); },
         Outcome::Missing,
         nullptr},
        {"Folder",
         [](const auto& path) { std::filesystem::create_directory(path); },
         Outcome::NotAFile,
         "not a regular"},
        {"LinkToDevZero",
         [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         Outcome::NotAFile,
         "not a regular"},
        // Nobody writes to it: a reader that opened it as a file would wait for ever.
        {"Fifo",
         [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         Outcome::NotAFile,
         "not a regular"},
        {"OneByteOverTheBound",
         [](const auto& path) { sparseFile(path, kBound + 1); },
         Outcome::TooLarge,
         "larger than"},
        {"SparseFileOf200MB", [](const auto& path) { sparseFile(path, 200u << 20); }, Outcome::TooLarge, "larger than"},
        // Its size reads as 0, its text is longer than the bound: the bound holds on what is read.
        {"LongerThanItsSizeTells",
         [](const auto& path) { std::filesystem::create_symlink("/proc/self/smaps", path); },
         Outcome::TooLarge,
         "larger than"},
        // Opened as a file, failing as a read from a failing disk does (/proc/self/mem has nothing at offset 0).
        {"ReadFails",
         [](const auto& path) { std::filesystem::create_symlink("/proc/self/mem", path); },
         Outcome::Failed,
         "cannot be read"},
        {"LinkLoop",
         [](const auto& path) { std::filesystem::create_symlink(path.filename(), path); },
         Outcome::Failed,
         "cannot be opened"},
    };
    return all;
}

class BoundedFileRead : public ::testing::TestWithParam<Case>
{
};

TEST_P(BoundedFileRead, ReadsOnlyARegularFileWithinItsBoundAndTellsWhatItCouldNotRead)
{
    const Case& c = GetParam();
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "basic.ini";
    c.make(path);
    // An ASSERT inside `make` only leaves that lambda; this check ends the test when the case
    // could not be set up.
    ASSERT_FALSE(HasFatalFailure());
    // Installed after `make`, just before the read, so that the log holds what the read itself
    // says.
    LogLines log;

    const Clock::time_point start = Clock::now();
    const BoundedFile::Result read = BoundedFile::Read(path, kBound);
    // A read that went through far more than the bound, such as an endless device, would show here
    // as lost time.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));

    EXPECT_EQ(read.outcome, c.outcome);
    EXPECT_EQ(read.Read(), c.outcome == Outcome::Read);
    if (c.outcome == Outcome::Read) {
        // The file is read a second time by other means, so the expected bytes do not depend on
        // the code under test.
        std::ifstream in(path, std::ios::binary);
        const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(read.bytes, whole);
    } else {
        // A file that is too large or fails midway must not hand over the part already read.
        EXPECT_TRUE(read.bytes.empty());
    }
    // Both a successful read and a missing file are silent; each other outcome in the table gives
    // exactly one line naming the path.
    if (c.told == nullptr) {
        EXPECT_TRUE(log.Lines().empty());
    } else {
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(path.string()), std::string::npos) << log.Lines()[0];
        EXPECT_NE(log.Lines()[0].find(c.told), std::string::npos) << log.Lines()[0];
    }
    // What could not be read is left in its place.
    if (c.outcome != Outcome::Missing) {
        // symlink_status looks at the link itself, so a link to a device or to itself counts as
        // present. The error code keeps a failure from throwing.
        std::error_code error;
        EXPECT_NE(std::filesystem::symlink_status(path, error).type(), std::filesystem::file_type::not_found);
    }
}

INSTANTIATE_TEST_SUITE_P(Files,
                         BoundedFileRead,
                         ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(BoundedFile, AFileItCannotOpenForItsRightsIsToldAndReadsAsNothing)
{
    // Mode 0 does not keep root from opening the file, so the refusal could not be provoked.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads a file of any rights";
    }
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "ai.ini";
    writeFile(path, "[service]\r\nkey=secret\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    LogLines log;
    const BoundedFile::Result read = BoundedFile::Read(path, kBound);
    EXPECT_EQ(read.outcome, Outcome::Failed);
    EXPECT_TRUE(read.bytes.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("cannot be opened"), std::string::npos);
}

// A parser that looks past the end of its text finds the room it needs without a copy.
TEST(BoundedFile, KeepsTheRoomAskedForPastTheText)
{
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "sheet.grf";
    writeFile(path, std::string(1000, '{'));
    const BoundedFile::Result read = BoundedFile::Read(path, kBound, 64);
    ASSERT_TRUE(read.Read());
    EXPECT_EQ(read.bytes.size(), 1000u);
    // 1000 bytes of text plus the 64 asked for; the extra room shows in the capacity and not in
    // the size.
    EXPECT_GE(read.bytes.capacity(), 1064u);
}

TEST(BoundedFile, OpensARegularFileOnlyAndWithoutWaiting)
{
    TempFolder folder;
    // The literal is in two parts because E is a hex digit and would otherwise be taken into the
    // \x7F escape.
    writeFile(folder.Path() / "program",
              "\x7F"
              "ELF");
    // With no writer, a plain blocking open for reading would hang on this pipe.
    ASSERT_EQ(::mkfifo((folder.Path() / "fifo").c_str(), 0600), 0);
    const int fd = BoundedFile::OpenRegular(folder.Path() / "program");
    EXPECT_GE(fd, 0);
    // The descriptor belongs to the caller, which has to close it.
    if (fd >= 0) {
        ::close(fd);
    }
    for (const std::filesystem::path& other :
         {folder.Path() / "fifo", folder.Path(), std::filesystem::path("/dev/zero"), folder.Path() / "missing"}) {
        EXPECT_EQ(BoundedFile::OpenRegular(other), -1) << other;
    }
}

} // namespace
