/*
 * Sends the requests of the patients page: patient records, visit records and treatment packages.
 * All but the SMS code request carry credentials. Linking a patient to a package account takes two
 * steps, 4007_code to have a code sent and 4008 to hand that code back with both accounts.
 */
#include "core/Requests.h"
#include "core/ServerMessage.h"

namespace {

ServerMessage message(std::string_view type)
{
    return ServerMessage::WithCredentials(type);
}

} // namespace

void Request_outpatient_4000()
{
    message("outpatient_4000").Set("p", Text::FromInt(0)).Send();
}

void Request_outpatient_4001(const Text& patientText)
{
    message("outpatient_4001").Set("data", patientText).Send();
}

void Request_outpatient_4002(const Text& patientId)
{
    message("outpatient_4002").Set("ID", patientId).Send();
}

// Sends the same single field as 4001 and no separate ID, so the type alone separates the two.
void Request_outpatient_4003(const Text& patientText)
{
    message("outpatient_4003").Set("data", patientText).Send();
}

void Request_outpatient_4004(const Text& patientId)
{
    message("outpatient_4004").Set("ID", patientId).Send();
}

void Request_outpatient_4005(const Text& recordNumber)
{
    message("outpatient_4005").Set("medical_record_number", recordNumber).Send();
}

// "ID" is the package account here, while in 4002 and 4004 it is the patient.
void Request_outpatient_4006(const Text& packageAccount, const Text& packageList)
{
    message("outpatient_4006").Set("ID", packageAccount).Set("data", packageList).Send();
}

// The package account itself is sent as "phone_number"; in 4008 that key holds a separate phone
// number and the account moves to "id_2".
void Request_outpatient_4007_code(const Text& name, const Text& packageAccount)
{
    // Asks for an SMS code to the package account; the only page request without the credentials.
    ServerMessage::WithoutCredentials("outpatient_4007_code")
        .Set("name", name)
        .Set("phone_number", packageAccount)
        .Send();
}

// "id_1" is the patient and "id_2" the package account; both are texts, so swapping them would not
// be noticed by the compiler.
void Request_outpatient_4008(const Text& patientId,
                             const Text& phoneNumber,
                             const Text& packageAccount,
                             const Text& code)
{
    message("outpatient_4008")
        .Set("id_1", patientId)
        .Set("phone_number", phoneNumber)
        .Set("id_2", packageAccount)
        .Set("code", code)
        .Send();
}

// The package account has a third key here, "packages_id", beside the "ID" of 4006 and the "id_2"
// of 4008.
void Request_outpatient_4009(const Text& packageAccount, const Text& packageText)
{
    message("outpatient_4009").Set("packages_id", packageAccount).Set("data", packageText).Send();
}
