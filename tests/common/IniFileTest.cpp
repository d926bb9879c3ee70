#include "common/IniFile.h"

#include "common/platform/BoundedFile.h"
#include "common/platform/ProgramLog.h"
#include "support/RecordTemplate.h"
#include "support/TempFolder.h"
#include "support/UnreadableFile.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <vector>

namespace {

std::string ansi(const Text& text)
{
    return text.ToAnsi();
}

std::string utf16(std::u16string_view units)
{
    std::string bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The processor time this thread has taken, which a busy machine does not stretch as it stretches the clock.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class IniFileTest : public ::testing::Test
{
protected:
    Text file(const char* name = "basic.ini") const { return Text::FromUtf8((m_folder.Path() / name).string()); }

    TempFolder m_folder;
};

} // namespace

TEST_F(IniFileTest, WritesCp936WithCrLfAndReadsBackWithoutRegardToCase)
{
    ASSERT_TRUE(IniFile::Write(file(), "account", "登录方式", "1"));
    ASSERT_TRUE(IniFile::Write(file(), "account", "ClinicID", "C01"));
    ASSERT_TRUE(IniFile::Write(file(), "诊所成员", "doctor", "王医生"));
    ASSERT_TRUE(IniFile::Write(file(), "ACCOUNT", "clinicid", "C02"));
    ASSERT_TRUE(IniFile::Write(file(), "account", "ClinicName", "仁心堂"));
    EXPECT_EQ(m_folder.ReadBytes("basic.ini"),
              ansi("[account]\r\n登录方式=1\r\nclinicid=C02\r\nClinicName=仁心堂\r\n[诊所成员]\r\ndoctor=王医生\r\n"));

    EXPECT_EQ(IniFile::Read(file(), "Account", "CLINICID"), Text("C02"));
    EXPECT_EQ(IniFile::Read(file(), "account", "登录方式"), Text("1"));
    EXPECT_EQ(IniFile::Read(file(), "诊所成员", "Doctor"), Text("王医生"));
}

TEST_F(IniFileTest, ReadGivesTheDefaultOnlyForWhatIsMissing)
{
    m_folder.WriteBytes("basic.ini", ansi("[account]\r\nphone=\r\n  password =  secret value \t\r\nnoequals\r\n"));
    EXPECT_EQ(IniFile::Read(file("none.ini"), "account", "phone", "d"), Text("d"));
    EXPECT_EQ(IniFile::Read(file(), "other", "phone", "d"), Text("d"));
    EXPECT_EQ(IniFile::Read(file(), "account", "ClinicID", "d"), Text("d"));
    EXPECT_EQ(IniFile::Read(file(), "account", "noequals", "d"), Text("d"));
    EXPECT_EQ(IniFile::Read(file(), "account", "phone", "d"), Text());
    EXPECT_EQ(IniFile::Read(file(), "account", "password", "d"), Text("secret value"));
    EXPECT_EQ(IniFile::Read(file(), "account", "phone"), Text());
}

TEST_F(IniFileTest, ChangingOneKeyLeavesEveryOtherLineIntact)
{
    // Comments, blank lines, odd spacing, LF-only lines, a byte GBK cannot decode and no final line end.
    const std::string before = ansi("; 说明\r\n\r\n[ 发病日期 ]\r\nstate = 1 \r\n  other=x\n\r\n[主诉]\r\nstate=1\r\n")
                               + "bad=\x81\x20\r\n" + ansi("[方药]\r\nstate=0");
    m_folder.WriteBytes("t.ini", before);

    ASSERT_TRUE(IniFile::Write(file("t.ini"), "主诉", "STATE", "0"));
    const std::string afterChange =
        ansi("; 说明\r\n\r\n[ 发病日期 ]\r\nstate = 1 \r\n  other=x\n\r\n[主诉]\r\nSTATE=0\r\n") + "bad=\x81\x20\r\n"
        + ansi("[方药]\r\nstate=0");
    EXPECT_EQ(m_folder.ReadBytes("t.ini"), afterChange);

    // A new key goes after the last filled line of its section, before the blank line.
    ASSERT_TRUE(IniFile::Write(file("t.ini"), "发病日期", "new", "v"));
    ASSERT_TRUE(IniFile::Write(file("t.ini"), "方药", "new", "w"));
    EXPECT_EQ(m_folder.ReadBytes("t.ini"),
              ansi("; 说明\r\n\r\n[ 发病日期 ]\r\nstate = 1 \r\n  other=x\nnew=v\r\n\r\n[主诉]\r\nSTATE=0\r\n")
                  + "bad=\x81\x20\r\n" + ansi("[方药]\r\nstate=0\r\nnew=w\r\n"));
    EXPECT_EQ(IniFile::Read(file("t.ini"), "发病日期", "state"), Text("1"));
}

TEST_F(IniFileTest, DefaultTemplateChangesOnlyTheLineWritten)
{
    const std::string original = DefaultRecordTemplate();
    ASSERT_EQ(original.size(), 184u);
    m_folder.WriteBytes("Template_medical_record.ini", original);
    ASSERT_TRUE(IniFile::Write(file("Template_medical_record.ini"), "既往史", "state", "1"));
    std::string expected = original;
    const std::string oldLine = ansi("[既往史]\r\nstate=0");
    expected.replace(expected.find(oldLine), oldLine.size(), ansi("[既往史]\r\nstate=1"));
    EXPECT_EQ(m_folder.ReadBytes("Template_medical_record.ini"), expected);
    EXPECT_EQ(IniFile::Read(file("Template_medical_record.ini"), "既往史", "state"), Text("1"));
    EXPECT_EQ(IniFile::Read(file("Template_medical_record.ini"), "方药", "state"), Text("0"));
}

TEST_F(IniFileTest, LineBreaksInAValueNeverBreakTheFile)
{
    ASSERT_TRUE(IniFile::Write(file(), "account", "ClinicName", "仁心堂\r\npassword=stolen\nx\ry"));
    ASSERT_TRUE(IniFile::Write(file(), "account", "phone", Text(std::u16string(u"138\0tail", 8))));
    EXPECT_EQ(m_folder.ReadBytes("basic.ini"),
              ansi("[account]\r\nClinicName=仁心堂 password=stolen x y\r\nphone=138\r\n"));
    EXPECT_EQ(IniFile::Read(file(), "account", "password", "none"), Text("none"));
}

TEST_F(IniFileTest, RefusesNamesThatWouldBreakTheFile)
{
    struct Case
    {
        const char* name;
        Text section;
        Text key;
    };
    const Case cases[] = {
        {"bracketInSection", "a]b", "k"},
        {"crInSection", "a\rb", "k"},
        {"lfInSection", "a\nb", "k"},
        {"nulInSection", Text(std::u16string(u"a\0b", 3)), "k"},
        {"equalsInKey", "s", "a=b"},
        {"lineBreakInKey", "s", "a\r\nb"},
        {"nulInKey", "s", Text(std::u16string(u"a\0b", 3))},
        {"keyLooksLikeSection", "s", "[x]"},
        {"keyLooksLikeComment", "s", ";x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IniFile::Write(file(), c.section, c.key, "v"));
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "basic.ini"));
}

TEST_F(IniFileTest, Utf16FileWithByteOrderMarkIsReadAndWrittenAsUtf16)
{
    const std::string before = "\xFF\xFE" + utf16(u"[Account]\r\n登录方式 = 2\r\n[其他]\r\nx=1\r\n");
    m_folder.WriteBytes("basic.ini", before);
    EXPECT_EQ(IniFile::Read(file(), "account", "登录方式"), Text("2"));
    EXPECT_EQ(IniFile::Read(file(), "其他", "X"), Text("1"));

    ASSERT_TRUE(IniFile::Write(file(), "account", "ClinicName", "仁心堂😀"));
    ASSERT_TRUE(IniFile::Write(file(), "新", "k", "v"));
    EXPECT_EQ(m_folder.ReadBytes("basic.ini"),
              "\xFF\xFE"
                  + utf16(u"[Account]\r\n登录方式 = 2\r\nClinicName=仁心堂😀\r\n[其他]\r\nx=1\r\n[新]\r\nk=v\r\n"));
    EXPECT_EQ(IniFile::Read(file(), "account", "clinicname"), Text("仁心堂😀"));
}

// A UTF-16 file whose last line ends in half a character: the dangling byte would shift every line written
// after it by one byte, and the new key could not be read back.
TEST_F(IniFileTest, Utf16FileWithADanglingLastByteTakesNewKeysReadably)
{
    m_folder.WriteBytes("basic.ini", "\xFF\xFE" + utf16(u"[a]\r\nx=1") + "\x41");
    EXPECT_EQ(IniFile::Read(file(), "a", "x"), Text("1"));
    ASSERT_TRUE(IniFile::Write(file(), "a", "y", "2"));
    ASSERT_TRUE(IniFile::Write(file(), "b", "z", "3"));
    EXPECT_EQ(m_folder.ReadBytes("basic.ini"), "\xFF\xFE" + utf16(u"[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n"));
    EXPECT_EQ(IniFile::Read(file(), "a", "y"), Text("2"));
    EXPECT_EQ(IniFile::Read(file(), "b", "z"), Text("3"));
    EXPECT_EQ(IniFile::Read(file(), "a", "x"), Text("1"));
}

TEST_F(IniFileTest, NamesTheCodePageCannotHoldAreFoundAgain)
{
    ASSERT_TRUE(IniFile::Write(file(), "😀", "k", "1"));
    ASSERT_TRUE(IniFile::Write(file(), "😀", "k", "2"));
    EXPECT_EQ(m_folder.ReadBytes("basic.ini"), "[?]\r\nk=2\r\n");
    EXPECT_EQ(IniFile::Read(file(), "😀", "k"), Text("2"));
}

TEST_F(IniFileTest, AppendsAfterAFileWithoutFinalLineEnd)
{
    m_folder.WriteBytes("basic.ini", "[a]\r\nx=1");
    ASSERT_TRUE(IniFile::Write(file(), "b", "y", "2"));
    EXPECT_EQ(m_folder.ReadBytes("basic.ini"), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
}

TEST_F(IniFileTest, CreatedFileIsOwnerOnlyAndAReplacedFileKeepsItsMode)
{
    ASSERT_TRUE(IniFile::Write(file(), "account", "phone", "1"));
    struct stat info
    {
    };
    ASSERT_EQ(::stat((m_folder.Path() / "basic.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(::chmod((m_folder.Path() / "basic.ini").c_str(), 0640), 0);
    ASSERT_TRUE(IniFile::Write(file(), "account", "phone", "2"));
    ASSERT_EQ(::stat((m_folder.Path() / "basic.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // Nothing but the file itself is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails)
{
    EXPECT_FALSE(IniFile::Write(Text::FromUtf8((m_folder.Path() / "config" / "basic.ini").string()), "a", "k", "v"));
}

TEST_F(IniFileTest, WritesFromSeveralThreadsLoseNoKey)
{
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int k = 0; k < kKeys; ++k) {
                IniFile::Write(file(), Text("s") + Text::FromInt(t), Text("k") + Text::FromInt(k), Text::FromInt(k));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(IniFile::Read(file(), Text("S") + Text::FromInt(t), Text("K") + Text::FromInt(k)),
                      Text::FromInt(k));
        }
    }
}

// A settings file that cannot be read (a failing disk, a link to a device, a FIFO, a file far larger than the program
// writes) reads as missing at once, and a write leaves it as it is.
TEST_F(IniFileTest, AFileThatCannotBeReadReadsAsMissingAtOnceAndIsNotWrittenOver)
{
    for (const UnreadableFile kind : AllUnreadableFiles()) {
        SCOPED_TRACE(NameOf(kind));
        const std::string name = NameOf(kind) + ".ini";
        ASSERT_TRUE(MakeUnreadableFile(m_folder.Path() / name, kind));
        const auto before = std::filesystem::symlink_status(m_folder.Path() / name).type();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(IniFile::Read(file(name.c_str()), "account", "phone", "none"), Text("none"));
        EXPECT_FALSE(IniFile::Write(file(name.c_str()), "account", "phone", "1"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(std::filesystem::symlink_status(m_folder.Path() / name).type(), before);
    }
}

TEST_F(IniFileTest, SectionsAreListedInFileOrderAndRemovedWithTheirLines)
{
    m_folder.WriteBytes(
        "draft.ini",
        ansi("; kept\r\n[MZ1]\r\n主诉=头痛\r\n\r\n[mz2]\r\n; its note\r\n诊断=感冒\r\n[MZ3]\r\n主诉=咳嗽"));
    EXPECT_EQ(IniFile::Sections(file("draft.ini")), (std::vector<Text>{"MZ1", "mz2", "MZ3"}));
    // Names compare without regard to case; a name that is not there is nothing to remove.
    ASSERT_TRUE(IniFile::RemoveSections(file("draft.ini"), {"MZ2", "MZ9"}));
    EXPECT_EQ(m_folder.ReadBytes("draft.ini"), ansi("; kept\r\n[MZ1]\r\n主诉=头痛\r\n\r\n[MZ3]\r\n主诉=咳嗽"));
    ASSERT_TRUE(IniFile::RemoveSections(file("draft.ini"), {"MZ3"}));
    ASSERT_TRUE(IniFile::Write(file("draft.ini"), "MZ4", "主诉", "发热"));
    EXPECT_EQ(IniFile::Sections(file("draft.ini")), (std::vector<Text>{"MZ1", "MZ4"}));
    EXPECT_EQ(IniFile::Read(file("draft.ini"), "MZ1", "主诉"), Text("头痛"));
    // A missing file has no sections and nothing to remove.
    EXPECT_EQ(IniFile::Sections(file("none.ini")), std::vector<Text>());
    EXPECT_TRUE(IniFile::RemoveSections(file("none.ini"), {"MZ1"}));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "none.ini"));
}

// The record draft at its bound with the shortest sections it can hold, each a header line of its own: "[0]" to
// "[115967]", 1,048,570 bytes. Opening a visit lists them, drops all but the opened one and the nineteen last, and
// writes its first key; it looks each section up once rather than comparing it with every name dropped, which took
// hours here; now a second or two of the processor's time under the sanitizers, on a machine as busy as it gets.
TEST_F(IniFileTest, AFileAtItsBoundOfTheShortestSectionsIsPrunedAtOnce)
{
    std::string bytes;
    int count = 0;
    for (std::string header = "[0]\r\n"; bytes.size() + header.size() <= BoundedFile::kMostSettingsBytes;
         header = "[" + std::to_string(++count) + "]\r\n") {
        bytes += header;
    }
    ASSERT_EQ(count, 115968);
    m_folder.WriteBytes("draft.ini", bytes);
    const Text opened = "7";
    const std::chrono::nanoseconds start = threadTime();

    const std::optional<std::vector<Text>> sections = IniFile::Sections(file("draft.ini"));
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), static_cast<size_t>(count));
    std::vector<Text> dropped;
    dropped.reserve(sections->size());
    for (const Text& section : *sections) {
        if (!IniFile::SameName(section, opened)) {
            dropped.push_back(section);
        }
    }
    dropped.resize(dropped.size() - 19);
    ASSERT_TRUE(IniFile::RemoveSections(file("draft.ini"), dropped));
    ASSERT_TRUE(IniFile::Write(file("draft.ini"), opened, "主诉", "头痛"));

    const std::chrono::nanoseconds took = threadTime() - start;
    EXPECT_LT(took, std::chrono::seconds(5))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    std::string expected = ansi("[7]\r\n主诉=头痛\r\n");
    for (int kept = count - 19; kept < count; ++kept) {
        expected += "[" + std::to_string(kept) + "]\r\n";
    }
    EXPECT_EQ(m_folder.ReadBytes("draft.ini"), expected);
}

// Names compare without regard to case and as the code page holds them, however many there are to drop.
TEST_F(IniFileTest, SectionsAreRemovedByNameAsAReadFindsThem)
{
    m_folder.WriteBytes("draft.ini", ansi("[Mz1]\r\na=1\r\n[?]\r\nb=2\r\n[病历]\r\nc=3\r\n[MZ4]\r\nd=4\r\n"));
    ASSERT_TRUE(IniFile::RemoveSections(file("draft.ini"), {" mZ1 ", "😀", "病历", "MZ5"}));
    EXPECT_EQ(m_folder.ReadBytes("draft.ini"), "[MZ4]\r\nd=4\r\n");
}

TEST_F(IniFileTest, AFileThatCannotBeReadHasNoSectionsToListOrRemove)
{
    for (const UnreadableFile kind : AllUnreadableFiles()) {
        SCOPED_TRACE(NameOf(kind));
        const std::string name = NameOf(kind) + ".ini";
        ASSERT_TRUE(MakeUnreadableFile(m_folder.Path() / name, kind));
        const auto before = std::filesystem::symlink_status(m_folder.Path() / name).type();
        EXPECT_FALSE(IniFile::Sections(file(name.c_str())).has_value());
        EXPECT_FALSE(IniFile::RemoveSections(file(name.c_str()), {"MZ1"}));
        EXPECT_EQ(std::filesystem::symlink_status(m_folder.Path() / name).type(), before);
    }
}

// A settings file at its bound (basic.ini of exactly 1,048,576 bytes): a write that would take it past the bound is
// refused and told in the log by the file's name and why, never the value, and the file keeps its bytes, so that it
// still reads at the next start. A write that keeps it within the bound, and a write to a file of the usual size, go
// through.
TEST_F(IniFileTest, AWriteThatWouldTakeAFilePastItsBoundIsRefusedAndTheFileKept)
{
    const std::string head = ansi("[account]\r\n登录方式=1\r\n机构名称=仁心堂\r\n");
    const std::string tail = "\r\n";
    const std::string padding = "note=";
    std::string full = head + padding;
    full += std::string(BoundedFile::kMostSettingsBytes - full.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(full.size(), 1048576u);
    m_folder.WriteBytes("basic.ini", full);

    std::vector<std::string> lines;
    ProgramLog::SetSinkForTesting([&lines](std::string_view line) { lines.emplace_back(line); });
    const bool grew = IniFile::Write(file(), "account", "phone", "13912345678");
    ProgramLog::SetSinkForTesting({});
    EXPECT_FALSE(grew);
    const std::string after = m_folder.ReadBytes("basic.ini");
    EXPECT_TRUE(after == full) << "the file was written: " << after.size() << " bytes";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find((m_folder.Path() / "basic.ini").string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("not written"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("13912345678"), std::string::npos) << "the log carries the value: " << lines[0];
    EXPECT_EQ(IniFile::Read(file(), "account", "机构名称"), Text("仁心堂"));
    EXPECT_EQ(IniFile::Read(file(), "account", "phone", "none"), Text("none"));

    // The same length in place of a value keeps the file at its bound.
    ASSERT_TRUE(IniFile::Write(file(), "account", "登录方式", "2"));
    EXPECT_EQ(m_folder.ReadBytes("basic.ini").size(), 1048576u);
    EXPECT_EQ(IniFile::Read(file(), "account", "登录方式"), Text("2"));

    ASSERT_TRUE(IniFile::Write(file("small.ini"), "account", "phone", "13912345678"));
    EXPECT_EQ(IniFile::Read(file("small.ini"), "account", "phone"), Text("13912345678"));
}
