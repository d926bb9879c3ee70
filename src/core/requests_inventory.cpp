/*
 * Sends the drug stock and receipt requests, with credentials on each. The two paged lists share
 * sendPage, so their search, page and sorting fields stay the same and differ by message type
 * alone; the other functions fill their own few fields.
 */
#include "core/Requests.h"
#include "core/ServerMessage.h"

namespace {

ServerMessage message(std::string_view type)
{
    return ServerMessage::WithCredentials(type);
}

// sortName and sort are neighbours of the same type, so swapping them compiles and sends the wrong
// sorting. The page number goes out as text and is not range-checked.
void sendPage(std::string_view type, const Text& searchText, int32_t page, const Text& sortName, const Text& sort)
{
    message(type)
        .Set("search", searchText)
        .Set("p", Text::FromInt(page))
        .Set("sort", sort)
        .Set("sort_name", sortName)
        .Send();
}

} // namespace

void Request_outpatient_6000(const Text& drugText)
{
    message("outpatient_6000").Set("data", drugText).Send();
}

void Request_outpatient_6001(const Text& searchText, int32_t page, const Text& sortName, const Text& sort)
{
    sendPage("outpatient_6001", searchText, page, sortName, sort);
}

// Addresses a drug by name and origin together, not by an ID.
void Request_outpatient_6002(const Text& name, const Text& origin)
{
    message("outpatient_6002").Set("name", name).Set("origin", origin).Send();
}

// Takes a search text but no page or sorting, unlike 6001 and 6008.
void Request_outpatient_6003(const Text& searchText)
{
    message("outpatient_6003").Set("search", searchText).Send();
}

void Request_outpatient_6004(const Text& receiptText)
{
    message("outpatient_6004").Set("data", receiptText).Send();
}

// The key is "herbid" in lower case, here and in 6006; the two requests differ by type alone.
void Request_outpatient_6005(const Text& herbId)
{
    message("outpatient_6005").Set("herbid", herbId).Send();
}

void Request_outpatient_6006(const Text& herbId)
{
    message("outpatient_6006").Set("herbid", herbId).Send();
}

void Request_outpatient_6007(const Text& drugText)
{
    message("outpatient_6007").Set("data", drugText).Send();
}

void Request_outpatient_6008(const Text& searchText, int32_t page, const Text& sortName, const Text& sort)
{
    sendPage("outpatient_6008", searchText, page, sortName, sort);
}

// The receipt's key is lower-case "id", not the "herbid" used above.
void Request_outpatient_6009(const Text& receiptId)
{
    message("outpatient_6009").Set("id", receiptId).Send();
}
