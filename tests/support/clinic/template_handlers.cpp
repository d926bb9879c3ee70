/*
 * Answers the prescription-template requests of the simulated clinic straight from the JSON tree
 * behind `Data().Root()`, with no cache between requests. Each handler first asks servesData; the
 * list requests answer state "1" with no rows when it refuses, while the single formula and the
 * new formula answer "0". Category positions sent by the client are turned into stored IDs by
 * pairAt before formulas are compared or filed. A new formula is appended to the same array that
 * the other handlers read, so the next listing already includes it.
 */
#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <optional>
#include <string>
#include <vector>

// The prescription-template library: its categories (a top level whose parent is "-1" and the children of each
// top category), the formulas filed under a pair of them, one formula in full, the herb search of the editor and
// the editor's new formulas, which the clinic keeps in its data set.

namespace {

// The decision is made per account, using the one the request belongs to, so two logged-in
// accounts can get different answers to the same request.
bool servesData(ClinicExchange& exchange)
{
    return exchange.State().ServesDataSet(exchange.Account());
}

// The categories whose parent is `parent`, in the data set's order.
std::vector<Json::Value> childrenOf(ClinicExchange& exchange, const std::string& parent)
{
    std::vector<Json::Value> rows;
    // A missing "formula_categories" member iterates as an empty list, so the result is then empty
    // rather than an error.
    for (const Json::Value& category : exchange.State().Data().Root()["formula_categories"]) {
        if (TextMember(category, "parent") == parent) {
            rows.push_back(category);
        }
    }
    return rows;
}

// The client names a pair by positions: of the top category among the top categories, and of the left category
// among that top category's children. Nothing when either position is not there.
bool pairAt(ClinicExchange& exchange, const std::string& top, const std::string& left, std::string* ids)
{
    // These checks must stay ahead of std::stoul, which throws on text without digits and on
    // overflow. Digits alone and at most six of them keep the value at 999999 or below, and a sign
    // such as in "-1" is refused.
    if (top.empty() || left.empty() || top.find_first_not_of("0123456789") != std::string::npos
        || left.find_first_not_of("0123456789") != std::string::npos || top.size() > 6 || left.size() > 6) {
        return false;
    }
    const std::vector<Json::Value> tops = childrenOf(exchange, "-1");
    // Positions count from zero: with three top categories "0" to "2" are accepted and "3" is
    // refused. For "1" and "0" the pair is the second top category and the first of its children.
    const size_t t = std::stoul(top);
    if (t >= tops.size()) {
        return false;
    }
    const std::vector<Json::Value> lefts = childrenOf(exchange, TextMember(tops[t], "ID"));
    const size_t l = std::stoul(left);
    if (l >= lefts.size()) {
        return false;
    }
    // The caller provides room for two strings. They are written only here, after both positions
    // have been found, so a false result leaves them untouched.
    ids[0] = TextMember(tops[t], "ID");
    ids[1] = TextMember(lefts[l], "ID");
    return true;
}

// The requested parent "-1" lists the top level, and the ID of a top category lists its children.
// A parent that no category names still gets state "1", with an empty list, and its ID is echoed
// in either case.
void outpatient_9000(ClinicExchange& exchange)
{
    const std::string parent = exchange.Member("ID");
    std::vector<Json::Value> rows;
    if (servesData(exchange)) {
        for (const Json::Value& category : childrenOf(exchange, parent)) {
            Json::Value row;
            row["ID"] = TextMember(category, "ID");
            row["name"] = TextMember(category, "name");
            row["notes"] = TextMember(category, "notes");
            rows.push_back(row);
        }
    }
    Json::Value reply;
    reply["state"] = "1";
    reply["ID"] = parent;
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

// "ID_1" and "ID_2" mean different things on the two sides: in the request they are positions, in
// a stored formula they are category IDs. Comparing them directly would match the wrong formulas,
// hence the detour through pairAt.
void outpatient_9001(ClinicExchange& exchange)
{
    std::vector<Json::Value> rows;
    std::string ids[2];
    if (servesData(exchange) && pairAt(exchange, exchange.Member("ID_1"), exchange.Member("ID_2"), ids)) {
        for (const Json::Value& formula : exchange.State().Data().Root()["formulas"]) {
            if (TextMember(formula, "ID_1") == ids[0] && TextMember(formula, "ID_2") == ids[1]) {
                Json::Value row;
                row["ID"] = TextMember(formula, "ID");
                row["name"] = TextMember(formula, "name");
                row["source"] = TextMember(formula, "source");
                rows.push_back(row);
            }
        }
    }
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

// The herb lines travel as their texts, each followed by "&&".
std::string herbLinesOf(const Json::Value& formula)
{
    // Two herbs with the texts A and B give "A&&B&&", so the separator also ends the last line. A
    // formula without ingredients gives an empty string.
    std::string lines;
    for (const Json::Value& herb : formula["ingredients"]) {
        lines += CompactJson(herb) + "&&";
    }
    return lines;
}

// The reply starts out as a refusal and is turned into a success only when a formula has the
// requested ID; the first match wins. The formula travels as JSON text inside "data", not as a
// nested object, and its ingredients are a string within that text.
void outpatient_9002(ClinicExchange& exchange)
{
    const std::string id = exchange.Member("ID");
    Json::Value reply;
    reply["state"] = "0";
    reply["data"] = "";
    if (servesData(exchange)) {
        for (const Json::Value& formula : exchange.State().Data().Root()["formulas"]) {
            if (TextMember(formula, "ID") != id) {
                continue;
            }
            Json::Value data;
            for (const char* key :
                 {"ID", "name", "source", "preparation", "indications", "functions_and_effects", "adjustment_rules"}) {
                data[key] = TextMember(formula, key);
            }
            data["ingredients"] = herbLinesOf(formula);
            reply["state"] = "1";
            reply["data"] = CompactJson(data);
            break;
        }
    }
    exchange.Reply(reply);
}

void outpatient_template_1002(ClinicExchange& exchange)
{
    const std::string searched = exchange.Member("conditions");
    std::vector<Json::Value> rows;
    // An empty search finds nothing instead of listing the whole herb table.
    if (servesData(exchange) && !searched.empty()) {
        for (const Json::Value& herb : exchange.State().Data().Root()["herbs"]) {
            // A herb that matches by both name and acronym is still listed once, because one
            // condition covers both.
            if (ContainsAnyCase(TextMember(herb, "name"), searched)
                || ContainsAnyCase(TextMember(herb, "acronym"), searched)) {
                Json::Value row;
                row["ID"] = TextMember(herb, "herbid");
                row["name"] = TextMember(herb, "name");
                row["origin"] = TextMember(herb, "origin");
                rows.push_back(row);
            }
        }
    }
    Json::Value reply;
    reply["state"] = "1";
    reply["data"] = JoinRows(rows, "|");
    exchange.Reply(reply);
}

// Cuts the herb lines at each whole "&&".
std::vector<Json::Value> herbLinesFrom(const std::string& text)
{
    std::vector<Json::Value> lines;
    size_t start = 0;
    // For "A&&B&&" the pieces start at 0 and 3; the next start is 6, the length of the text, so
    // the closing separator yields no empty piece. Text without a closing separator ends through
    // the break instead.
    while (start < text.size()) {
        const size_t found = text.find("&&", start);
        const std::string piece = text.substr(start, found == std::string::npos ? std::string::npos : found - start);
        // A piece that does not parse as an object is dropped, and the lines around it are kept.
        if (const std::optional<Json::Value> line = ParseJsonObject(piece)) {
            lines.push_back(*line);
        }
        if (found == std::string::npos) {
            break;
        }
        start = found + 2;
    }
    return lines;
}

// A new formula under the pair named by "parent_id" ("top-left" positions); refused when the pair is not there or
// the formula has no name.
void outpatient_template_1003(ClinicExchange& exchange)
{
    Json::Value reply;
    reply["state"] = "0";
    const std::string parent = exchange.Member("parent_id");
    // Only the first dash separates the positions: "2-0" gives "2" and "0", while "1-2-3" leaves
    // "2-3" for the second, which pairAt refuses as not all digits.
    const size_t dash = parent.find('-');
    std::string ids[2];
    const std::optional<Json::Value> fields = ParseJsonObject(exchange.Member("data_1"));
    const Json::Value& usage = exchange.Request()["data_3"];
    // The order matters: the dash is checked before parent is cut at it, and fields before it is
    // dereferenced. All refusals happen before the formula list is touched, so a refused request
    // adds nothing.
    if (!servesData(exchange) || dash == std::string::npos || !fields || !usage.isObject()
        || !pairAt(exchange, parent.substr(0, dash), parent.substr(dash + 1), ids)
        || TextMember(*fields, "0").empty()) {
        exchange.Reply(reply);
        return;
    }
    // This has to be a reference: the append below must reach the data set itself, not a copy of
    // the list.
    Json::Value& formulas = exchange.State().Data().Root()["formulas"];
    Json::Value formula;
    // The number comes from the list's length before the append, so with 12 formulas stored the
    // new one is FM13.
    formula["ID"] = "FM" + std::to_string(formulas.size() + 1);
    formula["ID_1"] = ids[0];
    formula["ID_2"] = ids[1];
    formula["name"] = TextMember(*fields, "0");
    formula["source"] = TextMember(*fields, "1");
    formula["indications"] = TextMember(*fields, "2");
    formula["functions_and_effects"] = TextMember(*fields, "3");
    formula["adjustment_rules"] = TextMember(*fields, "4");
    formula["preparation"] = TextMember(usage, "0");
    formula["usage"] = usage;
    // Set up front so that a formula without a single valid herb line still stores an empty array
    // instead of lacking the member.
    formula["ingredients"] = Json::Value(Json::arrayValue);
    for (const Json::Value& line : herbLinesFrom(exchange.Member("data_2"))) {
        formula["ingredients"].append(line);
    }
    formulas.append(formula);
    exchange.Print("new formula " + formula["ID"].asString() + " under " + ids[0] + "-" + ids[1]);
    reply["state"] = "1";
    reply["name"] = formula["name"];
    exchange.Reply(reply);
}

} // namespace

// The handlers have no linkage outside their source file, so this table is the only way to reach
// them; a new handler needs its own row here. All of them require a log-in, since they decide by
// the account of the exchange.
void AddTemplateHandlers(ClinicHandlerTable& table)
{
    table.Add("outpatient_9000", outpatient_9000, ClinicAccess::LoggedIn);
    table.Add("outpatient_9001", outpatient_9001, ClinicAccess::LoggedIn);
    table.Add("outpatient_9002", outpatient_9002, ClinicAccess::LoggedIn);
    table.Add("outpatient_template_1002", outpatient_template_1002, ClinicAccess::LoggedIn);
    table.Add("outpatient_template_1003", outpatient_template_1003, ClinicAccess::LoggedIn);
}
