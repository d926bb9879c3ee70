/*
 * Checks how PrintRecord::FromPrintData turns one text into the fields of a printed record. That
 * text is a patient row in JSON, then a separator, then a reply whose data holds the visit. The
 * first test reads a full visit from the print support; the second joins the row, separator and
 * replies built here, leaving parts out or misshaping them; the third varies the row's gender
 * alone.
 */
#include "print/PrintRecord.h"

#include "print/PrintTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const Text kSeparator("\r\n分割\r\n");
// The row's doctor is 沈济仁 while the replies below name 王若兰 or nobody, so a doctor taken from the
// row would show at once as a wrong name.
const Text kRow(R"({"medical_record_number":"MZ1","name":"李四","gender":"0","age":"40","phone_number":"139",)"
                R"("doctor":"沈济仁","time_appointment":"2026-12-17 09:00:00"})");

Text reply(const std::string& data)
{
    // The data goes in as it stands, so the caller chooses its JSON type: {"doctor":""} becomes an
    // object, a text that brings its own quotes becomes a string holding JSON.
    return Text::FromUtf8(R"({"type":"outpatient_3001","state":"1","data":)" + data + "}");
}

} // namespace

TEST(PrintRecordTest, ReadsTheRowAndTheRecordOfTheFirstReply)
{
    const PrintRecord record = PrintRecord::FromPrintData(ChargeVisitPrintData(), "杏林堂中医诊所");
    EXPECT_EQ(record.clinicName, Text("杏林堂中医诊所"));
    EXPECT_EQ(record.visitTime, Text("2026-12-17 08:10:00"));
    EXPECT_EQ(record.recordNumber, Text("MZ20261217001"));
    EXPECT_EQ(record.patientName, Text("张秀英"));
    EXPECT_EQ(record.patientGender, Text("女"));
    EXPECT_EQ(record.patientAge, Text("58"));
    EXPECT_EQ(record.patientPhone, Text("13805710321"));
    EXPECT_EQ(record.doctor, Text("王若兰"));
    EXPECT_EQ(record.onsetDate, Text("2026-12-10"));
    EXPECT_EQ(record.chiefComplaint, Text("胃脘胀满三月余，食后尤甚"));
    EXPECT_EQ(record.fourExaminations, Text("面色萎黄，神疲乏力，舌淡苔白，脉细弱"));
    EXPECT_EQ(record.pastHistory, Text("慢性浅表性胃炎病史五年"));
    EXPECT_EQ(record.allergies, Text("青霉素过敏"));
    EXPECT_EQ(record.diagnosis, Text("胃痞病"));
    EXPECT_EQ(record.patternDifferentiation, Text("脾胃气虚证"));
    EXPECT_EQ(record.treatmentMethods, Text("健脾益气，和胃消痞"));
    EXPECT_EQ(record.formulaName, Text("香砂六君子汤加减"));
    EXPECT_EQ(record.doseCount, Text("7"));
    EXPECT_EQ(record.recipientName, Text("张秀英"));
    EXPECT_EQ(record.recipientPhone, Text("13805710321"));
    EXPECT_EQ(record.deliveryAddress, Text("浙江省杭州市西湖区文三路 138 号|3 幢 2 单元 501 室"));
    // Herbs are checked by their start and fees by a bar somewhere in them; the amounts are
    // compared whole, so another key order or spacing there fails.
    EXPECT_TRUE(record.herbLines.StartsWith(R"({"ID":"H0001","tcmname":"党参")"));
    EXPECT_TRUE(record.feeItems.Contains("|"));
    EXPECT_EQ(record.amountDetails, Text(R"({"prescription_amount":"86.45","project_amount":"121.00"})"));
}

TEST(PrintRecordTest, ReadsThePrintDataAsTheDeskLeavesIt)
{
    struct Case
    {
        const char* name;
        Text printData;
        Text patientName;
        Text patientGender;
        Text doctor;
        Text diagnosis;
        Text recipientName;
    };
    // The recipient's name sits in address_data. With the row alone it is expected empty, though
    // the row names 李四: the patient does not stand in for the recipient.
    const std::string record = R"({"diagnosis":"胃痞病","doctor":"王若兰","address_data":{"name":"李四"}})";
    // In the case of several replies the second says 别的, which would show in place of 胃痞病 if a
    // later reply overrode the first.
    const std::vector<Case> cases = {
        {"row and reply", kRow + kSeparator + reply(record), "李四", "男", "王若兰", "胃痞病", "李四"},
        // The detail reply has not come yet: the row alone still prints the patient.
        {"the row alone", kRow, "李四", "男", "", "", ""},
        {"three replies: only the first is read",
         kRow + kSeparator + reply(record) + kSeparator + reply(R"({"diagnosis":"别的"})") + kSeparator + Text("{}"),
         "李四",
         "男",
         "王若兰",
         "胃痞病",
         "李四"},
        {"data as a JSON text",
         kRow + kSeparator + reply(R"("{\"diagnosis\":\"胃痞病\"}")"),
         "李四",
         "男",
         "",
         "胃痞病",
         ""},
        {"texts only inside module_list",
         kRow + kSeparator + reply(R"({"module_list":{"diagnosis":"胃痞病"}})"),
         "李四",
         "男",
         "",
         "",
         ""},
        {"an empty record doctor wins over the row's",
         kRow + kSeparator + reply(R"({"doctor":""})"),
         "李四",
         "男",
         "",
         "",
         ""},
        {"no print data at all", Text(), "", "女", "", "", ""},
        {"a reply that is not JSON", kRow + kSeparator + Text("连接中断"), "李四", "男", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintRecord printRecord = PrintRecord::FromPrintData(c.printData, {});
        EXPECT_EQ(printRecord.patientName, c.patientName);
        EXPECT_EQ(printRecord.patientGender, c.patientGender);
        EXPECT_EQ(printRecord.doctor, c.doctor);
        EXPECT_EQ(printRecord.diagnosis, c.diagnosis);
        EXPECT_EQ(printRecord.recipientName, c.recipientName);
    }
}

TEST(PrintRecordTest, GenderIsManOnlyForExactlyZero)
{
    // The match is exact: " 0" keeps its leading blank and gives 女, as does a row with no gender
    // at all.
    for (const auto& [gender, expected] : std::vector<std::pair<const char*, const char*>>{{R"("gender":"0")", "男"},
                                                                                           {R"("gender":"1")", "女"},
                                                                                           {R"("gender":"2")", "女"},
                                                                                           {R"("gender":"女")", "女"},
                                                                                           {R"("gender":" 0")", "女"},
                                                                                           {R"("x":"0")", "女"}}) {
        SCOPED_TRACE(gender);
        // The first pair makes {"gender":"0"}; no separator follows, so the row is the whole print
        // data.
        const Text row = Text("{") + Text(gender) + Text("}");
        EXPECT_EQ(PrintRecord::FromPrintData(row, {}).patientGender, Text(expected));
    }
}
