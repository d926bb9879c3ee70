/*
 * Changes the clinic's records by request and reads the result back from its lists. Every test
 * starts from the sample records with the owner logged in, and its steps build on one another, so
 * the expected lists and IDs hold only for this order of requests. Each request is followed by one
 * reply, taken either by next() or through stateOf(), before the next request goes out.
 */
#include "clinic/ClinicFixture.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The clinic's departments, staff and service items as the management page asks for them and changes them.

namespace {

class ClinicAdmin : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // The values of one member over the rows of a list reply.
    std::vector<std::string> column(const Json::Value& reply, const char* key)
    {
        // Values keep the order of the rows, so comparing with a list also checks the order, and
        // back() is the last row.
        std::vector<std::string> values;
        for (const Json::Value& row : rowsOf(reply)) {
            values.push_back(TextMember(row, key));
        }
        return values;
    }

    // Sends the request and gives the state of its reply, checking the reply's type.
    std::string stateOf(const char* type)
    {
        // The request must already have been sent: this only takes the next reply, so call it once
        // after each request.
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "type"), type);
        return member(reply, "state");
    }
};

using Names = std::vector<std::string>;

TEST_F(ClinicAdmin, DepartmentsAreListedAddedChangedAndDeleted)
{
    Request_outpatient_8001();
    EXPECT_EQ(column(next(), "DepartmentName"), (Names{"中医内科", "针灸推拿科", "中药房", "舌诊检查室"}));

    Request_outpatient_8000(Text::FromUtf8(R"({"DepartmentName":"儿科","DepartmentType":"临床科室"})"));
    EXPECT_EQ(stateOf("outpatient_8000"), "1");
    Request_outpatient_8001();
    Json::Value list = next();
    // The new department goes to the end and is numbered after the four of the sample.
    EXPECT_EQ(column(list, "DepartmentID").back(), "D05");
    EXPECT_EQ(column(list, "DepartmentName").back(), "儿科");

    Request_outpatient_8003(Text("D05"), Text::FromUtf8(R"({"DepartmentName":"小儿推拿科"})"));
    EXPECT_EQ(stateOf("outpatient_8003"), "1");
    Request_outpatient_8002(Text("D02"));
    EXPECT_EQ(stateOf("outpatient_8002"), "1");
    Request_outpatient_8001();
    list = next();
    // D02 was 针灸推拿科, which is gone. D05 keeps its place and its ID under the new name, although
    // the record sent for the change held no ID.
    EXPECT_EQ(column(list, "DepartmentName"), (Names{"中医内科", "中药房", "舌诊检查室", "小儿推拿科"}));
    EXPECT_EQ(column(list, "DepartmentID").back(), "D05");

    // What the clinic cannot do it refuses: an unnamed department, an unknown one, a record that is no object.
    Request_outpatient_8000(Text::FromUtf8(R"({"DepartmentName":""})"));
    EXPECT_EQ(stateOf("outpatient_8000"), "0");
    // D02 was deleted above, so a second deletion meets an unknown department.
    Request_outpatient_8002(Text("D02"));
    EXPECT_EQ(stateOf("outpatient_8002"), "0");
    Request_outpatient_8003(Text("D01"), Text("not json"));
    EXPECT_EQ(stateOf("outpatient_8003"), "0");
}

TEST_F(ClinicAdmin, StaffAreListedAddedChangedAndDeleted)
{
    Request_outpatient_8005();
    EXPECT_EQ(column(next(), "FullName").size(), 6u);

    Request_outpatient_8004(Text::FromUtf8(R"({"FullName":"孙思远","PhoneNumber":"13900001111","UserRole":"医生"})"));
    EXPECT_EQ(stateOf("outpatient_8004"), "1");
    // A member of staff without a phone number is refused and leaves no row, as the list at the
    // end shows.
    Request_outpatient_8004(Text::FromUtf8(R"({"FullName":"无电话","PhoneNumber":""})"));
    EXPECT_EQ(stateOf("outpatient_8004"), "0");
    // S07 is the ID the clinic gave 孙思远 on adding, next after the six of the sample.
    Request_outpatient_8007(Text("S07"),
                            Text::FromUtf8(R"({"FullName":"孙思远","ID":"S07","PhoneNumber":"13900002222"})"));
    EXPECT_EQ(stateOf("outpatient_8007"), "1");
    Request_outpatient_8006(Text("S04"));
    EXPECT_EQ(stateOf("outpatient_8006"), "1");

    Request_outpatient_8005();
    const Json::Value list = next();
    // The deleted S04 leaves a gap; the others are not renumbered.
    EXPECT_EQ(column(list, "ID"), (Names{"S01", "S02", "S03", "S05", "S06", "S07"}));
    EXPECT_EQ(column(list, "PhoneNumber").back(), "13900002222");
}

TEST_F(ClinicAdmin, ServiceItemsAreListedByKindAndChangedWithinTheirList)
{
    Request_outpatient_8009(Text("治疗费|理疗费"));
    Json::Value list = next();
    EXPECT_EQ(member(list, "ServiceType"), "治疗费|理疗费");
    EXPECT_EQ(column(list, "project_name"), (Names{"针灸", "艾灸", "推拿", "拔罐"}));
    // 治疗费 alone matches none of the four items that the joined name lists.
    Request_outpatient_8009(Text("治疗费"));
    EXPECT_TRUE(rowsOf(next()).empty());

    // Added as 理疗费 alone, the item still turns up at the end of the list asked for as 治疗费|理疗费
    // below.
    Request_outpatient_8008(Text::FromUtf8(R"({"ServiceType":"理疗费","project_name":"刮痧","selling_price":"50"})"));
    list = next();
    EXPECT_EQ(member(list, "state"), "1");
    EXPECT_EQ(member(list, "ServiceType"), "理疗费");
    // An item without a kind belongs to no list and is refused.
    Request_outpatient_8008(Text::FromUtf8(R"({"project_name":"无类"})"));
    EXPECT_EQ(stateOf("outpatient_8008"), "0");

    Request_outpatient_8011(
        Text("F07"), Text::FromUtf8(R"({"ServiceType":"其他费用","project_name":"代煎费","selling_price":"4.00"})"));
    list = next();
    EXPECT_EQ(member(list, "state"), "1");
    EXPECT_EQ(member(list, "ServiceType"), "其他费用");

    // A deletion names the item's list; the same item under another list stays.
    Request_outpatient_8010(Text("挂号费"), Text("F05"));
    EXPECT_EQ(stateOf("outpatient_8010"), "0");
    Request_outpatient_8010(Text("治疗费|理疗费"), Text("F05"));
    list = next();
    EXPECT_EQ(member(list, "state"), "1");
    EXPECT_EQ(member(list, "ServiceType"), "治疗费|理疗费");

    Request_outpatient_8009(Text("治疗费|理疗费"));
    // F05 was 推拿, the one name missing from the first list.
    EXPECT_EQ(column(next(), "project_name"), (Names{"针灸", "艾灸", "拔罐", "刮痧"}));
    Request_outpatient_8009(Text("其他费用"));
    // The change reached only F07, now 4.00; the 12.00 belongs to the other item of the list.
    EXPECT_EQ(column(next(), "selling_price"), (Names{"4.00", "12.00"}));
}

} // namespace
