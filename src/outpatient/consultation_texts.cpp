// The texts of the open consultation that its saves send: the patient and the medical record.
#include "common/JsonObject.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

// Builds the patient's JSON from the form's texts as they stand, without checking or converting
// them. All fourteen parameters are of one type and their order differs from the order the keys
// are written in, so two swapped arguments would compile and land under the wrong keys.
Text rg_ExuiQiDongChuangKou::BuildPatientJson(const Text& patientId,
                                              const Text& name,
                                              const Text& gender,
                                              const Text& age,
                                              const Text& phoneNumber,
                                              const Text& weight,
                                              const Text& occupation,
                                              const Text& maritalStatus,
                                              const Text& nationality,
                                              const Text& bloodType,
                                              const Text& emergencyContactPhone,
                                              const Text& idCardNumber,
                                              const Text& address,
                                              const Text& doctor)
{
    JsonObject patient;
    patient.SetString("patient_id", patientId);
    // The name shown for an anonymous patient is sent as an empty one, so it is not taken for a
    // real name.
    patient.SetString("name", name == Text("匿名患者") ? Text() : name);
    patient.SetString("gender", gender);
    patient.SetString("age", age);
    // The box's prompt counts as no number; any other text goes out as typed.
    patient.SetString("phone_number", phoneNumber == Text("手机号") ? Text() : phoneNumber);
    patient.SetString("address", address);
    patient.SetString("id_card_number", idCardNumber);
    patient.SetString("blood_type", bloodType);
    patient.SetString("marital_status", maritalStatus);
    patient.SetString("occupation", occupation);
    patient.SetString("weight", weight);
    patient.SetString("nationality", nationality);
    patient.SetString("emergency_contact_phone", emergencyContactPhone);
    patient.SetString("doctor", doctor);
    return patient.ToText();
}

// Until the record editor builds the whole record, the record is known by its number.
Text rg_ExuiQiDongChuangKou::BuildRecordJson()
{
    // The number is read from the window's state at the call, so the right visit has to be open by
    // then.
    JsonObject record;
    record.SetString("medical_record_number", currentRecordNumber);
    return record.ToText();
}
