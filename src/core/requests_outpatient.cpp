/*
 * Sends the requests of the home page, the outpatient editor and the charging and dispensing
 * desks, with credentials on each. Most functions put their arguments unchanged into one message
 * and send it. The two record requests, 1007 and 1009, go through sendRecord, which also formats
 * three amounts and packs them into one JSON text. Key names differ between requests for the same
 * kind of value, so they must be kept as written for each type.
 */
#include "common/JsonObject.h"
#include "common/Number.h"
#include "core/Requests.h"
#include "core/ServerMessage.h"

namespace {

ServerMessage message(std::string_view type)
{
    return ServerMessage::WithCredentials(type);
}

// Takes the number at the start of the text and writes it with two decimals, so "12.5" becomes
// "12.50".
Text twoDecimals(const Text& amount)
{
    return Number::Format(Number::ParseLeading(amount), 2);
}

// "amount_details": the compact JSON text of the three amounts, sent as a string.
Text amountDetails(const Text& chargeAmount, const Text& itemAmount, const Text& prescriptionAmount)
{
    // Amounts of "100", "60" and "40.5" are stored as the strings "100.00", "60.00" and "40.50",
    // not as JSON numbers. The charge amount is taken as given and not checked against the other
    // two.
    JsonObject details;
    details.SetString("charge_amount", twoDecimals(chargeAmount));
    details.SetString("item_amount", twoDecimals(itemAmount));
    details.SetString("prescription_amount", twoDecimals(prescriptionAmount));
    return details.ToText();
}

// Six neighbouring parameters are of the same type, so a swapped argument compiles; the order must
// match in 1007, 1009 and here. The record and patient texts are passed on without being parsed.
void sendRecord(std::string_view type,
                const Text& recordNumber,
                const Text& recordText,
                const Text& patientText,
                const Text& chargeAmount,
                const Text& itemAmount,
                const Text& prescriptionAmount)
{
    message(type)
        .Set("medical_record_number", recordNumber)
        .Set("data", recordText)
        .Set("data_patient", patientText)
        .Set("amount_details", amountDetails(chargeAmount, itemAmount, prescriptionAmount))
        .Send();
}

} // namespace

// ParseTodayFigures reads the answer to this request.
void Request_outpatient_100()
{
    message("outpatient_100").Send();
}

// The length of the period decides how many buckets the answer has, and ParseRevenueChart picks
// its labels from that number.
void Request_outpatient_101(const Text& period)
{
    message("outpatient_101").Set("time", period).Send();
}

void Request_outpatient_1000(const Text& doctor)
{
    message("outpatient_1000").Set("doctor", doctor).Send();
}

// The page is fixed at 0, as in 2000 and 3000, so the caller cannot ask for a later one.
void Request_outpatient_1001()
{
    message("outpatient_1001").Set("p", Text::FromInt(0)).Send();
}

void Request_outpatient_1002(const Text& searchText)
{
    message("outpatient_1002").Set("conditions", searchText).Send();
}

void Request_outpatient_1003(const Text& currentRecordNumber)
{
    message("outpatient_1003").Set("medical_record_number", currentRecordNumber).Send();
}

void Request_outpatient_1004(const Text& name, const Text& phoneNumber)
{
    message("outpatient_1004").Set("name", name).Set("phone_number", phoneNumber).Send();
}

// The decoction method travels as "tisane", the same key that ParsePrescriptionHerb reads from a
// herb line.
void Request_outpatient_1005(const Text& herbId, const Text& decoctionMethod)
{
    message("outpatient_1005").Set("herbid", herbId).Set("tisane", decoctionMethod).Send();
}

// The patient's key is "patient_id" here but "ID" in 1012.
void Request_outpatient_1006(const Text& patientId)
{
    message("outpatient_1006").Set("patient_id", patientId).Send();
}

// Carries the same fields as 1009; the message type is the sole difference, so a field added in
// sendRecord reaches both.
void Request_outpatient_1007(const Text& recordNumber,
                             const Text& recordText,
                             const Text& patientText,
                             const Text& chargeAmount,
                             const Text& itemAmount,
                             const Text& prescriptionAmount)
{
    sendRecord("outpatient_1007", recordNumber, recordText, patientText, chargeAmount, itemAmount, prescriptionAmount);
}

void Request_outpatient_1008(const Text& recordNumber)
{
    message("outpatient_1008").Set("medical_record_number", recordNumber).Send();
}

void Request_outpatient_1009(const Text& recordNumber,
                             const Text& recordText,
                             const Text& patientText,
                             const Text& chargeAmount,
                             const Text& itemAmount,
                             const Text& prescriptionAmount)
{
    sendRecord("outpatient_1009", recordNumber, recordText, patientText, chargeAmount, itemAmount, prescriptionAmount);
}

void Request_outpatient_1010(const Text& recordNumber)
{
    message("outpatient_1010").Set("medical_record_number", recordNumber).Send();
}

void Request_outpatient_1012(const Text& patientId)
{
    message("outpatient_1012").Set("ID", patientId).Send();
}

// Two identifiers go out: the record number and a numeric "id", which is turned into text because
// Set is given texts throughout.
void Request_outpatient_1013(const Text& recordNumber, int32_t id)
{
    message("outpatient_1013").Set("medical_record_number", recordNumber).Set("id", Text::FromInt(id)).Send();
}

// Shares the key "content" with 1015 and 1016, so the type alone tells the server how to read it.
void Request_outpatient_1014(const Text& searchText)
{
    message("outpatient_1014").Set("content", searchText).Send();
}

void Request_outpatient_1015(const Text& searchText)
{
    message("outpatient_1015").Set("content", searchText).Send();
}

// "content" holds an address ID here, not a typed search text.
void Request_outpatient_1016(const Text& addressId)
{
    message("outpatient_1016").Set("content", addressId).Send();
}

void Request_outpatient_1017(const Text& currentRecordNumber)
{
    message("outpatient_1017").Set("medical_record_number", currentRecordNumber).Send();
}

// Sends the image's address, not its bytes.
void Request_outpatient_1019(const Text& currentRecordNumber, const Text& imageUrl)
{
    message("outpatient_1019").Set("medical_record_number", currentRecordNumber).Set("url", imageUrl).Send();
}

void Request_outpatient_2000()
{
    message("outpatient_2000").Set("p", Text::FromInt(0)).Send();
}

void Request_outpatient_2001(const Text& recordNumber)
{
    message("outpatient_2001").Set("medical_record_number", recordNumber).Send();
}

// All nine values are sent as given: unlike the amounts in sendRecord, the received and unpaid
// amounts are not brought to two decimals, so the caller has to format them. Eight of the nine
// arguments sit next to others of the same type, so their order needs care.
void Request_outpatient_2002(const Text& recordNumber,
                             const Text& patientId,
                             const Text& paymentMethod,
                             const Text& paymentStatus,
                             const Text& actualReceivedAmount,
                             const Text& unpaidAmount,
                             const Text& packageDescription,
                             const Text& phoneNumber,
                             const Text& project1)
{
    message("outpatient_2002")
        .Set("medical_record_number", recordNumber)
        .Set("patient_id", patientId)
        .Set("payment_method", paymentMethod)
        .Set("payment_status", paymentStatus)
        .Set("actual_received_amount", actualReceivedAmount)
        .Set("unpaid_amount", unpaidAmount)
        .Set("package_description", packageDescription)
        .Set("phone_number", phoneNumber)
        .Set("project_1", project1)
        .Send();
}

void Request_outpatient_2003(const Text& phoneNumber)
{
    message("outpatient_2003").Set("phone_number", phoneNumber).Send();
}

void Request_outpatient_3000()
{
    message("outpatient_3000").Set("p", Text::FromInt(0)).Send();
}

void Request_outpatient_3001(const Text& recordNumber)
{
    message("outpatient_3001").Set("medical_record_number", recordNumber).Send();
}

// The address goes in through SetObject as a JSON object, whereas "amount_details" in sendRecord
// is JSON text inside a string.
void Request_outpatient_3002(const Text& recordNumber, const JsonObject& addressData)
{
    message("outpatient_3002").Set("medical_record_number", recordNumber).SetObject("address_data", addressData).Send();
}
