#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "core/ListOutcome.h"
#include "core/replies/PackageReplies.h"
#include "patients/PatientProfileForm.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormOpenings.h"
#include "shell/api/Page.h"
#include "shell/api/PressGuard.h"
#include "shell/api/SendingForm.h"

#include <cstdint>
#include <functional>

class PageHost;
class ReplyTable;
class ServerReply;

// A patient's pre-paid packages on the patients page: the buttons of the package grid, the edit box that
// saves a package's balances, the box that binds another account's packages with an SMS code, the delete
// confirmation, and the replies that answer them with the patient's package list.
class PatientPackagesPart : public ControlSet
{
public:
    // The grid and the profile form are the page's; `selectedPatientId` is the patient picked in its list.
    PatientPackagesPart(PageHost& host,
                        AdvancedGridEx& packageGrid,
                        PatientProfileForm& profile,
                        const Text& selectedPatientId);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);
    // The three boxes start hidden.
    void Build();
    // Another patient is picked: no box may go on working on the packages of the patient before.
    void ClosePanels();

    // What brings the patient's package list into view and asks the clinic for it, when a package's save, binding
    // or deletion has an unknown result (the edit and binding boxes keep what was typed in them); and what asks for
    // the list again when a reply tells late what the clinic did.
    void OnResultUnknown(const std::function<void()>& showList, std::function<void()> askList);

    // Rebuilds the grid below its header, and its row cache, from the packages.
    void FillPackageGrid(const TextArray& packageTexts, const std::vector<PatientPackageLine>& lines);
    // The profile of patient `patientId` asked for again (`reply`) brings the packages now in the grid: what they show
    // of a save, a binding or a deletion whose result was told unknown is told, and its box follows.
    void PackagesListed(const ServerReply& reply, const Text& patientId);

    void OnReply_outpatient_4006(const ServerReply& reply);
    void OnReply_outpatient_4007_code(const ServerReply& reply);
    void OnReply_outpatient_4008(const ServerReply& reply);
    void OnReply_outpatient_4009(const ServerReply& reply);

    // Whether a code request has left and neither its reply nor the wait has come.
    bool CodeRequestPending() const { return m_codePending; }
    // How long the SMS button stays blocked when the code's reply does not come; tests shorten it.
    void SetCodeWaitForTesting(int32_t ms) { m_codeWaitMs = ms; }
    static constexpr int32_t kCodeWaitMs = 60000;

    // The grid row (the header is row 0) of the package button last clicked.
    int32_t clickedPackageRow = -1;

    // The edit box.
    Bound<GroupBoxEx> editWindow{this, "分组框EX_患者_套餐_修改窗口"};
    Bound<PictureBoxEx> editClosePicture{this, "图片框EX_患者_套餐_关闭窗口"};
    Bound<EditBoxEx> memberAccountEdit{this, "编辑框EX_患者_套餐_会员账号"};
    Bound<LabelEx> packageIdLabel{this, "标签EX_203"};
    Bound<EditBoxEx> packageNameEdit{this, "编辑框EX_患者_套餐_套餐名称"};
    Bound<EditBoxEx> rechargeEdit{this, "编辑框EX_患者_套餐_充值数量"};
    Bound<EditBoxEx> giftEdit{this, "编辑框EX_患者_套餐_赠送数量"};
    Bound<ComboBoxEx> boundPatientsCombo{this, "组合框EX_患者_套餐_绑定患者"};
    Bound<ButtonEx> saveButton{this, "按钮EX_患者_套餐_保存更新"};
    Bound<ButtonEx> editCancelButton{this, "按钮EX_患者_套餐_取消关闭"};
    // The binding box.
    Bound<GroupBoxEx> bindWindow{this, "分组框EX_患者_套餐_绑定窗口"};
    Bound<PictureBoxEx> bindClosePicture{this, "图片框EX_患者_套餐_关闭绑定窗口"};
    Bound<EditBoxEx> bindAccountEdit{this, "编辑框EX_患者_套餐_绑定账号"};
    Bound<ButtonEx> sendCodeButton{this, "按钮EX_患者_发送绑定短信"};
    Bound<EditBoxEx> bindCodeEdit{this, "编辑框EX_患者_套餐_绑定验证码"};
    Bound<ButtonEx> bindConfirmButton{this, "按钮EX_患者_套餐_确认绑定"};
    Bound<ButtonEx> bindCancelButton{this, "按钮EX_患者_套餐_取消绑定"};
    // The delete confirmation.
    Bound<GroupBoxEx> deleteBox{this, "信息框_患者_删除会员套餐"};
    Bound<ButtonEx> deleteConfirmButton{this, "按钮EX_患者_提示框_确认删除套餐"};
    Bound<ButtonEx> deleteCancelButton{this, "按钮EX_患者_提示框_取消删除套餐"};

private:
    int32_t onPackageButton(const ControlEventArgs& args);
    int32_t onSave(const ControlEventArgs& args);
    int32_t onOpenBinding(const ControlEventArgs& args);
    int32_t onSendCode(const ControlEventArgs& args);
    int32_t onConfirmBinding(const ControlEventArgs& args);
    int32_t onConfirmDelete(const ControlEventArgs& args);

    void openEditWindow(int32_t row);
    void releaseCodeButton();
    // A reply that comes after its request's result was told unknown: the boxes and what is typed in them are left
    // as they are; the picked patient's package list is asked for again.
    void lateReply(const ServerReply& reply, bool done);

    // What the package list shows of each request whose result may be told unknown.
    ListLookout m_balanceLookout;
    ListLookout m_bindingLookout;
    ListLookout m_deletionLookout;
    // A binding adds no package the patient holds already: only the packages of another account than the patient's
    // own tell by their absence that it was not made.
    bool m_bindingShowsAbsence = false;
    // The balances sent, as the edit box held them.
    Text m_sentRecharge;
    Text m_sentGift;

    PageHost& m_host;
    AdvancedGridEx& m_grid;
    PatientProfileForm& m_profile;
    const Text& m_selectedPatientId;
    // The account of the binding last sent.
    Text m_bindingAccount;
    // The package the delete box was opened for, as the list gave it then: a list brought up to date meanwhile may
    // hold another package in that row.
    Text m_packageToDelete;
    // The patient each request was sent for: its reply fills the grid only while that patient is still the one
    // picked.
    Text m_balancesFor;
    Text m_bindingFor;
    Text m_deletionFor;
    // A reply closes its box only while it still holds what was sent.
    FormOpenings m_editOpenings;
    FormOpenings m_bindOpenings;
    FormOpenings m_deleteBoxOpenings;
    // The binding box's opening the last code was asked from.
    FormOpenings m_codeOpenings;
    bool m_codePending = false;
    uint64_t m_codeTicket = 0;
    int32_t m_codeWaitMs = kCodeWaitMs;
    // A save of the balances, a binding or a deletion on its way, or taken by the clinic: no press sends it again
    // until its box is opened anew.
    PressGuard m_balanceSave{m_host, {&saveButton}};
    PressGuard m_binding{m_host, {&bindConfirmButton}};
    PressGuard m_deletion{m_host, {&deleteConfirmButton}};
    // The boxes take no typing while what they sent is on its way.
    SendingForm m_balanceSending{saveButton, {&memberAccountEdit, &packageNameEdit, &rechargeEdit, &giftEdit}};
    SendingForm m_bindingSending{bindConfirmButton, {&bindAccountEdit, &bindCodeEdit}};
    SendingForm m_deletionSending{deleteConfirmButton, {}};
    std::function<void()> m_askList;
};
