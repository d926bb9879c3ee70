// The template editor's events: typing a field or a herb, clicks in its grids, taking a herb from the search
// list, storing its quantity, saving the formula and the save's notice.
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "core/replies/TemplateReplies.h"
#include "shell/api/PickListEnter.h"
#include "shell/api/TextHelpers.h"
#include "templates/HerbTemplateEditorWindow.h"
#include "templates/TemplateGridText.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using E = HerbTemplateEditorWindow;

using TemplateGridText::kBlack;
using TemplateGridText::kGrey;
using TemplateGridText::kHerbRowHeight;
using TemplateGridText::kSearchRowHeight;
constexpr int32_t kKeyEnter = 0x0D;
constexpr int32_t kKeyUp = 0x26;
constexpr int32_t kKeyDown = 0x28;
constexpr int32_t kNoticeMs = 2000;
constexpr int32_t kQuantityNoticeMs = 1500;

Text cellText(const AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element)
{
    return ControlGetElementData_Text(grid, kCellElement, row, column, element);
}

} // namespace

void E::notice(const Text& title, const Text& text, const Text& buttons, ExuiControl& anchor, int32_t ms)
{
    Notification::PopUp(title, text, buttons, 1, anchor, ms);
}

// --- typing ------------------------------------------------------------------------------------------------

void E::formChanged()
{
    ++m_changes;
    if (m_addGuard) {
        m_addGuard->Release();
    }
}

int32_t E::OnUsageTextChanged(const ControlEventArgs&)
{
    formChanged();
    return 0;
}

int32_t E::OnSearchTextChanged(const ControlEventArgs&)
{
    formChanged();
    const Text typed = herbEntryEdit.GetText();
    if (herbEntryPart == 1) {
        m_herbSearch.Forget();
        herbSearchGrid.SetVisual(false);
        // The quantity goes into the herb's cell and line as it is typed, as the prescription's tiles take a dose:
        // 添加方剂 sends what the box shows, Entered or not.
        const size_t index = enteredHerbIndex();
        if (index < herbLineTexts.Count()) {
            ControlSetElementData_EditText(
                herbLineGrid, kCellElement, currentHerbRow, currentHerbCell, 1, 0, 0, 0, typed, kBlack);
            herbLineTexts.Set(index, WithHerbQuantity(herbLineTexts.Get(index), typed));
        }
        return 0;
    }
    if (typed.IsEmpty()) {
        m_herbSearch.Forget();
        herbSearchGrid.SetVisual(false);
        return 0;
    }
    if (herbEntryPart == 0) {
        placeSearchList();
        tisanePanel.SetVisual(false);
        herbSearchGrid.SetVisual(true);
        // Until the answer to these letters comes, the list offers nothing: no row of an earlier answer is listed,
        // and an Enter or a double click meanwhile takes none.
        herbSearchGrid.LockUpdate();
        fillSearchList({});
        SetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow, -1);
        herbSearchGrid.UnlockUpdate();
        m_herbSearch.Ask([typed] { Request_outpatient_template_1002(typed); });
        // Without a connection the search cannot even leave: no answer will come.
        if (m_herbSearch.Unanswered()) {
            showSearchUnanswered();
        }
    }
    return 0;
}

size_t E::enteredHerbIndex() const
{
    return static_cast<size_t>(std::max(0, currentHerbRow)) * 5 + static_cast<size_t>(std::max(0, currentHerbCell));
}

std::optional<Text> E::untakenEntry() const
{
    if (!herbEntryEdit.GetVisual()) {
        return std::nullopt;
    }
    const Text typed = herbEntryEdit.GetText();
    const size_t index = enteredHerbIndex();
    const Text held = index < herbLineTexts.Count() ? ParsePrescriptionHerb(herbLineTexts.Get(index)).tcmname : Text();
    if (herbEntryPart == 0 && !typed.IsEmpty() && typed != held) {
        return Text("（") + typed + Text("）没有从列表中选择药材，方剂没有添加：请选择药材，或清空这一格");
    }
    if (herbEntryPart == 1 && !typed.IsEmpty() && index >= herbLineTexts.Count()) {
        return Text("剂量（") + typed + Text("）没有药材，方剂没有添加：请先选择药材，或清空剂量");
    }
    return std::nullopt;
}

void E::placeSearchList()
{
    // The list opens under the herb's box and stays inside the form's scroll area, clear of 添加方剂 below it: it
    // ends at the area's foot, or opens above the box when too few rows fit under it, and it shows whole rows only.
    constexpr int32_t kListHeight = 285;
    constexpr int32_t kFewRows = 3 * kSearchRowHeight;
    const int32_t formTop = editorMiddlePanel.GetTop() + editorScrollArea.GetTop();
    const int32_t formFoot = formTop + editorScrollArea.GetHeight();
    const int32_t entryTop = formTop - editorScrollArea.ScrollPosition() + herbSection.GetTop() + herbLineGrid.GetTop()
                             + herbEntryEdit.GetTop();
    const int32_t below = entryTop + herbEntryEdit.GetHeight();
    const int32_t roomBelow = formFoot - below;
    const int32_t roomAbove = entryTop - formTop;
    const bool above = roomBelow < kFewRows && roomAbove > roomBelow;
    const int32_t room = std::clamp(above ? roomAbove : roomBelow, 0, kListHeight);
    const int32_t height = std::max(room / kSearchRowHeight, 1) * kSearchRowHeight;
    herbSearchGrid.SetRect(herbEntryEdit.GetLeft() + editorMiddlePanel.GetLeft() - 1,
                           above ? entryTop - height : below,
                           herbCellWidth + 100,
                           height);
    herbSearchClose.SetLeft(herbCellWidth - herbSearchClose.GetWidth() + 95);
}

int32_t E::OnFieldTextChanged(const ControlEventArgs&)
{
    formChanged();
    const Text text = formulaFieldEdit.GetText();
    TemplateGridText::Write(formulaFieldGrid, currentFieldRow, 1, 0, text, kBlack);
    const auto measured = static_cast<int32_t>(MeasureTextHeight(text, formulaFieldEdit.GetWidth()));
    int32_t height = text.Contains(Text("\r\n")) ? measured + 30 : measured + 20;
    if (height < 47) {
        height = currentFieldRow == 0 ? 45 : 46;
    }
    formulaFieldEdit.SetHeight(height);
    formulaFieldGrid.SetItemHeight(currentFieldRow, currentFieldRow == 0 ? height : height - 1);
    fieldEditMaxHeight = std::max(fieldEditMaxHeight, height);
    ControlSetElementAttribute_Text(
        formulaFieldGrid, 1, 0, 5, 5, formulaFieldGrid.GetWidth() - 104, fieldEditMaxHeight - 5, fontYaHei16, 0);
    fitFieldGridAndSection();
    return 0;
}

void E::fitFieldGridAndSection()
{
    int32_t total = 0;
    for (int32_t row = 0; row < formulaFieldGrid.GetItemCount(); ++row) {
        total += formulaFieldGrid.GetItemHeight(row);
    }
    formulaFieldGrid.SetHeight(total);
    herbSection.SetTop(total);
}

// --- clicks in the grids -------------------------------------------------------------------------------------

int32_t E::OnFieldGridElementClicked(const ControlEventArgs& args)
{
    const int32_t code = args.values[0];
    const int32_t row = args.values[1];
    const int32_t column = args.values[2];
    if (code != AdvancedGridEx::kElementClickCode || column != 1 || row < 0 || row >= formulaFieldGrid.GetItemCount()) {
        return 0;
    }
    currentFieldRow = row;
    int32_t top = 0;
    for (int32_t r = 0; r < row; ++r) {
        top += formulaFieldGrid.GetItemHeight(r);
    }
    const int32_t height = formulaFieldGrid.GetItemHeight(row);
    const int32_t left = formulaFieldGrid.GetLeft() + 99;
    const int32_t width = formulaFieldGrid.GetWidth() - 99;
    if (row == 0) {
        formulaFieldEdit.SetRect(left, top, width, height);
    } else {
        formulaFieldEdit.SetRect(left, top - 1, width, height + 1);
    }
    formulaFieldEdit.SetAttribute(EditBoxEx::kText, cellText(formulaFieldGrid, row, 1, 0));
    formulaFieldEdit.SetVisual(true);
    formulaFieldEdit.SetFocus();
    formulaFieldEdit.SetInsertCursor(0);
    return 0;
}

void E::placeEntryOverName(int32_t row, int32_t cell)
{
    herbEntryEdit.SetRect(cell * herbCellWidth + (cell == 0 ? 1 : 0), row * kHerbRowHeight + 1, herbNameWidth, 58);
}

int32_t E::OnGridElementClicked(const ControlEventArgs& args)
{
    const int32_t code = args.values[0];
    const int32_t row = args.values[1];
    const int32_t column = args.values[2];
    const int32_t element = args.values[3];
    const Text clicked = cellText(herbLineGrid, row, column, element);
    if (code != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    currentHerbRow = row;
    currentHerbCell = column;
    herbEntryPart = element;
    switch (element) {
    case 0:
        placeEntryOverName(row, column);
        herbEntryEdit.SetVisual(true);
        herbEntryEdit.SetFocus();
        herbEntryEdit.SetInsertCursor(0);
        herbEntryEdit.SetAttribute(EditBoxEx::kText, clicked == Text("药名") ? Text() : clicked);
        break;
    case 1: {
        const Text name = cellText(herbLineGrid, row, column, 0);
        if (name.IsEmpty() || name == Text("药名")) {
            notice(Text(), Text("请先输入药品名称！"), Text("确定&&取消"), herbLineGrid, kNoticeMs);
            return 0;
        }
        tisanePanel.SetVisual(false);
        herbSearchGrid.SetVisual(false);
        herbEntryEdit.SetRect(column * herbCellWidth + herbNameWidth, row * kHerbRowHeight + 1, herbQtyWidth, 58);
        herbEntryEdit.SetVisual(true);
        herbEntryEdit.SetFocus();
        herbEntryEdit.SetInsertCursor(0);
        herbEntryEdit.SetAttribute(EditBoxEx::kText, clicked == Text("剂量") ? Text() : clicked);
        break;
    }
    case 3: {
        const size_t count = herbLineTexts.Count();
        const auto index = static_cast<size_t>(row) * 5 + static_cast<size_t>(column);
        if (count == 0) {
            notice(Text("门诊操作"), Text("没有药品可以删除"), Text("确定&&取消"), herbSection, kNoticeMs);
        } else if (row < 0 || column < 0 || index + 1 > count) {
            notice(Text("门诊操作"), Text("没有药品可以删除！"), Text("确定&&取消"), herbLineGrid, kNoticeMs);
        } else {
            herbLineTexts.Remove(index, 1);
            formChanged();
        }
        AddHerbRowsFromJson();
        break;
    }
    case 4: {
        herbEntryEdit.SetVisual(false);
        const Text name = cellText(herbLineGrid, row, column, 0);
        if (name.IsEmpty() || name == Text("药名")) {
            notice(Text("煎法操作"), Text("请先输入药品！"), Text("确定&&取消"), herbLineGrid, kNoticeMs);
            return 0;
        }
        if (tisanePanel.GetVisual()) {
            tisanePanel.SetVisual(false);
            return 0;
        }
        herbSearchGrid.SetVisual(false);
        const int32_t middleLeft = editorMiddlePanel.GetLeft();
        tisanePanel.SetRect(column == 0 ? middleLeft + 1 : middleLeft + column * herbCellWidth - 1,
                            editorMiddlePanel.GetTop() + herbSection.GetTop() + row * kHerbRowHeight + 163,
                            199,
                            280);
        tisanePanel.SetVisual(true);
        break;
    }
    default:
        break;
    }
    return 0;
}

int32_t E::OnHerbSearchCloseClicked(const ControlEventArgs&)
{
    m_herbSearch.Forget();
    herbSearchGrid.SetVisual(false);
    return 0;
}

// --- the search list ---------------------------------------------------------------------------------------

void E::OnReply_outpatient_template_1002(const ServerReply& reply)
{
    // Only the answer to the letters now in the box fills the list.
    if (!m_herbSearch.Answers(reply)) {
        return;
    }
    const HerbSearchReply result = ParseHerbSearchReply(reply);
    herbSearchGrid.LockUpdate();
    fillSearchList(result.succeeded ? result.rows : std::vector<TemplateHerbRow>());
    if (result.succeeded) {
        pickedSearchRow = 1;
        if (herbSearchGrid.GetItemCount() > 1) {
            SetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow, 1);
        }
    }
    herbSearchGrid.UnlockUpdate();
    m_herbSearch.Shown();
}

std::vector<TemplateHerbRow> E::searchListRows() const
{
    std::vector<TemplateHerbRow> herbs;
    for (int32_t row = 1; row < herbSearchGrid.GetItemCount(); ++row) {
        herbs.push_back({cellText(herbSearchGrid, row, 0, 0),
                         cellText(herbSearchGrid, row, 1, 0),
                         cellText(herbSearchGrid, row, 2, 0)});
    }
    return herbs;
}

void E::fillSearchList(const std::vector<TemplateHerbRow>& herbs)
{
    const int32_t rows = herbSearchGrid.GetItemCount();
    if (rows > 1) {
        herbSearchGrid.DeleteItem(1, rows - 1);
    }
    for (const TemplateHerbRow& herb : herbs) {
        const int32_t r = herbSearchGrid.InsertItem(-1, 1, 0, kSearchRowHeight);
        TemplateGridText::Write(herbSearchGrid, r, 0, 0, herb.id, kGrey);
        TemplateGridText::Write(herbSearchGrid, r, 1, 0, herb.name, kGrey);
        TemplateGridText::Write(herbSearchGrid, r, 2, 0, herb.origin, kGrey);
    }
}

void E::moveInSearchList(int32_t key)
{
    // A list that tells of a search not answered has no row to move to.
    if (m_herbSearch.Unanswered()) {
        return;
    }
    const auto current =
        static_cast<int32_t>(GetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow).ToInt());
    if (key == kKeyUp) {
        SetAttribute_AdvancedGridEx(
            herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow, current >= 2 ? current - 1 : 1);
    } else if (key == kKeyDown) {
        const int32_t last = herbSearchGrid.GetItemCount() - 1;
        SetAttribute_AdvancedGridEx(
            herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow, current == last ? current : current + 1);
    }
    const auto now =
        static_cast<int32_t>(GetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow).ToInt());
    herbSearchGrid.GuaranteeVisible(now, 0, 1);
}

int32_t E::OnGridKeyDown(const ControlEventArgs& args)
{
    const int32_t key = args.values[2];
    const std::optional<int32_t> current = PickListEnter::Row(herbSearchGrid, herbEntryEdit);
    moveInSearchList(key);
    if (key == kKeyEnter && current && m_herbSearch.Current()) {
        TakeSearchRow(*current);
    }
    return 0;
}

int32_t E::OnGridItemDoubleClicked(const ControlEventArgs& args)
{
    if (args.values[3] != AdvancedGridEx::kItemPickCode || !m_herbSearch.Current()) {
        return 0;
    }
    pickedSearchRow = args.values[0];
    TakeSearchRow(pickedSearchRow);
    return 0;
}

void E::TakeSearchRow(int32_t row)
{
    const bool inList = row >= 0 && row < herbSearchGrid.GetItemCount();
    pickedHerbId = inList ? cellText(herbSearchGrid, row, 0, 0) : Text();
    pickedHerbName = inList ? cellText(herbSearchGrid, row, 1, 0) : Text();
    const Text origin = inList ? cellText(herbSearchGrid, row, 2, 0) : Text();
    if (pickedHerbName == Text("药材名")) {
        pickedHerbId = Text();
        pickedHerbName = Text();
    }
    // A row without its ID names no herb of the catalogue: it would go as {"ID":""}, and the tile stays as it was.
    if (!pickedHerbName.IsEmpty() && pickedHerbId.IsEmpty()) {
        notice(Text("门诊操作"),
               Text("（") + pickedHerbName + Text("）缺少药品ID，无法添加，请到库存核对该药品！"),
               Text("确认"),
               herbLineGrid,
               kNoticeMs);
        herbSearchGrid.SetFocus();
        return;
    }
    TemplateGridText::Write(herbLineGrid, currentHerbRow, currentHerbCell, 0, pickedHerbName, kBlack);
    if (pickedHerbName.IsEmpty()) {
        notice(Text("门诊操作"), Text("请先选择要添加的药材"), Text("确认"), herbLineGrid, kNoticeMs);
        herbEntryEdit.SetFocus();
        herbEntryEdit.SetInsertCursor(0);
        return;
    }
    // A herb is in the formula once: the same "ID", compared whole.
    for (const Text& line : herbLineTexts) {
        if (ParsePrescriptionHerb(line).id == pickedHerbId) {
            notice(Text("门诊操作"),
                   Text("（") + pickedHerbName + Text("）药材重复 !"),
                   Text("确认"),
                   herbLineGrid,
                   kNoticeMs);
            herbSearchGrid.SetFocus();
            return;
        }
    }
    JsonObject herb;
    herb.SetString("ID", pickedHerbId);
    // A formula's line keeps the herb's origin as the search list shows it under this member: a formula
    // carries no price.
    herb.SetString("price_per_unit", origin);
    herb.SetString("qty", Text());
    herb.SetString("sale_unit", Text("克"));
    herb.SetString("tcmname", pickedHerbName);
    herb.SetString("tisane", Text());
    const size_t index =
        static_cast<size_t>(std::max(0, currentHerbRow)) * 5 + static_cast<size_t>(std::max(0, currentHerbCell));
    size_t stored = index;
    if (index < herbLineTexts.Count()) {
        herbLineTexts.Set(index, herb.ToText());
    } else {
        // Appended lines show in the first free cell: the quantity goes there too.
        herbLineTexts.Add(herb.ToText());
        stored = herbLineTexts.Count() - 1;
    }
    currentHerbRow = static_cast<int32_t>(stored / 5);
    currentHerbCell = static_cast<int32_t>(stored % 5);
    AddHerbRowsFromJson();
    m_herbSearch.Forget();
    herbSearchGrid.SetVisual(false);
    herbEntryPart = 1;
    herbEntryEdit.SetAttribute(EditBoxEx::kText, Text());
    reopenHerbEntry(1);
    herbEntryEdit.SetInsertCursor(0);
}

void E::reopenHerbEntry(int32_t part)
{
    herbEntryPart = part;
    if (part == 0) {
        placeEntryOverName(currentHerbRow, currentHerbCell);
    } else {
        herbEntryEdit.SetRect(
            currentHerbCell * herbCellWidth + herbNameWidth + 1, currentHerbRow * kHerbRowHeight + 1, herbQtyWidth, 58);
    }
    herbEntryEdit.SetVisual(true);
    herbEntryEdit.SetFocus();
}

int32_t E::OnEditBoxKeyDown(const ControlEventArgs& args)
{
    const int32_t key = args.values[2];
    moveInSearchList(key);
    if (key != kKeyEnter) {
        return 0;
    }
    if (herbEntryPart == 0) {
        // Enter on a name takes the list's current row, as Enter in the list does; while the answer to the name
        // typed is on its way it is kept and taken when the answer comes. With no list shown for the name typed
        // it is a stray key, and the keys stay in the box.
        if (m_herbSearch.KeepEnter()) {
            return 0;
        }
        const std::optional<int32_t> row = PickListEnter::Row(herbSearchGrid, herbEntryEdit);
        if (row && m_herbSearch.Current()) {
            herbSearchGrid.SetFocus();
            TakeSearchRow(*row);
        }
    } else if (herbEntryPart == 1) {
        storeQuantity();
    }
    return 0;
}

void E::storeQuantity()
{
    const Text quantity = herbEntryEdit.GetText();
    if (quantity.IsEmpty()) {
        notice(Text("门诊操作"), Text("请输入剂量"), Text("确认"), herbLineGrid, kQuantityNoticeMs);
        return;
    }
    const size_t index = enteredHerbIndex();
    // A cell without a stored line (a refused take left a name in it) has nothing to take the quantity.
    if (index >= herbLineTexts.Count()) {
        return;
    }
    ControlSetElementData_EditText(
        herbLineGrid, kCellElement, currentHerbRow, currentHerbCell, 1, 0, 0, 0, quantity, kBlack);
    JsonObject herb;
    herb.Parse(herbLineTexts.Get(index));
    const PrescriptionHerb stored = ParsePrescriptionHerb(herbLineTexts.Get(index));
    herb.SetString("ID", stored.id);
    herb.SetString("tcmname", stored.tcmname);
    herb.SetString("price_per_unit", stored.pricePerUnit);
    herb.SetString("qty", quantity);
    herb.SetString("sale_unit", Text("克"));
    herb.SetString("tisane", Text());
    herbLineTexts.Set(index, herb.ToText());
    pickedHerbId = Text();
    pickedHerbName = Text();
    herbEntryPart = 0;
    if (++currentHerbCell > 4) {
        currentHerbCell = 0;
        ++currentHerbRow;
    }
    if (cellText(herbLineGrid, currentHerbRow, currentHerbCell, 0) == Text("药名")) {
        placeEntryOverName(currentHerbRow, currentHerbCell);
        herbEntryEdit.SetAttribute(EditBoxEx::kText, Text());
    } else {
        herbEntryEdit.SetVisual(false);
    }
}

// --- saving ------------------------------------------------------------------------------------------------

int32_t E::OnAddFormulaClicked(const ControlEventArgs&)
{
    if (m_addGuard && m_addGuard->Busy()) {
        return 0;
    }
    // The formula goes as the form shows it: a text in the herb box that no herb line can carry is not dropped
    // under a success, the press says so and sends nothing.
    if (const std::optional<Text> refusal = untakenEntry()) {
        notice(Text("门诊操作"), *refusal, Text("确认"), herbLineGrid, kNoticeMs);
        herbEntryEdit.SetFocus();
        return 0;
    }
    formulaFieldValues.Clear();
    for (int32_t row = 0; row < formulaFieldGrid.GetItemCount(); ++row) {
        formulaFieldValues.Add(cellText(formulaFieldGrid, row, 1, 0));
    }
    JsonObject fields;
    for (size_t i = 0; i < formulaFieldValues.Count(); ++i) {
        fields.SetString(std::to_string(i), formulaFieldValues.Get(i));
    }
    Text herbs;
    for (const Text& line : herbLineTexts) {
        herbs += line + Text("&&");
    }
    JsonObject usage;
    usage.SetString("0", decoctionMethodEdit.GetText());
    usage.SetString("1", dosesPerDayCombo.GetAttribute(ComboBoxEx::kText).ToText());
    usage.SetString("2", doseFrequencyCombo.GetAttribute(ComboBoxEx::kText).ToText());
    usage.SetString("3", doseVolumeCombo.GetAttribute(ComboBoxEx::kText).ToText());
    usage.SetString("4", doseTimingCombo.GetAttribute(ComboBoxEx::kText).ToText());
    // The formula's name, its first field: a formula of the same name whose 添加方剂 is in doubt may be added twice.
    const Text name = formulaFieldValues.Count() > 0 ? formulaFieldValues.Get(0) : Text();
    if (m_addGuard && !m_addGuard->Begin("outpatient_template_1003", name)) {
        return 0;
    }
    holdForm();
    m_keptInDoubt = false;
    m_addSentAfter = RequestsInFlight::OnTheConnection().LastId();
    if (onFormulaSent) {
        onFormulaSent(TextArray{formulaFieldValues.Get(0), formulaFieldValues.Get(1)});
    }
    Request_outpatient_template_1003(
        templateTopCategoryId + Text("-") + templateLeftCategoryId, fields.ToText(), herbs, usage);
    m_changesSent = m_changes;
    return 0;
}

void E::holdForm()
{
    if (m_formHold) {
        m_formHold->Hold(Text("正在添加方剂…"));
    }
}

void E::letFormGo()
{
    if (m_formHold) {
        m_formHold->LetGo();
    }
}

void E::OnReply_outpatient_template_1003(const ServerReply& reply)
{
    const FormulaSaved saved = ParseFormulaSaved(reply);
    // Only the answer to the 添加方剂 on its way acts on the form; a taken formula stays on it, and 添加方剂 sends it
    // again only once the person has changed it. An earlier answer, to a press whose result the person was told is
    // unknown or one sent before the editor was last opened, leaves the form, its notice and its button as they are
    // (a newer press may be on its way): the library tells what the clinic did.
    if (!m_addGuard || !m_addGuard->End(reply, saved.succeeded)) {
        if (onLateFormulaReply) {
            onLateFormulaReply(reply);
        }
        return;
    }
    letFormGo();
    if (saved.succeeded) {
        m_changesSaved = m_changesSent;
    }
    savedNoticePanel.SetRect((screenWidth - 450) / 2, (screenHeight - 210) / 2, 450, 210);
    savedNoticePanel.SetVisual(true);
    savedNoticeMessage.SetAttribute(LabelEx::kText,
                                    saved.succeeded ? Text("新增方剂成功：") + saved.name
                                                    : Text("抱歉，新增方剂失败，请重新尝试！"));
    if (saved.succeeded && onFormulaSaved) {
        onFormulaSaved();
    }
}

int32_t E::OnContinueAddingClicked(const ControlEventArgs&)
{
    for (int32_t row = 0; row < formulaFieldGrid.GetItemCount(); ++row) {
        TemplateGridText::Write(formulaFieldGrid, row, 1, 0, Text(), kBlack);
    }
    herbLineTexts.Clear();
    BuildHerbLineGrid();
    m_herbSearch.Forget();
    herbSearchGrid.SetVisual(false);
    herbEntryEdit.SetVisual(false);
    formulaFieldEdit.SetVisual(false);
    // An empty form, for the next formula.
    m_changesSaved = m_changes;
    if (m_addGuard) {
        m_addGuard->Release();
    }
    return 0;
}

int32_t E::OnStopAddingClicked(const ControlEventArgs&)
{
    savedNoticePanel.SetVisual(false);
    return 0;
}
