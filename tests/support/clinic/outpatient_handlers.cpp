#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <vector>

// The consultation form's searches: herbs, patients, fee items and delivery addresses, and the remembered
// decoction method of a herb.

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return !part.empty() && text.find(part) != std::string::npos;
}

// The rows of a data set whose members named by `keys` hold the searched text; nothing for a clinic that
// serves no data set to this account.
std::vector<Json::Value> matching(ClinicExchange& exchange,
                                  const char* dataSet,
                                  const std::string& searched,
                                  std::initializer_list<const char*> keys)
{
    std::vector<Json::Value> rows;
    if (!exchange.State().ServesDataSet(exchange.Account())) {
        return rows;
    }
    for (const Json::Value& row : exchange.State().Data().Root()[dataSet]) {
        for (const char* key : keys) {
            if (contains(TextMember(row, key), searched)) {
                rows.push_back(row);
                break;
            }
        }
    }
    return rows;
}

void replyRows(ClinicExchange& exchange, const std::vector<Json::Value>& rows)
{
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

void outpatient_1002(ClinicExchange& exchange)
{
    replyRows(exchange, matching(exchange, "herbs", exchange.Member("conditions"), {"name", "acronym", "herbid"}));
}

void outpatient_1004(ClinicExchange& exchange)
{
    const std::string name = exchange.Member("name");
    const std::string phone = exchange.Member("phone_number");
    replyRows(exchange,
              name.empty() ? matching(exchange, "patients", phone, {"phone_number"})
                           : matching(exchange, "patients", name, {"name"}));
}

void outpatient_1005(ClinicExchange& exchange)
{
    // The server keeps the method for the herb and answers nothing.
    exchange.Print("remembered decoction of " + exchange.Member("herbid") + ": " + exchange.Member("tisane"));
}

void outpatient_1014(ClinicExchange& exchange)
{
    replyRows(exchange, matching(exchange, "fee_items", exchange.Member("content"), {"project_name"}));
}

// A patient's address on file is the delivery address the search finds.
void outpatient_1015(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    for (const Json::Value& patient :
         matching(exchange, "patients", exchange.Member("content"), {"name", "phone_number", "address"})) {
        Json::Value data;
        data["name"] = TextMember(patient, "name");
        data["phone_number"] = TextMember(patient, "phone_number");
        data["address"] = TextMember(patient, "address");
        Json::Value row;
        row["ID"] = "A" + TextMember(patient, "patient_id");
        row["data"] = CompactJson(data);
        rows.push_back(row);
    }
    replyRows(exchange, rows);
}

} // namespace

void AddOutpatientHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_1002", outpatient_1002, ClinicAccess::LoggedIn);
    table.Add("outpatient_1004", outpatient_1004, ClinicAccess::LoggedIn);
    table.Add("outpatient_1005", outpatient_1005, ClinicAccess::LoggedIn);
    table.Add("outpatient_1014", outpatient_1014, ClinicAccess::LoggedIn);
    table.Add("outpatient_1015", outpatient_1015, ClinicAccess::LoggedIn);
}
