#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiValue.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/RadioBoxEx.h"
#include "core/ListOutcome.h"
#include "core/replies/AdminRecords.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormOpenings.h"
#include "shell/api/ListRequest.h"
#include "shell/api/Page.h"
#include "shell/api/PressGuard.h"
#include "shell/api/SendingForm.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class PageHost;
class ReplyTable;
class ServerReply;

// What every fee list has: its add button and hint on the fee page, its list with the delete box, and its
// editor window with the save and close buttons and the label that keeps the changed item's ID.
class FeeListControls : public ControlSet
{
public:
    struct Names
    {
        const char* addButton;
        const char* hint;
        const char* grid;
        const char* deleteBox;
        const char* deleteConfirm;
        const char* deleteCancel;
        const char* window;
        const char* saveButton;
        const char* closeButton;
        const char* closePicture;
        const char* idLabel;
        const char* costEdit;
        const char* saleEdit;
    };
    FeeListControls(FeeList list, const Names& names, int32_t width, int32_t height);

    const FeeList list;
    // The editor's size when it opens.
    const int32_t windowWidth;
    const int32_t windowHeight;

    Bound<ButtonEx> addButton;
    Bound<LabelEx> hint;
    Bound<AdvancedGridEx> grid;
    Bound<GroupBoxEx> deleteBox;
    Bound<ButtonEx> deleteConfirm;
    Bound<ButtonEx> deleteCancel;
    Bound<GroupBoxEx> window;
    Bound<ButtonEx> saveButton;
    Bound<ButtonEx> closeButton;
    Bound<PictureBoxEx> closePicture;
    Bound<LabelEx> idLabel;
    Bound<EditBoxEx> costEdit;
    Bound<EditBoxEx> saleEdit;

    // The row text the open delete box was opened for; empty when none is open.
    Text toDelete;
};

// The clinic's service items on the fee page of the management page: the registration, treatment, other and
// card-package lists, their editors and delete boxes, and the replies that refill the lists.
class FeeListsPart : public ControlSet
{
public:
    explicit FeeListsPart(PageHost& host);

    // Whether a fee list is in view now: the page's, which owns the bars.
    void ShownBy(std::function<bool(FeeList list)> shown) { m_shown = std::move(shown); }
    // The items of one fee list asked of the clinic. One list is on its way at a time: the newest asked waits for
    // its turn, and a list in view whose request another list's took the place of is asked again.
    void AskList(FeeList list);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);
    // Places the four list pages in tab pages `width` wide whose lists are `listHeight` high and rebuilds the
    // lists down to their header rows. `barWidth` places the add buttons, `hintWidthBase` the hints.
    void LayoutLists(int32_t barWidth, int32_t hintWidthBase, int32_t width, int32_t listHeight);

    void OnReply_outpatient_8008(const ServerReply& reply);
    void OnReply_outpatient_8009(const ServerReply& reply);
    void OnReply_outpatient_8010(const ServerReply& reply);
    void OnReply_outpatient_8011(const ServerReply& reply);

    FeeListControls& Of(FeeList list) { return *m_lists[static_cast<size_t>(list)]; }

    FeeListControls registration;
    FeeListControls treatment;
    FeeListControls other;
    FeeListControls card;

    Bound<ComboBoxEx> registrationDepartmentCombo{this, "组合框EX_管理_诊疗项目_挂号费_科室"};
    Bound<ComboBoxEx> registrationDoctorCombo{this, "组合框EX_管理_诊疗项目_挂号费_医生"};
    Bound<EditBoxEx> treatmentNameEdit{this, "编辑框EX_管理_诊疗项目_治疗理疗费_项目名称"};
    Bound<ComboBoxEx> treatmentUnitCombo{this, "组合框EX_管理_诊疗项目_治疗理疗费_销售单位"};
    Bound<RadioBoxEx> treatmentRadio{this, "单选框EX_管理_新增诊疗项目_治疗费"};
    Bound<RadioBoxEx> physiotherapyRadio{this, "单选框EX_管理_新增诊疗项目_理疗费"};
    Bound<EditBoxEx> otherNameEdit{this, "编辑框EX_管理_诊疗项目_其他费用_项目名称"};
    Bound<ComboBoxEx> otherUnitCombo{this, "组合框EX_管理_诊疗项目_其他费用_销售单位"};
    Bound<EditBoxEx> cardNameEdit{this, "编辑框EX_管理_诊疗项目_办卡套餐_项目名称"};
    Bound<ComboBoxEx> cardUnitCombo{this, "组合框EX_管理_诊疗项目_办卡套餐_扣费单位"};
    Bound<EditBoxEx> cardRechargeEdit{this, "编辑框EX_管理_诊疗项目_办卡套餐_充值数量"};
    Bound<EditBoxEx> cardGiftEdit{this, "编辑框EX_管理_诊疗项目_办卡套餐_赠送数量"};
    Bound<EditBoxEx> cardConsumptionEdit{this, "编辑框EX_管理_诊疗项目_办卡套餐_消费数量"};
    Bound<ComboBoxEx> cardPriorityCombo{this, "组合框EX_管理_诊疗项目_办卡套餐_优先扣除"};

    // The grid row whose element was clicked last (header row 0).
    int32_t actionRow = 0;

private:
    int32_t onAdd(FeeList list);
    int32_t onSave(FeeList list);
    int32_t onDeleteConfirm(FeeList list);
    int32_t onGridElement(FeeList list, const ControlEventArgs& args);
    int32_t onClose(FeeList list);
    // The editor's record; nothing (after its notice, when `tell`) when a check fails.
    std::optional<ServiceItem> itemFromEditor(FeeList list, bool tell = true);
    void fillEditor(FeeList list, const ServiceItem& item);
    // The boxes of a list's editor with the attribute that holds what each shows.
    std::vector<std::pair<ExuiControl*, int32_t>> editorBoxes(FeeList list);
    // Keeps what the editor's boxes show before its first opening: the editor as the layout gives it.
    void noteBlankEditor(FeeList list);
    // The list in view and asked for again, after a request of it whose result is unknown.
    void closeSavedEditor();
    SendingForm& holdOf(FeeList list) { return m_holds[static_cast<size_t>(list)]; }
    void lateReply(const ServerReply& reply, bool done, FeeList list);
    // The request `id` of a fee list has ended.
    void listEnded(FeeList list, uint64_t id);
    // The list asked for again shows what became of a save or a deletion whose result was told unknown: told, and an
    // editor that still holds the item sent closes as the reply would have closed it.
    void feesListed(FeeList list, const ServerReply& reply);

    PageHost& m_host;
    std::array<FeeListControls*, kFeeListCount> m_lists;
    // A save sent and not yet answered, or taken by the clinic while its editor still shows it: no press sends it
    // again until an editor opens for another entry.
    PressGuard m_save;
    FeeList m_saved = FeeList::Registration;
    // While its item is on its way an editor shows what was sent and takes no typing; one per list.
    std::array<SendingForm, kFeeListCount> m_holds;
    // A save's reply closes its editor only while it has not been opened since for another entry.
    std::array<FormOpenings, kFeeListCount> m_editors{};
    // Each editor's boxes as the layout gave them, and whether the editor holds an item opened for a change: opened
    // then for a new item it starts from the layout's boxes, with nothing of the item changed. What was typed into
    // a new item stays for the next new item, as the editor was left.
    struct BlankBox
    {
        ExuiControl* box = nullptr;
        int32_t attribute = 0;
        ExuiValue value;
    };
    std::array<std::vector<BlankBox>, kFeeListCount> m_blankEditors;
    std::array<bool, kFeeListCount> m_holdsItem{};
    // A deletion sent and not yet answered: no confirm sends another until its reply, or until a delete box opens
    // for another row after it was taken.
    PressGuard m_delete;
    FeeList m_deleted = FeeList::Registration;
    std::function<bool(FeeList list)> m_shown;
    std::array<ListRequest, kFeeListCount> m_feeLists;
    // What the lists show of the save and the deletion, the items the editors were opened for a change of, the item
    // sent last, and which lists have been read.
    ListLookout m_saveLookout;
    ListLookout m_deleteLookout;
    std::array<Text, kFeeListCount> m_opened;
    Text m_sent;
    std::array<bool, kFeeListCount> m_read{};
};

// The row cache of a fee list.
TextArray& FeeRows(FeeList list);
