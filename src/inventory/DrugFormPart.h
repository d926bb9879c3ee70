#pragma once

#include "common/Text.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CalendarBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/RadioBoxEx.h"
#include "core/ListOutcome.h"
#include "core/replies/InventoryReplies.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormHold.h"
#include "shell/api/Page.h"
#include "shell/api/PressGuard.h"
#include "shell/api/RecordLookUp.h"

#include <functional>
#include <optional>

class PageHost;
class ReplyTable;
class ServerReply;

// The drug form of the inventory page: adds a drug, or changes one loaded by its "编辑" element, with its status
// box and date picker, and the replies of the drug requests.
class DrugFormPart : public ControlSet
{
public:
    // `cover` dims the page behind the form; a notice of what the clinic did with a save no form waits for any more
    // stands over `noticeAnchor`; `reloadDrugList` searches the catalogue again from page 1; `refreshCatalogue`
    // asks the clinic again for the catalogue as it stands, where a save in doubt would show.
    DrugFormPart(PageHost& host,
                 FilterPanelEx& cover,
                 ExuiControl& noticeAnchor,
                 std::function<void()> reloadDrugList,
                 std::function<void()> refreshCatalogue);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);

    // Back to add mode with the defaults; the ID label, storage conditions and pricing radios stay.
    void InitNewDrugDialog();
    // Shows the form in change mode for the drug (`name` as the list shows it) and asks for it: until the drug's own
    // reply the form shows its ID and none of the contents of the drug shown before, takes no typing and saves
    // nothing; a drug that does not come is told, and the form steps aside for it to be picked again. A change of
    // this drug left in doubt is shown again as it was sent, and the person keeps it or has the drug read afresh.
    void OpenForChange(const Text& herbid, const Text& name);
    // A new drug left in doubt is shown again as it was sent, and the person keeps it, drops it (false: the caller
    // opens an empty form) or puts the question off (the form closes); false as well when there is none.
    bool ReopenKeptAddition();
    // The form and its status box are hidden; nothing is pending any more.
    void Close();
    // A request of the form still waits for its reply.
    bool SavePending() const { return m_save.Pending(); }
    // The catalogue now shows `rows`, the answer `reply` for `search` (`whole`: every drug the search finds): what
    // they show of a save whose result was told unknown is told, and the entry kept from it follows.
    void CatalogueShown(const ServerReply& reply, const std::vector<ListedRow>& rows, const Text& search, bool whole);

    void OnReply_outpatient_6000(const ServerReply& reply);
    void OnReply_outpatient_6002(const ServerReply& reply);
    void OnReply_outpatient_6006(const ServerReply& reply);
    void OnReply_outpatient_6007(const ServerReply& reply);

    static constexpr const char* kAddCaption = "新增药品";
    static constexpr const char* kChangeCaption = "修改保存";

    Bound<GroupBoxEx> drugFormWindow{this, "分组框EX_库存_药品_新增药品窗口"};
    Bound<LabelEx> drugFormTitle{this, "标签EX_66"};
    Bound<LabelEx> drugIdLabel{this, "标签EX_库存_新增药品_药品ID"};
    Bound<EditBoxEx> drugNameEdit{this, "编辑框EX_库存_新增药品_通用名称"};
    Bound<LabelEx> duplicateLabel{this, "标签EX_库存_提示_药品重复"};
    Bound<EditBoxEx> acronymEdit{this, "编辑框EX_库存_新增药品_拼音简码"};
    Bound<ComboBoxEx> specificationCombo{this, "组合框EX_库存_新增药品_规格"};
    Bound<EditBoxEx> saleUnitEdit{this, "编辑框EX_库存_新增药品_计价单位"};
    Bound<EditBoxEx> drugOriginEdit{this, "编辑框EX_库存_新增药品_产地"};
    Bound<EditBoxEx> usageEdit{this, "编辑框EX_库存_新增药品_用法"};
    Bound<EditBoxEx> lossRateEdit{this, "编辑框EX_库存_新增药品_损耗率"};
    Bound<EditBoxEx> effectEdit{this, "编辑框EX_库存_新增药品_功效"};
    Bound<EditBoxEx> manufacturerEdit{this, "编辑框EX_库存_新增药品_生产厂家"};
    Bound<ComboBoxEx> externalSaleCombo{this, "组合框EX_库存_新增药品_对外销售"};
    Bound<RadioBoxEx> fixedPriceRadio{this, "单选框EX_固定售价"};
    Bound<RadioBoxEx> markupPriceRadio{this, "单选框EX_进价加成"};
    Bound<EditBoxEx> drugMarkupEdit{this, "编辑框EX_库存_新增药品_加成倍数"};
    Bound<EditBoxEx> drugCostEdit{this, "编辑框EX_库存_新增药品_成本价格"};
    Bound<EditBoxEx> pricingValueBox{this, "编辑框EX_库存_新增药品_零售价格"};
    Bound<EditBoxEx> stockEdit{this, "编辑框EX_库存_新增药品_当前库存"};
    Bound<EditBoxEx> productionDateEdit{this, "编辑框EX_库存_新增药品_生产日期"};
    Bound<EditBoxEx> expiryDateEdit{this, "编辑框EX_库存_新增药品_有效期至"};
    Bound<EditBoxEx> storageEdit{this, "编辑框EX_库存_新增药品_存储条件"};
    Bound<CalendarBoxEx> drugDateCalendar{this, "日历框EX_库存_药品时间"};
    Bound<ButtonEx> calendarCloseButton{this, "按钮EX_库存_药品_关闭选择时间"};
    Bound<ButtonEx> drugSaveButton{this, "按钮EX_库存_药品_新增"};
    Bound<ButtonEx> drugCancelButton{this, "按钮EX_库存_药品_取消新增药品"};
    Bound<PictureBoxEx> drugFormCloseButton{this, "图片框EX_库存_药品_关闭新增窗口"};
    // The status box of a save and its outcome.
    Bound<GroupBoxEx> drugStatusBox{this, "信息框_库存_新增药材状态"};
    Bound<PictureBoxEx> drugWaitingPicture{this, "图片框EX_等待加载"};
    Bound<PictureBoxEx> drugSuccessPicture{this, "图片框EX_库存_提示_新增药品成功"};
    Bound<PictureBoxEx> drugFailurePicture{this, "图片框EX_库存_提示_新增药品失败"};
    Bound<LabelEx> drugStatusLabel{this, "标签EX_52"};
    Bound<ButtonEx> continueAddingButton{this, "按钮EX_库存_药品_继续新增"};
    Bound<PictureBoxEx> drugStatusCloseButton{this, "图片框EX_库存_药品_关闭新增"};

    // The date box the calendar fills: 0 the production date, 1 the expiry date.
    int32_t drugDateTarget = 0;

private:
    int32_t onSave(const ControlEventArgs& args);
    int32_t onNameOrOriginChanged(const ControlEventArgs& args);
    int32_t onCostOrMarkupChanged(const ControlEventArgs& args);
    int32_t onDateBoxFocus(const ControlEventArgs& args, int32_t target);
    int32_t onCalendarDate(const ControlEventArgs& args);
    int32_t onMarkupPriceChecked(const ControlEventArgs& args);
    int32_t onFixedPriceChecked(const ControlEventArgs& args);
    // Asks whether the name and origin the form holds are those of a drug in the catalogue.
    void checkDuplicate();
    void askDuplicate();
    // The check of the name and origin the form holds could not leave, or left and was not answered: it is asked again
    // once the connection is up; one asked again and not answered either is told on the form.
    void duplicateNotChecked(bool left);
    void askDuplicateWhenConnected();
    // Under 进价加成: the retail price from the cost and the markup the boxes hold.
    void priceFromMarkup();
    bool changeMode() const;
    Text text(const ExuiControl& control, int32_t attribute) const;
    DrugItem shownDrug() const;
    // Writes a drug as the form shows it into its boxes (prices per 1000 g, the pricing method as its radio).
    void fillForm(const DrugItem& drug);
    void showStatus(bool success, const Text& message);
    void show();
    // The boxes that hold a drug's contents take typing, or none while the drug picked is on its way.
    void setContentsEnabled(bool enabled);
    void clearContents();
    // A save's reply whose form is no longer shown (the form closed or holding another drug, or the save told
    // unknown): the catalogue shows what the clinic did and a notice says it; no form changes.
    void tellWithoutForm(const Text& what);
    // Whether a save's reply (`onTime`: the one the form's save waits for) acts on the form: only while the form still
    // shows the drug sent. Otherwise it is told without the form, the late one as such, and the catalogue refreshed.
    bool formTakes(const ServerReply& reply, bool onTime, bool done, const char* doneText, const char* refusedText);
    // Nobody knows whether the clinic stored the drug sent: the form steps aside, kept as typed for its next
    // opening, and the catalogue shows the drug or its absence, so that the person looks before saving again.
    void showCatalogueForUnknownResult();
    void refuse(const Text& title, const Text& message);
    // The drug picked for a change did not come (no answer within the bound, or the connection ended).
    void detailNotRead();
    // From the press of the save until its answer or its result told unknown the form takes no typing and cannot be
    // left; its status box says what is on its way.
    void holdForSave();
    void letGoAfterSave();
    enum class KeptChoice
    {
        Keep,
        Drop,
        PutOff,
    };
    // The form shows the entry kept from a save in doubt, in its mode, and the person is asked what becomes of it.
    KeptChoice reopenKept(const DrugItem& kept, bool change);

    PageHost& m_host;
    FilterPanelEx& m_cover;
    ExuiControl& m_noticeAnchor;
    std::function<void()> m_reloadDrugList;
    std::function<void()> m_refreshCatalogue;
    // A drug the clinic added is not added again by another press: the button stays shut until the form holds
    // another drug (reset, another name or origin typed, or a drug opened for change).
    PressGuard m_save;
    // The drug picked for a change: only the reply to its look-up fills the form.
    RecordLookUp m_detail;
    // The duplicate check of the name and origin typed last.
    RecordLookUp m_duplicateCheck;
    // No answer says whether the name and origin the form holds are a duplicate: the check could not leave or was not
    // answered. Until one does, the form adds nothing.
    bool m_duplicateUnchecked = false;
    // The check of these name and origin has been asked again on a connection back.
    bool m_duplicateAskedAgain = false;
    // Counts the names and origins checked, so that a wait for the connection posted for an earlier one does nothing.
    uint64_t m_duplicateChecks = 0;
    Text m_pickedName;
    // The form waits for the drug picked: its boxes are empty and take no typing.
    bool m_detailPending = false;
    // The save on its way changes a drug (else it adds one), and the drug as the form showed it.
    bool m_sentChange = false;
    DrugItem m_sentDrug;
    // The form still shows the drug of the save on its way: it was neither closed nor reset nor opened for another
    // drug since.
    bool m_showsSent = false;
    // The form stepped aside for the catalogue since the save left.
    bool m_steppedAside = false;
    // Entries whose save is in doubt, as they were sent, until they are sent again or the person drops them: a new
    // drug comes back with "新建药品", a change with "编辑" of its drug, whatever the form showed meanwhile.
    std::optional<DrugItem> m_keptAddition;
    std::optional<DrugItem> m_keptChange;
    // The catalogue has shown that the clinic did not do what the kept entry's save asked.
    bool m_keptAdditionNotDone = false;
    bool m_keptChangeNotDone = false;
    // What the catalogue shows of the save sent last, the catalogue as the form last saw it, and the drug opened for a
    // change as the clinic sent it.
    ListLookout m_lookout;
    std::vector<Text> m_catalogueIds;
    Text m_catalogueSearch;
    bool m_catalogueRead = false;
    Text m_sentSearch;
    std::optional<DrugItem> m_loadedDrug;
    FormHold m_hold{&drugNameEdit,        &acronymEdit,          &specificationCombo, &saleUnitEdit,
                    &drugOriginEdit,      &effectEdit,           &usageEdit,          &lossRateEdit,
                    &manufacturerEdit,    &externalSaleCombo,    &fixedPriceRadio,    &markupPriceRadio,
                    &drugMarkupEdit,      &drugCostEdit,         &pricingValueBox,    &stockEdit,
                    &productionDateEdit,  &expiryDateEdit,       &storageEdit,        &drugCancelButton,
                    &drugFormCloseButton, &drugStatusCloseButton};
};
