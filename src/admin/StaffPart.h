#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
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

#include <cstdint>
#include <functional>
#include <utility>

class PageHost;
class ReplyTable;
class ServerReply;

// The clinic's departments and staff on the management page: their lists, their editors and delete boxes,
// and the replies that confirm a change and refill the lists.
class StaffPart : public ControlSet
{
public:
    explicit StaffPart(PageHost& host);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);
    // Places the two list pages in a tab page `width` wide whose lists are `listHeight` high, and rebuilds
    // both lists down to their header rows.
    void LayoutLists(int32_t barWidth, int32_t width, int32_t listHeight);

    // The department and the staff list asked of the clinic.
    void AskDepartments();
    void AskStaff();

    void OnReply_outpatient_8000(const ServerReply& reply);
    void OnReply_outpatient_8001(const ServerReply& reply);
    void OnReply_outpatient_8002(const ServerReply& reply);
    void OnReply_outpatient_8004(const ServerReply& reply);
    void OnReply_outpatient_8005(const ServerReply& reply);
    void OnReply_outpatient_8006(const ServerReply& reply);

    // Departments.
    Bound<ButtonEx> departmentAddButton{this, "按钮EX_管理_诊所设置_新增科室"};
    Bound<LabelEx> departmentHint{this, "标签EX_154"};
    Bound<AdvancedGridEx> departmentGrid{this, "高级表格EX_管理_诊所设置_科室列表"};
    Bound<GroupBoxEx> departmentDeleteBox{this, "信息框_管理_诊所设置_删除科室"};
    Bound<ButtonEx> departmentDeleteConfirm{this, "按钮EX_管理_诊所设置_确认删除科室"};
    Bound<ButtonEx> departmentDeleteCancel{this, "按钮EX_管理_诊所设置_取消删除科室"};
    Bound<GroupBoxEx> departmentWindow{this, "分组框EX_管理_诊所设置_窗口_新增科室"};
    Bound<RadioBoxEx> clinicalRadio{this, "单选框EX_管理_设置科室_临床科室"};
    Bound<RadioBoxEx> examinationRadio{this, "单选框EX_管理_设置科室_检查科室"};
    Bound<RadioBoxEx> functionalRadio{this, "单选框EX_管理_设置科室_职能科室"};
    Bound<EditBoxEx> departmentNameEdit{this, "编辑框EX_管理_诊所设置_新增科室_科室名称"};
    Bound<ComboBoxEx> medicalServiceCombo{this, "组合框EX_管理_诊所设置_新增科室_诊疗科目"};
    Bound<RadioBoxEx> appointmentRadio{this, "单选框EX_管理_设置科室_接受预约"};
    Bound<RadioBoxEx> noAppointmentRadio{this, "单选框EX_管理_设置科室_不接受预约"};
    Bound<EditBoxEx> departmentHeadEdit{this, "编辑框EX_管理_诊所设置_新增科室_负责人"};
    Bound<EditBoxEx> departmentLocationEdit{this, "编辑框EX_管理_诊所设置_新增科室_科室地址"};
    Bound<EditBoxEx> departmentPhoneEdit{this, "编辑框EX_管理_诊所设置_新增科室_科室电话"};
    Bound<LabelEx> departmentIdLabel{this, "标签EX_141"};
    Bound<ButtonEx> departmentSaveButton{this, "按钮EX_管理_诊所设置_新增科室_新增科室"};
    Bound<ButtonEx> departmentCancelButton{this, "按钮EX_管理_诊所设置_新增科室_取消新增科室"};
    Bound<PictureBoxEx> departmentClosePicture{this, "图片框EX_管理_诊所设置_新增科室_关闭新增科室窗口"};

    // Staff.
    Bound<ButtonEx> staffAddButton{this, "按钮EX_管理_诊所设置_新增成员"};
    Bound<LabelEx> staffHint{this, "标签EX_155"};
    Bound<AdvancedGridEx> staffGrid{this, "高级表格EX_管理_诊所设置_成员列表"};
    Bound<GroupBoxEx> staffDeleteBox{this, "信息框_管理_诊所设置_删除成员"};
    Bound<ButtonEx> staffDeleteConfirm{this, "按钮EX_管理_诊所设置_确认删除成员"};
    Bound<ButtonEx> staffDeleteCancel{this, "按钮EX_管理_诊所设置_取消删除成员"};
    Bound<GroupBoxEx> staffWindow{this, "分组框EX_管理_诊所设置_窗口_新增成员"};
    Bound<EditBoxEx> staffNameEdit{this, "编辑框EX_管理_诊所设置_新增成员_姓名"};
    Bound<ComboBoxEx> staffRoleCombo{this, "组合框EX_管理_诊所设置_新增成员_角色"};
    Bound<ComboBoxEx> staffDepartmentCombo{this, "组合框EX_管理_诊所设置_新增成员_科室"};
    Bound<EditBoxEx> staffPhoneEdit{this, "编辑框EX_管理_诊所设置_新增成员_电话"};
    Bound<EditBoxEx> staffInsuranceEdit{this, "编辑框EX_管理_诊所设置_新增成员_医保编码"};
    Bound<EditBoxEx> staffPermissionsEdit{this, "编辑框EX_管理_诊所设置_新增成员_权限"};
    Bound<LabelEx> staffIdLabel{this, "标签EX_146"};
    Bound<ButtonEx> staffSaveButton{this, "按钮EX_管理_诊所设置_新增成员_新增成员"};
    Bound<ButtonEx> staffCancelButton{this, "按钮EX_管理_诊所设置_新增成员_取消新增成员"};
    Bound<PictureBoxEx> staffClosePicture{this, "图片框EX_管理_诊所设置_新增成员_关闭新增成员窗口"};

    // The grid row whose element was clicked last (header row 0).
    int32_t actionRow = 0;

private:
    int32_t onDepartmentAdd(const ControlEventArgs& args);
    int32_t onDepartmentSave(const ControlEventArgs& args);
    int32_t onDepartmentWindowClose(const ControlEventArgs& args);
    int32_t onDepartmentDeleteConfirm(const ControlEventArgs& args);
    int32_t onDepartmentDeleteCancel(const ControlEventArgs& args);
    int32_t onDepartmentGridElement(const ControlEventArgs& args);
    int32_t onStaffAdd(const ControlEventArgs& args);
    int32_t onStaffSave(const ControlEventArgs& args);
    int32_t onStaffWindowClose(const ControlEventArgs& args);
    int32_t onStaffDeleteConfirm(const ControlEventArgs& args);
    int32_t onStaffDeleteCancel(const ControlEventArgs& args);
    int32_t onStaffGridElement(const ControlEventArgs& args);

    // Centres the editor by the size it has now, then gives it its own size and shows it.
    void openCentred(GroupBoxEx& window, int32_t width, int32_t height);
    void refillStaffDepartments();
    // The list a department's or a member's request lands in, in view and asked for again.
    // `hint` heads the list: the notice lies there, clear of the editor over the list.
    void lateReply(const ServerReply& reply, bool done, void (StaffPart::*askList)());
    // The department or member the editor shows, as its request would carry it.
    Department departmentInEditor() const;
    ClinicMember memberInEditor() const;
    // A list asked for again shows what became of a request whose result was told unknown: told, and an editor that
    // still holds what was sent closes as the reply would have closed it.
    void departmentsListed(const ServerReply& reply);
    void staffListed(const ServerReply& reply);

    PageHost& m_host;
    // The row texts the open delete boxes were opened for; empty when none is open.
    Text m_departmentToDelete;
    Text m_memberToDelete;
    // A department or member sent and not yet answered, or taken by the clinic: no press sends it again until
    // its editor opens for another entry.
    PressGuard m_departmentSave;
    PressGuard m_staffSave;
    // While its entry is on its way an editor shows what was sent and takes no typing.
    SendingForm m_departmentHold;
    SendingForm m_staffHold;
    // A save's reply closes its editor only while it has not been opened since for another entry.
    FormOpenings m_departmentEditor;
    // The department editor was last opened for a change: it holds that department's entry.
    bool m_departmentEditorHoldsEntry = false;
    FormOpenings m_staffEditor;
    // A deletion sent and not yet answered: no confirm sends another until its reply, or until a delete box
    // opens for another row after it was taken.
    PressGuard m_departmentDelete;
    PressGuard m_staffDelete;
    ListRequest m_departmentList;
    ListRequest m_staffList;
    // What each list shows of the request of each guard, the entries the editors were opened for a change of, and the
    // texts the editors sent last.
    ListLookout m_departmentSaveLookout;
    ListLookout m_staffSaveLookout;
    ListLookout m_departmentDeleteLookout;
    ListLookout m_staffDeleteLookout;
    Text m_departmentOpened;
    Text m_memberOpened;
    Text m_departmentSent;
    Text m_memberSent;
    bool m_departmentsRead = false;
    bool m_staffRead = false;
};
