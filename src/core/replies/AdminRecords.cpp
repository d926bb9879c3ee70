/*
 * Reads the clinic's departments, staff and service items from row texts, writes them back as JSON
 * for the requests, and makes the cells their lists show. Departments and members use one field
 * table for both directions, while a service item is handled member by member because its members
 * may be unset. A list reply is cut into the row texts that the parse and cell functions take.
 */
#include "core/replies/AdminRecords.h"

#include "common/JsonObject.h"
#include "common/Number.h"
#include "common/RowSplitter.h"
#include "core/replies/JsonRecord.h"

namespace {

// The identifier first: a department's text leaves it out, a member's carries it only for a change.
constexpr JsonField<Department> kDepartmentFields[] = {
    {"DepartmentID", &Department::id},
    {"DepartmentName", &Department::name},
    {"DepartmentType", &Department::type},
    {"MedicalServiceName", &Department::serviceName},
    {"HeadOfDepartment", &Department::head},
    {"ContactNumber", &Department::phone},
    {"Location", &Department::location},
    {"IsAppointmentAvailable", &Department::appointment},
};
constexpr JsonField<ClinicMember> kClinicMemberFields[] = {
    {"ID", &ClinicMember::id},
    {"FullName", &ClinicMember::fullName},
    {"UserRole", &ClinicMember::role},
    {"DepartmentName", &ClinicMember::departmentName},
    {"PhoneNumber", &ClinicMember::phone},
    {"InsuranceCode", &ClinicMember::insuranceCode},
    {"Permissions", &ClinicMember::permissions},
};

JsonObject parseRow(const Text& row)
{
    JsonObject json;
    if (!json.Parse(row)) {
        return JsonObject();
    }
    return json;
}

// An unset value leaves the key out, while a set but empty one is written as an empty text, so a
// cleared field and an untouched one stay different on the wire.
void setIf(JsonObject& json, const char* key, const std::optional<Text>& value)
{
    if (value) {
        json.SetString(key, *value);
    }
}

// Tells a missing key from an empty text, which GetString alone does not, so an item parsed and
// written again gains no members it did not have.
std::optional<Text> memberIf(const JsonObject& json, const char* key)
{
    if (!json.Has(key)) {
        return std::nullopt;
    }
    return json.GetString(key);
}

// A missing key still adds an empty text, so the cells after it keep their column numbers.
TextArray cells(const Text& row, std::initializer_list<const char*> keys)
{
    const JsonObject json = parseRow(row);
    TextArray texts;
    for (const char* key : keys) {
        texts.Add(json.GetString(key));
    }
    return texts;
}

// A price as the lists show it: a text that is a plain decimal number (an optional minus, digits, at most one
// point) with exactly two decimals, so "25" stands as "25.00" beside "30.00"; any other text, the empty one
// included, as it came. Only the shown cell changes; the row keeps what the server holds.
Text priceCell(const Text& price)
{
    const std::u16string& units = price.Units();
    size_t digits = 0;
    size_t points = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.') {
            ++points;
        } else if (!(c == u'-' && i == 0)) {
            return price;
        }
    }
    // Texts such as "-", "." and "" come through the loop without a digit, and "1.2.3" with two
    // points; they are shown as they came.
    if (digits == 0 || points > 1) {
        return price;
    }
    return Number::Format(Number::ParseLeading(price), 2);
}

// The column numbers are positions in the key list given to cells, so a key added or moved there
// needs these numbers changed with it.
TextArray withPrices(TextArray texts, std::initializer_list<size_t> priceColumns)
{
    for (size_t column : priceColumns) {
        texts.Set(column, priceCell(texts.Get(column)));
    }
    return texts;
}

} // namespace

Department ParseDepartment(const Text& row)
{
    return ReadJsonRecord<Department>(row, kDepartmentFields);
}

ClinicMember ParseClinicMember(const Text& row)
{
    return ReadJsonRecord<ClinicMember>(row, kClinicMemberFields);
}

ServiceItem ParseServiceItem(const Text& row)
{
    const JsonObject json = parseRow(row);
    ServiceItem item;
    item.id = json.GetString("ID");
    item.serviceType = memberIf(json, "ServiceType");
    item.projectName = memberIf(json, "project_name");
    item.sellingPrice = memberIf(json, "selling_price");
    item.costPrice = memberIf(json, "cost_price");
    item.priceUnit = memberIf(json, "price_unit");
    item.departmentName = memberIf(json, "DepartmentName");
    item.fullName = memberIf(json, "FullName");
    item.rechargeAmount = memberIf(json, "recharge_amount");
    item.giftAmount = memberIf(json, "gift_amount");
    item.consumptionAmount = memberIf(json, "consumption_amount");
    item.priorityDeduction = memberIf(json, "priority_deduction");
    return item;
}

Text DepartmentJson(const Department& d)
{
    JsonObject json;
    // The identifier is the first entry of the table, and starting at 1 leaves it out; with
    // another order a different member would be dropped.
    WriteJsonRecord<Department>(json, d, std::span(kDepartmentFields).subspan(1));
    return json.ToText();
}

Text ClinicMemberJson(const ClinicMember& m, bool withId)
{
    JsonObject json;
    WriteJsonRecord<ClinicMember>(json, m, std::span(kClinicMemberFields).subspan(withId ? 0 : 1));
    return json.ToText();
}

Text ServiceItemJson(const ServiceItem& item)
{
    // The item's id is not written, so the text alone does not tell which item it belongs to.
    JsonObject json;
    setIf(json, "ServiceType", item.serviceType);
    setIf(json, "project_name", item.projectName);
    setIf(json, "selling_price", item.sellingPrice);
    setIf(json, "cost_price", item.costPrice);
    setIf(json, "price_unit", item.priceUnit);
    setIf(json, "DepartmentName", item.departmentName);
    setIf(json, "FullName", item.fullName);
    setIf(json, "recharge_amount", item.rechargeAmount);
    setIf(json, "gift_amount", item.giftAmount);
    setIf(json, "consumption_amount", item.consumptionAmount);
    setIf(json, "priority_deduction", item.priorityDeduction);
    return json.ToText();
}

Text FeeListKind(FeeList list)
{
    switch (list) {
    case FeeList::Registration:
        return Text("挂号费");
    case FeeList::Treatment:
        return Text("治疗费|理疗费");
    case FeeList::Other:
        return Text("其他费用");
    case FeeList::CardPackage:
        return Text("办卡套餐");
    }
    return Text();
}

// Compares with the names a list is requested by: "治疗费|理疗费" gives Treatment, but "治疗费" alone gives
// nothing and has to go through FeeListOfServiceType.
std::optional<FeeList> FeeListOfKind(const Text& kind)
{
    for (FeeList list : kFeeLists) {
        if (FeeListKind(list) == kind) {
            return list;
        }
    }
    return std::nullopt;
}

Text FeeListKindOfServiceType(const Text& serviceType)
{
    if (serviceType == Text("治疗费") || serviceType == Text("理疗费")) {
        return FeeListKind(FeeList::Treatment);
    }
    // An unknown type comes back unchanged too, so the result need not be the name of a list.
    return serviceType;
}

std::optional<FeeList> FeeListOfServiceType(const Text& serviceType)
{
    // "治疗费" becomes the pair, differs from the type and goes on to Treatment. The pair itself
    // comes back unchanged and gives nothing. "挂号费" is unchanged as well but is not the pair, so
    // it gives Registration.
    const Text kind = FeeListKindOfServiceType(serviceType);
    // The pair names a list, never an item.
    if (kind == serviceType && serviceType == FeeListKind(FeeList::Treatment)) {
        return std::nullopt;
    }
    return FeeListOfKind(kind);
}

TextArray DepartmentCells(const Text& row)
{
    return cells(row, {"DepartmentName", "DepartmentType", "MedicalServiceName", "IsAppointmentAvailable"});
}

TextArray ClinicMemberCells(const Text& row)
{
    return cells(row, {"FullName", "UserRole", "DepartmentName", "PhoneNumber", "InsuranceCode", "Permissions"});
}

TextArray FeeCells(FeeList list, const Text& row)
{
    switch (list) {
    case FeeList::Registration: {
        // Column 0 is headed "医生": it shows the doctor, since every registration fee carries the same
        // project name; a row without a doctor shows that name. Column 2 shows a member the client never
        // writes; it stays empty unless the server adds it.
        TextArray texts =
            withPrices(cells(row, {"FullName", "DepartmentName", "空", "selling_price", "cost_price"}), {3, 4});
        // The fallback parses the row a second time, but only when the doctor's name is empty.
        if (texts.Get(0).IsEmpty()) {
            texts.Set(0, parseRow(row).GetString("project_name"));
        }
        return texts;
    }
    case FeeList::Treatment:
    case FeeList::Other:
        return withPrices(cells(row, {"project_name", "ServiceType", "selling_price", "price_unit", "cost_price"}),
                          {2, 4});
    // Only the selling and cost prices, columns 1 and 7, get two decimals; the recharge, gift and
    // consumption amounts are shown as received.
    case FeeList::CardPackage:
        return withPrices(cells(row,
                                {"project_name",
                                 "selling_price",
                                 "price_unit",
                                 "recharge_amount",
                                 "gift_amount",
                                 "consumption_amount",
                                 "priority_deduction",
                                 "cost_price",
                                 "total_sales"}),
                          {1, 7});
    }
    return {};
}

bool AdminReplySucceeded(const ServerReply& reply)
{
    return ReplySucceeded(reply);
}

Text AdminReplyServiceType(const ServerReply& reply)
{
    return reply.parsed ? reply.json.GetString("ServiceType") : Text();
}

// A successful reply with empty "data" gives an array without rows, which is not the same as
// nothing: the list is then really empty.
std::optional<TextArray> ParseAdminList(const ServerReply& reply)
{
    if (!AdminReplySucceeded(reply)) {
        return std::nullopt;
    }
    return RowSplitter::Split(reply.json.GetString("data"), "|");
}
