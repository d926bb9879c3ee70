#pragma once

#include "admin/FeeListsPart.h"
#include "admin/StaffPart.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

// Page 8: the management tree and its setting pages: the clinic's profile, departments and staff, the fee
// lists, the print templates' fields and the font picker.
class ManagementPage : public Page
{
public:
    explicit ManagementPage(PageHost& host);
    ~ManagementPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterReplies(ReplyTable& replies) override;
    void Build() override;
    void Layout(bool current) override;
    void Enter() override;
    void LoggedIn() override;

    // Lays the page out from the page container's size, shows the clinic's profile and rebuilds the lists
    // down to their header rows (their replies fill them again).
    void FillManagementPage();
    // Shows the fields of print template `kind` (0 病历表, 1 处方笺, 2 消费单) and makes it the one the
    // report designer opens.
    void ShowTemplateFields(int32_t kind);
    // Writes the three report templates anew from the program's own; tells which could not be written.
    void UpgradeTemplates();

    Bound<TreeListEx> managementTree{this, "树形列表框EX_管理_总导航"};
    Bound<TabPanelEx> managementPages{this, "选择夹EX_管理_底层页面"};
    Bound<ToolBarEx> clinicAdminNavBar{this, "工具条EX_管理_诊所设置"};
    Bound<TabPanelEx> clinicAdminPages{this, "选择夹EX_管理_诊所设置"};
    Bound<ToolBarEx> feeKindNavBar{this, "工具条EX_管理_诊疗项目"};
    Bound<TabPanelEx> feeKindPages{this, "选择夹EX_管理_诊疗项目"};
    Bound<ToolBarEx> documentsNavBar{this, "工具条EX_管理_模版设置导航"};
    Bound<ToolBarEx> templateKindNavBar{this, "工具条EX_管理_模版设置_医疗文书导航"};
    Bound<AdvancedGridEx> templateFieldGrid{this, "高级表格Ex_管理_模版设置_医疗文书"};
    // The clinic's profile, kept in config/basic.ini.
    Bound<EditBoxEx> clinicNameEdit{this, "编辑框EX_管理_诊所设置_机构名称"};
    Bound<EditBoxEx> clinicIntroEdit{this, "编辑框EX_管理_诊所设置_机构简介"};
    Bound<EditBoxEx> clinicTypeEdit{this, "编辑框EX_管理_诊所设置_机构类型"};
    Bound<EditBoxEx> contactNameEdit{this, "编辑框EX_管理_诊所设置_联系人姓名"};
    Bound<EditBoxEx> contactPhoneEdit{this, "编辑框EX_管理_诊所设置_联系人电话"};
    Bound<EditBoxEx> insuranceCodeEdit{this, "编辑框EX_管理_诊所设置_医保代码"};
    // The template page's buttons.
    Bound<ButtonEx> designTemplateButton{this, "按钮EX_管理_模版设置_设计模版"};
    Bound<ButtonEx> previewTemplateButton{this, "按钮EX_管理_模版设置_预览模版"};
    Bound<ButtonEx> templateCentreButton{this, "按钮EX_管理_模版设置_模版中心"};
    Bound<ButtonEx> upgradeTemplatesButton{this, "按钮EX_管理_模版设置_升级更新"};
    Bound<ComboBoxEx> fontCombo{this, "组合框EX_管理_其他设置_选择字体"};

    StaffPart staff;
    FeeListsPart fees;

private:
    void buildManagementTree();
    void buildTemplateFieldGrid();
    void loadProfile();
    // The list of clinic-administration page `item` (1 departments, 2 staff) asked of the clinic.
    void askClinicList(int32_t item);
    int32_t onTreeItemSelected(const ControlEventArgs& args);
    int32_t onClinicAdminBar(const ControlEventArgs& args);
    int32_t onFeeKindBar(const ControlEventArgs& args);
    int32_t onTemplateKindBar(const ControlEventArgs& args);
    int32_t onProfileChanged(const EditBoxEx& box, const char* key);
    int32_t onFontComboClicked(const ControlEventArgs& args);
    int32_t onNotYetOpen(const ControlEventArgs& args);
    int32_t onDesignTemplate(const ControlEventArgs& args);
    int32_t onUpgradeTemplates(const ControlEventArgs& args);

    // While the builder puts the stored profile into its boxes, their change events write nothing back.
    bool m_loadingProfile = false;
};
