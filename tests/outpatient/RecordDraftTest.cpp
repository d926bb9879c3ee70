#include "outpatient/RecordDraft.h"

#include "common/IniFile.h"
#include "common/platform/ProgramFolder.h"
#include "common/platform/ProgramLog.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The record draft holds the open visits only: a bounded number of sections, the visit being opened always among
// them, a finished or deleted visit's section gone, and a draft from before over its bound kept aside once.

namespace {

class RecordDraftTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ProgramFolder::SetForTesting(Text::FromUtf8(folder.Path().string() + "/"));
        ASSERT_TRUE(ProgramFolder::CreateWorkingFolders());
        ProgramLog::SetSinkForTesting([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override
    {
        ProgramLog::SetSinkForTesting({});
        ProgramFolder::SetForTesting(Text());
    }

    static Text number(int visit) { return Text::FromUtf8("MZ" + std::to_string(20260000 + visit)); }
    static std::vector<Text> sections() { return IniFile::Sections(RecordDraft::Path()).value_or(std::vector<Text>()); }

    TempFolder folder;
    std::vector<std::string> log;
};

TEST_F(RecordDraftTest, OpeningAVisitKeepsItAndTheVisitsBegunLastBeforeIt)
{
    for (int visit = 0; visit < 30; ++visit) {
        ASSERT_TRUE(RecordDraft::Write(number(visit), "module_list", "主诉-"));
    }
    // Visit 3, begun long ago, is opened again: it stays, with the nineteen begun last.
    ASSERT_TRUE(RecordDraft::Open(number(3)));
    std::vector<Text> expected{number(3)};
    for (int visit = 11; visit < 30; ++visit) {
        expected.push_back(number(visit));
    }
    EXPECT_EQ(sections(), expected);
    EXPECT_EQ(RecordDraft::Read(number(3), "module_list"), Text("主诉-"));
    // A new visit: the earliest begun goes, so that there are never more than the bound.
    ASSERT_TRUE(RecordDraft::Open(number(30)));
    ASSERT_TRUE(RecordDraft::Write(number(30), "主诉", "头痛"));
    EXPECT_EQ(sections().size(), RecordDraft::kMostVisits);
    EXPECT_EQ(sections().front(), number(11));
    EXPECT_EQ(sections().back(), number(30));
}

TEST_F(RecordDraftTest, AForgottenVisitLeavesTheOthersAsTheyWere)
{
    ASSERT_TRUE(RecordDraft::Write(number(1), "主诉", "头痛"));
    ASSERT_TRUE(RecordDraft::Write(number(2), "主诉", "咳嗽"));
    ASSERT_TRUE(RecordDraft::Write(number(3), "主诉", "发热"));
    EXPECT_TRUE(RecordDraft::Forget(number(2)));
    EXPECT_EQ(sections(), (std::vector<Text>{number(1), number(3)}));
    EXPECT_EQ(RecordDraft::Read(number(3), "主诉"), Text("发热"));
    // Forgetting what is not there, or no visit at all, changes nothing.
    EXPECT_TRUE(RecordDraft::Forget(number(2)));
    EXPECT_TRUE(RecordDraft::Forget(Text()));
    EXPECT_EQ(sections().size(), 2u);
}

TEST_F(RecordDraftTest, ADraftOverItsBoundIsMovedAsideOnceAndAFreshOneBegun)
{
    const std::string big = "[MZ1]\r\n主诉=" + std::string(1100000, 'a') + "\r\n";
    folder.WriteBytes("data/waiting_list_chart.ini", big);
    folder.WriteBytes("data/waiting_list_chart.ini.too-large", "an earlier one");
    ASSERT_TRUE(RecordDraft::Open(number(1)));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data/waiting_list_chart.ini"));
    EXPECT_EQ(folder.ReadBytes("data/waiting_list_chart.ini.too-large"), "an earlier one");
    EXPECT_EQ(folder.ReadBytes("data/waiting_list_chart.ini.too-large-2"), big);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.front().find("moved aside as data/waiting_list_chart.ini.too-large-2"), std::string::npos);
    // The fresh draft takes the visit; the next opening moves nothing.
    ASSERT_TRUE(RecordDraft::Write(number(1), "主诉", "头痛"));
    ASSERT_TRUE(RecordDraft::Open(number(2)));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(RecordDraft::Read(number(1), "主诉"), Text("头痛"));
}

TEST_F(RecordDraftTest, ADraftThatCannotBeReadIsNeitherOpenedNorWrittenOver)
{
    std::filesystem::create_directories(folder.Path() / "data/waiting_list_chart.ini");
    EXPECT_FALSE(RecordDraft::Open(number(1)));
    EXPECT_FALSE(RecordDraft::Write(number(1), "主诉", "头痛"));
    EXPECT_FALSE(RecordDraft::Forget(number(1)));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "data/waiting_list_chart.ini"));
}

} // namespace
