#include "core/replies/RecordLines.h"

#include "common/JsonObject.h"
#include "core/replies/ChargeReplies.h"
#include "core/replies/OutpatientVisits.h"
#include "core/replies/PatientReplies.h"
#include "core/replies/RecordHistory.h"
#include "support/RecordLinesSample.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<Text> texts(const TextArray& array)
{
    return {array.begin(), array.end()};
}

// A reply of `type` carrying the sample record under "data".
ServerReply recordReply(const char* type, const Text& record)
{
    JsonObject message;
    message.SetString("type", Text(type));
    message.SetString("state", Text("1"));
    message.SetString("medical_record_number", Text("MZ1"));
    message.SetString("id", Text("0"));
    message.SetString("data", record);
    return ServerReply::FromText(message.ToText());
}

} // namespace

// Herbs and fee items whose texts hold the lists' own separators, "&&", "]", CR LF and quotes come out whole.
TEST(RecordLinesTest, ListsAreCutOnlyAtTheirWholeSeparatorOutsideTheJsonStrings)
{
    JsonObject record;
    ASSERT_TRUE(record.Parse(RecordLinesSample::RecordText()));
    EXPECT_EQ(texts(RecordLines::HerbLines(record.GetString("project_2"))), RecordLinesSample::HerbLines());
    EXPECT_EQ(texts(RecordLines::FeeLines(record.GetString("project_1"))), RecordLinesSample::FeeLines());
    const std::array<Text, 5> usage = RecordLines::Usage(record.GetString("project_2_med_instr"));
    EXPECT_EQ(usage[0], Text("1日1剂"));
    EXPECT_EQ(usage[4], Text("忌生冷|辛辣"));

    // Blanks and line breaks between the lines go; an empty list or one of separators only gives no line.
    const Text a = RecordLinesSample::HerbLines()[0];
    const Text b = RecordLinesSample::HerbLines()[1];
    EXPECT_EQ(texts(RecordLines::HerbLines(Text(" ") + a + "//\r\n" + b + "// //")), (std::vector<Text>{a, b}));
    EXPECT_TRUE(RecordLines::HerbLines(Text("////")).empty());
    EXPECT_TRUE(RecordLines::FeeLines(Text()).empty());
    // The usage may come as an object as well as its text (the object reads as its text); a broken text is empty.
    JsonObject nested;
    ASSERT_TRUE(nested.Parse(R"({"project_2_med_instr":{"1":"x","5":"y"}})"));
    EXPECT_EQ(RecordLines::Usage(nested.GetString("project_2_med_instr"))[4], Text("y"));
    EXPECT_EQ(RecordLines::Usage(Text(R"({"1":)"))[0], Text());
}

// The editor's record, the visit history, the patients page's record view and the charge desk read the same herbs.
TEST(RecordLinesTest, EveryReaderOfARecordShowsTheSameHerbsAndItems)
{
    const Text recordText = RecordLinesSample::RecordText(Text("7"));
    const std::vector<Text> names = RecordLinesSample::HerbNames();

    const LoadedRecord loaded = ParseLoadedRecord(recordText);
    EXPECT_EQ(texts(loaded.herbLines), RecordLinesSample::HerbLines());
    EXPECT_EQ(texts(loaded.feeLines), RecordLinesSample::FeeLines());

    const HistoryRecord history = ParseHistoryRecord(recordReply("outpatient_1013", recordText));
    ASSERT_EQ(history.herbLines.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(history.herbLines[i].Left(names[i].Length()), names[i]) << i;
    }

    const RecordViewData view = ReadRecordView(Text("主诉-"), recordText);
    ASSERT_EQ(view.herbs.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(view.herbs[i].name, names[i]) << i;
    }
    EXPECT_EQ(view.herbs[1].decoction, Text("另\r\n包]"));
    ASSERT_EQ(view.items.size(), 2u);
    EXPECT_EQ(view.items[0][0], Text("推拿|按摩//肩"));
    EXPECT_EQ(view.items[1][0], Text("艾灸 \"温\"\r\n]"));
    EXPECT_EQ(view.dosesText, Text("剂数：7 剂"));

    const auto sheet = ParseVisitSheet(recordReply("outpatient_2001", recordText), QueueDesk::Charge);
    ASSERT_TRUE(sheet.has_value());
    ASSERT_EQ(sheet->lines.size(), 5u);
    EXPECT_EQ(sheet->lines[0].name, Text("推拿|按摩//肩"));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(sheet->lines[2 + i].name, names[i]) << i;
    }
}

TEST(RecordLinesTest, TheRecordViewCountsTheStoredDoses)
{
    struct Case
    {
        const char* doses;
        const char* shown;
    };
    for (const Case& c : {Case{"7", "剂数：7 剂"}, Case{"12剂", "剂数：12 剂"}, Case{"", "剂数：0 剂"}}) {
        SCOPED_TRACE(c.doses);
        EXPECT_EQ(ReadRecordView(Text("主诉-"), RecordLinesSample::RecordText(Text(c.doses))).dosesText, Text(c.shown));
    }
}

// A "|" inside a field of a visit stays in its row: the rows and the row cache stay one to one.
TEST(RecordLinesTest, QueueRowsKeepABarInsideAField)
{
    JsonObject first;
    first.SetString("medical_record_number", Text("MZ1"));
    first.SetString("name", Text("张|三"));
    first.SetString("reception_status_data", Text("待收"));
    JsonObject second;
    second.SetString("medical_record_number", Text("MZ2"));
    second.SetString("name", Text("李四"));
    second.SetString("reception_status_data", Text("待收"));
    JsonObject message;
    message.SetString("state", Text("1"));
    message.SetString("data", first.ToText() + "|" + second.ToText() + "|");
    const ServerReply reply = ServerReply::FromText(message.ToText());

    const auto visits = ParseVisitList(reply);
    ASSERT_TRUE(visits.has_value());
    ASSERT_EQ(visits->size(), 2u);
    EXPECT_EQ((*visits)[0].name, Text("张|三"));
    EXPECT_EQ((*visits)[1].recordNumber, Text("MZ2"));
    for (const QueueDesk desk : {QueueDesk::Charge, QueueDesk::Pharmacy}) {
        const auto rows = ParseVisitQueue(reply, desk);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 2u);
        EXPECT_EQ((*rows)[0].name, Text("张|三"));
        EXPECT_EQ((*rows)[1].rowText, second.ToText());
    }
}
