#include "patients/PatientProfileForm.h"

#include "common/exui/ExuiValue.h"

namespace {

const char* const kMaritalEntries[] = {"未婚", "已婚", "离异", "丧偶", "保密"};

Text textOf(const ExuiControl& box)
{
    return box.GetAttribute(EditBoxEx::kText).ToText();
}

void setText(ExuiControl& box, const Text& text)
{
    box.SetAttribute(EditBoxEx::kText, ExuiValue(text));
}

// A box still holding its placeholder holds nothing the patient said.
Text valueOf(const ExuiControl& box, const char* placeholder)
{
    const Text text = textOf(box);
    return text == Text(placeholder) ? Text() : text;
}

bool filled(const ExuiControl& box, const char* placeholder)
{
    return !valueOf(box, placeholder).IsEmpty();
}

// Written, then read back: a box left empty shows "-".
void setOrDash(ExuiControl& box, const Text& text)
{
    setText(box, text);
    if (textOf(box).IsEmpty()) {
        setText(box, Text("-"));
    }
}

} // namespace

std::array<ExuiControl*, 11> PatientProfileForm::Inputs()
{
    return {&nameBox,
            &genderCombo,
            &ageBox,
            &phoneBox,
            &idCardBox,
            &weightBox,
            &maritalCombo,
            &addressBox,
            &allergiesBox,
            &historyBox,
            &notesBox};
}

void PatientProfileForm::setInputsDisabled(bool disabled)
{
    for (ExuiControl* input : Inputs()) {
        input->SetDisabled(disabled);
    }
}

void PatientProfileForm::ResetPatientProfileForm()
{
    m_profileLoaded = false;
    editPicture.SetVisual(true);
    saveButton.SetVisual(false);
    cancelButton.SetVisual(false);
    saveButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text()));
    setInputsDisabled(true);
    setText(nameBox, Text("姓名"));
    genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
    genderCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text("性别")));
    maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
    maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text()));
    setText(ageBox, Text("年龄"));
    setText(phoneBox, Text("手机号"));
    setText(idCardBox, Text("身份证"));
    for (ExuiControl* box : {&weightBox, &addressBox, &allergiesBox, &historyBox, &notesBox}) {
        setText(*box, Text());
    }
}

void PatientProfileForm::ShowProfile(const PatientProfile& profile)
{
    setText(nameBox, profile.name);
    genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(profile.genderIndex));
    setText(ageBox, profile.age);
    setText(phoneBox, profile.phoneNumber);
    setOrDash(idCardBox, profile.idCardNumber);
    setOrDash(weightBox, profile.weight);
    // An unknown status clears the box, so that it can never show, and a save never send, the status of the
    // patient shown before.
    if (profile.maritalIndex) {
        maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(*profile.maritalIndex));
        maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text(kMaritalEntries[*profile.maritalIndex])));
    } else {
        maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
        maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text()));
    }
    setText(addressBox, profile.address);
    setText(allergiesBox, profile.allergies);
    setText(historyBox, profile.medicalHistory);
    setText(notesBox, profile.notes);
    packageIdLabel.SetAttribute(LabelEx::kText, ExuiValue(profile.packagesId));
    if (packageIdLabel.GetAttribute(LabelEx::kText).ToText().IsEmpty()) {
        packageIdLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("暂无套餐")));
    }
    for (ExuiControl* box : {&addressBox, &allergiesBox, &historyBox, &notesBox}) {
        if (textOf(*box).IsEmpty()) {
            setText(*box, Text("-"));
        }
    }
    m_profileLoaded = true;
}

void PatientProfileForm::EnterSaveMode()
{
    editPicture.SetVisual(false);
    saveButton.SetVisual(true);
    cancelButton.SetVisual(true);
    saveButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text("保存")));
    setInputsDisabled(false);
}

void PatientProfileForm::EnterAddMode()
{
    editPicture.SetVisual(false);
    saveButton.SetVisual(true);
    cancelButton.SetVisual(true);
    saveButton.SetAttribute(ButtonEx::kCaption, ExuiValue(Text("新增")));
    setInputsDisabled(false);
    setText(nameBox, Text("姓名"));
    genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
    genderCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text("性别")));
    setText(ageBox, Text("年龄"));
    setText(phoneBox, Text("手机号"));
    setText(idCardBox, Text("身份证"));
    maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
    maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text()));
    for (ExuiControl* box : {&weightBox, &addressBox, &allergiesBox, &historyBox, &notesBox}) {
        setText(*box, Text());
    }
}

void PatientProfileForm::LeaveEditMode()
{
    editPicture.SetVisual(true);
    saveButton.SetVisual(false);
    cancelButton.SetVisual(false);
    setInputsDisabled(true);
}

bool PatientProfileForm::Complete() const
{
    return filled(nameBox, "姓名") && filled(genderCombo, "性别") && filled(ageBox, "年龄")
           && filled(phoneBox, "手机号");
}

Text PatientProfileForm::Mode() const
{
    return saveButton.GetAttribute(ButtonEx::kCaption).ToText();
}

PatientFileFields PatientProfileForm::Fields() const
{
    PatientFileFields fields;
    fields.name = valueOf(nameBox, "姓名");
    fields.gender = Text::FromInt(static_cast<int32_t>(genderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt()));
    fields.age = valueOf(ageBox, "年龄");
    fields.phoneNumber = valueOf(phoneBox, "手机号");
    fields.weight = textOf(weightBox);
    const Text marital = maritalCombo.GetAttribute(ComboBoxEx::kText).ToText();
    int32_t maritalIndex = -1;
    for (int32_t i = 0; i < 5; ++i) {
        if (marital == Text(kMaritalEntries[i])) {
            maritalIndex = i;
        }
    }
    fields.maritalStatus = Text::FromInt(maritalIndex);
    fields.address = textOf(addressBox);
    fields.allergies = textOf(allergiesBox);
    fields.medicalHistory = textOf(historyBox);
    fields.notes = textOf(notesBox);
    fields.idCardNumber = valueOf(idCardBox, "身份证");
    return fields;
}
