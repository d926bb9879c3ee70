/*
 * Checks where the program finds its folder, the rights of the folders made in it, and the
 * replacing of files through AtomicFile. Tests on the fixture redirect the program folder to a
 * temporary one, so they touch nothing beside the real executable; the plain TEST looks at the
 * real location.
 */
#include "common/platform/ProgramFolder.h"

#include "common/platform/AtomicFile.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

unsigned modeOf(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    // 0xFFFF lies above the largest masked mode, 07777, so a failed stat never matches an expected
    // mode.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
}

class ProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ProgramFolder::SetForTesting(Text::FromUtf8(m_folder.Path().string())); }
    // Runs before m_folder is destroyed, so the setting does not outlive the folder it names.
    void TearDown() override { ProgramFolder::SetForTesting(Text()); }

    TempFolder m_folder;
};

} // namespace

TEST(ProgramFolder, IsTheFolderOfTheExecutableWithATrailingSlash)
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramFolder::Path(), Text::FromUtf8(exe.parent_path().string() + "/"));
}

TEST_F(ProgramFolderTest, SeamPointsItAtAnotherFolder)
{
    EXPECT_EQ(ProgramFolder::Path(), Text::FromUtf8(m_folder.Path().string() + "/"));
    EXPECT_EQ(ProgramFolder::ToNative(ProgramFolder::Path() + "config/basic.ini"),
              m_folder.Path() / "config/basic.ini");
}

TEST_F(ProgramFolderTest, WorkingFoldersAreOwnerOnly)
{
    ASSERT_TRUE(ProgramFolder::CreateWorkingFolders());
    ASSERT_TRUE(ProgramFolder::CreateFolder("data/templates"));
    ASSERT_TRUE(ProgramFolder::CreateFolder("data/image/"));
    for (const char* folder : {"config", "data", "data/templates", "data/image"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path() / folder));
        EXPECT_EQ(modeOf(m_folder.Path() / folder), 0700u);
    }
    // Making them again is fine.
    EXPECT_TRUE(ProgramFolder::CreateWorkingFolders());
}

TEST_F(ProgramFolderTest, FoldersAreMadeInsideTheProgramFolderOnly)
{
    EXPECT_FALSE(ProgramFolder::CreateFolder("../escape"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path().parent_path() / "escape"));
    // A regular file named "data" means no folder can be made below that path.
    m_folder.WriteBytes("data", "a file in the way");
    EXPECT_FALSE(ProgramFolder::CreateFolder("data/image"));
}

TEST_F(ProgramFolderTest, AtomicWriteReplacesTheWholeFile)
{
    const std::filesystem::path path = m_folder.Path() / "f.bin";
    // The length is given (5 + 1 + 7 = 13) because a view made from the bare literal would end at
    // the zero byte.
    ASSERT_TRUE(AtomicFile::Write(path, std::string_view("first\0content", 13)));
    EXPECT_EQ(m_folder.ReadBytes("f.bin"), std::string("first\0content", 13));
    EXPECT_EQ(modeOf(path), 0600u);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(AtomicFile::Write(path, "second"));
    EXPECT_EQ(m_folder.ReadBytes("f.bin"), "second");
    // A new file gets 0600, but a replaced one keeps the mode it had.
    EXPECT_EQ(modeOf(path), 0644u);

    EXPECT_FALSE(AtomicFile::Write(m_folder.Path() / "missing" / "f.bin", "x"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
        ++entries;
    }
    // Only f.bin may remain: neither the two writes nor the failed one leave a temporary file
    // behind.
    EXPECT_EQ(entries, 1u);
}
