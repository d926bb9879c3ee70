/*
 * Checks what a start of the program leaves on disk, and the fonts, pictures and connection string
 * that come from the same unit. The fixture points the global program folder at a temporary
 * folder, runs the two start-up steps there, and compares the resulting files with the built-in
 * resources or the expected text. Running the steps again stands for a later start, which must
 * restore deleted files but leave existing ones alone. The tests after the fixture's own need no
 * program folder set by it: they look at global font descriptors and returned buffers.
 */
#include "shell/WorkingFiles.h"

#include "common/exui/ExuiFont.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "support/RecordTemplate.h"
#include "support/TempFolder.h"

#include <QImage>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The order matters: entry i is compared with entry i of WorkingFiles::DefaultFiles(), so a
// reordering there must be repeated here.
const char* const kTemplates[] = {
    "data/templates/模版_门诊_病历表.grf",
    "data/templates/模版_门诊_处方笺.grf",
    "data/templates/模版_门诊_消费单.grf",
};

class WorkingFilesTest : public ::testing::Test
{
protected:
    // The program folder is global state, so it is set before each test body and reset in
    // TearDown, while m_folder still exists. GoogleTest builds a new fixture for each test, so
    // files from one test don't reach the next.
    void SetUp() override { ProgramFolder::SetForTesting(Text::FromUtf8(m_folder.Path().string())); }
    void TearDown() override { ProgramFolder::SetForTesting(Text()); }

    // Folders come first because the default files are written into them. Calling this a second
    // time in a test plays the next start.
    static void firstStart()
    {
        WorkingFiles::CreateFolders();
        WorkingFiles::WriteMissingDefaults();
    }
    bool exists(const char* relative) const { return fs::exists(m_folder.Path() / fs::path(relative)); }
    std::string read(const char* relative) const { return m_folder.ReadBytes(fs::path(relative)); }

    TempFolder m_folder;
};

TEST_F(WorkingFilesTest, FirstStartCreatesTheOwnerOnlyFolders)
{
    firstStart();
    for (const char* folder : {"config", "data", "data/templates", "data/image"}) {
        SCOPED_TRACE(folder);
        const fs::path path = m_folder.Path() / folder;
        ASSERT_TRUE(fs::is_directory(path));
        struct stat info
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask keeps the group and other bits: mode 0700 gives 0, while 0755 would give 055
        // and fail.
        EXPECT_EQ(info.st_mode & 077, 0u);
    }
}

TEST_F(WorkingFilesTest, FirstStartWritesTheRecordTemplateByteForByte)
{
    firstStart();
    const std::string expected = DefaultRecordTemplate();
    // Pins the length of the expected text itself, so a change in the support helper can't pass
    // unnoticed by altering both sides of the comparison.
    ASSERT_EQ(expected.size(), 184u);
    EXPECT_EQ(read("config/Template_medical_record.ini"), expected);
}

TEST_F(WorkingFilesTest, FirstStartWritesTheReportTemplatesFromTheResources)
{
    firstStart();
    const auto& defaults = WorkingFiles::DefaultFiles();
    ASSERT_EQ(defaults.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kTemplates[i]);
        EXPECT_EQ(defaults[i].file, Text(kTemplates[i]));
        const ByteBuffer resource = WorkingFiles::ReadResource(defaults[i].resource);
        // Without this, an empty resource would match an empty file and the comparison below would
        // prove nothing.
        ASSERT_FALSE(resource.IsEmpty());
        EXPECT_EQ(read(kTemplates[i]), std::string(resource.View()));
    }
}

TEST_F(WorkingFilesTest, FirstStartCreatesNoBasicIni)
{
    firstStart();
    EXPECT_FALSE(exists("config/basic.ini"));
}

TEST_F(WorkingFilesTest, EditedFilesAreLeftAsTheyAre)
{
    firstStart();
    m_folder.WriteBytes("data/templates/模版_门诊_处方笺.grf", "edited in the designer");
    // Both edits differ from the defaults, so a second start that rewrote either file would show
    // in the reads below.
    m_folder.WriteBytes("config/Template_medical_record.ini", "[主诉]\r\nstate=0\r\n");
    firstStart();
    EXPECT_EQ(read("data/templates/模版_门诊_处方笺.grf"), "edited in the designer");
    EXPECT_EQ(read("config/Template_medical_record.ini"), "[主诉]\r\nstate=0\r\n");
}

TEST_F(WorkingFilesTest, AnEmptyFileIsNotRewritten)
{
    fs::create_directories(m_folder.Path() / "config");
    // Existence, not content, decides whether a default is written: a file of zero bytes counts as
    // present.
    m_folder.WriteBytes("config/Template_medical_record.ini", "");
    firstStart();
    EXPECT_TRUE(exists("config/Template_medical_record.ini"));
    EXPECT_EQ(read("config/Template_medical_record.ini"), "");
}

TEST_F(WorkingFilesTest, DeletedFilesComeBackAtTheNextStart)
{
    firstStart();
    fs::remove(m_folder.Path() / "config/Template_medical_record.ini");
    fs::remove(m_folder.Path() / fs::path(kTemplates[0]));
    firstStart();
    EXPECT_EQ(read("config/Template_medical_record.ini"), DefaultRecordTemplate());
    EXPECT_TRUE(exists(kTemplates[0]));
    EXPECT_FALSE(exists("config/basic.ini"));
}

TEST_F(WorkingFilesTest, AMissingTemplatesFolderSkipsOnlyTheTemplates)
{
    fs::create_directories(m_folder.Path() / "data");
    // A plain file takes the folder's name, so the directory can't be created and the templates
    // have nowhere to go. The image folder and the record template must still appear, and the
    // blocking file must keep its bytes.
    m_folder.WriteBytes("data/templates", "a file where the folder belongs");
    firstStart();
    EXPECT_EQ(read("data/templates"), "a file where the folder belongs");
    EXPECT_TRUE(fs::is_directory(m_folder.Path() / "data/image"));
    EXPECT_EQ(read("config/Template_medical_record.ini"), DefaultRecordTemplate());
}

TEST(WorkingFilesFonts, FourYaHeiDescriptorsInTheKitsFormat)
{
    WorkingFiles::CreateFonts();
    const std::vector<std::pair<const ByteBuffer*, int32_t>> fonts = {
        {&fontYaHei18, 18}, {&fontYaHei16, 16}, {&fontYaHei14, 14}, {&fontYaHei12, 12}};
    const std::u16string face = u"微软雅黑";
    for (const auto& [font, size] : fonts) {
        SCOPED_TRACE(size);
        // A descriptor is 84 bytes: a 64-byte face name followed by five 32-bit integers. The four
        // UTF-16 units of the name fill bytes 0 to 7, and bytes 8 to 63 must be zero.
        ASSERT_EQ(font->Size(), 64u + 5 * 4);
        EXPECT_EQ(std::memcmp(font->Data(), face.data(), face.size() * 2), 0);
        for (size_t i = face.size() * 2; i < 64; ++i) {
            EXPECT_EQ(font->Data()[i], 0);
        }
        // The pixel size is the first integer, at byte 64; the bytes are compared in the machine's
        // own order.
        const int32_t expected[5] = {size, 0, 5, 0, 0};
        EXPECT_EQ(std::memcmp(font->Data() + 64, expected, sizeof expected), 0);
        EXPECT_EQ(ExuiFont::FromDescriptor(*font).pixelSize(), size);
    }
}

TEST(WorkingFilesSkins, TheFourElementSkinsArePictures)
{
    for (int32_t number : {505, 508, 509, 510}) {
        SCOPED_TRACE(number);
        const ByteBuffer skin = WorkingFiles::ElementSkin(number);
        // QImage::fromData gives a null image when the bytes can't be decoded, so this checks the
        // picture data and not just that some bytes came back.
        const QImage image = QImage::fromData(skin.Data(), static_cast<int>(skin.Size()));
        EXPECT_FALSE(image.isNull());
    }
    // A number without a skin gives an empty buffer, even one lying between numbers that have one.
    EXPECT_TRUE(WorkingFiles::ElementSkin(506).IsEmpty());
    const ByteBuffer loading = WorkingFiles::LoadingPicture();
    EXPECT_FALSE(QImage::fromData(loading.Data(), static_cast<int>(loading.Size())).isNull());
}

TEST(WorkingFilesReport, ConnectionStringKeepsTheFoldersTrailingSeparator)
{
    // The folder is passed with its final slash, and exactly one slash must stand before the
    // database name in DBQ.
    EXPECT_EQ(WorkingFiles::ReportConnectionString("/opt/clinic/"),
              Text("Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=/opt/clinic/Northwind.mdb"));
}

} // namespace
