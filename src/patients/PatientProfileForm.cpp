#include "patients/PatientProfileForm.h"

#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiValue.h"

namespace {

const char* const kMaritalEntries[] = {"未婚", "已婚", "离异", "丧偶", "保密"};
constexpr uint32_t kPlaceholderGrey = 0xFFA0A0A0u;

// The placeholder a box of the form shows while it is empty, null for a box without one.
const char* placeholderOf(const PatientProfileForm& form, const ExuiControl& box)
{
    if (&box == &form.nameBox) {
        return "姓名";
    }
    if (&box == &form.ageBox) {
        return "年龄";
    }
    if (&box == &form.phoneBox) {
        return "手机号";
    }
    if (&box == &form.idCardBox) {
        return "身份证";
    }
    return nullptr;
}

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

void PatientProfileForm::RegisterActions(ControlActionTable& actions)
{
    for (EditBoxEx* box : {&nameBox, &ageBox, &phoneBox, &idCardBox}) {
        actions.Add(ControlEventKind::EditBoxFocusChanged, *box, [this, box](const ControlEventArgs& args) {
            return onPlaceholderFocus(*box, args);
        });
    }
    actions.Add(ControlEventKind::ComboBoxItemSelected, genderCombo, [this](const ControlEventArgs&) {
        genderCombo.SetTextColor(0);
        return 0;
    });
}

int32_t PatientProfileForm::onPlaceholderFocus(EditBoxEx& box, const ControlEventArgs& args)
{
    const Text placeholder(placeholderOf(*this, box));
    if (args.values[0] == ExuiCommonEvent::kFocusReceived && textOf(box) == placeholder) {
        showText(box, Text());
    } else if (args.values[0] == ExuiCommonEvent::kFocusLost && textOf(box).IsEmpty()) {
        showText(box, placeholder);
    }
    return 0;
}

void PatientProfileForm::showText(EditBoxEx& box, const Text& text)
{
    setText(box, text);
    const char* placeholder = placeholderOf(*this, box);
    box.SetTextColor(placeholder != nullptr && text == Text(placeholder) ? kPlaceholderGrey : 0);
}

void PatientProfileForm::showGender(int32_t index)
{
    genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(index));
    if (index < 0) {
        genderCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text("性别")));
    }
    genderCombo.SetTextColor(index < 0 ? kPlaceholderGrey : 0);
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
    showText(nameBox, Text("姓名"));
    showGender(-1);
    maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
    maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text()));
    showText(ageBox, Text("年龄"));
    showText(phoneBox, Text("手机号"));
    showText(idCardBox, Text("身份证"));
    for (ExuiControl* box : {&weightBox, &addressBox, &allergiesBox, &historyBox, &notesBox}) {
        setText(*box, Text());
    }
}

void PatientProfileForm::ShowProfile(const PatientProfile& profile)
{
    showText(nameBox, profile.name);
    genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(profile.genderIndex));
    genderCombo.SetTextColor(0);
    showText(ageBox, profile.age);
    showText(phoneBox, profile.phoneNumber);
    setOrDash(idCardBox, profile.idCardNumber);
    idCardBox.SetTextColor(0);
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
    showText(nameBox, Text("姓名"));
    showGender(-1);
    showText(ageBox, Text("年龄"));
    showText(phoneBox, Text("手机号"));
    showText(idCardBox, Text("身份证"));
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
