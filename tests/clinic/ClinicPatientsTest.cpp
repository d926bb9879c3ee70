/*
 * Reads, adds and changes patient files, and reads the visits and records that belong to them. The
 * class supplies two decoders: rowsOf for replies holding many rows, and dataOf for those holding
 * one object. Changes are verified by asking again with a list or profile request, so the tests
 * see what the clinic kept and not just its acknowledgement. Row counts and ids build on the 20
 * patients the clinic starts with.
 */
#include "clinic/ClinicFixture.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ClinicPatients : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // The rows of a list reply's "data", cut at the "|" between rows (never at one inside a JSON string).
    static std::vector<Json::Value> rowsOf(const Json::Value& reply)
    {
        std::vector<Json::Value> rows;
        std::string row;
        bool inString = false;
        bool escaped = false;
        // The added "|" closes the last row, which would otherwise never be parsed. Pieces that
        // are not JSON objects are dropped.
        for (char c : member(reply, "data") + "|") {
            if (!inString && c == '|') {
                if (const std::optional<Json::Value> parsed = ParseJsonObject(row)) {
                    rows.push_back(*parsed);
                }
                row.clear();
                continue;
            }
            // A quote opens or closes a string unless a backslash escapes it. This line must use
            // the escaped flag of the previous character, so it comes before the flag is updated.
            // In "a\"|b" the middle quote is escaped, the string stays open and the "|" remains
            // part of the row.
            inString = escaped ? inString : (c == '"' ? !inString : inString);
            escaped = inString && !escaped && c == '\\';
            row += c;
        }
        return rows;
    }

    // Gives a null value when the data is not a JSON object, so a refused request leads to failed
    // field checks, not to reading an empty optional.
    Json::Value dataOf(const Json::Value& reply)
    {
        return ParseJsonObject(member(reply, "data")).value_or(Json::Value());
    }
};

} // namespace

TEST_F(ClinicPatients, TheListGivesEveryPatientWithItsCreationTime)
{
    Request_outpatient_4000();
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    const std::vector<Json::Value> rows = rowsOf(reply);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(TextMember(rows[0], "patient_id"), "P1001");
    EXPECT_EQ(TextMember(rows[0], "created_at"), "2026-02-04 09:02:00");
}

TEST_F(ClinicPatients, AProfileCarriesItsPackagesAndVisitsTheirRecords)
{
    Request_outpatient_4002(Text("P1001"));
    const Json::Value profile = dataOf(next());
    EXPECT_EQ(TextMember(profile, "name"), "张秀英");
    EXPECT_EQ(TextMember(profile, "allergies"), "青霉素过敏");
    EXPECT_EQ(TextMember(profile, "packages_id"), "13805710321");
    EXPECT_EQ(TextMember(profile, "patient_name_data"), "张秀英");
    const std::string packages = TextMember(profile, "package_description");
    EXPECT_NE(packages.find("推拿十次卡"), std::string::npos);
    EXPECT_EQ(packages.substr(packages.size() - 3), "&&&");

    Request_outpatient_4002(Text("P9999"));
    EXPECT_EQ(member(next(), "state"), "0");

    Request_outpatient_4004(Text("P1001"));
    const std::vector<Json::Value> visits = rowsOf(next());
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(TextMember(visits[0], "medical_record_number"), "MZ20261217001");
    EXPECT_EQ(TextMember(visits[1], "diagnosis"), "眩晕（气血亏虚证）");

    Request_outpatient_4005(Text("MZ20261105003"));
    const Json::Value record = dataOf(next());
    // Each module name is followed by "-", the last one included.
    EXPECT_EQ(TextMember(record, "module_list"), "主诉-望闻问切-现病史-诊断-辨证-治法-方药-");
    EXPECT_NE(TextMember(record, "project_2").find("黄芪"), std::string::npos);
    Request_outpatient_4005(Text("MZ0"));
    EXPECT_EQ(member(next(), "state"), "0");
}

TEST_F(ClinicPatients, FilesAreAddedAndChanged)
{
    Request_outpatient_4001(Text(R"({"age":"33","gender":"0","name":"钱多多","phone_number":"13700001111"})"));
    EXPECT_EQ(member(next(), "state"), "1");
    Request_outpatient_4001(Text(R"({"name":""})"));
    EXPECT_EQ(member(next(), "state"), "0");
    Request_outpatient_4000();
    const std::vector<Json::Value> rows = rowsOf(next());
    // 20 starting patients plus one: the file with the empty name was refused and left nothing
    // behind.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(TextMember(rows[20], "patient_id"), "P1021");
    EXPECT_EQ(TextMember(rows[20], "name"), "钱多多");
    // The clinic lives on its own day: a new file is dated the clinic's today, whatever the machine's date.
    EXPECT_EQ(TextMember(rows[20], "created_at").substr(0, 11), "2026-12-17 ");
    // Only the length of the time is checked, as the hour is not fixed: 10 characters of date, a
    // space and 8 of time make 19.
    EXPECT_EQ(TextMember(rows[20], "created_at").size(), 19u);

    Request_outpatient_4003(Text(R"({"patient_id":"P1021","name":"钱多多","age":"34"})"));
    EXPECT_EQ(member(next(), "state"), "1");
    Request_outpatient_4002(Text("P1021"));
    EXPECT_EQ(TextMember(dataOf(next()), "age"), "34");
    // An unknown patient_id is refused; a change does not create a file.
    Request_outpatient_4003(Text(R"({"patient_id":"P0","name":"x"})"));
    EXPECT_EQ(member(next(), "state"), "0");
}

// A patient whose data set carries an extra file: what is saved is what the next profile holds.
TEST_F(ClinicPatients, ASavedProfileIsTheNextProfile)
{
    Request_outpatient_4003(Text(R"({"allergies":"花粉过敏","medical_history":"","name":"张秀英","notes":"复诊",)"
                                 R"("patient_id":"P1001"})"));
    EXPECT_EQ(member(next(), "state"), "1");
    Request_outpatient_4002(Text("P1001"));
    const Json::Value profile = dataOf(next());
    EXPECT_EQ(TextMember(profile, "allergies"), "花粉过敏");
    // An empty value is stored as empty and does not count as left out.
    EXPECT_EQ(TextMember(profile, "medical_history"), "");
    EXPECT_EQ(TextMember(profile, "notes"), "复诊");
    // The saved text had no packages_id, yet the account is still there: fields that are not sent
    // keep their value.
    EXPECT_EQ(TextMember(profile, "packages_id"), "13805710321");
}
