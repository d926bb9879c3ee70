#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "outpatient/AiAssistantPart.h"
#include "outpatient/ConsultationForm.h"
#include "outpatient/ConsultationPickers.h"
#include "outpatient/ConsultationState.h"
#include "outpatient/FeeItemPart.h"
#include "outpatient/PrescriptionPart.h"
#include "outpatient/RecordImagesPart.h"
#include "outpatient/VisitHistoryPart.h"
#include "outpatient/VisitPressOutcome.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormHold.h"
#include "shell/api/ListRequest.h"
#include "shell/api/Page.h"
#include "shell/api/PageHost.h"
#include "shell/api/PressGuard.h"
#include "shell/api/RecordLookUp.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

class ServerReply;
struct LoadedRecord;
struct VisitEntry;

// Page 1: the waiting list, the consultation form (its own part, the prescription and the fee items) with its
// pick lists, and the right column (visit history, AI consultation, record images).
class OutpatientPage : public Page
{
public:
    explicit OutpatientPage(PageHost& host);
    ~OutpatientPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterReplies(ReplyTable& replies) override;
    void RegisterHandOvers(ReplyTable& handOvers) override;
    void Build() override;
    void Layout(bool current) override;
    void Enter() override;
    // An open consultation is saved to the server before the client stops.
    void BeforeClose() override;
    void WriteValues(ObjectStream& stream) const override;
    void ReadValues(ObjectStream& stream) override;
    void CopyValuesFrom(const Page& source) override;

    // The finished consultation, "outpatient_1007", which the dispatcher hands over by its outcome.
    void ShowConsultationFinished(const ServerReply& reply);
    // The day's waiting list, a new visit, a deleted visit, a loaded record and a visit sent back to waiting.
    void OnReply_outpatient_1000(const ServerReply& reply);
    void OnReply_outpatient_1001(const ServerReply& reply);
    void OnReply_outpatient_1003(const ServerReply& reply);
    void OnReply_outpatient_1008(const ServerReply& reply);
    void OnReply_outpatient_1010(const ServerReply& reply);

    // A stored record back in the editor: modules, fee items, herbs, usage, delivery address, images, amount.
    void LoadRecordIntoEditor(const LoadedRecord& record);
    // The action bar, the cover and the status stamp of a visit of this status; any other status changes nothing.
    void ArrangeActionBar(const Text& status);
    // The record-format panel: opened with the stored choices ticked, or closed.
    void ToggleRecordFormatPanel();

    // Places the page's three columns from the screen size and derives the prescription tile sizes.
    void LayoutOutpatientPage();
    // Back to no open visit: empty grids, usage defaults, the default doctor, pop-ups hidden.
    void ResetConsultationForm();

    // The open consultation's texts, as its saves send them.
    Text BuildRecordJson();
    static Text BuildPatientJson(const Text& patientId,
                                 const Text& name,
                                 const Text& gender,
                                 const Text& age,
                                 const Text& phoneNumber,
                                 const Text& weight,
                                 const Text& occupation,
                                 const Text& maritalStatus,
                                 const Text& nationality,
                                 const Text& bloodType,
                                 const Text& emergencyContactPhone,
                                 const Text& idCardNumber,
                                 const Text& address,
                                 const Text& doctor);
    // The moment a record's fee items are stamped with, in seconds since 1970 (tests fix it).
    void SetClockForTesting(std::function<int64_t()> now) { m_now = std::move(now); }
    // How long the closing save may take to reach the server before the client stops.
    static constexpr std::chrono::milliseconds kClosingSaveFlush{3000};

    ConsultationState consultation;
    // The waiting-list row last picked and the status it showed once picked: the loaded record's action bar
    // follows that status even when a later list reply has rewritten the row.
    int32_t selectedRowIndex = -1;
    Text pickedVisitStatus;

    // The left column.
    Bound<GroupBoxEx> leftColumn{this, "分组框EX_门诊_左侧布局"};
    Bound<GroupBoxEx> waitingSearchBar{this, "分组框EX_2"};
    Bound<EditBoxEx> waitingSearchBox{this, "编辑框EX_门诊_左布局_搜索内容"};
    Bound<ButtonEx> receiveButton{this, "按钮EX_门诊_左布局_接诊"};
    Bound<LabelEx> waitingSearchHint{this, "标签EX_门诊_提示待诊患者搜索"};
    Bound<AdvancedGridEx> waitingListGrid{this, "高级表格Ex_门诊_待诊表"};
    // The consultation form and its operation area.
    Bound<ScrollLayoutBoxEx> outpatientScrollBox{this, "滚动布局框EX_门诊_中间布局"};
    Bound<GroupBoxEx> consultationActionBar{this, "分组框EX_门诊_中间_操作区域"};
    Bound<ButtonEx> finishConsultationButton{this, "按钮EX_门诊_完成接诊"};
    Bound<ButtonEx> consultationOpenButton{this, "按钮EX_门诊_保存退出接诊"};
    Bound<ButtonEx> deleteVisitButton{this, "按钮EX_门诊_删除患者"};
    Bound<ButtonEx> backToWaitingButton{this, "按钮EX_门诊_修改"};
    Bound<EditBoxEx> consultationTotalBox{this, "编辑框EX_门诊_接诊_收费金额"};
    Bound<FilterPanelEx> scrollRelayPanel{this, "滤镜EX_门诊_遮挡处方"};
    Bound<LabelEx> outpatientHintLabel{this, "标签EX_门诊_提示中间布局"};
    Bound<GroupBoxEx> pickupArea{this, "分组框EX_门诊页面_中间_取药区域"};
    // The status stamps of the open record.
    Bound<PictureBoxEx> awaitingPaymentStamp{this, "图片框EX_门诊_待收费"};
    Bound<PictureBoxEx> inConsultationStamp{this, "图片框EX_门诊_正在接诊"};
    Bound<PictureBoxEx> paidStamp{this, "图片框EX_门诊_已收费"};
    Bound<PictureBoxEx> arrearsStamp{this, "图片框EX_门诊_欠费"};
    Bound<PictureBoxEx> dispensedStamp{this, "图片框EX_门诊_已发药"};
    // The right column.
    Bound<GroupBoxEx> rightColumn{this, "分组框EX_门诊页面_右侧布局"};
    Bound<ToolBarEx> outpatientSubNavBar{this, "工具条EX_门诊_辅助导航"};
    Bound<TabPanelEx> outpatientSubPages{this, "选择夹EX_门诊_右侧夹"};
    Bound<TreeListEx> visitHistoryTree{this, "树形列表框EX_门诊_病历列表"};
    Bound<AdvancedGridEx> recordImageGrid{this, "高级表格Ex_病历图像表"};
    // The settings panels.
    Bound<GroupBoxEx> recordFormatPanel{this, "分组框EX_门诊_设置_病历信息"};
    Bound<GroupBoxEx> patientEditPanel{this, "分组框EX_门诊_设置_患者信息"};
    Bound<ButtonEx> patientEditCloseButton{this, "按钮EX_门诊_管理患者_关闭"};
    Bound<ButtonEx> recordFormatCloseButton{this, "按钮EX_门诊_关闭_病历设置"};
    // The finish confirmation.
    Bound<GroupBoxEx> finishConfirmBox{this, "信息框_门诊_完诊提示"};
    Bound<LabelEx> finishPatientLabel{this, "标签EX_门诊_收费患者姓名"};
    Bound<LabelEx> finishAmountLabel{this, "标签EX_门诊_收费患者费用"};
    Bound<LabelEx> finishDiagnosisLabel{this, "标签EX_门诊_收费患者诊断"};
    Bound<ButtonEx> finishConfirmButton{this, "按钮EX_门诊_提示框_确认完成接诊"};
    Bound<ButtonEx> finishCancelButton{this, "按钮EX_门诊_提示框_取消确认完诊"};
    // The window that shows the record's image-upload code.
    Bound<GroupBoxEx> uploadWindow{this, "分组框EX_上传图像资料窗口"};
    Bound<PictureBoxEx> uploadCodePicture{this, "图片框EX_门诊_上传图像二维码"};
    Bound<ButtonEx> uploadCloseButton{this, "按钮EX_门诊_提示框_关闭上传图像窗口"};

    // The parts of the consultation form.
    ConsultationForm form{consultation, outpatientScrollBox, host(), [this] { stackForm(); }};
    PrescriptionPart prescription;
    FeeItemPart fees{consultation, consultationTotalBox, outpatientScrollBox, [this] { return form.PatientReady(); }};
    // The form's searches and pick lists.
    ConsultationPickers pickers{host(),
                                consultation,
                                form,
                                prescription,
                                fees,
                                outpatientScrollBox,
                                patientEditPanel,
                                [this](const Text& patient, const Text& name) { history.AskHistory(patient, name); }};
    // The AI consultation sub-page of the right column.
    AiAssistantPart assistant;
    // The right column's visit history and the open record's images.
    VisitHistoryPart history{host(), consultation, visitHistoryTree, outpatientSubPages};
    RecordImagesPart images{host(),
                            Index(),
                            consultation,
                            recordImageGrid,
                            uploadWindow,
                            uploadCodePicture,
                            outpatientSubNavBar,
                            outpatientSubPages};

private:
    int32_t onWaitingListPicked(const ControlEventArgs& args);
    int32_t onReceive(const ControlEventArgs& args);
    int32_t onFinish(const ControlEventArgs& args);
    int32_t onFinishConfirmed(const ControlEventArgs& args);
    int32_t onBackToWaiting(const ControlEventArgs& args);
    int32_t onSaveAndLeave(const ControlEventArgs& args);
    int32_t onDeleteVisit(const ControlEventArgs& args);
    int32_t onNewPrescription(const ControlEventArgs& args);
    int32_t onSubNavigation(const ControlEventArgs& args);
    void registerButtons(ControlActionTable& actions);
    void registerFocus(ControlActionTable& actions);
    // The open visit as the form stands, saved when it is in consultation and closed: what a pick of another row
    // and 接诊 do before they open or create the next.
    void closeOpenVisit();
    // Asks for the day's list, where a new, finished, saved or deleted visit shows; `frozen`: the list does not repaint
    // until this request has ended, answered or not.
    void askWaitingList(bool frozen);
    // 接诊's freeze of the list ends: its list has been asked for with a freeze of its own, or its visit is unknown.
    void endReceiveHold();
    // One freeze of the list ends; the last one draws the rows the list holds.
    void thawWaitingList();
    void closeVisitFinishedElsewhere(const std::vector<VisitEntry>& entries);
    // True when the form has followed the list.
    bool followVisitBackInConsultation(const ServerReply& reply, const std::vector<VisitEntry>& entries);
    // The list asked after a result of `guard` was told unknown shows what became of it: told once, in its box or on
    // the page the person is on.
    void findOut(PressGuard& guard,
                 std::optional<VisitPressOutcome>& sent,
                 const ServerReply& reply,
                 const std::vector<VisitEntry>& entries);
    // The waiting list's colours: the picked row white, the others by their status.
    void recolourWaitingList(int32_t picked);
    void showStamp(PictureBoxEx& stamp);
    // Lays the action bar's controls right to left from its right edge, `gap` apart, clear of the stamp.
    void placeActionBar(std::initializer_list<ExuiControl*> rightToLeft, int32_t gap);
    // The patient and the amounts of the open consultation, as its finish and save send them.
    struct ConsultationTexts
    {
        Text patient;
        Text record;
        Text chargeAmount;
        Text prescriptionAmount;
    };
    // `feeStamp`: the moment every fee item is stamped with.
    ConsultationTexts consultationTexts(const Text& feeStamp);
    Text recordJsonStamped(const Text& feeStamp);
    Text feeStampNow() const;
    // The open form as its saves would send it, every fee item stamped alike.
    Text formAsItStands();
    // Whether the person has changed the open form since its record was laid out, in any of its parts and by any
    // control (typed, picked, deleted, a formula taken, brought back from the draft): the form no longer reads as it
    // did then. The saves the desk makes by itself (another visit picked, the window closed) send nothing otherwise.
    bool changedSinceLoaded();
    // Sends the open visit as the form shows it (outpatient_1009), and gives what it sent.
    ConsultationTexts sendConsultationSave();
    int32_t relayCoverScroll(const ControlEventArgs& args);
    int32_t closePopups(const ControlEventArgs& args);
    void buildListTemplates();
    void buildRecordImageList();
    void layoutMiddleColumn(int32_t middleWidth);
    void layoutRightColumn(int32_t screenW, int32_t columnHeight);
    std::array<ExuiControl*, 8> stackedPanels(); // the form's panels from top to bottom
    // Puts the form's panels one below the other, as their heights and visibility are now; runs again whenever
    // one of them changes its size (a grid grown by a picked fee item).
    void stackForm();
    // Sends the open consultation's save; false when it could not be delivered.
    bool saveOpenConsultation();
    // Whether the form shows the open visit's record: its record has come and been laid out.
    bool openRecordShown() const;
    // A visit is picked and its record has not come yet.
    bool recordLoading() const;
    void holdFormForRecord();
    // The picked visit's record did not come, or was refused: told, and the visit can be picked again.
    void recordNotRead();
    // From the press that sends the form until its answer or an unknown result: no typing, and the page says why.
    void holdForm(const char* waiting);
    void letFormGo();

    std::function<int64_t()> m_now;
    // The open form as it read once its record was laid out (formAsItStands); empty when no record is laid out or the
    // draft brought back what the clinic's record does not hold.
    Text m_formAsLoaded;
    // The action bar's buttons and amount box as laid out, before a narrow bar made them give up width.
    std::map<const ExuiControl*, int32_t> m_barWidths;
    // 接诊, once per press: it takes presses again once its reply has come.
    PressGuard m_receiving{host(), {&receiveButton}};
    // The list is frozen from the press of 接诊 until the list its reply asks for has come.
    bool m_receiveHold = false;
    // The frozen list draws the rows it holds: not when frozen as the page was chosen (another page was drawn where it
    // stands) or refilled while frozen, until it is drawn again.
    bool m_waitingRowsDrawn = true;
    // The day's list: one request on its way at a time, and every freeze of it ends with the request it was taken for.
    ListRequest m_waitingList{host(), "outpatient_1001"};
    // Every request sent before the save on its way has an id up to this one: only a list asked after it shows the
    // visit as the clinic has stored it.
    uint64_t m_savedAfter = 0;
    // When the last 接诊 went: a press within the double-click interval of it is that press's second click, whatever
    // came back meanwhile.
    std::chrono::steady_clock::time_point m_receivedAt;
    // The record of the visit picked now, from its pick until it is in the form.
    RecordLookUp m_recordLoad{host(), "outpatient_1008", RecordLookUp::Input::Kept};
    // The form and the patient panel while the action bar's press that sends them is on its way.
    FormHold m_formHold{&outpatientScrollBox, &patientEditPanel};
    // What 接诊 and the action bar's press sent last: once a result of theirs is told unknown, the waiting list asked
    // after it is read for what became of it.
    std::optional<VisitPressOutcome> m_receiveSent;
    std::optional<VisitPressOutcome> m_barSent;
    // The form shows its visit finished (the 待收 bar) as of the request taken last then: only a list asked after it
    // can show the visit back in consultation.
    uint64_t m_finishedAsOf = 0;
    // A refused 修改 has been told, until the list asked with it has come.
    bool m_refusalShown = false;
    // The action bar's storing presses and the finish confirmation: one of them on its way at a time.
    PressGuard m_barPress{host(),
                          {&finishConsultationButton,
                           &finishConfirmButton,
                           &consultationOpenButton,
                           &deleteVisitButton,
                           &backToWaitingButton}};
};
