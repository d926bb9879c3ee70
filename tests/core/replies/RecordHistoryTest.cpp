/*
 * Checks how past visits are read: the visit rows, a single record sheet with its herb lines, the
 * image and upload links, and the label of the amount. Each test fills a JsonObject, and replyOf
 * turns it into the reply that the parser takes. The parsers for visits, images and the upload
 * link return no value when the state reports a failure, whereas ParseHistoryRecord returns a
 * sheet and reports the outcome in its succeeded field.
 */
#include "core/replies/RecordHistory.h"

#include "common/JsonObject.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Builds a new reply from the object's present text, so a test can change one member and call it
// again without touching replies made earlier.
ServerReply replyOf(const JsonObject& json)
{
    return ServerReply::FromText(json.ToText());
}

// Returns the herb as JSON text, ready to be read alone or joined with "//" into a list. The unit
// is fixed to "g", which the expected lines rely on.
Text herb(const char* name, const char* qty, const char* tisane)
{
    JsonObject line;
    line.SetString("ID", "H1");
    line.SetString("tcmname", name);
    line.SetString("qty", qty);
    line.SetString("sale_unit", "g");
    line.SetString("tisane", tisane);
    return line.ToText();
}

TEST(RecordHistoryTest, VisitRowsKeepTheirTextAndShowTheDayWithoutLeadingZeros)
{
    JsonObject first;
    first.SetString("medical_record_number", "MZ1");
    first.SetString("diagnosis", "胃脘痛");
    first.SetString("doctor", "王若兰");
    first.SetString("time_appointment", "2024-03-05 10:00:00");
    JsonObject reply;
    reply.SetString("state", "1");
    // The blanks around the bars belong to no row and the empty piece at the end is dropped. "not
    // json" stays as a second row with empty fields.
    reply.SetString("data", first.ToText() + " | not json |");
    const auto rows = ParseVisitHistory(replyOf(reply));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].text, first.ToText());
    EXPECT_EQ((*rows)[0].recordNumber, Text("MZ1"));
    EXPECT_EQ((*rows)[0].diagnosis, Text("胃脘痛"));
    EXPECT_EQ((*rows)[0].doctor, Text("王若兰"));
    EXPECT_EQ((*rows)[0].date, Text("2024年3月5日"));
    EXPECT_EQ((*rows)[1].recordNumber, Text());

    // The rows are still in the reply, so the state alone must turn the result into no value.
    reply.SetString("state", "0");
    EXPECT_FALSE(ParseVisitHistory(replyOf(reply)).has_value());
}

// Names of two to four characters are padded to ten columns, counting two for each character: 生地黄
// takes six and gets four spaces. Five characters fill the ten already, and a single character
// gets no padding. A decoction follows in brackets only when there is one.
TEST(RecordHistoryTest, HerbLinesPadShortNamesAndAddTheDecoction)
{
    const struct
    {
        const char* name;
        const char* tisane;
        const char* line;
    } cases[] = {
        {"甘草", "", "甘草      6 g"},
        {"生地黄", "后下", "生地黄    6 g(后下)"},
        {"炙甘草片", "", "炙甘草片  6 g"},
        {"大", "", "大6 g"},
        {"石决明粉末", "先煎", "石决明粉末6 g(先煎)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryHerbLine(herb(c.name, "6", c.tisane)), Text(c.line));
    }
}

TEST(RecordHistoryTest, ARecordSheetReadsItsModulesHerbsUsageAndAmounts)
{
    JsonObject usage;
    usage.SetString("1", "1日1剂");
    usage.SetString("2", "1日3次");
    usage.SetString("3", "每次100ml");
    usage.SetString("4", "饭前服用");
    usage.SetString("5", "忌生冷");
    JsonObject amounts;
    amounts.SetString("charge_amount", "58.00");
    amounts.SetString("prescription_amount", "38.00");
    JsonObject data;
    data.SetString("module_list", "主诉-方药-备注");
    data.SetString("chief_complaint", "胃痛//三天");
    data.SetString("formula_name", "四君子汤");
    data.SetString("备注", "x");
    // The list ends with a separator, which must not give a third herb line.
    data.SetString("project_2", herb("党参", "10", "") + "//" + herb("白术", "9", "后下") + "//");
    data.SetString("project_2_number", "7");
    data.SetString("project_2_med_instr", usage.ToText());
    data.SetString("amount_details", amounts.ToText());
    data.SetString("time_appointment", "2024年03月05日 10:00");
    JsonObject reply;
    reply.SetString("state", "1");
    // The record number and the id stand beside "data" in the reply, not inside the record.
    reply.SetString("medical_record_number", "MZ1");
    reply.SetString("id", "3");
    reply.SetString("data", data.ToText());

    const HistoryRecord sheet = ParseHistoryRecord(replyOf(reply));
    EXPECT_TRUE(sheet.succeeded);
    EXPECT_EQ(sheet.recordNumber, Text("MZ1"));
    EXPECT_EQ(sheet.id, 3);
    ASSERT_EQ(sheet.modules.size(), 3u);
    // The sheet keeps "//" as stored, while the record view of the patient replies turns it into a
    // line break.
    EXPECT_EQ(sheet.modules[0], std::make_pair(Text("主诉"), Text("胃痛//三天")));
    // Only the nine record modules show a text: the formula and a caption of the clinic's own stay empty.
    EXPECT_EQ(sheet.modules[1], std::make_pair(Text("方药"), Text()));
    EXPECT_EQ(sheet.modules[2], std::make_pair(Text("备注"), Text()));
    ASSERT_EQ(sheet.herbLines.size(), 2u);
    EXPECT_EQ(sheet.herbLines[1], Text("白术      9 g(后下)"));
    // Two spaces join the four parts here, against three in the record view; the fifth part is the
    // advice.
    EXPECT_EQ(sheet.usage, Text("1日1剂  1日3次  每次100ml  饭前服用"));
    EXPECT_EQ(sheet.advice, Text("忌生冷"));
    EXPECT_EQ(sheet.doseCount, Text("7"));
    EXPECT_EQ(sheet.prescriptionAmount, Text("38.00"));
    EXPECT_EQ(sheet.chargeAmount, Text("58.00"));
    // The time and the leading zeros go, and the day is written with hyphens, not with 年月日 as in
    // the visit rows.
    EXPECT_EQ(sheet.visitDate, Text("2024-3-5"));
}

TEST(RecordHistoryTest, AnIdIsReadOnlyAsAWholeNumber)
{
    // -1 stands for no usable id. Blanks, trailing letters and a number too large for int32_t all
    // lead to it, so "3a" must not be read as 3.
    const struct
    {
        const char* id;
        int32_t read;
    } cases[] = {{"1", 1}, {"13", 13}, {"", -1}, {"-1", -1}, {"3a", -1}, {" 3", -1}, {"99999999999", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        JsonObject reply;
        reply.SetString("state", "1");
        reply.SetString("id", c.id);
        EXPECT_EQ(ParseHistoryRecord(replyOf(reply)).id, c.read);
    }
}

TEST(RecordHistoryTest, AFailedOrEmptyRecordReadsEmpty)
{
    JsonObject reply;
    reply.SetString("state", "0");
    reply.SetString("id", "1");
    EXPECT_FALSE(ParseHistoryRecord(replyOf(reply)).succeeded);

    reply.SetString("state", "1");
    reply.SetString("data", "not json");
    // Success follows the state alone: unreadable data gives an empty sheet that still counts as
    // succeeded.
    const HistoryRecord sheet = ParseHistoryRecord(replyOf(reply));
    EXPECT_TRUE(sheet.succeeded);
    EXPECT_TRUE(sheet.modules.empty());
    EXPECT_TRUE(sheet.herbLines.empty());
    // Three separators of two spaces remain between the four empty parts.
    EXPECT_EQ(sheet.usage, Text("      "));
    EXPECT_EQ(sheet.visitDate, Text());
}

TEST(RecordHistoryTest, ImageListsAndTheUploadLinkNeedASucceededReply)
{
    JsonObject reply;
    reply.SetString("state", "1");
    reply.SetString("medical_record_number", "MZ9");
    // Four pieces, of which the blank one and the empty last one are dropped; the blanks around
    // the first link are trimmed.
    reply.SetString("images", " http://a/1.png | |http://a/2.png|");
    const auto images = ParseRecordImages(replyOf(reply));
    ASSERT_TRUE(images.has_value());
    EXPECT_EQ(images->recordNumber, Text("MZ9"));
    EXPECT_EQ(images->urls, (TextArray{Text("http://a/1.png"), Text("http://a/2.png")}));

    reply.SetString("url", "https://clinic/upload?r=MZ9");
    EXPECT_EQ(ParseUploadLink(replyOf(reply)), std::optional<Text>(Text("https://clinic/upload?r=MZ9")));

    // Both the images and the link are still present, so only the state can hold them back.
    reply.SetString("state", "2");
    EXPECT_FALSE(ParseRecordImages(replyOf(reply)).has_value());
    EXPECT_FALSE(ParseUploadLink(replyOf(reply)).has_value());
}

// A list as long as a frame can carry (about 2,500 links) keeps only the first links a record sensibly holds,
// in their order; a record's own "images" is read the same way.
TEST(RecordHistoryTest, AnImageListKeepsAtMostTheFirstLinksARecordHolds)
{
    // Each link carries its index, so a lost or moved link shows up in the comparison below.
    const auto linksOf = [](size_t count) {
        Text images;
        for (size_t i = 0; i < count; ++i) {
            images += Text("http://img.example/") + Text::FromInt(static_cast<int32_t>(i)) + ".png|";
        }
        return images;
    };
    // The counts sit just below, at and just above the limit, where an error by one would show,
    // besides none, one and far too many.
    for (const size_t count :
         {size_t{0}, size_t{1}, kMostRecordImages - 1, kMostRecordImages, kMostRecordImages + 1, size_t{2500}}) {
        SCOPED_TRACE(count);
        JsonObject reply;
        reply.SetString("state", "1");
        reply.SetString("images", linksOf(count));
        const auto images = ParseRecordImages(replyOf(reply));
        ASSERT_TRUE(images.has_value());
        const size_t kept = std::min(count, kMostRecordImages);
        ASSERT_EQ(images->urls.size(), kept);
        for (size_t i = 0; i < kept; ++i) {
            EXPECT_EQ(images->urls[i], Text("http://img.example/") + Text::FromInt(static_cast<int32_t>(i)) + ".png");
        }
        // Reads the same text without a reply around it and must apply the same limit and order.
        EXPECT_EQ(RecordImageLinks(linksOf(count)), images->urls);
    }
}

} // namespace

// 已收, 已发药 and an empty status count as paid; the other statuses listed here show the amount as
// still due, 应收. The amount's text is passed on unchanged.
TEST(HistoryAmount, SaysReceivedOnlyOnceTheVisitIsPaid)
{
    const struct
    {
        const char* status;
        const char* text;
    } cases[] = {{"已收", "已收：¥ 93.44"},
                 {"已发药", "已收：¥ 93.44"},
                 {"", "已收：¥ 93.44"},
                 {"待收", "应收：¥ 93.44"},
                 {"欠费", "应收：¥ 93.44"},
                 {"正在接诊", "应收：¥ 93.44"},
                 {"待诊", "应收：¥ 93.44"}};
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryAmountText(Text("93.44"), Text(c.status)), Text(c.text)) << c.status;
    }
}
