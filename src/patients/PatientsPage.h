#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "core/ListOutcome.h"
#include "core/replies/PatientReplies.h"
#include "patients/PatientPackagesPart.h"
#include "patients/PatientProfileForm.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormOpenings.h"
#include "shell/api/ListRequest.h"
#include "shell/api/Page.h"
#include "shell/api/PageHost.h"
#include "shell/api/PressGuard.h"
#include "shell/api/RecordLookUp.h"
#include "shell/api/SendingForm.h"

#include <cstdint>

class ServerReply;

// Page 4: the patient files (the list, a patient's profile, visits and packages), the member sub-page, and the
// record view over the page.
class PatientsPage : public Page
{
public:
    explicit PatientsPage(PageHost& host);
    ~PatientsPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterReplies(ReplyTable& replies) override;
    void Build() override;
    void Layout(bool current) override;

    // Lays the page out from the screen size, gives the fixed grids their columns and, on the patient-file
    // sub-page, asks for the patient list.
    void FillPatientsPage();

    void OnReply_outpatient_4000(const ServerReply& reply);
    void OnReply_outpatient_4001(const ServerReply& reply);
    void OnReply_outpatient_4002(const ServerReply& reply);
    void OnReply_outpatient_4003(const ServerReply& reply);
    void OnReply_outpatient_4004(const ServerReply& reply);
    void OnReply_outpatient_4005(const ServerReply& reply);

    // The patient picked in the list ("patient_id"), empty until one is picked.
    Text selectedPatientId;
    int32_t selectedRow = -1;

    Bound<ToolBarEx> patientsSubNavBar{this, "工具条EX_患者_管理区_导航"};
    Bound<TabPanelEx> patientsSubPages{this, "选择夹EX_患者_页面夹"};
    Bound<GroupBoxEx> leftColumn{this, "分组框EX_患者页面_左侧布局"};
    Bound<EditBoxEx> patientSearchBox{this, "编辑框EX_患者_搜索患者"};
    Bound<LabelEx> patientSearchHint{this, "标签EX_患者_提示管理患者搜索"};
    Bound<ButtonEx> newFileButton{this, "按钮EX_患者_左布局_建档"};
    Bound<AdvancedGridEx> patientListGrid{this, "高级表格Ex_患者_患者档案表"};
    Bound<ToolBarEx> patientDetailNavBar{this, "工具条EX_患者_管理区_患者档案"};
    Bound<TabPanelEx> patientDetailPages{this, "选择夹EX_患者_患者档案管理夹"};
    Bound<AdvancedGridEx> patientVisitGrid{this, "高级表格EX_患者_患者病历表"};
    Bound<AdvancedGridEx> patientPackageGrid{this, "高级表格EX_患者_会员套餐表"};
    // The member sub-page: placed here, filled by nothing yet.
    Bound<GroupBoxEx> memberPanel{this, "分组框EX_患者_管理区_会员管理"};
    Bound<ButtonEx> addMemberButton{this, "按钮EX_患者_新增会员"};
    Bound<AdvancedGridEx> memberGrid{this, "高级表格EX_患者_会员管理表"};
    // The visit-date filter and its box.
    Bound<EditBoxEx> visitDateQueryBox{this, "编辑框EX_患者_患者管理_查询就诊时间"};
    Bound<PictureBoxEx> visitDatePicture{this, "图片框EX_患者_就诊时间"};
    Bound<GroupBoxEx> visitDatePopup{this, "分组框EX_患者_弹窗_就诊时间"};
    Bound<ButtonEx> visitDateCloseButton{this, "按钮EX_患者_关闭_就诊时间"};

    // The record view over the page.
    Bound<FilterPanelEx> recordViewMask{this, "滤镜EX_患者_遮挡"};
    Bound<GroupBoxEx> recordViewBox{this, "分组框EX_患者_病历详情窗口"};
    Bound<PictureBoxEx> recordViewClosePicture{this, "图片框EX_患者_病历详情_关闭窗口"};
    Bound<ButtonEx> recordViewCloseButton{this, "按钮EX_患者_病历详情_取消"};
    Bound<EditBoxEx> recordViewNameBox{this, "编辑框EX_患者_病历详情_姓名"};
    Bound<ComboBoxEx> recordViewGenderCombo{this, "组合框EX_患者_病历详情_性别"};
    Bound<EditBoxEx> recordViewAgeBox{this, "编辑框EX_患者_病历详情_年龄"};
    Bound<EditBoxEx> recordViewPhoneBox{this, "编辑框EX_患者_病历详情_手机号"};
    Bound<EditBoxEx> recordViewDoctorBox{this, "编辑框EX_患者_病历详情_接诊医生"};
    Bound<ScrollLayoutBoxEx> recordDetailScrollBox{this, "滚动布局框EX_患者_病历详情"};
    Bound<AdvancedGridEx> recordViewGrid{this, "高级表格Ex_患者_病历详情_病历信息表"};
    Bound<AdvancedGridEx> recordViewItemGrid{this, "高级表格Ex_患者_病历详情_诊疗项目表"};
    Bound<AdvancedGridEx> recordViewHerbGrid{this, "高级表格Ex_患者_病历详情_中药处方"};
    Bound<EditBoxEx> recordViewUsageBox{this, "编辑框EX_患者_病历详情_服药说明"};
    Bound<EditBoxEx> recordViewAdviceBox{this, "编辑框EX_患者_病历详情_医嘱事项"};
    Bound<LabelEx> recordViewDosesLabel{this, "标签EX_收费_剂数1"};

    PatientProfileForm profile;
    PatientPackagesPart packages{host(), patientPackageGrid, profile, selectedPatientId};

    // Draws a stored record into the record view.
    void RenderRecordView(const RecordViewData& record);

private:
    int32_t onPatientPicked(const ControlEventArgs& args);
    int32_t onVisitDoubleClicked(const ControlEventArgs& args);
    int32_t onSubNavigation(const ControlEventArgs& args);
    int32_t onDetailNavigation(const ControlEventArgs& args);
    int32_t onNewFile(const ControlEventArgs& args);
    int32_t onSaveFile(const ControlEventArgs& args);
    int32_t onEditProfile(const ControlEventArgs& args);
    int32_t onSearchHintClicked(const ControlEventArgs& args);
    int32_t onSearchFocus(const ControlEventArgs& args);
    int32_t onSearchChanged(const ControlEventArgs& args);
    int32_t onPatientListKey(const ControlEventArgs& args);
    // Opens the patient of list row `row`: the form and the package caches are emptied and the profile asked for.
    void pickPatient(int32_t row);
    // Shows the list rows that answer the search box and folds the others to no height, so that a grid row
    // stays the index of its row cache entry.
    void filterPatientList();

    int32_t closeRecordView(const ControlEventArgs& args);
    void hideRecordView();

    void layoutFileColumns();
    void buildVisitColumns();
    void buildPackageColumns();
    void buildRecordItemColumns();
    void buildRecordHerbColumns();
    // Puts the record view's grids and boxes one below the other, as their heights now are.
    void stackRecordView();
    void showDetailPage(int32_t index);
    // Empties the package and visit grids below their headers, with the caches they pair with.
    void clearFileLists();
    // Where a file's or a package's request of unknown result lands, asked for again where it stands.
    void showPatientList();
    void showPackageList();
    // The patient list asked of the clinic; one asked while another is on its way waits for its answer.
    void askPatientList();
    // The picked patient's profile, with the packages, asked for again.
    void askProfileAgain();
    // The look-ups of a pick: once the profile and the visits have both come the loading notice ends; a file not
    // read is told, and nothing of it stays shown or awaited, so that the row can be picked again.
    void fileRead();
    void fileNotRead();
    // 建档 pressed while the picked patient's file is on its way: the file is left unread.
    void leaveLoadingFile();
    // The file's look-ups are no longer awaited, and the profile waits for none.
    void stopLoadingFile();
    // No patient is picked, and no file's lists are shown.
    void unpick();
    // The record view's look-up was not answered: the view closes, and the page says so.
    void recordNotRead();

    // A file's or a change's reply that comes after its result was told unknown: the form is left as it is, and the
    // patient list brought up to date.
    void lateFileReply(const ServerReply& reply, bool stored);
    // The patient list asked for again shows what became of a file whose result was told unknown: said in its box,
    // and a form that still holds it leaves it as the reply would have.
    void fileFoundInList(const ServerReply& reply, const std::vector<PatientListRow>& rows);

    // A file sent and not yet answered, or taken by the clinic: no press sends it again until the form is opened
    // for a new file or for a change.
    PressGuard m_fileSave{host(), {&profile.saveButton}};
    // The openings of the form (a pick, a new file, a change): the reply to a file sent acts on the form only while
    // it still holds what was sent.
    FormOpenings m_form;
    // The file sent last, as its request carries it, and what the list shows of it; the patient's values when the
    // change was begun.
    Text m_sentFile;
    ListLookout m_fileLookout;
    PatientFileFields m_changedFrom;
    bool m_patientListRead = false;
    // From the press of 新增 or 保存 until its answer, the form takes no typing and no new file.
    SendingForm m_fileSending{profile.saveButton,
                              {&profile.nameBox,
                               &profile.genderCombo,
                               &profile.ageBox,
                               &profile.phoneBox,
                               &profile.idCardBox,
                               &profile.weightBox,
                               &profile.maritalCombo,
                               &profile.addressBox,
                               &profile.allergiesBox,
                               &profile.historyBox,
                               &profile.notesBox,
                               &profile.cancelButton,
                               &newFileButton}};
    // The patient list: asked again once when its answer does not come, and told out of date when that one does not
    // either.
    ListRequest m_patientList{host(), "outpatient_4000"};
    // The picked patient's profile and visits, and the record the record view shows.
    RecordLookUp m_profileLookUp{host(), "outpatient_4002", RecordLookUp::Input::Kept};
    RecordLookUp m_visitsLookUp{host(), "outpatient_4004", RecordLookUp::Input::Kept};
    RecordLookUp m_recordLookUp{host(), "outpatient_4005", RecordLookUp::Input::Kept};
    // A pick's file is on its way; the name its row shows, for the notice when it is not read.
    bool m_fileLoading = false;
    Text m_pickedName;
};
