#include "outpatient/ConsultationPickers.h"

#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "core/Requests.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/replies/ConsultationSearches.h"
#include "outpatient/ConsultationForm.h"
#include "outpatient/ConsultationState.h"
#include "outpatient/FeeItemPart.h"
#include "outpatient/PickListKeys.h"
#include "outpatient/PickListNoAnswer.h"
#include "outpatient/PrescriptionPart.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PickListEnter.h"
#include "shell/api/ReplyTable.h"

#include <ctime>
#include <initializer_list>
#include <optional>
#include <utility>

using namespace PageTemplates;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF008000u;
constexpr uint32_t kBlue = 0xFF0088FFu;
constexpr int32_t kPickRowHeight = PickListNoAnswer::kRowHeight;
constexpr int32_t kAddressPickerHeight = 285;

void setCell(AdvancedGridEx& grid, int32_t row, int32_t column, const Text& text, uint32_t colour = kGrey)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, 0, ElementProperty::kAll, 1, 0, text, colour);
}

Text cellText(const AdvancedGridEx& grid, int32_t row, int32_t column)
{
    return ControlGetElementData_Text(grid, kCellElement, row, column, 0);
}

Text typed(const EditBoxEx& box)
{
    return box.GetAttribute(EditBoxEx::kText).ToText();
}

} // namespace

ConsultationPickers::ConsultationPickers(PageHost& host,
                                         ConsultationState& state,
                                         ConsultationForm& form,
                                         PrescriptionPart& prescription,
                                         FeeItemPart& fees,
                                         ScrollLayoutBoxEx& formBox,
                                         GroupBoxEx& patientEditPanel,
                                         std::function<void(const Text&, const Text&)> askHistory)
    : m_host(host)
    , m_state(state)
    , m_form(form)
    , m_prescription(prescription)
    , m_fees(fees)
    , m_formBox(formBox)
    , m_patientEditPanel(patientEditPanel)
    , m_patientListBox(&form.patientNameBox)
    , m_askHistory(std::move(askHistory))
    , m_patientLoad(host, "outpatient_1006", RecordLookUp::Input::Kept)
    , m_addressLoad(host, "outpatient_1016", RecordLookUp::Input::Kept)
    , m_detailsHold({&profileNameBox,
                     &form.profileGenderCombo,
                     &profileAgeBox,
                     &profilePhoneBox,
                     &form.patientAddressBox,
                     &form.patientIdCardBox,
                     &form.patientBloodTypeBox,
                     &form.patientMaritalCombo,
                     &form.patientOccupationBox,
                     &form.patientWeightBox,
                     &form.patientNationalityBox,
                     &form.patientEmergencyPhoneBox})
    , m_addressHold({&form.recipientBox, &form.recipientPhoneBox, &form.deliveryAddressBox})
{
    // A search with no answer says so in its list, for the text now in its box.
    m_state.searchUnanswered = [this](const SearchAnswer& search) { tellNoAnswer(search); };
    for (SearchAnswer* search :
         {&m_state.herbSearch, &m_state.patientSearch, &m_state.itemSearch, &m_state.addressSearch}) {
        search->OnNoAnswer(host, [this, search] { tellNoAnswer(*search); });
    }
    m_patientLoad.OnNoAnswer([this] { patientNotRead(); });
    m_addressLoad.OnNoAnswer([this] {
        m_addressHold.LetGo();
        m_host.ShowNotice(Text("没有读到") + m_addressLoadName + "的收货地址，请重新选择该患者。", 2);
    });
}

void ConsultationPickers::Forget()
{
    forgetPatientDetails();
    forgetDeliveryAddress();
}

void ConsultationPickers::forgetPatientDetails()
{
    m_patientLoad.Done();
    m_detailsHold.LetGo();
    m_detailsOf = Text();
    ConsultationForm& f = m_form;
    for (EditBoxEx* box : {static_cast<EditBoxEx*>(&profileNameBox),
                           static_cast<EditBoxEx*>(&profileAgeBox),
                           static_cast<EditBoxEx*>(&profilePhoneBox),
                           static_cast<EditBoxEx*>(&f.patientAddressBox),
                           static_cast<EditBoxEx*>(&f.patientIdCardBox),
                           static_cast<EditBoxEx*>(&f.patientBloodTypeBox),
                           static_cast<EditBoxEx*>(&f.patientOccupationBox),
                           static_cast<EditBoxEx*>(&f.patientWeightBox),
                           static_cast<EditBoxEx*>(&f.patientNationalityBox),
                           static_cast<EditBoxEx*>(&f.patientEmergencyPhoneBox)}) {
        box->SetAttribute(EditBoxEx::kText, Text());
    }
    // The panel's gender shows none until the patient's comes; the marital status goes back to the form's first
    // entry, as a new visit's, since the save sends what it shows.
    f.profileGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, -1);
    f.patientMaritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
}

void ConsultationPickers::forgetDeliveryAddress()
{
    m_addressLoad.Done();
    m_addressHold.LetGo();
    for (EditBoxEx* box : {static_cast<EditBoxEx*>(&m_form.recipientBox),
                           static_cast<EditBoxEx*>(&m_form.recipientPhoneBox),
                           static_cast<EditBoxEx*>(&m_form.deliveryAddressBox)}) {
        box->SetAttribute(EditBoxEx::kText, Text());
    }
    // A tick that made the last patient's address her default would make this one's so without being asked.
    m_form.defaultAddressCheck.SetAttribute(8, 0);
}

int64_t ConsultationPickers::StandardTimeBias()
{
    tzset();
    return static_cast<int64_t>(::timezone);
}

void ConsultationPickers::RegisterReplies(ReplyTable& replies)
{
    using P = ConsultationPickers;
    replies.Add("outpatient_1002", this, &P::OnReply_outpatient_1002);
    replies.Add("outpatient_1004", this, &P::OnReply_outpatient_1004);
    replies.Add("outpatient_1006", this, &P::OnReply_outpatient_1006);
    replies.Add("outpatient_1014", this, &P::OnReply_outpatient_1014);
    replies.Add("outpatient_1015", this, &P::OnReply_outpatient_1015);
    replies.Add("outpatient_1016", this, &P::OnReply_outpatient_1016);
}

void ConsultationPickers::RegisterActions(ControlActionTable& actions)
{
    using K = ControlEventKind;
    using P = ConsultationPickers;
    actions.Add(K::EditBoxKeyDown, m_form.patientNameBox, [this](const ControlEventArgs& args) {
        return onPatientBoxKey(m_form.patientNameBox, args);
    });
    actions.Add(K::EditBoxKeyDown, m_form.patientPhoneBox, [this](const ControlEventArgs& args) {
        return onPatientBoxKey(m_form.patientPhoneBox, args);
    });
    actions.Add(K::GridKeyDown, m_form.patientSearchGrid, this, &P::onPatientListKey);
    actions.Add(K::EditBoxKeyDown, m_fees.itemEntryEdit, this, &P::onItemBoxKey);
    actions.Add(K::GridKeyDown, m_fees.itemPickerGrid, this, &P::onItemListKey);
    actions.Add(K::EditBoxKeyDown, m_form.addressSearchEdit, this, &P::onAddressBoxKey);
    actions.Add(K::GridKeyDown, m_form.addressPickerGrid, this, &P::onAddressListKey);
    actions.Add(K::GridItemDoubleClicked, m_form.patientSearchGrid, [this](const ControlEventArgs& args) {
        if (args.values[3] == AdvancedGridEx::kItemPickCode) {
            PickPatient(args.values[0], PatientPick::DoubleClick);
        }
        return 0;
    });
    actions.Add(K::GridItemDoubleClicked, m_fees.itemPickerGrid, [this](const ControlEventArgs& args) {
        if (args.values[3] == AdvancedGridEx::kItemPickCode) {
            PickChargeItem(args.values[0]);
        }
        return 0;
    });
    actions.Add(K::GridItemDoubleClicked, m_form.addressPickerGrid, [this](const ControlEventArgs& args) {
        if (args.values[3] == AdvancedGridEx::kItemPickCode) {
            PickAddress(args.values[0]);
        }
        return 0;
    });
    actions.Add(K::PictureBoxClicked, addressPickerCloseButton, [this](const ControlEventArgs&) {
        m_form.addressPickerGrid.SetVisual(false);
        return 0;
    });
    actions.Add(K::PictureBoxClicked, m_fees.itemPickerCloseButton, [this](const ControlEventArgs&) {
        m_fees.CloseEntry();
        return 0;
    });
    actions.Add(K::PictureBoxClicked, herbPickerCloseButton, [this](const ControlEventArgs&) {
        // Closed by the person (its close or Escape), the list leaves the tile as it was before the typing.
        m_prescription.LeaveHerbTile(false);
        m_prescription.herbEntryEdit.SetVisual(false);
        m_prescription.herbPickerGrid.SetVisual(false);
        return 0;
    });
    actions.Add(K::PictureBoxClicked, patientSettingsPicture, [this](const ControlEventArgs&) {
        TogglePatientSettings();
        return 0;
    });
}

// --- the replies ------------------------------------------------------------------------------------------------

void ConsultationPickers::OnReply_outpatient_1002(const ServerReply& reply)
{
    // A reply to a text the doctor has typed past, or that the box no longer shows, refills nothing; the reply to
    // the text shown will.
    if (!m_state.herbSearch.Answers(reply) || reply.request->record != typed(m_prescription.herbEntryEdit)) {
        return;
    }
    const auto rows = ParseHerbSearch(reply, StandardTimeBias());
    AdvancedGridEx& grid = m_prescription.herbPickerGrid;
    grid.LockUpdate();
    PickListKeys::KeepHeader(grid);
    if (rows) {
        for (const HerbSearchRow& herb : *rows) {
            const int32_t row = grid.InsertItem(-1, 1, 0, PrescriptionPart::kHerbRowHeight);
            setCell(grid, row, 0, herb.herbId);
            setCell(grid, row, 1, herb.name);
            setCell(grid, row, 2, herb.salePrice);
            setCell(grid, row, 3, herb.saleUnit);
            setCell(grid, row, 4, herb.stockQuantity);
            setCell(grid, row, 5, herb.origin);
            setCell(grid, row, 6, herb.expiry);
        }
        if (grid.GetItemCount() > 1) {
            grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, 1);
        }
    }
    grid.UnlockUpdate();
    m_state.herbSearch.Shown();
}

void ConsultationPickers::OnReply_outpatient_1004(const ServerReply& reply)
{
    // The list answers the box that searched last, with the text now in it.
    const EditBoxEx* searched = m_state.patientSearchByPhone ? &m_form.patientPhoneBox : &m_form.patientNameBox;
    if (!m_state.patientSearch.Answers(reply) || m_state.patientSearched != typed(*searched)) {
        return;
    }
    // The search is answered, with matches or without: a name no patient has (a walk-in's) shows no list, and
    // nothing tells later that no answer came.
    m_state.patientSearch.Shown();
    const auto rows = ParsePatientSearch(reply);
    if (!rows) {
        return;
    }
    AdvancedGridEx& grid = m_form.patientSearchGrid;
    const Text name = typed(m_form.patientNameBox);
    grid.LockUpdate();
    PickListKeys::KeepHeader(grid);
    if (rows->empty()) {
        grid.SetVisual(false);
        if (name.IsEmpty() || name == Text("匿名患者")) {
            m_form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("年龄"));
            m_form.patientGenderCombo.SetAttribute(ComboBoxEx::kText, Text("性别"));
        }
        grid.UnlockUpdate();
        return;
    }
    patientSearchRows.Clear();
    for (const PatientSearchRow& patient : *rows) {
        patientSearchRows.Add(patient.text);
        const int32_t row = grid.InsertItem(-1, 1, 0, kPickRowHeight);
        setCell(grid, row, 0, patient.patientId);
        setCell(grid, row, 1, patient.name);
        setCell(grid, row, 2, patient.gender);
        setCell(grid, row, 3, patient.age);
        setCell(grid, row, 4, patient.phoneNumber);
        setCell(grid, row, 5, patient.address);
        setCell(grid, row, 6, patient.packageDescription);
    }
    grid.UnlockUpdate();
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, 1);
    // The list drops down under the box that searched while that box holds its text: Enter takes a patient only
    // from a list the doctor sees, so the matches of a number typed are shown under the number too.
    m_patientListBox = searched;
    grid.SetVisual(!typed(*searched).IsEmpty());
}

// The details of the open visit's patient only, as the answer to the panel's look-up: those of a patient seen
// before would go into this one's save.
void ConsultationPickers::OnReply_outpatient_1006(const ServerReply& reply)
{
    if (!m_patientLoad.Answers(reply) || !reply.Answers(m_state.currentPatientId)) {
        return;
    }
    m_patientLoad.Done();
    m_detailsHold.LetGo();
    const auto detail = ParsePatientDetail(reply);
    if (!detail) {
        patientNotRead();
        return;
    }
    m_detailsOf = m_state.currentPatientId;
    ConsultationForm& f = m_form;
    profileNameBox.SetAttribute(EditBoxEx::kText, detail->name);
    f.profileGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, detail->genderEntry);
    profileAgeBox.SetAttribute(EditBoxEx::kText, detail->age);
    profilePhoneBox.SetAttribute(EditBoxEx::kText, detail->phoneNumber);
    f.patientAddressBox.SetAttribute(EditBoxEx::kText, detail->address);
    f.patientIdCardBox.SetAttribute(EditBoxEx::kText, detail->idCardNumber);
    f.patientBloodTypeBox.SetAttribute(EditBoxEx::kText, detail->bloodType);
    f.patientMaritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, detail->maritalEntry);
    f.patientOccupationBox.SetAttribute(EditBoxEx::kText, detail->occupation);
    f.patientWeightBox.SetAttribute(EditBoxEx::kText, detail->weight);
    f.patientNationalityBox.SetAttribute(EditBoxEx::kText, detail->nationality);
    // The work-unit box carries the emergency contact both ways.
    f.patientEmergencyPhoneBox.SetAttribute(EditBoxEx::kText, detail->emergencyContactPhone);
}

void ConsultationPickers::OnReply_outpatient_1014(const ServerReply& reply)
{
    if (!m_state.itemSearch.Answers(reply) || reply.request->record != typed(m_fees.itemEntryEdit)) {
        return;
    }
    // A refusal changes nothing in the list, which offers nothing of an earlier text; it is an answer all the same,
    // not one that never came.
    const auto rows = ParseChargeItemSearch(reply);
    if (!rows) {
        m_state.itemSearch.Shown();
        return;
    }
    AdvancedGridEx& grid = m_fees.itemPickerGrid;
    grid.LockUpdate();
    PickListKeys::KeepHeader(grid);
    chargeItemRows.Clear();
    for (const ChargeItemRow& item : *rows) {
        chargeItemRows.Add(item.text);
        const int32_t row = grid.InsertItem(-1, 1, 0, kPickRowHeight);
        setCell(grid, row, 0, item.projectName);
        setCell(grid, row, 1, item.sellingPrice);
        setCell(grid, row, 2, item.priceUnit);
        setCell(grid, row, 3, item.rechargeAmount);
        setCell(grid, row, 4, item.giftAmount);
        setCell(grid, row, 5, item.consumptionAmount);
    }
    grid.UnlockUpdate();
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, grid.GetItemCount() < 2 ? -1 : 1);
    m_state.itemSearch.Shown();
}

void ConsultationPickers::placeAddressPicker()
{
    AdvancedGridEx& grid = m_form.addressPickerGrid;
    const EditBoxEx& box = m_form.addressSearchEdit;
    grid.SetRect(box.GetLeft() + m_formBox.GetLeft() + 20,
                 box.GetTop() + m_form.deliveryGroup.GetTop() + m_formBox.GetTop() - m_formBox.ScrollPosition()
                     + box.GetHeight() + 5,
                 m_formBox.GetWidth() - 60,
                 kAddressPickerHeight);
    addressPickerCloseButton.SetLeft(grid.GetWidth() - addressPickerCloseButton.GetWidth() - 5);
    grid.SetVisual(true);
}

void ConsultationPickers::OnReply_outpatient_1015(const ServerReply& reply)
{
    if (!m_state.addressSearch.Answers(reply) || reply.request->record != typed(m_form.addressSearchEdit)) {
        return;
    }
    const auto rows = ParseAddressSearch(reply);
    if (!rows) {
        m_state.addressSearch.Shown();
        return;
    }
    placeAddressPicker();
    AdvancedGridEx& grid = m_form.addressPickerGrid;
    grid.LockUpdate();
    PickListKeys::KeepHeader(grid);
    addressRows.Clear();
    int32_t number = 0;
    for (const AddressRow& address : *rows) {
        addressRows.Add(address.text);
        const int32_t row = grid.InsertItem(-1, 1, 0, kPickRowHeight);
        setCell(grid, row, 0, Text::FromInt(++number));
        setCell(grid, row, 1, address.name);
        setCell(grid, row, 2, address.phoneNumber);
        setCell(grid, row, 3, address.address);
        setCell(grid, row, 4, address.id);
    }
    grid.UnlockUpdate();
    grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, grid.GetItemCount() < 2 ? -1 : 1);
    m_state.addressSearch.Shown();
}

// The address of the patient picked last, as the answer to its look-up while the visit still holds it: a visit
// opened since sends none of it.
void ConsultationPickers::OnReply_outpatient_1016(const ServerReply& reply)
{
    if (!m_addressLoad.Answers(reply)) {
        return;
    }
    m_addressLoad.Done();
    m_addressHold.LetGo();
    const auto address = ParseAddressLookup(reply);
    if (!address || !reply.Answers(m_state.currentAddressId)) {
        return;
    }
    m_state.currentAddressId = address->id;
    m_form.recipientBox.SetAttribute(EditBoxEx::kText, address->name);
    m_form.recipientPhoneBox.SetAttribute(EditBoxEx::kText, address->phoneNumber);
    m_form.deliveryAddressBox.SetAttribute(EditBoxEx::kText, address->address);
}

// The list of a search whose answer did not come says so in place of its matches: the herb and fee-item lists where
// their boxes opened them, the address list under its box, the patient list under the box that searched while that
// box holds its text.
void ConsultationPickers::tellNoAnswer(const SearchAnswer& search)
{
    if (&search == &m_state.herbSearch) {
        PickListNoAnswer::Show(m_prescription.herbPickerGrid, PrescriptionPart::kHerbRowHeight);
    } else if (&search == &m_state.itemSearch) {
        PickListNoAnswer::Show(m_fees.itemPickerGrid, kPickRowHeight);
    } else if (&search == &m_state.addressSearch) {
        placeAddressPicker();
        PickListNoAnswer::Show(m_form.addressPickerGrid, kPickRowHeight);
    } else if (&search == &m_state.patientSearch) {
        const EditBoxEx* searched = m_state.patientSearchByPhone ? &m_form.patientPhoneBox : &m_form.patientNameBox;
        PickListNoAnswer::Show(m_form.patientSearchGrid, kPickRowHeight);
        m_patientListBox = searched;
        m_form.patientSearchGrid.SetVisual(!typed(*searched).IsEmpty());
    }
}

// --- keys and double clicks -------------------------------------------------------------------------------------

int32_t ConsultationPickers::onPatientBoxKey(const EditBoxEx& box, const ControlEventArgs& args)
{
    PickListKeys::Move(m_form.patientSearchGrid, args.values[2]);
    if (PickListKeys::IsEnter(args.values[2])) {
        // An Enter in the box that searched, before the answer to its text, is taken when that answer comes.
        const EditBoxEx* searched = m_state.patientSearchByPhone ? &m_form.patientPhoneBox : &m_form.patientNameBox;
        if (&box == searched && m_state.patientSearch.KeepEnter()) {
            return 0;
        }
        if (const std::optional<int32_t> row = PickListEnter::Row(m_form.patientSearchGrid, box)) {
            PickPatient(*row, PatientPick::FromBox);
        }
    }
    return 0;
}

int32_t ConsultationPickers::onPatientListKey(const ControlEventArgs& args)
{
    PickListKeys::Move(m_form.patientSearchGrid, args.values[2]);
    if (PickListKeys::IsEnter(args.values[2])) {
        if (const std::optional<int32_t> row = PickListEnter::Row(m_form.patientSearchGrid, *m_patientListBox)) {
            PickPatient(*row, PatientPick::FromList);
        }
    }
    return 0;
}

int32_t ConsultationPickers::onItemBoxKey(const ControlEventArgs& args)
{
    PickListKeys::Move(m_fees.itemPickerGrid, args.values[2]);
    if (PickListKeys::IsEnter(args.values[2]) && !m_state.itemSearch.KeepEnter()) {
        if (const std::optional<int32_t> row = PickListEnter::Row(m_fees.itemPickerGrid, m_fees.itemEntryEdit)) {
            PickChargeItem(*row);
        }
    }
    return 0;
}

int32_t ConsultationPickers::onItemListKey(const ControlEventArgs& args)
{
    return onItemBoxKey(args);
}

int32_t ConsultationPickers::onAddressBoxKey(const ControlEventArgs& args)
{
    PickListKeys::Move(m_form.addressPickerGrid, args.values[2]);
    if (PickListKeys::IsEnter(args.values[2]) && !m_state.addressSearch.KeepEnter()) {
        if (const std::optional<int32_t> row = PickListEnter::Row(m_form.addressPickerGrid, m_form.addressSearchEdit)) {
            PickAddress(*row);
        }
    }
    return 0;
}

int32_t ConsultationPickers::onAddressListKey(const ControlEventArgs& args)
{
    return onAddressBoxKey(args);
}

// --- taking a row into the form ---------------------------------------------------------------------------------

void ConsultationPickers::PickPatient(int32_t row, PatientPick how)
{
    // No row, the header row or a row the last search did not cache takes nothing, nor does a list that does not
    // answer the text now in its box.
    const Text* entry = PickListKeys::CacheEntry(patientSearchRows, row);
    if (entry == nullptr || !m_state.patientSearch.Current()) {
        return;
    }
    const PickedPatient picked = ParsePickedPatient(*entry);
    ConsultationState& s = m_state;
    s.currentPatientId = picked.patientId;
    s.currentPatientName = picked.patientId.IsEmpty() ? Text() : picked.name;
    s.currentPatientPackages = picked.packageDescription;
    s.currentAddressId = picked.addressId;
    // Nothing of the patient picked before stays for this one: the panel's details and the delivery address are
    // this patient's, from their own look-ups, or nothing.
    if (m_patientEditPanel.GetVisual()) {
        closePatientSettings();
    }
    forgetPatientDetails();
    forgetDeliveryAddress();
    ConsultationForm& f = m_form;
    if (how == PatientPick::FromBox && s.currentPatientId.IsEmpty()) {
        MessageBox::Show(Text(), Text("没有可以选择的患者"), Text("确定&&取消"));
        f.patientNameBox.SetFocus();
        f.patientNameBox.SetInsertCursor(0);
        return;
    }
    const AdvancedGridEx& grid = f.patientSearchGrid;
    f.patientGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, GenderEntryOfText(cellText(grid, row, 2)));
    f.patientNameBox.SetAttribute(EditBoxEx::kText, s.currentPatientName);
    f.patientAgeBox.SetAttribute(EditBoxEx::kText, cellText(grid, row, 3));
    f.patientPhoneBox.SetAttribute(EditBoxEx::kText, cellText(grid, row, 4));
    f.patientSearchGrid.SetVisual(false);
    m_state.patientSearch.Forget();
    if (how == PatientPick::FromList) {
        return;
    }
    if (!s.currentAddressId.IsEmpty()) {
        const Text address = s.currentAddressId;
        m_addressLoadName = picked.name;
        m_addressHold.Hold();
        if (!m_addressLoad.Ask(address, [&] { Request_outpatient_1016(address); })) {
            m_addressHold.LetGo();
        }
    }
    m_askHistory(s.currentPatientId, picked.name);
}

void ConsultationPickers::PickChargeItem(int32_t row)
{
    const Text* entry = PickListKeys::CacheEntry(chargeItemRows, row);
    if (m_state.itemCellColumn != 1 || entry == nullptr || !m_state.itemSearch.Current()) {
        return;
    }
    m_state.itemSearch.Forget();
    m_fees.itemEntryEdit.SetVisual(false);
    m_fees.itemPickerGrid.SetVisual(false);
    const ChargeItemRow item = ParseChargeItemRow(*entry);
    AdvancedGridEx& grid = m_fees.itemGrid;
    const int32_t target = m_state.itemCellRow;
    const bool plain = item.IsPlainFee();
    setCell(grid, target, 1, item.projectName);
    setCell(grid, target, 2, plain ? Text("1") : item.consumptionAmount);
    setCell(grid, target, 3, item.priceUnit);
    setCell(grid, target, 4, item.sellingPrice);
    if (plain) {
        setCell(grid, target, 5, Text("-"), kBlue);
    } else if (m_state.currentPatientPackages.Contains(item.projectName)) {
        setCell(grid, target, 5, Text("消费"), kBlue);
    } else {
        setCell(grid, target, 5, Text("充值"), kGreen);
    }
    setCell(grid, target, 6, Text("删除"), kRed);
    setCell(grid, target, 7, item.text, kRed);
    // The grid always ends with an empty row for the next item.
    if (!cellText(grid, grid.GetItemCount() - 1, 1).IsEmpty()) {
        m_fees.AppendEntryRow(grid.GetItemCount());
        grid.SetHeight(grid.GetItemCount() * FeeItemPart::kRowHeight);
    }
    m_fees.itemArea.SetHeight(grid.GetHeight() + FeeItemPart::kAreaExtra);
    m_fees.SumItemGrid();
    // The doctor goes on with the next item: the keys go to the empty row, not to whatever follows the closed box.
    m_fees.OpenEntryRow();
}

void ConsultationPickers::PickAddress(int32_t row)
{
    const Text* entry = PickListKeys::CacheEntry(addressRows, row);
    if (entry == nullptr || !m_state.addressSearch.Current()) {
        return;
    }
    m_state.addressSearch.Forget();
    m_form.addressPickerGrid.SetVisual(false);
    const AddressRow address = ParseAddressRow(*entry);
    m_state.currentAddressId = address.id;
    m_form.recipientBox.SetAttribute(EditBoxEx::kText, address.name);
    m_form.recipientPhoneBox.SetAttribute(EditBoxEx::kText, address.phoneNumber);
    m_form.deliveryAddressBox.SetAttribute(EditBoxEx::kText, address.address);
    m_form.addressSearchEdit.SetAttribute(EditBoxEx::kText, Text());
}

// --- the patient-settings panel ---------------------------------------------------------------------------------

void ConsultationPickers::closePatientSettings()
{
    m_patientEditPanel.SetRect(0, 0, 0, 0);
    m_patientEditPanel.SetVisual(false);
}

// The panel's fields stay as they are; it closes, so that the next click on its picture asks again.
void ConsultationPickers::patientNotRead()
{
    m_detailsHold.LetGo();
    closePatientSettings();
    m_host.ShowNotice(Text("没有读到") + m_patientLoadName + "的患者资料，请再打开一次患者信息。", 2);
}

void ConsultationPickers::TogglePatientSettings()
{
    GroupBoxEx& panel = m_patientEditPanel;
    // A panel hidden with its visit (the form reset) is closed, whatever size it was left at.
    if (panel.GetVisual() && panel.GetWidth() != 0) {
        closePatientSettings();
        return;
    }
    // Placed in the page over the patient's fields: their place in the window less the page's own.
    const int32_t pageTop = panel.GetWindowTop() - panel.GetTop();
    panel.SetRect(m_formBox.GetLeft() + patientSettingsPicture.GetLeft() + 20,
                  m_form.patientInfoGroup.GetWindowTop() - pageTop - 30,
                  345,
                  425);
    panel.SetVisual(true);
    ConsultationForm& f = m_form;
    if (m_state.currentPatientId.IsEmpty()) {
        profileNameBox.SetAttribute(EditBoxEx::kText, typed(f.patientNameBox));
        f.profileGenderCombo.SetAttribute(
            ComboBoxEx::kChosenIndex,
            static_cast<int32_t>(f.patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt()));
        profileAgeBox.SetAttribute(EditBoxEx::kText, typed(f.patientAgeBox));
        profilePhoneBox.SetAttribute(EditBoxEx::kText, typed(f.patientPhoneBox));
    } else if (m_detailsOf != m_state.currentPatientId && !m_patientLoad.OnItsWay()) {
        // Until this patient's details come, the panel shows none of another's and takes no typing.
        forgetPatientDetails();
        const Text patient = m_state.currentPatientId;
        m_patientLoadName = typed(f.patientNameBox);
        m_detailsHold.Hold();
        if (!m_patientLoad.Ask(patient, [&] { Request_outpatient_1006(patient); })) {
            m_detailsHold.LetGo();
        }
    }
}
