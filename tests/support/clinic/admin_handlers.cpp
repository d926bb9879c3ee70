/*
 * Keeps three lists of the data set, departments, staff and service items, through one set of
 * helpers. A Records constant tells add, change, remove and all which list to work on and how its
 * rows are identified. A handler parses "data" where a row is sent, checks what that list
 * requires, calls the helper and turns its result into the reply. The helpers test served before
 * they touch a list, so another clinic's account gets refusals or empty lists. Rows are edited in
 * place in the shared data set, and the next listing shows the change.
 */
#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// The management page's lists: the clinic's departments, staff and service items, listed, added, changed and
// deleted. A change the clinic cannot make (no such entry, a record that is not an object or lacks what it
// needs) is refused with "state" "0"; an account of another clinic has empty lists and changes nothing.

namespace {

// Describes one list: its key in the data set's root, the member that identifies a row and the
// prefix of new identifiers. The prefix must stay one character long, because newId skips exactly
// one before it reads the number.
struct Records
{
    const char* dataSet;
    const char* idKey;
    const char* idPrefix;
};

constexpr Records kDepartments{"departments", "DepartmentID", "D"};
constexpr Records kStaff{"staff", "ID", "S"};
constexpr Records kFeeItems{"fee_items", "ID", "F"};

bool served(ClinicExchange& exchange)
{
    return exchange.State().ServesDataSet(exchange.Account());
}

Json::Value& rowsOf(ClinicExchange& exchange, const Records& records)
{
    Json::Value& rows = exchange.State().Data().Root()[records.dataSet];
    // A missing or malformed list becomes an empty array, so callers can loop over it and append
    // without a check. The reference points into the data set, and writes through it are kept.
    if (!rows.isArray()) {
        rows = Json::Value(Json::arrayValue);
    }
    return rows;
}

// The list a service type belongs to: the two treatment kinds share one.
std::string listKindOf(const std::string& serviceType)
{
    return serviceType == "治疗费" || serviceType == "理疗费" ? "治疗费|理疗费" : serviceType;
}

bool isServiceType(const std::string& type)
{
    return type == "挂号费" || type == "治疗费" || type == "理疗费" || type == "其他费用" || type == "办卡套餐";
}

// An identifier after the highest one in use: the prefix and a number of at least two digits.
std::string newId(ClinicExchange& exchange, const Records& records)
{
    int highest = 0;
    for (const Json::Value& row : rowsOf(exchange, records)) {
        const std::string id = TextMember(row, records.idKey);
        // Identifiers with another prefix or a tail that is not all digits are passed over. The
        // size test excludes a bare prefix: all_of is true for an empty range, and stoi would
        // throw on the empty text.
        if (id.rfind(records.idPrefix, 0) == 0 && id.size() > 1
            && std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            highest = std::max(highest, std::stoi(id.substr(1)));
        }
    }
    // "D01" and "D07" give "D08", "D99" gives "D100", and an empty list starts at "D01". Only rows
    // still present count, so after the highest row is deleted its number is given out again.
    const std::string number = std::to_string(highest + 1);
    return records.idPrefix + std::string(number.size() < 2 ? 1 : 0, '0') + number;
}

int indexOf(ClinicExchange& exchange, const Records& records, const std::string& id)
{
    const Json::Value& rows = rowsOf(exchange, records);
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        // An empty ID matches nothing, even a row whose own ID is empty. Of several equal IDs the
        // first is taken. The index holds only until a row is removed.
        if (!id.empty() && TextMember(rows[i], records.idKey) == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void reply(ClinicExchange& exchange, bool done, const std::string& serviceType = std::string(), bool withType = false)
{
    Json::Value message;
    message["state"] = done ? "1" : "0";
    // The service item replies name their type even on a refusal; department and staff replies
    // leave the member out.
    if (withType) {
        message["ServiceType"] = serviceType;
    }
    exchange.Reply(message);
}

void replyList(ClinicExchange& exchange, const std::vector<Json::Value>& rows)
{
    Json::Value message;
    // An empty list is still a success, with state "1".
    message["state"] = "1";
    message["data"] = JoinRows(rows, "|");
    exchange.Reply(message);
}

// The record of "data" with every member a string; nothing when it is not an object of strings.
std::optional<Json::Value> recordOf(ClinicExchange& exchange)
{
    std::optional<Json::Value> record = ParseJsonObject(exchange.Member("data"));
    if (!record) {
        return std::nullopt;
    }
    for (const std::string& key : record->getMemberNames()) {
        // One number, null or nested value refuses the whole record, so only rows of plain strings
        // are stored through here.
        if (!(*record)[key].isString()) {
            return std::nullopt;
        }
    }
    return record;
}

bool add(ClinicExchange& exchange, const Records& records, Json::Value record)
{
    if (!served(exchange)) {
        return false;
    }
    // Whatever ID the client put in the record is overwritten. The new one is computed before the
    // row is appended, from the rows already there.
    record[records.idKey] = newId(exchange, records);
    rowsOf(exchange, records).append(record);
    return true;
}

bool change(ClinicExchange& exchange, const Records& records, Json::Value record)
{
    const int index = served(exchange) ? indexOf(exchange, records, exchange.Member("ID")) : -1;
    if (index < 0) {
        return false;
    }
    // The request names the row in "ID" for all three lists, while a department row keeps it as
    // "DepartmentID". The new record replaces the old row whole, so a member it lacks is gone
    // afterwards; the row keeps its place in the list.
    record[records.idKey] = exchange.Member("ID");
    rowsOf(exchange, records)[static_cast<Json::ArrayIndex>(index)] = record;
    return true;
}

bool remove(ClinicExchange& exchange, const Records& records)
{
    const int index = served(exchange) ? indexOf(exchange, records, exchange.Member("ID")) : -1;
    if (index < 0) {
        return false;
    }
    Json::Value removed;
    // Later rows move down by one. JsonCpp hands back the removed row, which is not needed here.
    rowsOf(exchange, records).removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
    return true;
}

std::vector<Json::Value> all(ClinicExchange& exchange, const Records& records)
{
    std::vector<Json::Value> rows;
    if (served(exchange)) {
        for (const Json::Value& row : rowsOf(exchange, records)) {
            // The rows are copied, so callers may filter them without touching the data set.
            rows.push_back(row);
        }
    }
    return rows;
}

void outpatient_8000(ClinicExchange& exchange)
{
    const std::optional<Json::Value> record = recordOf(exchange);
    // The order of the conditions matters: the record is dereferenced only once it is known to
    // exist, and add, which changes the list, runs only when the checks before it have passed.
    reply(exchange, record && !TextMember(*record, "DepartmentName").empty() && add(exchange, kDepartments, *record));
}

void outpatient_8001(ClinicExchange& exchange)
{
    replyList(exchange, all(exchange, kDepartments));
}

void outpatient_8002(ClinicExchange& exchange)
{
    reply(exchange, remove(exchange, kDepartments));
}

void outpatient_8003(ClinicExchange& exchange)
{
    const std::optional<Json::Value> record = recordOf(exchange);
    reply(exchange, record && change(exchange, kDepartments, *record));
}

bool memberComplete(const Json::Value& record)
{
    return !TextMember(record, "FullName").empty() && !TextMember(record, "PhoneNumber").empty();
}

void outpatient_8004(ClinicExchange& exchange)
{
    const std::optional<Json::Value> record = recordOf(exchange);
    reply(exchange, record && memberComplete(*record) && add(exchange, kStaff, *record));
}

void outpatient_8005(ClinicExchange& exchange)
{
    replyList(exchange, all(exchange, kStaff));
}

void outpatient_8006(ClinicExchange& exchange)
{
    reply(exchange, remove(exchange, kStaff));
}

void outpatient_8007(ClinicExchange& exchange)
{
    const std::optional<Json::Value> record = recordOf(exchange);
    // A change replaces the whole row, so the name and phone number are required again, as for a
    // new member.
    reply(exchange, record && memberComplete(*record) && change(exchange, kStaff, *record));
}

void outpatient_8008(ClinicExchange& exchange)
{
    const std::optional<Json::Value> record = recordOf(exchange);
    const std::string type = record ? TextMember(*record, "ServiceType") : std::string();
    // An unreadable record leaves the type empty, which is no service type, so the record is not
    // dereferenced when it is missing.
    reply(exchange, isServiceType(type) && add(exchange, kFeeItems, *record), type, true);
}

void outpatient_8009(ClinicExchange& exchange)
{
    const std::string kind = exchange.Member("ServiceType");
    std::vector<Json::Value> rows;
    for (const Json::Value& row : all(exchange, kFeeItems)) {
        // The request must give the list's name, not an item's type: "治疗费|理疗费" returns items of
        // both treatment kinds, while "治疗费" alone matches none. The other types are their own list
        // names.
        if (listKindOf(TextMember(row, "ServiceType")) == kind) {
            rows.push_back(row);
        }
    }
    Json::Value message;
    message["state"] = "1";
    message["ServiceType"] = kind;
    message["data"] = JoinRows(rows, "|");
    exchange.Reply(message);
}

// The deletion names the item's list; an item of another list is not deleted.
void outpatient_8010(ClinicExchange& exchange)
{
    const std::string kind = exchange.Member("ServiceType");
    const int index = served(exchange) ? indexOf(exchange, kFeeItems, exchange.Member("ID")) : -1;
    // The index is tested before the row is read, as -1 would otherwise become a huge array index.
    // The list's name is compared as in outpatient_8009, so a treatment item is deleted only under
    // "治疗费|理疗费".
    const bool inList =
        index >= 0
        && listKindOf(TextMember(rowsOf(exchange, kFeeItems)[static_cast<Json::ArrayIndex>(index)], "ServiceType"))
               == kind;
    reply(exchange, inList && remove(exchange, kFeeItems), kind, true);
}

void outpatient_8011(ClinicExchange& exchange)
{
    const std::optional<Json::Value> record = recordOf(exchange);
    const std::string type = record ? TextMember(*record, "ServiceType") : std::string();
    // Only the new type is checked, not the one the row had, so a change of type moves the item to
    // another list under the same ID.
    reply(exchange, isServiceType(type) && change(exchange, kFeeItems, *record), type, true);
}

} // namespace

// Logging in is only the first condition; which clinic the account belongs to is decided inside
// the handlers by served.
void AddAdminHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_8000", outpatient_8000, ClinicAccess::LoggedIn);
    table.Add("outpatient_8001", outpatient_8001, ClinicAccess::LoggedIn);
    table.Add("outpatient_8002", outpatient_8002, ClinicAccess::LoggedIn);
    table.Add("outpatient_8003", outpatient_8003, ClinicAccess::LoggedIn);
    table.Add("outpatient_8004", outpatient_8004, ClinicAccess::LoggedIn);
    table.Add("outpatient_8005", outpatient_8005, ClinicAccess::LoggedIn);
    table.Add("outpatient_8006", outpatient_8006, ClinicAccess::LoggedIn);
    table.Add("outpatient_8007", outpatient_8007, ClinicAccess::LoggedIn);
    table.Add("outpatient_8008", outpatient_8008, ClinicAccess::LoggedIn);
    table.Add("outpatient_8009", outpatient_8009, ClinicAccess::LoggedIn);
    table.Add("outpatient_8010", outpatient_8010, ClinicAccess::LoggedIn);
    table.Add("outpatient_8011", outpatient_8011, ClinicAccess::LoggedIn);
}
