#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"

#include <array>
#include <optional>

// The clinic's departments, staff and service items as the management page lists and edits them: the records
// as the editors fill them, their JSON texts as the requests carry them, and the cells of their list rows.

// A department; every member is a string on the wire.
struct Department
{
    Text id;
    Text name;
    Text type;
    Text serviceName;
    Text head;
    Text phone;
    Text location;
    Text appointment;
};

// A staff member.
struct ClinicMember
{
    Text id;
    Text fullName;
    Text role;
    Text departmentName;
    Text phone;
    Text insuranceCode;
    Text permissions;
};

// A service item. A member left unset is not written: each kind's editor writes only its own members.
struct ServiceItem
{
    Text id;
    std::optional<Text> serviceType;
    std::optional<Text> projectName;
    std::optional<Text> sellingPrice;
    std::optional<Text> costPrice;
    std::optional<Text> priceUnit;
    std::optional<Text> departmentName;
    std::optional<Text> fullName;
    std::optional<Text> rechargeAmount;
    std::optional<Text> giftAmount;
    std::optional<Text> consumptionAmount;
    std::optional<Text> priorityDeduction;
};

// A row text that is not a JSON object gives a record of empty texts.
Department ParseDepartment(const Text& row);
ClinicMember ParseClinicMember(const Text& row);
ServiceItem ParseServiceItem(const Text& row);

// Compact, members in ascending key order. The department's identifier travels beside its text, never in
// it; a member's travels in it only when `withId` (a change of an existing member).
Text DepartmentJson(const Department& department);
Text ClinicMemberJson(const ClinicMember& member, bool withId);
Text ServiceItemJson(const ServiceItem& item);

// The four fee lists, in the order of the fee bar's items and tab pages.
enum class FeeList
{
    Registration,
    Treatment,
    Other,
    CardPackage,
};
constexpr size_t kFeeListCount = 4;
constexpr std::array<FeeList, kFeeListCount> kFeeLists = {
    FeeList::Registration, FeeList::Treatment, FeeList::Other, FeeList::CardPackage};

// The "ServiceType" that names a list when it is requested: "挂号费", "治疗费|理疗费", "其他费用", "办卡套餐".
Text FeeListKind(FeeList list);
// The list whose name is exactly `kind`.
std::optional<FeeList> FeeListOfKind(const Text& kind);
// The list name an item's "ServiceType" belongs to: the treatment pair for "治疗费" and "理疗费", the type
// itself otherwise.
Text FeeListKindOfServiceType(const Text& serviceType);
// The list an item's "ServiceType" belongs to; nothing for a type that is no list's.
std::optional<FeeList> FeeListOfServiceType(const Text& serviceType);

// The texts of a list row's data columns, in column order.
TextArray DepartmentCells(const Text& row);
TextArray ClinicMemberCells(const Text& row);
TextArray FeeCells(FeeList list, const Text& row);

// The replies of the department, staff and service-item messages.
// "state" exactly "1".
bool AdminReplySucceeded(const ServerReply& reply);
// The reply's "ServiceType" (empty when missing).
Text AdminReplyServiceType(const ServerReply& reply);
// A list reply's rows (its "data" cut at "|" between rows, trimmed, empty rows dropped); nothing when the
// reply is not a success, so that the list keeps what it shows.
std::optional<TextArray> ParseAdminList(const ServerReply& reply);
