/*
 * Answers the edits and clicks of a consultation form: it starts patient and address searches
 * while the user types, and edits the record modules through one edit box laid over their grid. A
 * click on a module's text sets the row in the shared state and moves the editor there; typing or
 * picking a symptom word then ends in WriteModules, which stores the text, refits the heights and
 * updates the draft. That row must therefore be set before anything is written. Searches go out
 * through the same state object, which also holds the current patient that decides whether a
 * search is made at all.
 */
#include "outpatient/ConsultationForm.h"

#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/Keyboard.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/RowCaches.h"
#include "outpatient/ConsultationState.h"
#include "outpatient/PickListKeys.h"
#include "outpatient/PickListPlace.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/TextHelpers.h"

#include <algorithm>

using namespace PageTemplates;

namespace {

// The module editor starts here and reaches to the grid's right edge, so this value sets both its
// left side and its width.
constexpr int32_t kModuleTextLeft = 99;
constexpr int32_t kSymptomPanelLeft = 119;
constexpr int32_t kSymptomPanelHeight = 450;
constexpr int32_t kSymptomWordsTop = 50;
constexpr int32_t kEscapeKey = 27;

// Compares the caption in the module's first column. A caption added here needs its words in
// FillSymptomPickLists too, or the panel opens empty.
bool offersSymptomPicks(const Text& module)
{
    return module == Text("主诉") || module == Text("现病史") || module == Text("望闻问切");
}

// In the module grid, column 0 holds a module's caption and column 1 its text.
Text cellText(const AdvancedGridEx& grid, int32_t row, int32_t column)
{
    return ControlGetElementData_Text(grid, kCellElement, row, column, 0);
}

} // namespace

// The state, the form and the host are kept by reference and must outlive this object.
// `formResized` may be empty; it is tested before each call.
ConsultationForm::ConsultationForm(ConsultationState& state,
                                   ScrollLayoutBoxEx& form,
                                   const PageHost& host,
                                   std::function<void()> formResized)
    : m_state(state)
    , m_form(form)
    , m_host(host)
    , m_formResized(std::move(formResized))
{}

void ConsultationForm::RegisterActions(ControlActionTable& actions)
{
    using K = ControlEventKind;
    using F = ConsultationForm;
    actions.Add(K::EditBoxTextChanged, patientNameBox, this, &F::onNameChanged);
    actions.Add(K::EditBoxTextChanged, patientPhoneBox, this, &F::onPhoneChanged);
    actions.Add(K::EditBoxTextChanged, recordModuleEdit, this, &F::onModuleChanged);
    actions.Add(K::EditBoxKeyDown, recordModuleEdit, this, &F::onModuleKey);
    actions.Add(K::EditBoxTextChanged, addressSearchEdit, this, &F::onAddressSearchChanged);
    actions.Add(K::GridElementClicked, recordModuleGrid, this, &F::onModuleClicked);
    actions.Add(K::GridElementClicked, symptomPickGrid, this, &F::onSymptomPicked);
    actions.Add(K::ComboBoxItemSelected, pickupModeCombo, this, &F::onPickupModeChosen);
    actions.Add(K::ComboBoxClicked, doctorCombo, this, &F::onDoctorClicked);
    actions.Add(K::ComboBoxItemSelected, doctorCombo, this, &F::onDoctorChosen);
    actions.Add(K::CheckBoxCheckChanged, defaultAddressCheck, this, &F::onDefaultAddressChanged);
    // Takes back the two panels that showNotice puts up.
    actions.Add(K::ButtonClicked, consultNoticeCloseButton, [this](const ControlEventArgs&) {
        outpatientMask.SetVisual(false);
        consultNoticeBox.SetVisual(false);
        return 0;
    });
}

void ConsultationForm::ClearPatientFields()
{
    for (EditBoxEx* box : {&patientNameBox,
                           &patientAgeBox,
                           &patientPhoneBox,
                           &patientWeightBox,
                           &patientOccupationBox,
                           &patientNationalityBox,
                           &patientBloodTypeBox,
                           &patientEmergencyPhoneBox,
                           &patientIdCardBox,
                           &patientAddressBox}) {
        box->SetAttribute(EditBoxEx::kText, Text());
    }
}

// Checks name, gender, age and phone in that order and stops at the first one missing, so a single
// message is shown per call. The name 匿名患者 counts as no name.
bool ConsultationForm::PatientReady() const
{
    const Text name = Typed(patientNameBox);
    const char* missing = nullptr;
    if (name.IsEmpty() || name == Text("匿名患者")) {
        missing = "请先输入患者信息！（患者姓名未填写）";
    } else if (Chosen(patientGenderCombo) == Text("性别")) {
        missing = "请先输入患者信息！（患者性别未选择）";
    } else if (Typed(patientAgeBox) == Text("年龄")) {
        missing = "请先输入患者信息！（患者年龄未填写）";
    } else if (Typed(patientPhoneBox) == Text("手机号")) {
        missing = "请先输入患者信息！（患者手机号未填写）";
    }
    if (missing != nullptr) {
        MessageBox::Show(Text("门诊操作提示"), Text(missing), Text("确认"));
        return false;
    }
    return true;
}

// --- patient search ---------------------------------------------------------------------------------------------

void ConsultationForm::placePatientSearch(const EditBoxEx& box)
{
    // The list lies in the page, under the box that is searched: the box's place in the window less the
    // page's own place there.
    const int32_t pageTop = patientSearchGrid.GetWindowTop() - patientSearchGrid.GetTop();
    // The difference of the grid's two tops does not depend on where the last search left it. With
    // the page at 100 in the window and a box at 250 that is 30 high, the list's top becomes 250 +
    // 30 + 2 - 100 = 182.
    patientSearchGrid.SetRect(
        box.GetLeft() + m_form.GetLeft() + 20, box.GetWindowTop() + box.GetHeight() + 2 - pageTop, 652, 350);
}

// Every change of the name or the phone number hides the patient list: it shows again with the answer to the text
// now in the box that searched last.
int32_t ConsultationForm::onNameChanged(const ControlEventArgs& /*args*/)
{
    patientSearchGrid.SetVisual(false);
    const Text name = Typed(patientNameBox);
    if (name.IsEmpty() || name == Text("匿名患者")) {
        // Without a name there is no chosen patient any more, so the next name typed starts a
        // search again.
        m_state.currentPatientId = Text();
        m_state.patientSearch.Forget();
        return 0;
    }
    // With a patient chosen, an edit of the name changes only the text and asks for no search.
    if (!m_state.currentPatientId.IsEmpty()) {
        m_state.patientSearch.Forget();
        return 0;
    }
    placePatientSearch(patientNameBox);
    // Which box asked and for what text is noted before the question goes out, so both are in
    // place when an answer is handled.
    m_state.patientSearchByPhone = false;
    m_state.patientSearched = name;
    // The name is captured by value, so the request does not depend on this handler's local. The
    // name goes in the first argument, the phone number in the second, and the one not searched
    // stays empty.
    m_state.AskSearch(m_state.patientSearch, [name] { Request_outpatient_1004(name, Text()); });
    return 0;
}

int32_t ConsultationForm::onPhoneChanged(const ControlEventArgs& /*args*/)
{
    patientSearchGrid.SetVisual(false);
    const Text phone = Typed(patientPhoneBox);
    // Fewer than four characters ask nothing: 138 is passed over, 1380 is searched. Unlike an
    // emptied name, an emptied number leaves the chosen patient in place.
    if (!m_state.currentPatientId.IsEmpty() || phone.Length() < 4) {
        m_state.patientSearch.Forget();
        return 0;
    }
    placePatientSearch(patientPhoneBox);
    m_state.patientSearchByPhone = true;
    m_state.patientSearched = phone;
    m_state.AskSearch(m_state.patientSearch, [phone] { Request_outpatient_1004(Text(), phone); });
    return 0;
}

int32_t ConsultationForm::onAddressSearchChanged(const ControlEventArgs& /*args*/)
{
    const Text text = Typed(addressSearchEdit);
    if (text.IsEmpty()) {
        addressPickerGrid.SetVisual(false);
        m_state.addressSearch.Forget();
        return 0;
    }
    // Until the list answers this text it offers none of the last one's rows, to Enter or to a click.
    PickListKeys::OfferNothing(addressPickerGrid);
    m_state.AskSearch(m_state.addressSearch, [text] { Request_outpatient_1015(text); });
    return 0;
}

// --- record modules ---------------------------------------------------------------------------------------------

int32_t ConsultationForm::rowsHeight(int32_t lastRow) const
{
    // Sums the rows up to and including lastRow. With heights 45, 60 and 45, row 1 gives 105, the
    // foot of that row; -1 gives 0, which lets onModuleClicked ask for the rows above row 0.
    int32_t height = 0;
    for (int32_t row = 0; row <= lastRow && row < recordModuleGrid.GetItemCount(); ++row) {
        height += recordModuleGrid.GetItemHeight(row);
    }
    return height;
}

void ConsultationForm::placeSymptomPanel(int32_t row)
{
    FillSymptomPickLists(cellText(recordModuleGrid, row, 0));
    // Under the module's row, one pixel over its foot; its words under the close button.
    const int32_t below = recordArea.GetTop() + m_form.GetTop() - m_form.ScrollPosition() + rowsHeight(row) + 49;
    // The row's foot and top are handed over in the form's outer coordinates, with scrolling taken
    // off. For an area at 300, a form at 100, a scroll of 80 and rows adding up to 105, the foot
    // is 300 + 100 - 80 + 105 + 49 = 474; a row 60 high then has its top at 415.
    const PickListPlace::Place place =
        PickListPlace::ByEntry(below,
                               below + 1 - recordModuleGrid.GetItemHeight(row),
                               kSymptomPanelHeight,
                               m_form.GetTop(),
                               m_state.PickListFoot(m_form.GetTop() + m_form.GetHeight()));
    symptomPickPanel.SetRect(
        m_form.GetLeft() + kSymptomPanelLeft, place.top, recordModuleEdit.GetWidth(), place.height);
    // Follows the height granted, not the one asked for; a panel lower than the words' top would
    // otherwise give a negative height.
    symptomPickGrid.SetHeight(std::max(place.height - kSymptomWordsTop, 0));
    symptomPickPanel.SetVisual(true);
}

int32_t ConsultationForm::onModuleChanged(const ControlEventArgs& /*args*/)
{
    WriteModules();
    return 0;
}

// Escape closes the symptom panel and leaves the doctor writing the module.
int32_t ConsultationForm::onModuleKey(const ControlEventArgs& args)
{
    // The event must name Escape, the key must really be down and the panel must be showing;
    // otherwise the key does nothing here.
    if (args.values[2] == kEscapeKey && Keyboard::IsDown(kEscapeKey) && symptomPickPanel.GetVisual()) {
        CloseSymptomPanel();
    }
    return 0;
}

void ConsultationForm::CloseSymptomPanel()
{
    symptomPickPanel.SetVisual(false);
    focusModuleEditor();
}

// The keys go back to the open module editor, the caret after its text (-1).
void ConsultationForm::focusModuleEditor()
{
    // A hidden editor gets no focus, so closing the panel does not send keys to a box nobody sees.
    if (recordModuleEdit.GetVisual()) {
        recordModuleEdit.SetFocus();
        recordModuleEdit.SetInsertCursor(-1);
    }
}

void ConsultationForm::WriteModules()
{
    AdvancedGridEx& grid = recordModuleGrid;
    // The editor does not know its own row: the text goes to the row of the last click on a
    // module's text.
    const int32_t row = m_state.recordInfoRow;
    const Text text = Typed(recordModuleEdit);
    ControlSetElementData_Text(grid, kCellElement, row, 1, 0, ElementProperty::kAll, 0, 0, text, kBlack);
    const int32_t width = recordModuleEdit.GetWidth();
    int32_t height = static_cast<int32_t>(MeasureTextHeight(text, width)) + (text.Contains(Text("\r\n")) ? 30 : 20);
    // No row is lower than 45. A measured height of 19 without a line break gives 39 and is raised
    // to 45; a measured 40 with a line break gives 70.
    height = std::max(height, 45);
    ControlSetElementAttribute_Text(grid, 1, 0, 3, 5, width - 5, 800, fontYaHei16, 0);
    // One pixel more than the row, as onModuleClicked sizes it too.
    recordModuleEdit.SetHeight(height + 1);
    grid.SetItemHeight(row, height);

    // Added up after the edited row has its new height, so that the grid and the area around it
    // grow or shrink by the same change.
    int32_t total = 0;
    for (int32_t r = 0; r < grid.GetItemCount(); ++r) {
        total += grid.GetItemHeight(r);
    }
    draftShownModules();
    grid.SetHeight(total);
    recordArea.SetHeight(total + 50);
    // The row's foot may have moved, so the panel is placed anew. This also shows it, so typing on
    // after Escape opens it again.
    if (offersSymptomPicks(cellText(grid, row, 0))) {
        placeSymptomPanel(row);
    }
    // Called last, when the row, the grid and the area have their final heights. The test is
    // needed because calling an empty std::function throws.
    if (m_formResized) {
        m_formResized();
    }
}

int32_t ConsultationForm::onModuleClicked(const ControlEventArgs& args)
{
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    // The row the editor writes into changes only with the editor: a click on a module's caption leaves the
    // editor, and what is typed or picked into it, with the module it lies over.
    if (args.values[2] != 1) {
        return 0;
    }
    const int32_t row = args.values[1];
    // Set before the editor takes the new text, so that a write from here on goes to the clicked
    // row.
    m_state.recordInfoRow = row;
    m_state.recordInfoColumn = args.values[2];
    m_state.recordInfoElement = args.values[3];
    AdvancedGridEx& grid = recordModuleGrid;
    // Below the first row the editor starts one pixel higher, over the line between the rows. With
    // heights 45 and 60, row 1 gets top 44 and height 61 and so ends at 105, exactly the row's
    // foot.
    const int32_t top = rowsHeight(row - 1) - (row != 0 ? 1 : 0);
    recordModuleEdit.SetRect(kModuleTextLeft, top, grid.GetWidth() - kModuleTextLeft, grid.GetItemHeight(row) + 1);
    recordModuleEdit.SetAttribute(EditBoxEx::kText, cellText(grid, row, 1));
    recordModuleEdit.SetVisual(true);
    recordModuleEdit.SetFocus();
    recordModuleEdit.SetInsertCursor(0);
    // Hidden first, so that the previous module's panel does not stay open over a module that
    // offers no words.
    symptomPickPanel.SetVisual(false);
    if (offersSymptomPicks(cellText(grid, row, 0))) {
        placeSymptomPanel(row);
    }
    return 0;
}

int32_t ConsultationForm::onSymptomPicked(const ControlEventArgs& args)
{
    const Text word = ControlGetElementData_Text(symptomPickGrid, kCellElement, args.values[1], args.values[2], 0);
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    const Text text = Typed(recordModuleEdit);
    // Words are stored with a trailing comma, and the search includes it. Picking 头痛 when the text
    // holds "头痛，" brings the notice; with only "发热，" the text becomes "发热，头痛，".
    if (text.Contains(word + "，")) {
        Notification::PopUp(
            symptomPickPanel, Text("门诊操作"), Text("已存在，无需重复添加！"), Text("确定&&取消"), 1, 2000);
        return 0;
    }
    recordModuleEdit.SetAttribute(EditBoxEx::kText, text + word + "，");
    // The program's own change raises no text event, so the module and its draft follow here.
    WriteModules();
    // The pick was made in another grid; this lets the doctor type on directly after the added
    // word.
    focusModuleEditor();
    return 0;
}

// --- pick-up, doctor and default address -----------------------------------------------------------------------

int32_t ConsultationForm::onPickupModeChosen(const ControlEventArgs& args)
{
    // Index 1 shows the delivery fields and index 0 hides them. Any other index leaves the form as
    // it is and reports no resize.
    if (args.values[0] == 0 || args.values[0] == 1) {
        deliveryGroup.SetVisual(args.values[0] == 1);
        if (m_formResized) {
            m_formResized();
        }
    }
    return 0;
}

// The message box sized to its text, centred on the screen over the dimmed page.
void ConsultationForm::showNotice(const Text& text)
{
    consultNoticeLabel.SetAttribute(LabelEx::kText, text);
    outpatientMask.SetVisual(true);
    consultNoticeBox.SetVisual(true);
    // Allows 17 pixels per code unit, plus 40 for the box around the label. A text of 20 gives a
    // label of 340 and a box of 380; on a screen 1080 high its top is 465 - 100 = 365. A close
    // button 80 wide then starts at 150, with 150 left on its other side.
    const int32_t w = 17 * static_cast<int32_t>(text.Length());
    consultNoticeLabel.SetWidth(w);
    consultNoticeBox.SetRect((m_host.ScreenWidth() - w + 40) / 2, (m_host.ScreenHeight() - 150) / 2 - 100, w + 40, 150);
    consultNoticeCloseButton.SetLeft((w - consultNoticeCloseButton.GetWidth() + 40) / 2);
}

int32_t ConsultationForm::onDoctorClicked(const ControlEventArgs& /*args*/)
{
    // Rebuilt from staffRows at each click, so the list follows changes to the staff. Emptying it
    // first prevents doubled names.
    doctorCombo.DeleteItems(-1, 0);
    for (const Text& row : staffRows) {
        JsonObject member;
        member.Parse(row);
        doctorCombo.InsertItem(-1, member.GetString("FullName"));
    }
    if (staffRows.empty()) {
        showNotice(Text("请先到[管理]—[诊所管理]—[成员管理]中添加接诊医生！"));
    }
    return 0;
}

int32_t ConsultationForm::onDoctorChosen(const ControlEventArgs& args)
{
    // Stores the name rather than its index, which would point at someone else once the staff list
    // changed.
    IniFile::Write(ProgramFolder::Path() + "config/basic.ini",
                   Text("诊所成员"),
                   Text("默认成员"),
                   doctorCombo.ItemText(args.values[0]));
    return 0;
}

int32_t ConsultationForm::onDefaultAddressChanged(const ControlEventArgs& args)
{
    // Only ticking the box while no patient is chosen goes further. Unticking it, or ticking it
    // for a chosen patient, needs nothing here.
    if (args.values[0] != 1 || !m_state.currentPatientId.IsEmpty()) {
        return 0;
    }
    defaultAddressCheck.SetAttribute(8, 0);
    Notification::PopUp(
        deliveryGroup, Text("门诊操作"), Text("请先确认接诊患者，否则该功能无法生效！"), Text("确定&&取消"), 1, 2000);
    return 0;
}
