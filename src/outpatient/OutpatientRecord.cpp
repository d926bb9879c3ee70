// The open consultation as the save and finish requests carry it: the medical record and the patient.
#include "common/JsonObject.h"
#include "common/Number.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/ElementHost.h"
#include "core/replies/OutpatientVisits.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"

#include <chrono>

namespace {

// Turns the open consultation into the two JSON texts the requests carry. The record is read from
// the form's controls, the fee grid, the prescription and the consultation at the moment of the
// call, so it holds what they show then. The patient is built from the caller's arguments alone.
// Several parts of the record are not nested JSON but texts with their own separators, and a
// reader has to split those the same way.
int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The clock is read once, so all fee items of one record carry the same stamp.
Text OutpatientPage::BuildRecordJson()
{
    return recordJsonStamped(feeStampNow());
}

// When m_now is set it takes the place of the system clock, whose fallback value is whole seconds
// in decimal digits.
Text OutpatientPage::feeStampNow() const
{
    return Text::FromUtf8(std::to_string(m_now ? m_now() : secondsNow()));
}

Text OutpatientPage::recordJsonStamped(const Text& stamp)
{
    // The modules as the form shows them, in its order, each text with its line breaks as "//": never what a draft
    // holds, which may lag behind or have failed.
    JsonObject record;
    const AdvancedGridEx& modules = form.recordModuleGrid;
    Text moduleList;
    for (int32_t row = 0; row < modules.GetItemCount(); ++row) {
        // The caption goes in untrimmed and the separator follows the last one too: captions A and
        // B give "A-B-". A row without a caption still adds its "-", though the next loop sends no
        // text for it.
        moduleList += ControlGetElementData_Text(modules, kCellElement, row, 0, 0) + "-";
    }
    record.SetString("module_list", moduleList);
    for (int32_t row = 0; row < modules.GetItemCount(); ++row) {
        const Text caption = ControlGetElementData_Text(modules, kCellElement, row, 0, 0).Trimmed();
        if (!caption.IsEmpty()) {
            const Text text = ControlGetElementData_Text(modules, kCellElement, row, 1, 0);
            record.SetString(RecordModuleMember(caption).ToUtf8(), RecordDraft::FromTyped(text));
        }
    }

    const AdvancedGridEx& grid = fees.itemGrid;
    Text feeItems;
    // Row 0 is never sent: a count of 3 reads rows 1 and 2, and a count of 0 or 1 reads none.
    for (int32_t row = 1; row <= grid.GetItemCount() - 1; ++row) {
        auto cell = [&](int32_t column) { return ControlGetElementData_Text(grid, kCellElement, row, column, 0); };
        if (cell(1).IsEmpty()) {
            continue;
        }
        JsonObject item;
        item.SetString("1", cell(1));
        item.SetString("2", cell(2));
        item.SetString("3", cell(3));
        // The amount is brought to two decimals, so "12.5" goes out as "12.50"; the other columns
        // go as the grid shows them.
        item.SetString("4", Text::FromNumberFixed(Number::ParseLeading(cell(4)), 2));
        item.SetString("5", cell(5));
        // The item's own record travels nested; a row without one (or with no JSON in it) sends null.
        JsonObject own;
        // Members and columns part here: column 7 fills member "6", and member "7" is the stamp,
        // not a cell.
        if (own.Parse(cell(7))) {
            item.SetValue("6", own);
        } else {
            item.SetNull("6");
        }
        item.SetString("7", stamp);
        // Not a JSON array: two items give "{...}|{...}|", and a grid without items gives an empty
        // text.
        feeItems += item.ToText() + "|";
    }
    record.SetString("project_1", feeItems);
    record.SetString("project_2", prescription.HerbLinesText());

    // The count the prices were worked out with: none, 0 or a negative count is one dose.
    record.SetString("project_2_number", Text::FromInt(prescription.DoseCount()));

    JsonObject usage;
    usage.SetString("1", ConsultationForm::Chosen(form.dosesPerDayCombo));
    usage.SetString("2", ConsultationForm::Chosen(form.timesPerDayCombo));
    usage.SetString("3", ConsultationForm::Chosen(form.amountPerTakeCombo));
    usage.SetString("4", ConsultationForm::Chosen(form.whenToTakeCombo));
    usage.SetString("5", ConsultationForm::Chosen(form.adviceCombo));
    // Sent as a text holding JSON, unlike address_data below, which is nested. The numbers follow
    // the order in which LoadRecordIntoEditor fills the same five combos.
    record.SetString("project_2_med_instr", usage.ToText());
    record.SetString("project_3", Text());

    JsonObject address;
    address.SetString("name", form.Typed(form.recipientBox));
    address.SetString("phone_number", form.Typed(form.recipientPhoneBox));
    address.SetString("address", form.Typed(form.deliveryAddressBox));
    // Whatever differs from this one choice counts as delivery, an empty text included, so the
    // three fields below must be filled as well.
    const bool delivered = ConsultationForm::Chosen(form.pickupModeCombo) != Text("店内取药");
    if (delivered && !form.Typed(form.recipientBox).IsEmpty() && !form.Typed(form.recipientPhoneBox).IsEmpty()
        && !form.Typed(form.deliveryAddressBox).IsEmpty()) {
        // The id can be empty while the address is still sent, as for a loaded address that names
        // no address record.
        record.SetString("address_id", consultation.currentAddressId);
        record.SetValue("address_data", address);
    } else {
        record.SetString("address_id", Text());
        record.SetString("address_data", Text());
    }
    record.SetString("default_address", form.defaultAddressCheck.GetAttribute(8).ToInt() == 1 ? "1" : "0");
    return record.ToText();
}

// All the parameters are of one type, so swapped arguments compile without complaint; keep each
// call in this order.
Text OutpatientPage::BuildPatientJson(const Text& patientId,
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
    // OnReply_outpatient_1000 puts this name in the box for a new visit; it is sent as an empty
    // name.
    patient.SetString("name", name == Text("匿名患者") ? Text() : name);
    // The boxes' placeholders are no values: an unchosen gender is sent as unknown, an unfilled age as none.
    patient.SetString("gender", gender == Text("性别") ? Text("-1") : gender);
    // These placeholders must match, to the character, the ones onWaitingListPicked writes into
    // the boxes, or they would be sent as the patient's age or phone number.
    patient.SetString("age", age == Text("年龄") ? Text() : age);
    patient.SetString("phone_number", phoneNumber == Text("手机号") ? Text() : phoneNumber);
    // From here on the values go out as given, so a caller passes an empty text for what is not
    // filled in.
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
