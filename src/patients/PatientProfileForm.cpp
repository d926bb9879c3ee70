/*
 * Fills, empties, locks and reads back the patient file form, whose edit boxes display grey
 * placeholders as ordinary text. Because a placeholder sits in the box itself, reading goes
 * through valueOf, which turns it back into empty text, and writing to an edit box goes through
 * showText, which picks the colour to match. Two flags carry the state: m_profileLoaded decides
 * which placeholder an emptied box gets back, and m_editing follows the switch between the edit
 * picture and the save and cancel buttons. Reset, add mode and save mode set buttons, caption and
 * input locking together, while ShowProfile changes only the contents.
 */
#include "patients/PatientProfileForm.h"

#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiValue.h"

namespace {

// The position of an entry is the marital index: ShowProfile turns an index into text here and
// Fields turns the text back, so "离异" stands for 2 both ways. Reordering the entries changes what
// saved files mean, and adding one also needs the loop bound in Fields raised.
const char* const kMaritalEntries[] = {"未婚", "已婚", "离异", "丧偶", "保密"};
constexpr uint32_t kPlaceholderGrey = 0xFFA0A0A0u;
const char* const kDash = "-";

// The name a box of the form shows while it is empty, null for a box without one.
const char* namedPlaceholderOf(const PatientProfileForm& form, const ExuiControl& box)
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

// The boxes that a profile shows as "-" when the patient's file has nothing for them.
bool dashBox(const PatientProfileForm& form, const ExuiControl& box)
{
    return &box == &form.idCardBox || &box == &form.weightBox || &box == &form.addressBox || &box == &form.allergiesBox
           || &box == &form.historyBox || &box == &form.notesBox;
}

Text textOf(const ExuiControl& box)
{
    return box.GetAttribute(EditBoxEx::kText).ToText();
}

void setText(ExuiControl& box, const Text& text)
{
    box.SetAttribute(EditBoxEx::kText, ExuiValue(text));
}

// Compares by content, per box: "-" counts as a placeholder in the notes box but as real text in
// the name box. The ID card box has two placeholders, "身份证" and "-", and either one matches
// whether or not a profile is loaded.
bool holdsPlaceholder(const PatientProfileForm& form, const ExuiControl& box, const Text& text)
{
    const char* named = namedPlaceholderOf(form, box);
    return (named != nullptr && text == Text(named)) || (dashBox(form, box) && text == Text(kDash));
}

// A box still holding a placeholder holds nothing the patient said.
Text valueOf(const PatientProfileForm& form, const ExuiControl& box)
{
    const Text text = textOf(box);
    return holdsPlaceholder(form, box, text) ? Text() : text;
}

bool filled(const PatientProfileForm& form, const ExuiControl& box)
{
    return !valueOf(form, box).IsEmpty();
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
    for (EditBoxEx* box :
         {&nameBox, &ageBox, &phoneBox, &idCardBox, &weightBox, &addressBox, &allergiesBox, &historyBox, &notesBox}) {
        // The lambda keeps this form and a pointer to one of its boxes, so the form must stay in
        // place for as long as the table can call the action.
        actions.Add(ControlEventKind::EditBoxFocusChanged, *box, [this, box](const ControlEventArgs& args) {
            return onPlaceholderFocus(*box, args);
        });
    }
    actions.Add(ControlEventKind::ComboBoxItemSelected, genderCombo, [this](const ControlEventArgs&) {
        // Undoes the grey that showGender sets while no gender is chosen.
        genderCombo.SetTextColor(0);
        return 0;
    });
}

int32_t PatientProfileForm::onPlaceholderFocus(EditBoxEx& box, const ControlEventArgs& args)
{
    // Only a placeholder is cleared on entry; text the user typed or the profile supplied stays.
    // On leaving, only an empty box is refilled, so a weight box cleared in a loaded profile
    // returns to "-", but in a new file stays empty.
    if (args.values[0] == ExuiCommonEvent::kFocusReceived && holdsPlaceholder(*this, box, textOf(box))) {
        showText(box, Text());
    } else if (args.values[0] == ExuiCommonEvent::kFocusLost && textOf(box).IsEmpty()) {
        showText(box, placeholderOf(box));
    }
    return 0;
}

Text PatientProfileForm::placeholderOf(const ExuiControl& box) const
{
    // A profile shows "-" for what the file lacks; a new file shows the names of the boxes it needs.
    if (m_profileLoaded && dashBox(*this, box)) {
        // Tested before the names because the ID card box has both: it gets "-" in a loaded
        // profile and "身份证" in a new file.
        return Text(kDash);
    }
    const char* named = namedPlaceholderOf(*this, box);
    return named != nullptr ? Text(named) : Text();
}

void PatientProfileForm::showText(EditBoxEx& box, const Text& text)
{
    setText(box, text);
    // The colour follows from the text alone, so a value that replaces a placeholder also loses
    // its grey. Empty text is no placeholder and gets colour 0.
    box.SetTextColor(holdsPlaceholder(*this, box, text) ? kPlaceholderGrey : 0);
}

// A negative index means no gender is chosen; the combo then carries the text "性别", which Complete
// rejects.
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

// Returns to the locked view with no patient. The mode and the button caption become empty here,
// which LeaveEditMode does not do.
void PatientProfileForm::ResetPatientProfileForm()
{
    m_profileLoaded = false;
    m_editing = false;
    m_mode = Text();
    editPicture.SetVisual(true);
    saveButton.SetVisual(false);
    cancelButton.SetVisual(false);
    saveButton.SetAttribute(ButtonEx::kCaption, ExuiValue(m_mode));
    setInputsDisabled(true);
    showEmptyFile();
}

void PatientProfileForm::showEmptyFile()
{
    showText(nameBox, Text("姓名"));
    showGender(-1);
    showText(ageBox, Text("年龄"));
    showText(phoneBox, Text("手机号"));
    showText(idCardBox, Text("身份证"));
    maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
    maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text()));
    // These boxes have no name to show, so they stay blank in a new file.
    for (EditBoxEx* box : {&weightBox, &addressBox, &allergiesBox, &historyBox, &notesBox}) {
        showText(*box, Text());
    }
    // A new file has no package account yet: the one shown was the last profile's.
    packageIdLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("——")));
}

void PatientProfileForm::ShowProfile(const PatientProfile& profile)
{
    showText(nameBox, profile.name);
    showGender(profile.genderIndex);
    showText(ageBox, profile.age);
    showText(phoneBox, profile.phoneNumber);
    showOrDash(idCardBox, profile.idCardNumber);
    showOrDash(weightBox, profile.weight);
    // An unknown status clears the box, so that it can never show, and a save never send, the status of the
    // patient shown before.
    if (profile.maritalIndex) {
        // The index must lie between 0 and 4, since it picks the entry from kMaritalEntries.
        maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(*profile.maritalIndex));
        maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text(kMaritalEntries[*profile.maritalIndex])));
    } else {
        maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(-1));
        maritalCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text()));
    }
    showOrDash(addressBox, profile.address);
    showOrDash(allergiesBox, profile.allergies);
    showOrDash(historyBox, profile.medicalHistory);
    showOrDash(notesBox, profile.notes);
    ShowPackageAccount(profile.packagesId);
    // From here on, a box emptied by the user gets "-" back instead of its name.
    m_profileLoaded = true;
}

void PatientProfileForm::ShowPackageAccount(const Text& packagesId)
{
    packageIdLabel.SetAttribute(LabelEx::kText, ExuiValue(packagesId));
    if (packageIdLabel.GetAttribute(LabelEx::kText).ToText().IsEmpty()) {
        packageIdLabel.SetAttribute(LabelEx::kText, ExuiValue(Text("暂无套餐")));
    }
}

// Written, then read back: a box left empty shows "-".
void PatientProfileForm::showOrDash(EditBoxEx& box, const Text& text)
{
    showText(box, text);
    if (textOf(box).IsEmpty()) {
        showText(box, Text(kDash));
    }
}

// Keeps the contents and m_profileLoaded as they are, so the profile on screen becomes editable in
// place.
void PatientProfileForm::EnterSaveMode()
{
    m_editing = true;
    editPicture.SetVisual(false);
    saveButton.SetVisual(true);
    cancelButton.SetVisual(true);
    m_mode = Text("保存");
    saveButton.SetAttribute(ButtonEx::kCaption, ExuiValue(m_mode));
    setInputsDisabled(false);
}

void PatientProfileForm::EnterAddMode()
{
    // The boxes now hold a new file, no longer the picked patient's profile.
    m_profileLoaded = false;
    m_editing = true;
    editPicture.SetVisual(false);
    saveButton.SetVisual(true);
    cancelButton.SetVisual(true);
    m_mode = Text("新增");
    saveButton.SetAttribute(ButtonEx::kCaption, ExuiValue(m_mode));
    setInputsDisabled(false);
    showEmptyFile();
}

// Locks the boxes but leaves their contents, so edits that were typed remain visible until a
// profile is shown or the form is reset.
void PatientProfileForm::LeaveEditMode()
{
    m_editing = false;
    editPicture.SetVisual(true);
    saveButton.SetVisual(false);
    cancelButton.SetVisual(false);
    setInputsDisabled(true);
}

// Requires name, gender, age and phone number. Gender is judged by the combo's text rather than
// its index, and a box showing only its placeholder counts as empty.
bool PatientProfileForm::Complete() const
{
    const Text gender = genderCombo.GetAttribute(ComboBoxEx::kText).ToText();
    return filled(*this, nameBox) && !gender.IsEmpty() && gender != Text("性别") && filled(*this, ageBox)
           && filled(*this, phoneBox);
}

PatientFileFields PatientProfileForm::Fields() const
{
    PatientFileFields fields;
    fields.name = valueOf(*this, nameBox);
    // Sent as the index in text form, not as the gender's name.
    fields.gender = Text::FromInt(static_cast<int32_t>(genderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt()));
    fields.age = valueOf(*this, ageBox);
    fields.phoneNumber = valueOf(*this, phoneBox);
    fields.weight = valueOf(*this, weightBox);
    const Text marital = maritalCombo.GetAttribute(ComboBoxEx::kText).ToText();
    // Stays -1 when the combo's text matches no entry, as after an unknown status has cleared it;
    // "已婚" gives 1.
    int32_t maritalIndex = -1;
    for (int32_t i = 0; i < 5; ++i) {
        if (marital == Text(kMaritalEntries[i])) {
            maritalIndex = i;
        }
    }
    fields.maritalStatus = Text::FromInt(maritalIndex);
    fields.address = valueOf(*this, addressBox);
    fields.allergies = valueOf(*this, allergiesBox);
    fields.medicalHistory = valueOf(*this, historyBox);
    fields.notes = valueOf(*this, notesBox);
    fields.idCardNumber = valueOf(*this, idCardBox);
    return fields;
}
