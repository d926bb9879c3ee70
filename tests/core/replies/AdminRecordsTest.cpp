/*
 * Checks the admin records in both directions: departments, clinic members and service items
 * written as JSON, and rows read back into records and table cells. It also covers the mapping
 * between service types and fee lists, and the unpacking of list replies. Two helpers build the
 * replies as text and parse them again, so the checks go through the ordinary reply parsing.
 */
#include "core/replies/AdminRecords.h"

#include "common/JsonObject.h"

#include <gtest/gtest.h>
#include <string>

namespace {

ServerReply replyOf(const std::string& utf8)
{
    return ServerReply::FromText(Text::FromUtf8(utf8));
}

// A list reply whose "data" joins the rows by "|", as the server writes it.
ServerReply listReply(const std::string& state, const std::string& kind, const std::vector<std::string>& rows)
{
    std::string data;
    for (const std::string& row : rows) {
        // The bar goes only between rows, so {a, " ", b} becomes "a| |b", and no rows at all gives
        // an empty "data".
        data += (data.empty() ? "" : "|") + row;
    }
    JsonObject json;
    json.SetString("type", Text("outpatient_8009"));
    json.SetString("state", Text::FromUtf8(state));
    json.SetString("ServiceType", Text::FromUtf8(kind));
    json.SetString("data", Text::FromUtf8(data));
    return ServerReply::FromText(json.ToText());
}

// Members left unset still go out as empty strings, except a treatment item's missing kind, which
// is left out altogether.
TEST(AdminRecords, RecordsGoOutCompactInKeyOrderWithOnlyTheirOwnMembers)
{
    Department d;
    d.id = Text("D09");
    d.name = Text("内科");
    d.type = Text("临床科室");
    d.serviceName = Text("中医科");
    d.appointment = Text("接受预约");
    // The identifier travels beside the text, never in it.
    EXPECT_EQ(DepartmentJson(d).ToUtf8(),
              R"({"ContactNumber":"","DepartmentName":"内科","DepartmentType":"临床科室","HeadOfDepartment":"",)"
              R"("IsAppointmentAvailable":"接受预约","Location":"","MedicalServiceName":"中医科"})");

    ClinicMember m;
    m.id = Text("S07");
    m.fullName = Text("李四");
    m.phone = Text("13900000000");
    m.permissions = Text("-1");
    EXPECT_EQ(ClinicMemberJson(m, false).ToUtf8(),
              R"({"DepartmentName":"","FullName":"李四","InsuranceCode":"","Permissions":"-1",)"
              R"("PhoneNumber":"13900000000","UserRole":""})");
    // The flag adds the identifier to the JSON. rfind from position 0 that returns 0 is a
    // starts-with test, so only the beginning is compared: "ID" must sort right after "FullName".
    EXPECT_EQ(ClinicMemberJson(m, true).ToUtf8().rfind(R"({"DepartmentName":"","FullName":"李四","ID":"S07",)", 0), 0u);

    // A treatment item whose kind was not chosen has no "ServiceType" at all.
    ServiceItem item;
    item.projectName = Text("刮痧");
    // The blanks must survive: writing the record does not trim the price.
    item.sellingPrice = Text(" 50 ");
    item.costPrice = Text("0.00");
    item.priceUnit = Text("次");
    EXPECT_EQ(ServiceItemJson(item).ToUtf8(),
              R"({"cost_price":"0.00","price_unit":"次","project_name":"刮痧","selling_price":" 50 "})");
}

TEST(AdminRecords, RowsReadBackTheirMembersAndAnythingElseReadsEmpty)
{
    // The identifier is read from "DepartmentID" here, though writing a department leaves it out.
    const Department d = ParseDepartment(Text::FromUtf8(
        R"({"DepartmentID":"D01","DepartmentName":"中医内科","HeadOfDepartment":"沈济仁","IsAppointmentAvailable":""})"));
    EXPECT_EQ(d.id, Text("D01"));
    EXPECT_EQ(d.head, Text("沈济仁"));
    EXPECT_TRUE(d.appointment.IsEmpty());
    EXPECT_TRUE(ParseClinicMember(Text("not json")).fullName.IsEmpty());

    const ServiceItem item =
        ParseServiceItem(Text::FromUtf8(R"({"ID":"F03","ServiceType":"治疗费","project_name":"针灸"})"));
    EXPECT_EQ(item.id, Text("F03"));
    EXPECT_EQ(item.serviceType, Text("治疗费"));
    // The amount is optional, so a member that is absent from the row can be told from one that is
    // there.
    EXPECT_FALSE(item.rechargeAmount.has_value());

    // A row that is not an object still gives its cells, all empty.
    EXPECT_EQ(DepartmentCells(Text("[1,2]")), TextArray(4, Text()));
    // Even an unreadable row keeps the full number of columns for its list.
    EXPECT_EQ(FeeCells(FeeList::CardPackage, Text("x")).size(), 9u);
    // With no "FullName" the first column falls back to the item name. Absent members give empty
    // cells, so the missing cost price stays empty instead of becoming "0.00", while "30" is shown
    // as "30.00".
    EXPECT_EQ(
        FeeCells(FeeList::Registration,
                 Text::FromUtf8(R"({"project_name":"医生挂号费","DepartmentName":"中医内科","selling_price":"30"})")),
        (TextArray{Text("医生挂号费"), Text("中医内科"), Text(), Text("30.00"), Text()}));
}

TEST(AdminRecords, FeeRowsShowTheDoctorAndPricesWithTwoDecimals)
{
    // The registration list's first column is headed "医生": it shows the doctor, not the shared item name.
    EXPECT_EQ(
        FeeCells(FeeList::Registration,
                 Text::FromUtf8(R"({"project_name":"医生挂号费","FullName":"王若兰","DepartmentName":"针灸推拿科",)"
                                R"("selling_price":"25","cost_price":"0"})")),
        (TextArray{Text("王若兰"), Text("针灸推拿科"), Text(), Text("25.00"), Text("0.00")}));
    // Prices read as typed numbers get two decimals; anything else is shown as it came.
    const std::pair<const char*, const char*> prices[] = {
        {"25", "25.00"},
        {"30.00", "30.00"},
        {"12.5", "12.50"},
        {"1.005", "1.01"},
        {"-3", "-3.00"},
        {"", ""},
        {"免费", "免费"},
        {"25元", "25元"},
        {"1.2.3", "1.2.3"},
        {"-", "-"},
    };
    for (const auto& [typed, shown] : prices) {
        // The typed text is pasted into the JSON without escaping, so a new row must not contain a
        // quotation mark or a backslash.
        const Text row = Text::FromUtf8(std::string(R"({"project_name":"针灸","selling_price":")") + typed
                                        + R"(","cost_price":")" + typed + R"(","price_unit":"次"})");
        const TextArray cells = FeeCells(FeeList::Treatment, row);
        // Both prices of the row hold the same text, so columns 2 and 4 must show the same result,
        // with the unit between them.
        EXPECT_EQ(cells.Get(2), Text(shown)) << typed;
        EXPECT_EQ(cells.Get(4), Text(shown)) << typed;
        EXPECT_EQ(cells.Get(3), Text("次"));
        const TextArray card = FeeCells(FeeList::CardPackage, row);
        // The card package list puts its two prices in columns 1 and 7, formatted by the same
        // rule.
        EXPECT_EQ(card.Get(1), Text(shown)) << typed;
        EXPECT_EQ(card.Get(7), Text(shown)) << typed;
    }
}

TEST(AdminRecords, FeeListsByKindAndByServiceType)
{
    struct Case
    {
        const char* serviceType;
        const char* listKind;
        // Empty when the service type belongs to no list.
        std::optional<FeeList> list;
    };
    const Case cases[] = {
        {"挂号费", "挂号费", FeeList::Registration},
        {"治疗费", "治疗费|理疗费", FeeList::Treatment},
        {"理疗费", "治疗费|理疗费", FeeList::Treatment},
        {"其他费用", "其他费用", FeeList::Other},
        {"办卡套餐", "办卡套餐", FeeList::CardPackage},
        // The pair names a list, never an item; anything else belongs to no list.
        {"治疗费|理疗费", "治疗费|理疗费", std::nullopt},
        {"", "", std::nullopt},
        {"挂号", "挂号", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serviceType);
        // A type without a list is returned unchanged as its own kind, as "挂号" is, while "治疗费" and
        // "理疗费" share the joined kind.
        EXPECT_EQ(FeeListKindOfServiceType(Text(c.serviceType)), Text(c.listKind));
        EXPECT_EQ(FeeListOfServiceType(Text(c.serviceType)), c.list);
    }
    // Looking up by kind takes the joined name only: "治疗费" alone is a service type of that list,
    // not its kind.
    EXPECT_EQ(FeeListOfKind(Text("治疗费|理疗费")), FeeList::Treatment);
    EXPECT_EQ(FeeListOfKind(Text("治疗费")), std::nullopt);
    for (FeeList list : kFeeLists) {
        // Each list's kind must lead back to that same list, so a list added to kFeeLists needs a
        // kind of its own.
        EXPECT_EQ(FeeListOfKind(FeeListKind(list)), list);
    }
}

TEST(AdminRecords, ListRepliesGiveTheirRowsOnlyOnSuccess)
{
    const std::string a = R"({"ID":"F07","project_name":"代煎费"})";
    // A "|" inside a row's text stays in its row.
    const std::string b = R"({"ID":"F08","project_name":"快递|到付"})";
    // Three parts go in and two rows come out: the blank one is dropped, and the bar inside the
    // quoted project name does not split its row.
    const std::optional<TextArray> rows = ParseAdminList(listReply("1", "其他费用", {a, " ", b}));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[1], Text::FromUtf8(b));
    EXPECT_EQ(AdminReplyServiceType(listReply("1", "其他费用", {})), Text("其他费用"));

    const std::optional<TextArray> none = ParseAdminList(listReply("1", "挂号费", {}));
    // Success without rows is a present but empty array, which differs from the missing value that
    // a failed reply gives.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    EXPECT_FALSE(ParseAdminList(listReply("0", "挂号费", {a})).has_value());
    // A reply with no state counts as failed, even though it has "data".
    EXPECT_FALSE(ParseAdminList(replyOf(R"({"type":"outpatient_8001","data":""})")).has_value());
    EXPECT_FALSE(ParseAdminList(replyOf("not json")).has_value());
    EXPECT_TRUE(AdminReplySucceeded(replyOf(R"({"type":"outpatient_8000","state":"1"})")));
    // The whole state is compared, so "11" is not taken for "1".
    EXPECT_FALSE(AdminReplySucceeded(replyOf(R"({"type":"outpatient_8000","state":"11"})")));
}

} // namespace
