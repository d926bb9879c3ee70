/*
 * Keeps four lists of priced service items in step with the clinic, with one set of handlers for
 * all four; a FeeList value tells them apart and indexes the arrays of holds, editors and list
 * requests. A press on save reads the editor into an item, passes the guard and leaves as a
 * request. The reply that the guard waits for frees the editor and asks for the list again, and
 * the list's own reply refills the row cache and the grid together. When a result stays unknown,
 * the refilled list is read for what became of the save or the deletion. The lists share one save
 * guard and one delete guard, so m_saved and m_deleted must name the list the last request of each
 * came from.
 */
#include "admin/FeeListsPart.h"

#include "admin/AdminGrids.h"
#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/TypedAmount.h"
#include "shell/api/PageHost.h"
#include "shell/api/ReplyTable.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int32_t kNoticeMs = 2000;
// The save button's caption doubles as the editor's mode: onSave compares it with this text and
// with kSaveCaption to choose between adding and changing. What onAdd and onGridElement write on
// the button must therefore stay these same constants.
const char* const kAddCaption = "新增项目";
// An editor's save button while its entry is on its way.
const char* const kSaving = "正在保存…";
const char* const kSaveCaption = "保存项目";

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

// State 1 is the chosen button; fillEditor writes the same 1 and 0 when it shows an item.
bool checked(const RadioBoxEx& radio)
{
    return radio.GetAttribute(RadioBoxEx::kState).ToInt() == 1;
}

void notice(ExuiControl& anchor, const Text& text)
{
    Notification::PopUp(anchor, Text(), text, Text("确定&&取消"), 1, kNoticeMs);
}

// Shows the notice of a refused box, if any; true when there was one.
bool refused(ExuiControl& anchor, const std::optional<Text>& refusal)
{
    if (refusal) {
        notice(anchor, *refusal);
    }
    return refusal.has_value();
}

void place(ExuiControl& control, const AdminGrids::Rect& rect)
{
    control.SetRect(rect.left, rect.top, rect.width, rect.height);
}

// A field the item lacks empties the box, so that nothing of the item shown before stays in it and
// gets saved with this one.
void setEdit(EditBoxEx& box, const std::optional<Text>& value)
{
    box.SetAttribute(EditBoxEx::kText, value.value_or(Text()));
}

void setCombo(ComboBoxEx& combo, const std::optional<Text>& value)
{
    combo.SetAttribute(ComboBoxEx::kText, value.value_or(Text()));
}

// Pairs the ID of each cached row with the cells the grid shows for it. onSave builds the cells of
// the item sent with the same FeeCells, so the lookouts can compare the two as shown, whatever
// else the row text carries.
std::vector<ListedRow> listedFees(FeeList list)
{
    std::vector<ListedRow> rows;
    for (const Text& row : FeeRows(list)) {
        rows.push_back({ParseServiceItem(row).id, FeeCells(list, row)});
    }
    return rows;
}

} // namespace

// Gives the shared cache itself, not a copy: OnReply_outpatient_8009 replaces a list's rows
// through this reference, and the click handlers read the same rows back by their number.
TextArray& FeeRows(FeeList list)
{
    switch (list) {
    case FeeList::Registration:
        return registrationFeeRows;
    case FeeList::Treatment:
        return treatmentFeeRows;
    case FeeList::Other:
        return otherFeeRows;
    case FeeList::CardPackage:
        return cardPackageRows;
    }
    // Reached only by a value that is none of the four cases above.
    return registrationFeeRows;
}

FeeListControls::FeeListControls(FeeList feeList, const Names& names, int32_t width, int32_t height)
    : list(feeList)
    , windowWidth(width)
    , windowHeight(height)
    , addButton(this, names.addButton)
    , hint(this, names.hint)
    , grid(this, names.grid)
    , deleteBox(this, names.deleteBox)
    , deleteConfirm(this, names.deleteConfirm)
    , deleteCancel(this, names.deleteCancel)
    , window(this, names.window)
    , saveButton(this, names.saveButton)
    , closeButton(this, names.closeButton)
    , closePicture(this, names.closePicture)
    , idLabel(this, names.idLabel)
    , costEdit(this, names.costEdit)
    , saleEdit(this, names.saleEdit)
{}

// Of() finds a list's controls by the number of its FeeList value, and m_holds and m_feeLists are
// indexed the same way, so the entries of all three must stay in the order of the enum. The
// members are built in the order the class declares them: the controls and boxes come first, since
// the guards and holds below take their addresses. Each hold also takes in the list's add button,
// not just the boxes of its editor.
FeeListsPart::FeeListsPart(PageHost& host)
    : registration(FeeList::Registration,
                   {"按钮EX_管理_诊疗项目_新增挂号费",
                    "标签EX_156",
                    "高级表格EX_管理_诊疗项目_挂号费列表",
                    "信息框_管理_诊疗项目_删除挂号费",
                    "按钮EX_管理_诊疗项目_挂号费_确认删除",
                    "按钮EX_管理_诊疗项目_挂号费_取消删除",
                    "分组框EX_管理_诊疗项目_挂号费窗口",
                    "按钮EX_管理_诊疗项目_挂号费_新增",
                    "按钮EX_管理_诊疗项目_挂号费_关闭窗口",
                    "图片框EX_管理_诊疗项目_挂号费_关闭窗口",
                    "标签EX_127",
                    "编辑框EX_管理_诊疗项目_挂号费_成本价格",
                    "编辑框EX_管理_诊疗项目_挂号费_销售价格"},
                   410,
                   450)
    , treatment(FeeList::Treatment,
                {"按钮EX_管理_诊疗项目_新增治疗理疗",
                 "标签EX_157",
                 "高级表格EX_管理_诊疗项目_诊疗理疗费列表",
                 "信息框_管理_诊疗项目_删除治疗理疗费",
                 "按钮EX_管理_诊疗项目_治疗理疗费_确认删除",
                 "按钮EX_管理_诊疗项目_治疗理疗费_取消删除",
                 "分组框EX_管理_诊疗项目_治疗理疗窗口",
                 "按钮EX_管理_诊疗项目_治疗理疗_新增",
                 "按钮EX_管理_诊疗项目_治疗理疗费_关闭窗口",
                 "图片框EX_管理_诊疗项目_治疗理疗费_关闭窗口",
                 "标签EX_128",
                 "编辑框EX_管理_诊疗项目_治疗理疗费_成本价格",
                 "编辑框EX_管理_诊疗项目_治疗理疗费_销售价格"},
                410,
                390)
    , other(FeeList::Other,
            {"按钮EX_管理_诊疗项目_新增其他项目",
             "标签EX_158",
             "高级表格EX_管理_诊疗项目_其他费用列表",
             "信息框_管理_诊疗项目_删除其他费用",
             "按钮EX_管理_诊疗项目_其他费用_确认删除",
             "按钮EX_管理_诊疗项目_其他费用_取消删除",
             "分组框EX_管理_诊疗项目_其他费用窗口",
             "按钮EX_管理_诊疗项目_其他费用_新增",
             "按钮EX_管理_诊疗项目_其他费用_关闭窗口",
             "图片框EX_管理_诊疗项目_其他费用_关闭窗口",
             "标签EX_129",
             "编辑框EX_管理_诊疗项目_其他费用_成本价格",
             "编辑框EX_管理_诊疗项目_其他费用_销售价格"},
            410,
            350)
    , card(FeeList::CardPackage,
           {"按钮EX_管理_诊疗项目_新增办卡套餐",
            "标签EX_159",
            "高级表格EX_管理_诊疗项目_办卡套餐列表",
            "信息框_管理_诊疗项目_删除办卡套餐",
            "按钮EX_管理_诊疗项目_办卡套餐_确认删除",
            "按钮EX_管理_诊疗项目_办卡套餐_取消删除",
            "分组框EX_管理_诊疗项目_办卡套餐窗口",
            "按钮EX_管理_诊疗项目_办卡套餐_新增",
            "按钮EX_管理_诊疗项目_办卡套餐_关闭窗口",
            "图片框EX_管理_诊疗项目_办卡套餐_关闭窗口",
            "标签EX_130",
            "编辑框EX_管理_诊疗项目_办卡套餐_成本价格",
            "编辑框EX_管理_诊疗项目_办卡套餐_销售价格"},
           410,
           550)
    , m_host(host)
    , m_lists{&registration, &treatment, &other, &card}
    , m_save(host, {&registration.saveButton, &treatment.saveButton, &other.saveButton, &card.saveButton})
    , m_holds{SendingForm(registration.saveButton,
                          {&registrationDepartmentCombo,
                           &registrationDoctorCombo,
                           &registration.costEdit,
                           &registration.saleEdit,
                           &registration.addButton}),
              SendingForm(treatment.saveButton,
                          {&treatmentRadio,
                           &physiotherapyRadio,
                           &treatmentNameEdit,
                           &treatmentUnitCombo,
                           &treatment.costEdit,
                           &treatment.saleEdit,
                           &treatment.addButton}),
              SendingForm(other.saveButton,
                          {&otherNameEdit, &otherUnitCombo, &other.costEdit, &other.saleEdit, &other.addButton}),
              SendingForm(card.saveButton,
                          {&cardNameEdit,
                           &card.costEdit,
                           &card.saleEdit,
                           &cardUnitCombo,
                           &cardRechargeEdit,
                           &cardGiftEdit,
                           &cardConsumptionEdit,
                           &cardPriorityCombo,
                           &card.addButton})}
    , m_delete(host, {&registration.deleteConfirm, &treatment.deleteConfirm, &other.deleteConfirm, &card.deleteConfirm})
    , m_feeLists{ListRequest(host, "outpatient_8009"),
                 ListRequest(host, "outpatient_8009"),
                 ListRequest(host, "outpatient_8009"),
                 ListRequest(host, "outpatient_8009")}
{
    for (FeeListControls* controls : m_lists) {
        AddPart(*controls);
    }
    // The editor stays over its list as typed, and takes typing again; the list is refreshed where it stands.
    m_save.OnResultUnknown([this] {
        holdOf(m_saved).LetGo();
        // From here the list, not the reply, has to tell what became of the save. The lookout
        // hears of it before the list is asked for, so it is ready when feesListed reads the rows.
        m_saveLookout.ResultUnknown();
        AskList(m_saved);
    });
    // Once the connection is back the list is asked for again; the editor may hold another item on its way by then.
    m_save.OnReconnected([this] { AskList(m_saved); });
    // While a result is in doubt its list is asked again.
    m_save.OnRecheck([this] { AskList(m_saved); });
    m_delete.OnRecheck([this] { AskList(m_deleted); });
    // The delete box closed when its deletion left.
    m_delete.OnResultUnknown([this] {
        m_deleteLookout.ResultUnknown();
        AskList(m_deleted);
    });
    for (FeeListControls* controls : m_lists) {
        m_feeLists[static_cast<size_t>(controls->list)].TellOutOfDateOver(
            controls->hint, Text(), Notification::Placement::End);
    }
}

void FeeListsPart::AskList(FeeList list)
{
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    // Read before the request is made, so that NewestPending below can tell the request made here
    // from one of the same name that was already waiting.
    const uint64_t before = inFlight.LastId();
    // The request is known once it is asked; its end (which cannot come sooner, but where it cannot leave at all) is
    // looked at by its id.
    const auto id = std::make_shared<uint64_t>(0);
    // The end handler shares the number that is written after Ask returns, and reads it only when
    // it runs. Should the request end inside Ask, the handler finds 0 and listEnded does nothing.
    m_feeLists[static_cast<size_t>(list)].Ask([kind = FeeListKind(list)] { Request_outpatient_8009(kind); },
                                              [this, list, id] { listEnded(list, *id); });
    *id = inFlight.NewestPending("outpatient_8009", before);
}

// The fee lists share one request on its way: a list asked while another waits takes its place, and the one it
// replaced never leaves. A list in view is then asked again, after the hold's end has run its course; one out of
// view is asked when the person shows it.
void FeeListsPart::listEnded(FeeList list, uint64_t id)
{
    // Only a request that was pushed out needs asking again. One that was answered or failed is
    // left to its ListRequest, and 0 stands for a request that was not found on its way.
    if (id == 0 || RequestsInFlight::OnTheConnection().Fate(id) != RequestFate::Replaced) {
        return;
    }
    // The posted step looks at everything again when it runs, since by then the list may have been
    // asked for anew or another list may be in view. For example, with registration in view and
    // asked for, a finished treatment save asks for the treatment list and takes its place;
    // registration is then asked for again here. m_shown is tested first because it is empty until
    // ShownBy is called, and calling an empty std::function throws.
    m_host.PostToUi([this, list] {
        if (!m_feeLists[static_cast<size_t>(list)].OnItsWay() && m_shown && m_shown(list)) {
            AskList(list);
        }
    });
}

// One loop wires the four lists alike. The handlers keep this part, or its controls, by pointer
// and the list by value, so the part has to outlive the table's use of them.
void FeeListsPart::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    for (FeeListControls* c : m_lists) {
        const FeeList list = c->list;
        actions.Add(Kind::ButtonClicked, c->addButton, [this, list](const ControlEventArgs&) { return onAdd(list); });
        actions.Add(Kind::ButtonClicked, c->saveButton, [this, list](const ControlEventArgs&) { return onSave(list); });
        actions.Add(Kind::ButtonClicked, c->deleteConfirm, [this, list](const ControlEventArgs&) {
            return onDeleteConfirm(list);
        });
        // Forgetting the row along with hiding the box matters: onDeleteConfirm sends nothing
        // while toDelete is empty.
        actions.Add(Kind::ButtonClicked, c->deleteCancel, [c](const ControlEventArgs&) {
            c->deleteBox.SetVisual(false);
            c->toDelete = Text();
            return 0;
        });
        const auto close = [this, list](const ControlEventArgs&) { return onClose(list); };
        actions.Add(Kind::ButtonClicked, c->closeButton, close);
        actions.Add(Kind::PictureBoxClicked, c->closePicture, close);
        actions.Add(Kind::GridElementClicked, c->grid, [this, list](const ControlEventArgs& args) {
            return onGridElement(list, args);
        });
    }
}

// The four lists share these replies: 8008 answers an addition, 8011 a change, 8010 a deletion and
// 8009 a request for a list. Each handler has to work out for itself which list it is about.
void FeeListsPart::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_8008", this, &FeeListsPart::OnReply_outpatient_8008);
    replies.Add("outpatient_8009", this, &FeeListsPart::OnReply_outpatient_8009);
    replies.Add("outpatient_8010", this, &FeeListsPart::OnReply_outpatient_8010);
    replies.Add("outpatient_8011", this, &FeeListsPart::OnReply_outpatient_8011);
}

void FeeListsPart::LayoutLists(int32_t barWidth, int32_t hintWidthBase, int32_t width, int32_t listHeight)
{
    for (FeeListControls* c : m_lists) {
        // With both widths 1000 and a button 100 wide, the button starts at 885 and ends 15 short
        // of the bar. The hint is then 855 wide from 10 to 865, which leaves 20 between the two.
        c->addButton.SetLeft(barWidth - c->addButton.GetWidth() - 15);
        c->hint.SetRect(10, 10, hintWidthBase - c->addButton.GetWidth() - 45, 30);
    }
    for (FeeListControls* c : m_lists) {
        // The grid gets its size first, because its columns are worked out from the width it has
        // now.
        c->grid.SetRect(0, 50, width, listHeight);
        AdminGrids::Rebuild(
            c->grid, AdminGrids::Columns(AdminGrids::ListOfFees(c->list), c->grid.GetWidth()), m_host.ElementSkin(505));
    }
}

// Closed, the editor shows nothing to keep: it opens again for any item, while the one sent waits for its answer.
int32_t FeeListsPart::onClose(FeeList list)
{
    Of(list).window.SetVisual(false);
    // Only the form is let go. The guard keeps waiting for the answer, so an editor opened again
    // can be filled in, but onSave turns its press away while the guard is busy.
    holdOf(list).LetGo();
    return 0;
}

int32_t FeeListsPart::onAdd(FeeList list)
{
    // The editor shows an item on its way: it stays as sent until the answer.
    if (holdOf(list).Held()) {
        return 0;
    }
    FeeListControls& c = Of(list);
    // Has to come before the boxes are written below and in fillEditor, since the first call is
    // the one that keeps the layout's state.
    noteBlankEditor(list);
    // Reads the mark and clears it in one step. After a change of an item the first press on add
    // finds true and puts the layout's values back; a second press finds false and leaves what was
    // typed meanwhile.
    if (std::exchange(m_holdsItem[static_cast<size_t>(list)], false)) {
        for (const BlankBox& blank : m_blankEditors[static_cast<size_t>(list)]) {
            blank.box->SetAttribute(blank.attribute, blank.value);
        }
    }
    // Marks a new opening, so that the answer to a save sent from an earlier one does not close
    // the window under the person's hands.
    m_editors[static_cast<size_t>(list)].Opened();
    c.saveButton.SetAttribute(ButtonEx::kCaption, Text(kAddCaption));
    c.window.SetVisual(true);
    // Centred, then raised by 30: on a screen of 1920 by 1080, a window that is already 410 by 450
    // goes to 755, 285.
    c.window.SetRect((m_host.ScreenWidth() - c.window.GetWidth()) / 2,
                     (m_host.ScreenHeight() - c.window.GetHeight()) / 2 - 30,
                     c.windowWidth,
                     c.windowHeight);
    c.window.SetVisual(true);
    if (list == FeeList::Registration) {
        // The choices are rebuilt from the department and staff caches at each opening for a new
        // item, so that they offer what those caches hold now.
        registrationDepartmentCombo.DeleteItems(-1, 0);
        for (const Text& row : departmentRows) {
            registrationDepartmentCombo.InsertItem(-1, ParseDepartment(row).name);
        }
        registrationDoctorCombo.DeleteItems(-1, 0);
        for (const Text& row : staffRows) {
            registrationDoctorCombo.InsertItem(-1, ParseClinicMember(row).fullName);
        }
    }
    m_save.Release();
    return 0;
}

// Reads the boxes into a record, checks what the list requires, then checks the figures. The first
// check that fails ends the reading, so one press brings up one notice at most. Fields that a list
// does not have stay without a value, which is how the figure check below knows to pass them over.
// onSave calls it with notices; feesListed calls it quietly, to see whether the editor still holds
// what was sent.
std::optional<ServiceItem> FeeListsPart::itemFromEditor(FeeList list, bool tell)
{
    FeeListControls& c = Of(list);
    // Quiet, the editor is only read: a box it would refuse says nothing.
    const auto say = [&](const Text& text) {
        if (tell) {
            notice(c.window, text);
        }
    };
    const auto refuses = [&](const std::optional<Text>& refusal) {
        return tell ? refused(c.window, refusal) : refusal.has_value();
    };
    ServiceItem item;
    item.costPrice = textOf(c.costEdit, EditBoxEx::kText);
    item.sellingPrice = textOf(c.saleEdit, EditBoxEx::kText);
    switch (list) {
    case FeeList::Registration: {
        const Text department = textOf(registrationDepartmentCombo, ComboBoxEx::kText);
        const Text doctor = textOf(registrationDoctorCombo, ComboBoxEx::kText);
        if (department.IsEmpty()) {
            say(Text("请先选择科室！"));
            return std::nullopt;
        }
        if (doctor.IsEmpty()) {
            say(Text("请先选择医生！"));
            return std::nullopt;
        }
        // The registration editor has no box for a name or a unit, so these are the same for each
        // of its items; department and doctor are what tell them apart.
        item.serviceType = Text("挂号费");
        item.projectName = Text("医生挂号费");
        item.departmentName = department;
        item.fullName = doctor;
        item.priceUnit = Text("元");
        break;
    }
    case FeeList::Treatment:
        if (refuses(TypedAmount::NameRefusal("项目名称", textOf(treatmentNameEdit, EditBoxEx::kText)))) {
            return std::nullopt;
        }
        // An item of neither kind would belong to no list: nobody could see, change or delete it.
        if (checked(treatmentRadio)) {
            item.serviceType = Text("治疗费");
        }
        // Tested after the other button and not as its alternative: if both were set, this type
        // would be the one kept.
        if (checked(physiotherapyRadio)) {
            item.serviceType = Text("理疗费");
        }
        if (!item.serviceType) {
            say(Text("请先选择治疗费或理疗费！"));
            return std::nullopt;
        }
        item.projectName = textOf(treatmentNameEdit, EditBoxEx::kText);
        item.priceUnit = textOf(treatmentUnitCombo, ComboBoxEx::kText);
        break;
    case FeeList::Other:
        if (refuses(TypedAmount::NameRefusal("项目名称", textOf(otherNameEdit, EditBoxEx::kText)))) {
            return std::nullopt;
        }
        item.serviceType = Text("其他费用");
        item.projectName = textOf(otherNameEdit, EditBoxEx::kText);
        item.priceUnit = textOf(otherUnitCombo, ComboBoxEx::kText);
        break;
    case FeeList::CardPackage:
        if (textOf(cardUnitCombo, ComboBoxEx::kText).IsEmpty()) {
            say(Text("请设置扣费单位！"));
            return std::nullopt;
        }
        if (textOf(cardPriorityCombo, ComboBoxEx::kText).IsEmpty()) {
            say(Text("请设置优先扣除！"));
            return std::nullopt;
        }
        // The price was given a value at the top, even if an empty one, so it can be read here
        // without a test. The card list asks for it before the name; the other lists leave it to
        // the money check below.
        if (item.sellingPrice->IsEmpty()) {
            say(Text("请设置销售价格！"));
            return std::nullopt;
        }
        if (refuses(TypedAmount::NameRefusal("项目名称", textOf(cardNameEdit, EditBoxEx::kText)))) {
            return std::nullopt;
        }
        item.serviceType = Text("办卡套餐");
        item.projectName = textOf(cardNameEdit, EditBoxEx::kText);
        item.priceUnit = textOf(cardUnitCombo, ComboBoxEx::kText);
        item.rechargeAmount = textOf(cardRechargeEdit, EditBoxEx::kText);
        item.giftAmount = textOf(cardGiftEdit, EditBoxEx::kText);
        item.consumptionAmount = textOf(cardConsumptionEdit, EditBoxEx::kText);
        item.priorityDeduction = textOf(cardPriorityCombo, ComboBoxEx::kText);
        break;
    }
    // The figures, top to bottom as the editor shows them; each goes without the blanks around it. The prices are
    // money; a card's quantities are money on a card counted in 元 and whole uses on any other.
    const bool moneyCard = item.priceUnit == Text("元");
    // Each entry points into the item, so the loop can skip the figures this list lacks and write
    // the cleaned ones back in place. A registration fee has just the two prices to check. A card
    // whose unit is 元 has its three quantities checked as money; with 次 as the unit they are
    // checked as counts.
    const struct
    {
        const char* box;
        std::optional<Text>* value;
        bool money;
    } figures[] = {
        {"成本价格", &item.costPrice, true},
        {"销售价格", &item.sellingPrice, true},
        {"充值数量", &item.rechargeAmount, moneyCard},
        {"赠送数量", &item.giftAmount, moneyCard},
        {"消费数量", &item.consumptionAmount, moneyCard},
    };
    for (const auto& [box, value, money] : figures) {
        if (!value->has_value()) {
            continue;
        }
        // The check comes before the value is taken, so a text that is refused is not rewritten,
        // and the notice can name its box.
        if (refuses(money ? TypedAmount::MoneyRefusal(Text(box), **value)
                          : TypedAmount::CountRefusal(Text(box), **value, 0))) {
            return std::nullopt;
        }
        *value = TypedAmount::Value(**value);
    }
    return item;
}

int32_t FeeListsPart::onSave(FeeList list)
{
    // A press while a save is on its way is dropped before the editor is read, so it brings up no
    // notice about a box.
    if (m_save.Busy()) {
        return 0;
    }
    FeeListControls& c = Of(list);
    // Has to be read before the hold below, which is given another caption for the button. A
    // caption that is neither of the two modes sends nothing.
    const Text caption = textOf(c.saveButton, ButtonEx::kCaption);
    const bool adding = caption == Text(kAddCaption);
    if (!adding && caption != Text(kSaveCaption)) {
        return 0;
    }
    const std::optional<ServiceItem> item = itemFromEditor(list);
    if (!item) {
        return 0;
    }
    // Nothing about the save is recorded until the guard has taken it. Were m_saved set earlier, a
    // press that is refused here could turn the answer to the save before it towards the wrong
    // editor.
    if (!m_save.Begin(adding ? "outpatient_8008" : "outpatient_8011", item->projectName.value_or(Text()))) {
        return 0;
    }
    m_saved = list;
    m_editors[static_cast<size_t>(list)].Sent();
    holdOf(list).Hold(kSaving);
    // Kept after the request has left: feesListed compares the editor with this text to learn
    // whether anything was typed since.
    m_sent = ServiceItemJson(*item);
    // The label is filled when an item is opened for a change and is not cleared for a new one, so
    // it may still show an earlier ID. It is used below only for a change.
    const Text id = textOf(c.idLabel, LabelEx::kText);
    // A new item shows as a row its list did not hold, which it can say only once it has been read.
    if (adding && m_read[static_cast<size_t>(list)]) {
        // The IDs listed before the save are what set the new row apart from an equal one. With 7
        // and 9 listed, a row 12 with the cells sent can be the new item, while a row 9 with the
        // same cells was there already.
        m_saveLookout.Addition(FeeCells(list, m_sent), IdsOf(listedFees(list)));
    } else if (adding) {
        // With the list unread its cache cannot say which rows are old, and any equal row would
        // pass for the new one. The lookout also must not go on looking for an earlier save.
        m_saveLookout.Forget();
    } else {
        // Takes the cells as they were when the editor opened and as they were sent, so that the
        // row with this ID can be seen to show the one or the other.
        m_saveLookout.Change(id, FeeCells(list, m_opened[static_cast<size_t>(list)]), FeeCells(list, m_sent));
    }
    if (adding) {
        Request_outpatient_8008(m_sent);
    } else {
        Request_outpatient_8011(id, m_sent);
    }
    return 0;
}

int32_t FeeListsPart::onDeleteConfirm(FeeList list)
{
    // While a deletion is on its way the press changes nothing: the box stays open and keeps its
    // row, so it can be confirmed later.
    if (m_delete.Busy()) {
        return 0;
    }
    FeeListControls& c = Of(list);
    const TextArray& rows = FeeRows(list);
    // The whole row text has to be in the cache still, not just its ID. If the list was refilled
    // while the box was open and the item's price went from 10 to 12, the text no longer matches:
    // the box closes and nothing is deleted, as the person agreed to delete what was shown.
    const bool listed = !c.toDelete.IsEmpty() && std::find(rows.begin(), rows.end(), c.toDelete) != rows.end();
    if (listed) {
        if (m_delete.Begin("outpatient_8010", ParseServiceItem(c.toDelete).id)) {
            // Set once the guard has taken the deletion, for the reply and the later readings of
            // the list go by it.
            m_deleted = list;
            m_deleteLookout.Deletion(ParseServiceItem(c.toDelete).id);
            Request_outpatient_8010(FeeListKind(list), ParseServiceItem(c.toDelete).id);
        }
    }
    c.deleteBox.SetVisual(false);
    c.toDelete = Text();
    return 0;
}

void FeeListsPart::fillEditor(FeeList list, const ServiceItem& item)
{
    FeeListControls& c = Of(list);
    // This is where onSave finds the ID to send with a change.
    c.idLabel.SetAttribute(LabelEx::kText, item.id);
    setEdit(c.costEdit, item.costPrice);
    setEdit(c.saleEdit, item.sellingPrice);
    switch (list) {
    case FeeList::Registration:
        setCombo(registrationDepartmentCombo, item.departmentName);
        setCombo(registrationDoctorCombo, item.fullName);
        break;
    case FeeList::Treatment:
        // A type that is neither of the two leaves both buttons as they stand.
        if (item.serviceType == Text("治疗费") || item.serviceType == Text("理疗费")) {
            treatmentRadio.SetAttribute(RadioBoxEx::kState, item.serviceType == Text("治疗费") ? 1 : 0);
            physiotherapyRadio.SetAttribute(RadioBoxEx::kState, item.serviceType == Text("理疗费") ? 1 : 0);
        }
        setEdit(treatmentNameEdit, item.projectName);
        setCombo(treatmentUnitCombo, item.priceUnit);
        break;
    case FeeList::Other:
        setEdit(otherNameEdit, item.projectName);
        setCombo(otherUnitCombo, item.priceUnit);
        break;
    case FeeList::CardPackage:
        setEdit(cardNameEdit, item.projectName);
        setEdit(cardRechargeEdit, item.rechargeAmount);
        setEdit(cardGiftEdit, item.giftAmount);
        setEdit(cardConsumptionEdit, item.consumptionAmount);
        setCombo(cardUnitCombo, item.priceUnit);
        setCombo(cardPriorityCombo, item.priorityDeduction);
        break;
    }
}

// Has to name each input box that fillEditor writes for the list. A box left out would not be put
// back by onAdd and would carry a changed item's value into the next new one. The attribute goes
// with the box because a radio button keeps its state where the others keep a text. The ID label
// is not an input and is left out.
std::vector<std::pair<ExuiControl*, int32_t>> FeeListsPart::editorBoxes(FeeList list)
{
    FeeListControls& c = Of(list);
    std::vector<std::pair<ExuiControl*, int32_t>> boxes = {{&c.costEdit, EditBoxEx::kText},
                                                           {&c.saleEdit, EditBoxEx::kText}};
    switch (list) {
    case FeeList::Registration:
        boxes.insert(
            boxes.end(),
            {{&registrationDepartmentCombo, ComboBoxEx::kText}, {&registrationDoctorCombo, ComboBoxEx::kText}});
        break;
    case FeeList::Treatment:
        boxes.insert(boxes.end(),
                     {{&treatmentRadio, RadioBoxEx::kState},
                      {&physiotherapyRadio, RadioBoxEx::kState},
                      {&treatmentNameEdit, EditBoxEx::kText},
                      {&treatmentUnitCombo, ComboBoxEx::kText}});
        break;
    case FeeList::Other:
        boxes.insert(boxes.end(), {{&otherNameEdit, EditBoxEx::kText}, {&otherUnitCombo, ComboBoxEx::kText}});
        break;
    case FeeList::CardPackage:
        boxes.insert(boxes.end(),
                     {{&cardNameEdit, EditBoxEx::kText},
                      {&cardRechargeEdit, EditBoxEx::kText},
                      {&cardGiftEdit, EditBoxEx::kText},
                      {&cardConsumptionEdit, EditBoxEx::kText},
                      {&cardUnitCombo, ComboBoxEx::kText},
                      {&cardPriorityCombo, ComboBoxEx::kText}});
        break;
    }
    return boxes;
}

void FeeListsPart::noteBlankEditor(FeeList list)
{
    std::vector<BlankBox>& blank = m_blankEditors[static_cast<size_t>(list)];
    // An empty vector means not yet noted. Each editor has at least the two price boxes, so after
    // the first call it is no longer empty, and later calls cannot replace the layout's values
    // with typed ones.
    if (!blank.empty()) {
        return;
    }
    for (const auto& [box, attribute] : editorBoxes(list)) {
        blank.push_back({box, attribute, box->GetAttribute(attribute)});
    }
}

// The event's values carry the code of what happened first, the grid row at 1 and the element
// within the cell at 3. An edit click opens the editor on the row's item; a delete click only
// places and shows the box that asks, and the request waits for onDeleteConfirm.
int32_t FeeListsPart::onGridElement(FeeList list, const ControlEventArgs& args)
{
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    FeeListControls& c = Of(list);
    const int32_t row = args.values[1];
    const int32_t element = args.values[3];
    // Kept before the row is checked, so a click in the header leaves 0 here.
    actionRow = row;
    const TextArray& rows = FeeRows(list);
    // The header row's cells have button elements too, without captions: they stand for no item.
    if (row < 1 || static_cast<size_t>(row) > rows.Count()) {
        return 0;
    }
    // The grid counts its header as row 0, so grid row 1 is cache entry 0: with three items, rows
    // 1 to 3 get this far and read entries 0 to 2.
    const Text entry = rows.Get(static_cast<size_t>(row - 1));
    if (element == AdminGrids::kEditElement) {
        // Filling the editor now would overwrite the item on its way, which is to stay shown as
        // sent.
        if (holdOf(list).Held()) {
            return 0;
        }
        m_editors[static_cast<size_t>(list)].Opened();
        c.window.SetRect((m_host.ScreenWidth() - c.window.GetWidth()) / 2,
                         (m_host.ScreenHeight() - c.window.GetHeight()) / 2,
                         c.windowWidth,
                         c.windowHeight);
        c.window.SetVisual(true);
        c.saveButton.SetAttribute(ButtonEx::kCaption, Text(kSaveCaption));
        noteBlankEditor(list);
        // Tells the next onAdd that the boxes hold an existing item and have to be put back to the
        // layout's values.
        m_holdsItem[static_cast<size_t>(list)] = true;
        // A copy of the row as it was at the opening. A refill of the list may replace the cached
        // row while the editor is open, and onSave still needs the earlier cells to tell a change
        // from none.
        m_opened[static_cast<size_t>(list)] = entry;
        fillEditor(list, ParseServiceItem(entry));
        m_save.Release();
    } else if (element == AdminGrids::kDeleteElement) {
        const AdminGrids::DeleteBoxPlace at =
            AdminGrids::DeleteBoxOf(AdminGrids::ListOfFees(list), c.grid.GetWidth(), row);
        place(c.deleteBox, at.box);
        place(c.deleteConfirm, at.confirm);
        place(c.deleteCancel, at.cancel);
        c.deleteBox.SetVisual(true);
        // Keeps the row's text and not its number, since a refill of the list can put another item
        // at the same number.
        c.toDelete = entry;
        m_delete.Release();
    }
    return 0;
}

// The editor the save was sent from goes once the clinic took it, unless it was opened since for another entry.
void FeeListsPart::closeSavedEditor()
{
    // onSave marks the editor as sent and each opening marks it as opened. If the person saves one
    // item, closes the window and opens another before the answer comes, the window belongs to the
    // second item and stays.
    if (m_editors[static_cast<size_t>(m_saved)].HoldsSent()) {
        Of(m_saved).window.SetVisual(false);
    }
}

// A reply that is not the one its guard waits for answers a request whose result the person was told is unknown (or
// none of this desk's): it touches no editor, only the list that shows what the clinic did.
void FeeListsPart::lateReply(const ServerReply& reply, bool done, FeeList list)
{
    if (done) {
        AskList(list);
    }
    PressGuard::TellLate(reply, done);
}

// The list a change lands in is the one its reply names; a reply that names none lands in the list of the editor it
// was sent from.
void FeeListsPart::OnReply_outpatient_8008(const ServerReply& reply)
{
    const bool done = AdminReplySucceeded(reply);
    // The type the reply names is an item's, so it is first turned into the kind of its list.
    const FeeList list = FeeListOfKind(FeeListKindOfServiceType(AdminReplyServiceType(reply))).value_or(m_saved);
    // The guard decides whether this is the answer it waits for. If not, the hold and the editor
    // are left alone, for they may belong to a newer save by now.
    if (!m_save.End(reply, done)) {
        lateReply(reply, done, list);
        return;
    }
    // The hold is that of the editor the save came from, even where the reply names another list
    // to refresh. It goes after a refusal too: the editor then stays open with what was typed,
    // ready to be corrected and sent again.
    holdOf(m_saved).LetGo();
    if (done) {
        closeSavedEditor();
        AskList(list);
    }
}

// Its editor's contents stay until the person closes it or opens it anew: a list refill, whoever asked for it, closes
// no editor, so that one typed into after a late reply or a result that is unknown keeps what it holds.
//
// The list filled is the one its request asked for, whether or not the reply repeats its kind; a reply that names
// another kind fills nothing.
void FeeListsPart::OnReply_outpatient_8009(const ServerReply& reply)
{
    // The request's record holds the kind that was asked for. Without a request, or with a kind
    // that is no fee list's, there is no list to fill.
    const std::optional<FeeList> list = reply.request ? FeeListOfKind(reply.request->record) : std::nullopt;
    if (!list) {
        return;
    }
    const Text named = AdminReplyServiceType(reply);
    std::optional<TextArray> rows = ParseAdminList(reply);
    // When the rows cannot be read, cache and grid both keep what they had. A list read as empty
    // is another matter: it does empty them.
    if (rows && (named.IsEmpty() || named == reply.request->record)) {
        TextArray& cache = FeeRows(*list);
        // Cache and grid are replaced together and in the same order, because onGridElement finds
        // an item by the number of its grid row.
        cache = std::move(*rows);
        std::vector<TextArray> cells;
        for (const Text& row : cache) {
            cells.push_back(FeeCells(*list, row));
        }
        AdminGrids::FillRows(Of(*list).grid, cells);
        // Comes after the cache is replaced, since feesListed reads the rows from there and not
        // from the reply.
        feesListed(*list, reply);
    }
    ListRequest& request = m_feeLists[static_cast<size_t>(*list)];
    // Stands outside the check above: a reply that filled nothing still ends the request it
    // answers, or the list would go on counting as on its way.
    if (request.Answers(reply)) {
        request.Done(reply);
    }
}

void FeeListsPart::feesListed(FeeList list, const ServerReply& reply)
{
    // From now on the cache tells which items the clinic already had, so onSave can recognise an
    // addition by its new row.
    m_read[static_cast<size_t>(list)] = true;
    const std::vector<ListedRow> rows = listedFees(list);
    // Rows are read for a result only while the guard is in doubt, and only in the list the save
    // came from; otherwise the save's own reply settles it.
    if (list == m_saved && m_save.InDoubt()) {
        const ListOutcome saved = m_saveLookout.Read(reply, rows, true);
        if (saved == ListOutcome::Done) {
            m_saveLookout.Forget();
        }
        // While the rows settle nothing the guard stays in doubt, and a later reading of the list
        // gets another try.
        if (saved != ListOutcome::Unknown) {
            // Only an editor that still holds the item sent, nothing typed since, closes: what the reply would do.
            const std::optional<ServiceItem> shown =
                saved == ListOutcome::Done && Of(list).window.GetVisual() ? itemFromEditor(list, false) : std::nullopt;
            // Both texts come from itemFromEditor and ServiceItemJson, so an untouched editor
            // gives the same text again, even where blanks were typed around a price. A closed
            // window, or boxes that no longer pass the checks, give no item and nothing is closed.
            if (shown && ServiceItemJson(*shown) == m_sent) {
                closeSavedEditor();
            }
            m_save.Found(saved == ListOutcome::Done);
        }
    }
    // Looked at apart from the save: when both were sent from this list, one reading can settle
    // both.
    if (list == m_deleted && m_delete.InDoubt()) {
        const ListOutcome deleted = m_deleteLookout.Read(reply, rows, true);
        if (deleted == ListOutcome::Done) {
            m_deleteLookout.Forget();
        }
        if (deleted != ListOutcome::Unknown) {
            m_delete.Found(deleted == ListOutcome::Done);
        }
    }
}

void FeeListsPart::OnReply_outpatient_8010(const ServerReply& reply)
{
    const bool done = AdminReplySucceeded(reply);
    // The name in this reply is looked up as a list's kind directly, which is the form
    // onDeleteConfirm sends; OnReply_outpatient_8008 has to convert an item's type first.
    const FeeList list = FeeListOfKind(AdminReplyServiceType(reply)).value_or(m_deleted);
    if (!m_delete.End(reply, done)) {
        lateReply(reply, done, list);
        return;
    }
    // The delete box closed at the confirm, so all that is left is to refresh the list. After a
    // refusal the list is still as it was and is not asked for.
    if (done) {
        AskList(list);
    }
}

// A change is answered as a new item is: its own editor closes, its list is asked for again.
void FeeListsPart::OnReply_outpatient_8011(const ServerReply& reply)
{
    // Works for both because additions and changes go through the same guard and the same m_saved.
    OnReply_outpatient_8008(reply);
}
