/*
 * Sends the administration requests for departments, members and fee items, with credentials on
 * each. Every function fills one message and sends it at once, and the numbered type tells the
 * server which operation is meant. Records travel as ready-made texts in "data", with the "ID"
 * beside them when an existing record is addressed.
 */
#include "core/Requests.h"
#include "core/ServerMessage.h"

namespace {

ServerMessage message(std::string_view type)
{
    return ServerMessage::WithCredentials(type);
}

} // namespace

void Request_outpatient_8000(const Text& departmentText)
{
    message("outpatient_8000").Set("data", departmentText).Send();
}

void Request_outpatient_8001()
{
    message("outpatient_8001").Send();
}

void Request_outpatient_8002(const Text& departmentId)
{
    message("outpatient_8002").Set("ID", departmentId).Send();
}

// The ID goes in its own field, apart from the text; 8000 sends the same kind of text without one.
void Request_outpatient_8003(const Text& departmentId, const Text& departmentText)
{
    message("outpatient_8003").Set("ID", departmentId).Set("data", departmentText).Send();
}

void Request_outpatient_8004(const Text& memberText)
{
    message("outpatient_8004").Set("data", memberText).Send();
}

void Request_outpatient_8005()
{
    message("outpatient_8005").Send();
}

void Request_outpatient_8006(const Text& memberId)
{
    message("outpatient_8006").Set("ID", memberId).Send();
}

void Request_outpatient_8007(const Text& memberId, const Text& memberText)
{
    message("outpatient_8007").Set("ID", memberId).Set("data", memberText).Send();
}

void Request_outpatient_8008(const Text& itemText)
{
    message("outpatient_8008").Set("data", itemText).Send();
}

// The fee kind travels as "ServiceType", here and in 8010.
void Request_outpatient_8009(const Text& feeKind)
{
    message("outpatient_8009").Set("ServiceType", feeKind).Send();
}

void Request_outpatient_8010(const Text& feeKind, const Text& itemId)
{
    message("outpatient_8010").Set("ServiceType", feeKind).Set("ID", itemId).Send();
}

// Unlike 8010, this sends no "ServiceType": the item is addressed by its ID alone.
void Request_outpatient_8011(const Text& itemId, const Text& itemText)
{
    message("outpatient_8011").Set("ID", itemId).Set("data", itemText).Send();
}
