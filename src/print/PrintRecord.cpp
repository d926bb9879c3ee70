#include "print/PrintRecord.h"

#include "common/JsonObject.h"

PrintRecord PrintRecord::FromPrintData(const Text& printData, const Text& clinicName)
{
    // Each load starts from an empty record and empty JSON objects: a part that is missing or does not parse
    // gives empty texts, never the values of the visit printed before.
    PrintRecord record;
    record.clinicName = clinicName;

    const size_t rowEnd = printData.Find(Text("\r\n分割"));
    const Text rowText = rowEnd == Text::npos ? printData : printData.Left(rowEnd);
    const size_t replyMarker = printData.Find(Text("分割\r\n"));
    const Text replyText = replyMarker == Text::npos ? Text() : printData.Mid(replyMarker + 4);

    JsonObject visitRowJson;
    visitRowJson.Parse(rowText);
    record.visitTime = visitRowJson.GetString("time_appointment");
    record.doctor = visitRowJson.GetString("doctor");
    record.recordNumber = visitRowJson.GetString("medical_record_number");
    record.patientName = visitRowJson.GetString("name");
    record.patientGender = visitRowJson.GetString("gender") == Text("0") ? Text("男") : Text("女");
    record.patientAge = visitRowJson.GetString("age");
    record.patientPhone = visitRowJson.GetString("phone_number");

    // The reply is read up to the end of its first JSON value; the replies appended after it are not read.
    JsonObject replyJson;
    replyJson.Parse(replyText);
    JsonObject recordJson;
    recordJson.Parse(replyJson.GetString("data"));
    record.onsetDate = recordJson.GetString("onset_date");
    record.chiefComplaint = recordJson.GetString("chief_complaint");
    record.fourExaminations = recordJson.GetString("look");
    record.presentIllness = recordJson.GetString("history_of_present_illness");
    record.pastHistory = recordJson.GetString("past_medical_history");
    record.allergies = recordJson.GetString("allergies");
    record.diagnosis = recordJson.GetString("diagnosis");
    record.patternDifferentiation = recordJson.GetString("pattern_differentiation");
    record.treatmentMethods = recordJson.GetString("treatment_methods");
    record.formulaName = recordJson.GetString("formula_name");
    record.doctor = recordJson.GetString("doctor");
    record.feeItems = recordJson.GetString("project_1");
    record.herbLines = recordJson.GetString("project_2");
    record.doseCount = recordJson.GetString("project_2_number");
    record.usageCodes = recordJson.GetString("project_2_med_instr");

    JsonObject address;
    address.Parse(recordJson.GetString("address_data"));
    record.recipientName = address.GetString("name");
    record.recipientPhone = address.GetString("phone_number");
    record.deliveryAddress = address.GetString("address");

    record.amountDetails = recordJson.GetString("amount_details");
    return record;
}
