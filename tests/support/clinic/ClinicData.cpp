/*
 * Loads the test clinic's JSON data and answers lookups on its accounts. Load reads the file and
 * hands the text to FromText, which checks the date, the clinic and the required lists before it
 * constructs an object, so the lookups can index the tree without checking again. The non-const
 * lookups return pointers into that tree, and writing through them changes the held data.
 */
#include "support/clinic/ClinicData.h"

#include "support/clinic/ClinicJson.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// Every list a page's handlers may rely on; a data file without one of them is refused at load.
constexpr std::array kLists{"accounts",
                            "departments",
                            "staff",
                            "patients",
                            "visits",
                            "payments",
                            "herbs",
                            "fee_items",
                            "purchase_receipts",
                            "packages",
                            "formula_categories",
                            "formulas"};

// The number must fill the whole text: "1x" fails because parsing stops early, and an empty text
// fails with an error code.
bool readNumber(std::string_view text, int& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string ClinicData::DefaultPath()
{
    return VANTIRO_CLINIC_DATA;
}

ClinicData::ClinicData(Json::Value root, std::chrono::year_month_day today)
    : m_root(std::move(root))
    , m_today(today)
{}

std::optional<ClinicData> ClinicData::Load(const std::string& path, std::string* error)
{
    // Binary mode hands the bytes to the parser as they are stored.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) {
            *error = "cannot read " + path;
        }
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return FromText(text.str(), error);
}

std::optional<ClinicData> ClinicData::FromText(std::string_view json, std::string* error)
{
    // Gives each refusal the same shape: the reason goes to `error` if the caller wants one, and
    // the result is empty.
    const auto fail = [error](const std::string& reason) {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    };
    std::optional<Json::Value> root = ParseJsonObject(json);
    if (!root) {
        return fail("the data file is not a JSON object");
    }
    const std::optional<std::chrono::year_month_day> today = ParseDate(TextMember(*root, "today"));
    if (!today) {
        return fail("the data file has no valid \"today\"");
    }
    // Indexing a missing member yields a null value, which fails isObject, so the ID is read from
    // a real object.
    if (!(*root)["clinic"].isObject() || TextMember((*root)["clinic"], "Clinic_ID").empty()) {
        return fail("the data file has no \"clinic\" with a \"Clinic_ID\"");
    }
    // Checks that each list is an array, not what it holds; an empty list passes.
    for (const char* list : kLists) {
        if (!(*root)[list].isArray()) {
            return fail(std::string("the data file has no list \"") + list + "\"");
        }
    }
    return ClinicData(std::move(*root), *today);
}

std::string ClinicData::ClinicId() const
{
    return TextMember(Clinic(), "Clinic_ID");
}

// Returns the first match in list order. An empty `account` finds nothing, so it cannot match a
// record whose own account text is empty.
Json::Value* ClinicData::FindAccount(std::string_view account)
{
    for (Json::Value& record : m_root["accounts"]) {
        if (!account.empty() && TextMember(record, "account") == account) {
            return &record;
        }
    }
    return nullptr;
}

const Json::Value* ClinicData::FindAccount(std::string_view account) const
{
    for (const Json::Value& record : m_root["accounts"]) {
        if (!account.empty() && TextMember(record, "account") == account) {
            return &record;
        }
    }
    return nullptr;
}

// The same scan by "openid"; an empty identifier is refused here too, as it would fit accounts
// without one.
Json::Value* ClinicData::FindAccountByOpenId(std::string_view openId)
{
    for (Json::Value& record : m_root["accounts"]) {
        if (!openId.empty() && TextMember(record, "openid") == openId) {
            return &record;
        }
    }
    return nullptr;
}

// The order of the list decides which account is taken when several have an "openid".
Json::Value* ClinicData::FirstWeChatAccount()
{
    for (Json::Value& record : m_root["accounts"]) {
        if (!TextMember(record, "openid").empty()) {
            return &record;
        }
    }
    return nullptr;
}

std::optional<std::chrono::year_month_day> ClinicData::ParseDate(std::string_view text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // The length test comes first so that the fixed positions can be indexed. "2024-05-06" and
    // "2024-05-06 10:00" both pass, and what follows the space is not examined; "2024-05-06T10:00"
    // is refused.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || (text.size() > 10 && text[10] != ' ')
        || !readNumber(text.substr(0, 4), year) || !readNumber(text.substr(5, 2), month)
        || !readNumber(text.substr(8, 2), day)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Numbers that parse can still name no calendar day: 2023-02-29 is refused here, while
    // 2024-02-29 passes.
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}
