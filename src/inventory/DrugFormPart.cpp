#include "inventory/DrugFormPart.h"

#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/DrugForm.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "inventory/InventoryGrids.h"
#include "shell/api/PageHost.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"

#include <initializer_list>

namespace {

constexpr int32_t kNoticeMs = 2000;
// How often a duplicate check that waits for the connection looks whether it is back.
constexpr int32_t kConnectionLookMs = 200;
// A notice of what the clinic did with a save that no form waits for: a sentence to read.
constexpr int32_t kLateNoticeMs = 4000;
// The calendar inside the form, above the two date boxes and over the right-hand column. A form too narrow to
// hold it there, or cut by the page's right edge, has it over the left-hand column instead.
constexpr int32_t kCalendarLeft = 405;
constexpr int32_t kNarrowCalendarLeft = 10;
constexpr int32_t kCalendarWidth = 390;
constexpr int32_t kCalendarHeight = 285;
constexpr int32_t kCalendarTops[2] = {73, 118};

} // namespace

DrugFormPart::DrugFormPart(PageHost& host,
                           FilterPanelEx& cover,
                           ExuiControl& noticeAnchor,
                           std::function<void()> reloadDrugList,
                           std::function<void()> refreshCatalogue)
    : m_host(host)
    , m_cover(cover)
    , m_noticeAnchor(noticeAnchor)
    , m_reloadDrugList(std::move(reloadDrugList))
    , m_refreshCatalogue(std::move(refreshCatalogue))
    , m_save(host, {&drugSaveButton})
    , m_detail(host, "outpatient_6006", RecordLookUp::Input::Kept)
    , m_duplicateCheck(host, "outpatient_6002")
{
    m_save.OnResultUnknown([this] {
        m_lookout.ResultUnknown();
        showCatalogueForUnknownResult();
    });
    // While the save is in doubt the catalogue is asked again where it stands.
    m_save.OnRecheck([this] { m_refreshCatalogue(); });
    m_detail.OnNoAnswer([this] { detailNotRead(); });
    m_duplicateCheck.OnNoAnswer([this] { duplicateNotChecked(true); });
}

void DrugFormPart::RegisterActions(ControlActionTable& actions)
{
    using K = ControlEventKind;
    actions.Add(K::RadioBoxChecked, markupPriceRadio, this, &DrugFormPart::onMarkupPriceChecked);
    actions.Add(K::RadioBoxChecked, fixedPriceRadio, this, &DrugFormPart::onFixedPriceChecked);
    actions.Add(K::ButtonClicked, drugSaveButton, this, &DrugFormPart::onSave);
    actions.Add(K::EditBoxTextChanged, drugNameEdit, this, &DrugFormPart::onNameOrOriginChanged);
    actions.Add(K::EditBoxTextChanged, drugOriginEdit, this, &DrugFormPart::onNameOrOriginChanged);
    actions.Add(K::EditBoxTextChanged, drugCostEdit, this, &DrugFormPart::onCostOrMarkupChanged);
    actions.Add(K::EditBoxTextChanged, drugMarkupEdit, this, &DrugFormPart::onCostOrMarkupChanged);
    actions.Add(K::EditBoxFocusChanged, productionDateEdit, [this](const ControlEventArgs& args) {
        return onDateBoxFocus(args, 0);
    });
    actions.Add(K::EditBoxFocusChanged, expiryDateEdit, [this](const ControlEventArgs& args) {
        return onDateBoxFocus(args, 1);
    });
    actions.Add(K::CalendarDateChanged, drugDateCalendar, this, &DrugFormPart::onCalendarDate);
    actions.Add(K::ButtonClicked, calendarCloseButton, [this](const ControlEventArgs&) {
        drugDateCalendar.SetVisual(false);
        return 0;
    });
    actions.Add(K::ButtonClicked, continueAddingButton, [this](const ControlEventArgs&) {
        drugStatusBox.SetVisual(false);
        InitNewDrugDialog();
        return 0;
    });
    actions.Add(K::ButtonClicked, drugCancelButton, [this](const ControlEventArgs&) {
        Close();
        return 0;
    });
    actions.Add(K::PictureBoxClicked, drugFormCloseButton, [this](const ControlEventArgs&) {
        Close();
        return 0;
    });
    // Closing the outcome of an addition shows the catalogue with the new drug. A refusal's outcome steps aside
    // from the form instead, whose entry is there to be put right.
    actions.Add(K::PictureBoxClicked, drugStatusCloseButton, [this](const ControlEventArgs&) {
        if (drugFailurePicture.GetVisual() && !m_detailPending) {
            drugStatusBox.SetVisual(false);
            return 0;
        }
        Close();
        m_reloadDrugList();
        return 0;
    });
}

void DrugFormPart::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_6000", this, &DrugFormPart::OnReply_outpatient_6000);
    replies.Add("outpatient_6002", this, &DrugFormPart::OnReply_outpatient_6002);
    replies.Add("outpatient_6006", this, &DrugFormPart::OnReply_outpatient_6006);
    replies.Add("outpatient_6007", this, &DrugFormPart::OnReply_outpatient_6007);
}

Text DrugFormPart::text(const ExuiControl& control, int32_t attribute) const
{
    return control.GetAttribute(attribute).ToText();
}

bool DrugFormPart::changeMode() const
{
    return text(drugSaveButton, ButtonEx::kCaption) == Text(kChangeCaption);
}

void DrugFormPart::InitNewDrugDialog()
{
    // A new drug has no ID yet: the label reads as the layout has it, not the ID of the drug shown last.
    drugIdLabel.SetAttribute(LabelEx::kText, Text("药品ID"));
    m_showsSent = false;
    for (EditBoxEx* box : {&drugNameEdit, &acronymEdit}) {
        box->SetAttribute(EditBoxEx::kText, Text());
    }
    specificationCombo.SetAttribute(ComboBoxEx::kText, Text("1000g/袋"));
    saleUnitEdit.SetAttribute(EditBoxEx::kText, Text("g"));
    for (EditBoxEx* box : {&drugOriginEdit, &effectEdit, &usageEdit}) {
        box->SetAttribute(EditBoxEx::kText, Text());
    }
    lossRateEdit.SetAttribute(EditBoxEx::kText, Text("5"));
    manufacturerEdit.SetAttribute(EditBoxEx::kText, Text());
    externalSaleCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
    drugMarkupEdit.SetAttribute(EditBoxEx::kText, Text("5"));
    drugCostEdit.SetAttribute(EditBoxEx::kText, Text("0"));
    pricingValueBox.SetAttribute(EditBoxEx::kText, Text("0"));
    stockEdit.SetAttribute(EditBoxEx::kText, Text("0"));
    const auto today = DrugForm::LocalToday();
    productionDateEdit.SetAttribute(EditBoxEx::kText, DrugForm::FormatDateBox(today));
    expiryDateEdit.SetAttribute(EditBoxEx::kText, DrugForm::FormatDateBox(DrugForm::ThreeYearsLater(today)));
    drugSaveButton.SetAttribute(ButtonEx::kCaption, Text(kAddCaption));
    m_save.Release();
    drugSaveButton.SetDisabled(m_save.Pending());
    drugFormTitle.SetAttribute(LabelEx::kText, Text("新增药品（中药饮品）"));
}

void DrugFormPart::OpenForChange(const Text& herbid, const Text& name)
{
    if (m_keptChange && m_keptChange->herbid == herbid) {
        switch (reopenKept(*m_keptChange, true)) {
        case KeptChoice::Keep:
            return;
        case KeptChoice::PutOff:
            Close();
            return;
        case KeptChoice::Drop:
            // The drug is read again as the clinic holds it.
            m_keptChange.reset();
            m_keptChangeNotDone = false;
            break;
        }
    }
    m_showsSent = false;
    // Change mode from the first moment: a save before the drug has arrived cannot add it a second time.
    m_save.Release();
    drugSaveButton.SetAttribute(ButtonEx::kCaption, Text(kChangeCaption));
    drugSaveButton.SetDisabled(true);
    // The title says what the form does: the layout's "新增药品" would read as adding a second drug.
    drugFormTitle.SetAttribute(LabelEx::kText, Text("修改药品（中药饮品）"));
    duplicateLabel.SetVisual(false);
    drugDateCalendar.SetVisual(false);
    // Until the drug comes the form holds its ID and nothing else: none of the drug shown before.
    drugIdLabel.SetAttribute(LabelEx::kText, herbid);
    clearContents();
    setContentsEnabled(false);
    drugWaitingPicture.SetVisual(true);
    drugSuccessPicture.SetVisual(false);
    drugFailurePicture.SetVisual(false);
    continueAddingButton.SetVisual(false);
    drugStatusLabel.SetAttribute(LabelEx::kText, Text("正在读取药品信息..."));
    drugStatusLabel.SetVisual(true);
    drugStatusBox.SetRect(245, 130, 310, 240);
    drugStatusBox.SetVisual(true);
    m_cover.SetVisual(true);
    drugFormWindow.SetVisual(true);
    m_detailPending = true;
    m_pickedName = name;
    if (!m_detail.Ask(herbid, [&] { Request_outpatient_6006(herbid); })) {
        detailNotRead();
    }
}

void DrugFormPart::detailNotRead()
{
    Close();
    Notification::PopUp(m_noticeAnchor,
                        Text("修改药品"),
                        Text("没有读到药品“") + m_pickedName + Text("”的信息，请再点一次“编辑”。"),
                        Text(),
                        1,
                        kLateNoticeMs);
}

void DrugFormPart::clearContents()
{
    for (EditBoxEx* box : {&drugNameEdit,
                           &acronymEdit,
                           &saleUnitEdit,
                           &drugOriginEdit,
                           &effectEdit,
                           &usageEdit,
                           &lossRateEdit,
                           &manufacturerEdit,
                           &drugMarkupEdit,
                           &drugCostEdit,
                           &pricingValueBox,
                           &stockEdit,
                           &productionDateEdit,
                           &expiryDateEdit,
                           &storageEdit}) {
        box->SetAttribute(EditBoxEx::kText, Text());
    }
    specificationCombo.SetAttribute(ComboBoxEx::kText, Text());
    SetAttribute_RadioBoxEx(fixedPriceRadio, 8, 0);
    SetAttribute_RadioBoxEx(markupPriceRadio, 8, 0);
}

void DrugFormPart::setContentsEnabled(bool enabled)
{
    for (ExuiControl* box : std::initializer_list<ExuiControl*>{&drugNameEdit,
                                                                &acronymEdit,
                                                                &specificationCombo,
                                                                &saleUnitEdit,
                                                                &drugOriginEdit,
                                                                &effectEdit,
                                                                &usageEdit,
                                                                &lossRateEdit,
                                                                &manufacturerEdit,
                                                                &externalSaleCombo,
                                                                &fixedPriceRadio,
                                                                &markupPriceRadio,
                                                                &drugMarkupEdit,
                                                                &drugCostEdit,
                                                                &stockEdit,
                                                                &productionDateEdit,
                                                                &expiryDateEdit,
                                                                &storageEdit}) {
        box->SetDisabled(!enabled);
    }
    // Under 进价加成 the retail price is worked out, never typed.
    pricingValueBox.SetDisabled(!enabled || markupPriceRadio.GetAttribute(8).ToInt() == 1);
}

bool DrugFormPart::ReopenKeptAddition()
{
    if (!m_keptAddition) {
        return false;
    }
    switch (reopenKept(*m_keptAddition, false)) {
    case KeptChoice::Keep:
        // Stored meanwhile, the drug is marked a duplicate, and saving it again is refused as any duplicate is.
        checkDuplicate();
        return true;
    case KeptChoice::PutOff:
        Close();
        return true;
    case KeptChoice::Drop:
        m_keptAddition.reset();
        m_keptAdditionNotDone = false;
        break;
    }
    return false;
}

// The entry stands in the form behind the box that names it; kept, it stays in doubt (asked about at every
// reopening) until it is sent again, so that no opening of another drug or a new one drops it unasked.
DrugFormPart::KeptChoice DrugFormPart::reopenKept(const DrugItem& kept, bool change)
{
    m_showsSent = false;
    m_save.Release();
    duplicateLabel.SetVisual(false);
    drugDateCalendar.SetVisual(false);
    drugSaveButton.SetAttribute(ButtonEx::kCaption, Text(change ? kChangeCaption : kAddCaption));
    drugSaveButton.SetDisabled(m_save.Pending());
    drugFormTitle.SetAttribute(LabelEx::kText, Text(change ? "修改药品（中药饮品）" : "新增药品（中药饮品）"));
    drugIdLabel.SetAttribute(LabelEx::kText, change ? kept.herbid : Text("药品ID"));
    fillForm(kept);
    show();
    const Text drug = kept.name + (kept.origin.IsEmpty() ? Text() : Text("（") + kept.origin + Text("）"));
    // The catalogue may have shown since that the clinic did not do it: the entry is then offered to be sent again.
    const bool notDone = change ? m_keptChangeNotDone : m_keptAdditionNotDone;
    Text question;
    if (notDone) {
        question = change ? Text("上次修改药品时诊所没有办理，那次修改没有保存。\n表单中是那次修改的药品：") + drug
                                + Text("。\n可保留这些修改再保存，或重新读取药品。")
                          : Text("上次新增药品时诊所没有办理，这个药品没有新增。\n表单中是那次新增的药品：") + drug
                                + Text("。\n可保留这个药品再新增，或清空表单。");
    } else {
        question =
            change
                ? Text("上次修改药品时没有收到诊所的答复，那次修改可能已经保存。\n表单中是那次修改的药品：") + drug
                      + Text("。\n请先在药品目录中查看：修改已在目录中，请重新读取药品；没有，可保留这些修改再保存。")
                : Text("上次新增药品时没有收到诊所的答复，这个药品可能已经新增。\n表单中是那次新增的药品：") + drug
                      + Text("。\n请先在药品目录中查看：已有这个药品，请清空表单；没有，可保留这个药品再新增。");
    }
    const Text title =
        notDone ? Text(change ? "修改没有办理" : "新增没有办理") : Text(change ? "修改结果未知" : "新增结果未知");
    const int32_t chosen = MessageBox::Show(
        title, question, Text(change ? "保留这些修改&&重新读取药品&&取消" : "保留这个药品&&清空表单&&取消"));
    switch (chosen) {
    case 0:
        return KeptChoice::Keep;
    case 1:
        return KeptChoice::Drop;
    default:
        return KeptChoice::PutOff;
    }
}

void DrugFormPart::show()
{
    drugStatusBox.SetVisual(false);
    // The cover first: a control shown is raised over its siblings.
    m_cover.SetVisual(true);
    drugFormWindow.SetVisual(true);
}

void DrugFormPart::showCatalogueForUnknownResult()
{
    letGoAfterSave();
    if (!m_steppedAside) {
        m_steppedAside = true;
        (m_sentChange ? m_keptChange : m_keptAddition) = m_sentDrug;
        (m_sentChange ? m_keptChangeNotDone : m_keptAdditionNotDone) = false;
        Close();
    }
    m_refreshCatalogue();
}

void DrugFormPart::Close()
{
    drugStatusBox.SetVisual(false);
    drugFormWindow.SetVisual(false);
    drugDateCalendar.SetVisual(false);
    m_cover.SetVisual(false);
    m_showsSent = false;
    if (m_detailPending) {
        // The drug never came: its boxes take typing again for the next drug, new or picked.
        m_detailPending = false;
        m_detail.Done();
        setContentsEnabled(true);
    }
}

DrugItem DrugFormPart::shownDrug() const
{
    DrugItem drug;
    // A new drug has no identifier yet; the label may still hold the one of the drug last loaded.
    drug.herbid = changeMode() ? text(drugIdLabel, LabelEx::kText) : Text();
    drug.name = text(drugNameEdit, EditBoxEx::kText);
    drug.acronym = text(acronymEdit, EditBoxEx::kText);
    drug.drugType = Text("中药饮片");
    drug.specifications = text(specificationCombo, ComboBoxEx::kText);
    drug.saleUnit = text(saleUnitEdit, EditBoxEx::kText);
    drug.origin = text(drugOriginEdit, EditBoxEx::kText);
    drug.effect = text(effectEdit, EditBoxEx::kText);
    drug.ausage = text(usageEdit, EditBoxEx::kText);
    drug.lossRate = text(lossRateEdit, EditBoxEx::kText);
    drug.supplierId = text(manufacturerEdit, EditBoxEx::kText);
    drug.external =
        Text::FromInt(static_cast<int32_t>(externalSaleCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt()));
    if (fixedPriceRadio.GetAttribute(8).ToInt() == 1) {
        drug.pricingMethod = Text("固定售价");
    } else if (markupPriceRadio.GetAttribute(8).ToInt() == 1) {
        drug.pricingMethod = Text("进价加成");
    }
    drug.markupPercentage = text(drugMarkupEdit, EditBoxEx::kText);
    drug.purchasePrice = text(drugCostEdit, EditBoxEx::kText);
    drug.salePrice = text(pricingValueBox, EditBoxEx::kText);
    drug.stockQuantity = text(stockEdit, EditBoxEx::kText);
    drug.productionDate = text(productionDateEdit, EditBoxEx::kText);
    drug.expirationDate = text(expiryDateEdit, EditBoxEx::kText);
    drug.storageConditions = text(storageEdit, EditBoxEx::kText);
    return drug;
}

void DrugFormPart::refuse(const Text& title, const Text& message)
{
    Notification::PopUp(drugFormWindow, title, message, Text("确定&&取消"), 1, kNoticeMs);
}

int32_t DrugFormPart::onSave(const ControlEventArgs& /*args*/)
{
    if (m_save.Busy() || m_detailPending) {
        return 0;
    }
    if (duplicateLabel.GetVisual()) {
        refuse(Text("新增药品"), Text("药品重复了（药品名称+产地）！"));
        return 0;
    }
    // Nothing has said whether this name and origin are a duplicate: they are checked now, and the drug is added
    // once the answer is there.
    if (m_duplicateUnchecked && !changeMode()) {
        refuse(Text("新增药品"), Text("还没有核对药品是否重复（药品名称+产地），正在核对，核对后再点击新增药品。"));
        if (m_host.ServerConnected()) {
            m_duplicateAskedAgain = true;
            askDuplicate();
        }
        return 0;
    }
    const Text title("新增药材");
    if (text(drugNameEdit, EditBoxEx::kText).IsEmpty()) {
        refuse(title, Text("请输入药材名称！"));
        return 0;
    }
    if (text(acronymEdit, EditBoxEx::kText).IsEmpty()) {
        refuse(title, Text("请输入名称简码（建议全称的首字母）！"));
        return 0;
    }
    if (text(saleUnitEdit, EditBoxEx::kText).IsEmpty()) {
        refuse(title, Text("请输入剂量单位（一般为g）！"));
        return 0;
    }
    if (text(specificationCombo, ComboBoxEx::kText).IsEmpty()) {
        refuse(title, Text("请输入规格（一般为1000g/袋）！"));
        return 0;
    }
    Text refusal;
    const std::optional<DrugItem> sent = DrugForm::ToSent(shownDrug(), &refusal);
    if (!sent) {
        refuse(title, refusal);
        return 0;
    }
    const bool changing = changeMode();
    if (!changing && text(drugSaveButton, ButtonEx::kCaption) != Text(kAddCaption)) {
        return 0;
    }
    if (!m_save.Begin(changing ? "outpatient_6007" : "outpatient_6000", sent->name)) {
        return 0;
    }
    drugWaitingPicture.SetVisual(true);
    drugSuccessPicture.SetVisual(false);
    drugFailurePicture.SetVisual(false);
    continueAddingButton.SetVisual(false);
    drugStatusLabel.SetAttribute(LabelEx::kText, Text(changing ? "正在修改药品..." : "正在新增药品..."));
    drugStatusBox.SetRect(245, 130, 310, 240);
    drugStatusBox.SetVisual(true);
    m_sentChange = changing;
    m_sentDrug = shownDrug();
    // Sent again, the entry kept from a save in doubt is the one on its way now.
    if (changing && m_keptChange && m_keptChange->herbid == m_sentDrug.herbid) {
        m_keptChange.reset();
    } else if (!changing) {
        m_keptAddition.reset();
    }
    // The catalogue tells a new drug by a row it did not hold, which it can say only once it has been read, and a
    // change by the row of the drug as the clinic sent it for the change.
    m_sentSearch = m_catalogueSearch;
    if (changing && m_loadedDrug && m_loadedDrug->herbid == sent->herbid) {
        m_lookout.Change(
            sent->herbid, InventoryGrids::ListedDrug(*m_loadedDrug).shown, InventoryGrids::ListedDrug(*sent).shown);
    } else if (!changing && m_catalogueRead) {
        m_lookout.Addition(InventoryGrids::ListedDrug(*sent).shown, m_catalogueIds);
    } else {
        m_lookout.Forget();
    }
    m_steppedAside = false;
    m_showsSent = true;
    holdForSave();
    if (changing) {
        Request_outpatient_6007(DrugItemToJson(*sent));
    } else {
        Request_outpatient_6000(DrugItemToJson(*sent));
    }
    return 0;
}

void DrugFormPart::holdForSave()
{
    drugDateCalendar.SetVisual(false);
    // The keys go to the status box, which takes none: a box disabled with the focus would hand it on to whatever
    // control comes next, outside the form.
    drugStatusBox.SetFocus();
    m_hold.Hold();
}

void DrugFormPart::letGoAfterSave()
{
    m_hold.LetGo();
}

void DrugFormPart::showStatus(bool success, const Text& message)
{
    drugWaitingPicture.SetVisual(false);
    drugSuccessPicture.SetVisual(success);
    drugFailurePicture.SetVisual(!success);
    continueAddingButton.SetVisual(success && !changeMode());
    drugStatusLabel.SetAttribute(LabelEx::kText, message);
    drugStatusLabel.SetVisual(true);
}

void DrugFormPart::tellWithoutForm(const Text& what)
{
    Notification::PopUp(m_noticeAnchor, Text(), what, Text(), 1, kLateNoticeMs);
    m_reloadDrugList();
}

bool DrugFormPart::formTakes(
    const ServerReply& reply, bool onTime, bool done, const char* doneText, const char* refusedText)
{
    if (!onTime) {
        // A late reply to a request whose result was told unknown says what became of it, and the catalogue is asked
        // again; one to a request this form did not send, or one already told, has nothing to tell or change.
        if (PressGuard::TellLate(reply, done)) {
            // Refused by the clinic's own reply, the entry kept is known not stored: offered again as such.
            const std::optional<DrugItem>& kept = m_sentChange ? m_keptChange : m_keptAddition;
            if (!done && kept && *kept == m_sentDrug) {
                (m_sentChange ? m_keptChangeNotDone : m_keptAdditionNotDone) = true;
            }
            m_reloadDrugList();
        }
        return false;
    }
    if (!m_showsSent) {
        tellWithoutForm(Text(done ? doneText : refusedText));
        return false;
    }
    return true;
}

// The status box tells the outcome only over the form of the drug sent; a late reply, or one whose form has
// been left, changes no form.
void DrugFormPart::OnReply_outpatient_6000(const ServerReply& reply)
{
    const bool added = ReplyState(reply) == Text("1");
    const bool onTime = m_save.End(reply, added);
    if (onTime) {
        letGoAfterSave();
    }
    if (!formTakes(reply, onTime, added, "药品已新增，药品目录已刷新。", "抱歉，药品新增失败！")) {
        return;
    }
    if (added) {
        showStatus(true, Text("恭喜您，药品添加成功！"));
    } else {
        showStatus(false, Text("抱歉，药品新增失败！"));
    }
}

// Only the answer for the name and origin the form holds marks it: one for a text typed before fills nothing.
void DrugFormPart::OnReply_outpatient_6002(const ServerReply& reply)
{
    if (!m_duplicateCheck.Answers(reply)) {
        return;
    }
    m_duplicateCheck.Done();
    const Text state = ReplyState(reply);
    if (state == Text("1")) {
        duplicateLabel.SetVisual(false);
    } else if (state == Text("0") && !changeMode()) {
        duplicateLabel.SetVisual(true);
    }
}

void DrugFormPart::OnReply_outpatient_6006(const ServerReply& reply)
{
    // Only the reply to the look-up of the drug picked now fills the form: one overtaken by a later pick, or naming
    // another drug, fills nothing.
    if (!m_detailPending || !m_detail.Answers(reply)) {
        return;
    }
    m_detail.Done();
    m_detailPending = false;
    drugStatusBox.SetVisual(false);
    setContentsEnabled(true);
    const std::optional<DrugItem> received = ParseDrugDetail(reply);
    if (!received) {
        // Nothing to change: the form would otherwise hold another drug's values under this one's mode.
        Close();
        Notification::PopUp(
            m_cover, Text("修改药品"), Text("未能读取药品信息，请稍后重试！"), Text("确定&&取消"), 1, kNoticeMs);
        return;
    }
    m_loadedDrug = *received;
    const DrugItem drug = DrugForm::ToShown(*received);
    drugIdLabel.SetAttribute(LabelEx::kText, drug.herbid);
    fillForm(drug);
    drugSaveButton.SetAttribute(ButtonEx::kCaption, Text(kChangeCaption));
    drugSaveButton.SetDisabled(m_save.Pending());
}

void DrugFormPart::fillForm(const DrugItem& drug)
{
    drugNameEdit.SetAttribute(EditBoxEx::kText, drug.name);
    acronymEdit.SetAttribute(EditBoxEx::kText, drug.acronym);
    specificationCombo.SetAttribute(ComboBoxEx::kText, drug.specifications);
    saleUnitEdit.SetAttribute(EditBoxEx::kText, drug.saleUnit);
    drugOriginEdit.SetAttribute(EditBoxEx::kText, drug.origin);
    effectEdit.SetAttribute(EditBoxEx::kText, drug.effect);
    usageEdit.SetAttribute(EditBoxEx::kText, drug.ausage);
    lossRateEdit.SetAttribute(EditBoxEx::kText, drug.lossRate);
    manufacturerEdit.SetAttribute(EditBoxEx::kText, drug.supplierId);
    externalSaleCombo.SetAttribute(ComboBoxEx::kChosenIndex, static_cast<int32_t>(drug.external.ToInt64()));
    // A method that is neither leaves both radios clear.
    const bool fixedPrice = drug.pricingMethod == Text("固定售价");
    const bool markupPrice = drug.pricingMethod == Text("进价加成");
    SetAttribute_RadioBoxEx(fixedPriceRadio, 8, fixedPrice ? 1 : 0);
    SetAttribute_RadioBoxEx(markupPriceRadio, 8, markupPrice ? 1 : 0);
    pricingValueBox.SetDisabled(markupPrice);
    drugMarkupEdit.SetAttribute(EditBoxEx::kText, drug.markupPercentage);
    drugCostEdit.SetAttribute(EditBoxEx::kText, drug.purchasePrice);
    pricingValueBox.SetAttribute(EditBoxEx::kText, drug.salePrice);
    stockEdit.SetAttribute(EditBoxEx::kText, drug.stockQuantity);
    productionDateEdit.SetAttribute(EditBoxEx::kText, drug.productionDate);
    expiryDateEdit.SetAttribute(EditBoxEx::kText, drug.expirationDate);
    storageEdit.SetAttribute(EditBoxEx::kText, drug.storageConditions);
}

void DrugFormPart::OnReply_outpatient_6007(const ServerReply& reply)
{
    const bool changed = ReplyState(reply) == Text("1");
    const bool onTime = m_save.End(reply);
    if (onTime) {
        letGoAfterSave();
    }
    if (!formTakes(reply, onTime, changed, "药品信息已修改，药品目录已刷新。", "药品信息修改失败！")) {
        return;
    }
    if (changed) {
        Close();
        m_reloadDrugList();
    } else {
        showStatus(false, Text("药品信息修改失败！"));
    }
}

void DrugFormPart::CatalogueShown(const ServerReply& reply,
                                  const std::vector<ListedRow>& rows,
                                  const Text& search,
                                  bool whole)
{
    m_catalogueIds = IdsOf(rows);
    m_catalogueSearch = search;
    m_catalogueRead = true;
    if (!m_save.InDoubt()) {
        return;
    }
    // A new drug the catalogue lacks was not added only where the catalogue lists every drug its search finds, the
    // search it was sent under, and the drug's name answers it.
    const bool listsIt =
        whole && search == m_sentSearch && (m_sentChange || search.IsEmpty() || m_sentDrug.name.Contains(search));
    const ListOutcome outcome = m_lookout.Read(reply, rows, listsIt);
    if (outcome == ListOutcome::Unknown) {
        return;
    }
    // Not listed yet, it may still be done: the entry stays in doubt, and the catalogues shown later are read too.
    if (outcome != ListOutcome::Done) {
        m_save.Found(false);
        return;
    }
    m_lookout.Forget();
    // The entry kept from the save goes once it is known stored.
    std::optional<DrugItem>& kept = m_sentChange ? m_keptChange : m_keptAddition;
    if (kept && *kept == m_sentDrug) {
        kept.reset();
        (m_sentChange ? m_keptChangeNotDone : m_keptAdditionNotDone) = false;
    }
    // A form shown again on the drug sent, nothing typed since, closes as the reply would have closed it.
    if (drugFormWindow.GetVisual() && !m_save.Busy() && changeMode() == m_sentChange && shownDrug() == m_sentDrug) {
        Close();
    }
    m_save.Found(true);
}

int32_t DrugFormPart::onNameOrOriginChanged(const ControlEventArgs& /*args*/)
{
    // Another name or origin is another drug.
    m_save.Release();
    if (changeMode()) {
        return 0;
    }
    checkDuplicate();
    return 0;
}

void DrugFormPart::checkDuplicate()
{
    ++m_duplicateChecks;
    m_duplicateAskedAgain = false;
    askDuplicate();
}

void DrugFormPart::askDuplicate()
{
    const Text name = text(drugNameEdit, EditBoxEx::kText);
    const Text origin = text(drugOriginEdit, EditBoxEx::kText);
    m_duplicateUnchecked = false;
    // Paired by its request alone: the reply names neither.
    if (!m_duplicateCheck.Ask(Text(), [&] { Request_outpatient_6002(name, origin); })) {
        duplicateNotChecked(false);
    }
}

// The mark spoke of a name or origin typed before: with no answer for those now in the form it claims nothing, and
// the form adds nothing until an answer says whether they are a duplicate.
void DrugFormPart::duplicateNotChecked(bool left)
{
    duplicateLabel.SetVisual(false);
    m_duplicateUnchecked = true;
    if (!left || !m_duplicateAskedAgain) {
        askDuplicateWhenConnected();
        return;
    }
    if (drugFormWindow.GetVisual() && !changeMode()) {
        refuse(Text("新增药品"), Text("没有收到诊所的答复，未能核对药品是否重复（药品名称+产地）。"));
    }
}

void DrugFormPart::askDuplicateWhenConnected()
{
    m_host.PostToUiAfter(kConnectionLookMs, [this, checks = m_duplicateChecks] {
        if (checks != m_duplicateChecks || !m_duplicateUnchecked || m_duplicateCheck.OnItsWay()) {
            return;
        }
        // A form closed or changing a drug checks nothing; its next name or origin is checked as it is typed.
        if (!drugFormWindow.GetVisual() || changeMode()) {
            return;
        }
        if (!m_host.ServerConnected()) {
            askDuplicateWhenConnected();
            return;
        }
        m_duplicateAskedAgain = true;
        askDuplicate();
    });
}

// With a markup the retail price follows the cost, both per 1000 g. A fixed retail price is the one typed: a
// change of the cost or the markup leaves it as it is.
int32_t DrugFormPart::onCostOrMarkupChanged(const ControlEventArgs& /*args*/)
{
    if (fixedPriceRadio.GetAttribute(8).ToInt() == 1) {
        return 0;
    }
    priceFromMarkup();
    return 0;
}

void DrugFormPart::priceFromMarkup()
{
    pricingValueBox.SetAttribute(
        EditBoxEx::kText,
        DrugForm::MarkupPrice(text(drugCostEdit, EditBoxEx::kText), text(drugMarkupEdit, EditBoxEx::kText)));
}

int32_t DrugFormPart::onDateBoxFocus(const ControlEventArgs& /*args*/, int32_t target)
{
    drugDateTarget = target;
    const int32_t right = kCalendarLeft + kCalendarWidth;
    const bool fits = drugFormWindow.GetWidth() >= right && drugFormWindow.GetLeft() + right <= m_cover.GetWidth();
    drugDateCalendar.SetRect(
        fits ? kCalendarLeft : kNarrowCalendarLeft, kCalendarTops[target], kCalendarWidth, kCalendarHeight);
    drugDateCalendar.SetVisual(true);
    return 0;
}

int32_t DrugFormPart::onCalendarDate(const ControlEventArgs& /*args*/)
{
    const auto date = DrugForm::ParseDateBox(text(drugDateCalendar, CalendarBoxEx::kDateText));
    if (!date) {
        return 0;
    }
    EditBoxEx* box = drugDateTarget == 0 ? &productionDateEdit : drugDateTarget == 1 ? &expiryDateEdit : nullptr;
    if (box != nullptr) {
        box->SetAttribute(EditBoxEx::kText, DrugForm::FormatDateBox(*date));
    }
    return 0;
}

// With a markup on the purchase price the form computes the selling price, from the cost and the markup as they
// stand when the method is chosen; a fixed one is typed in.
int32_t DrugFormPart::onMarkupPriceChecked(const ControlEventArgs& args)
{
    if (args.values[0] == 1) {
        pricingValueBox.SetDisabled(true);
        priceFromMarkup();
    }
    return 0;
}

int32_t DrugFormPart::onFixedPriceChecked(const ControlEventArgs& args)
{
    if (args.values[0] == 1) {
        pricingValueBox.SetDisabled(false);
    }
    return 0;
}
