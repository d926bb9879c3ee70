/*
 * Sends the template library's requests with credentials; the matching replies are read by the
 * functions of TemplateReplies.
 */
#include "common/JsonObject.h"
#include "core/Requests.h"
#include "core/ServerMessage.h"

// A parentId of "-1" asks for the top level: the reply names its parent, and
// ParseTemplateCategoryList compares that with "-1".
void Request_outpatient_9000(const Text& parentId)
{
    ServerMessage::WithCredentials("outpatient_9000").Set("ID", parentId).Send();
}

// The top category must go first, as "ID_1", and the left one second, as "ID_2".
void Request_outpatient_9001(const Text& topCategoryId, const Text& leftCategoryId)
{
    ServerMessage::WithCredentials("outpatient_9001").Set("ID_1", topCategoryId).Set("ID_2", leftCategoryId).Send();
}

void Request_outpatient_9002(const Text& formulaId)
{
    ServerMessage::WithCredentials("outpatient_9002").Set("ID", formulaId).Send();
}

void Request_outpatient_template_1002(const Text& conditions)
{
    ServerMessage::WithCredentials("outpatient_template_1002").Set("conditions", conditions).Send();
}

// The fields and herb lines go out as texts, but the usage is nested as a JSON object through
// SetObject.
void Request_outpatient_template_1003(const Text& parentId,
                                      const Text& fields,
                                      const Text& herbLines,
                                      const JsonObject& usage)
{
    ServerMessage::WithCredentials("outpatient_template_1003")
        .Set("parent_id", parentId)
        .Set("data_1", fields)
        .Set("data_2", herbLines)
        .SetObject("data_3", usage)
        .Send();
}
