#pragma once

#include "common/Text.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "core/replies/PatientReplies.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

#include <array>
#include <cstdint>

// The basic-information form of a patient file and the box beside it: read-only while it shows a profile,
// add mode for a new file, save mode for the picked patient.
class PatientProfileForm : public ControlSet
{
public:
    // A box that holds its placeholder shows it in grey; entering it empties it for typing, and leaving it empty
    // puts the placeholder back. A profile's "-" for what the file lacks is such a placeholder too.
    void RegisterActions(ControlActionTable& actions);
    // Back to read-only with the placeholders; the caption of the add/save button is emptied, so that the
    // button does nothing until the form enters a mode again.
    void ResetPatientProfileForm();
    // A patient's profile as "outpatient_4002" carries it. From then on the form may be edited and saved.
    void ShowProfile(const PatientProfile& profile);
    // The patient's package account beside the form; "暂无套餐" for none.
    void ShowPackageAccount(const Text& packagesId);
    // Whether the profile shown is the picked patient's own (false after a reset, until the profile arrives).
    bool ProfileLoaded() const { return m_profileLoaded; }
    // A patient was picked and the clinic's file of that patient has not come yet: nothing may act on the profile.
    void AwaitProfile() { m_awaitingProfile = true; }
    void ProfileCame() { m_awaitingProfile = false; }
    bool AwaitingProfile() const { return m_awaitingProfile; }

    // The edit picture: save mode for the patient shown.
    void EnterSaveMode();
    // The create-file button: add mode with the placeholders.
    void EnterAddMode();
    // The cancel button and the change reply: read-only, the values kept.
    void LeaveEditMode();
    // The picked patient's file was not read: nothing waits for it.
    void GiveUpProfile() { m_awaitingProfile = false; }

    // Name, gender, age and phone are each neither empty nor their placeholder.
    bool Complete() const;
    // The values as the requests carry them: a box holding its placeholder (its name or "-") counts as empty,
    // and the marital status is the entry of the text shown.
    PatientFileFields Fields() const;
    // "新增", "保存" or empty: what the add/save button does, whatever it says while a file is on its way.
    const Text& Mode() const { return m_mode; }
    // The form takes typing: add or save mode, not yet saved or cancelled.
    bool Editing() const { return m_editing; }

    // The eleven inputs, in the order in which they are enabled and disabled.
    std::array<ExuiControl*, 11> Inputs();

    Bound<ScrollLayoutBoxEx> infoScrollBox{this, "滚动布局框EX_患者_患者信息框"};
    Bound<GroupBoxEx> formArea{this, "分组框EX_患者_信息主区域"};
    Bound<GroupBoxEx> formHeader{this, "分组框EX_9"};
    Bound<PictureBoxEx> editPicture{this, "图片框EX_患者_修改患者信息"};
    Bound<ButtonEx> saveButton{this, "按钮EX_患者_信息_操作"};
    Bound<ButtonEx> cancelButton{this, "按钮EX_患者_信息_取消"};
    Bound<EditBoxEx> nameBox{this, "编辑框EX_患者_信息_姓名"};
    Bound<ComboBoxEx> genderCombo{this, "组合框EX_患者_信息_性别"};
    Bound<EditBoxEx> ageBox{this, "编辑框EX_患者_信息_年龄"};
    Bound<EditBoxEx> phoneBox{this, "编辑框EX_患者_信息_手机号"};
    Bound<EditBoxEx> idCardBox{this, "编辑框EX_患者_信息_身份证号"};
    Bound<EditBoxEx> createdBox{this, "编辑框EX_患者_信息_创建时间"};
    Bound<EditBoxEx> weightBox{this, "编辑框EX_患者_信息_体重"};
    Bound<ComboBoxEx> maritalCombo{this, "组合框EX_患者_信息_婚姻状态"};
    Bound<EditBoxEx> addressBox{this, "编辑框EX_患者_信息_常住地址"};
    Bound<EditBoxEx> allergiesBox{this, "编辑框EX_患者_信息_过敏史"};
    Bound<EditBoxEx> historyBox{this, "编辑框EX_患者_信息_既往史"};
    Bound<EditBoxEx> notesBox{this, "编辑框EX_患者_信息_备注"};
    Bound<LabelEx> lastVisitLabel{this, "标签EX_患者_信息_最近就诊时间"};
    // The box beside the form.
    Bound<GroupBoxEx> sideArea{this, "分组框EX_患者_信息一区"};
    Bound<ButtonEx> bindPackageButton{this, "按钮EX_患者_绑定套餐"};
    Bound<LabelEx> packageIdLabel{this, "标签EX_患者_信息_套餐ID"};

private:
    void setInputsDisabled(bool disabled);
    // Writes a box and draws it grey while it holds its placeholder.
    void showText(EditBoxEx& box, const Text& text);
    void showOrDash(EditBoxEx& box, const Text& text);
    // The boxes of a new file: the named ones show their names, the others nothing; no gender or marital status.
    void showEmptyFile();
    void showGender(int32_t index);
    // The placeholder a box takes back when it is left empty: "-" in a profile's boxes of what a file may
    // lack, else the box's name; empty for a box without one.
    Text placeholderOf(const ExuiControl& box) const;
    int32_t onPlaceholderFocus(EditBoxEx& box, const ControlEventArgs& args);

    bool m_profileLoaded = false;
    bool m_awaitingProfile = false;
    bool m_editing = false;
    Text m_mode;
};
