/*
 * Shows a patient's packages in a grid and runs three requests on them: changing a package's
 * balances, binding a package account with a texted code, and deleting a package. Each press
 * passes its guard with Begin, notes what is sent and for whom, and then sends; the reply handler
 * passes End before it touches box or grid. When a result is told unknown, the lookouts take over
 * and PackagesListed reads later lists to settle it. Grid row r stands for entry r-1 of
 * patientPackageRows, so both have to be filled together.
 */
#include "patients/PatientPackagesPart.h"

#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiValue.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/LateReplyText.h"
#include "core/Requests.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/TypedAmount.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"

#include <initializer_list>
#include <optional>
#include <utility>

using namespace PageTemplates;

namespace {

constexpr int32_t kRowHeight = 45;
constexpr uint32_t kBlue = 0xFF0088FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr int32_t kPatientsNotice = 41;
constexpr int32_t kNoticeMs = 2000;
const char* const kBindTitle = "绑定套餐";
const char* const kUnknownAccount = "当前套餐账号未查询到，请输入正确的套餐账号！";
const char* const kSendCodeCaption = "发送验证码";
const char* const kNoPackageAccount = "暂无套餐";
const char* const kProfileNotShown = "患者信息尚未显示，请稍后再试！";

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

void setText(ExuiControl& control, int32_t attribute, const Text& text)
{
    control.SetAttribute(attribute, ExuiValue(text));
}

void writeText(AdvancedGridEx& grid, int32_t row, int32_t column, const Text& text, uint32_t colour)
{
    ControlSetElementData_Text(grid, kCellElement, row, column, 0, 0, 0, 0, text, colour);
}

// What the package grid shows of a package, and the identifier that names it.
ListedRow listedPackage(const Text& packageText)
{
    JsonObject package;
    package.Parse(packageText);
    // The order counts: onSave overwrites entry 1, the recharge amount, and entry 2, the gift
    // amount, to describe the row it expects after a save.
    return {package.GetString("ID"),
            {package.GetString("project_name"),
             package.GetString("recharge_amount"),
             package.GetString("gift_amount"),
             package.GetString("price_unit"),
             package.GetString("selling_price")}};
}

std::vector<ListedRow> listedPackages()
{
    std::vector<ListedRow> rows;
    rows.reserve(patientPackageRows.Count());
    for (const Text& text : patientPackageRows) {
        rows.push_back(listedPackage(text));
    }
    return rows;
}

void writeButton(AdvancedGridEx& grid, int32_t row, int32_t element, const char* caption, uint32_t colour)
{
    ControlSetElementData_Button(grid, kCellElement, row, 4, element, 0, 0, 0, Text(caption), colour);
}

} // namespace

PatientPackagesPart::PatientPackagesPart(PageHost& host,
                                         AdvancedGridEx& packageGrid,
                                         PatientProfileForm& profile,
                                         const Text& selectedPatientId)
    : m_host(host)
    , m_grid(packageGrid)
    , m_profile(profile)
    , m_selectedPatientId(selectedPatientId)
{}

void PatientPackagesPart::RegisterActions(ControlActionTable& actions)
{
    using Kind = ControlEventKind;
    using P = PatientPackagesPart;
    // Makes a handler that hides one box. It holds a reference, so the box has to outlive the
    // action table. Hiding cancels nothing: a request already sent is still answered and handled.
    auto hide = [](ExuiControl& box) {
        return [&box](const ControlEventArgs&) {
            box.SetVisual(false);
            return 0;
        };
    };
    actions.Add(Kind::GridElementClicked, m_grid, this, &P::onPackageButton);
    actions.Add(Kind::ButtonClicked, saveButton, this, &P::onSave);
    actions.Add(Kind::ButtonClicked, editCancelButton, hide(editWindow));
    actions.Add(Kind::PictureBoxClicked, editClosePicture, hide(editWindow));
    actions.Add(Kind::ButtonClicked, m_profile.bindPackageButton, this, &P::onOpenBinding);
    actions.Add(Kind::ButtonClicked, sendCodeButton, this, &P::onSendCode);
    actions.Add(Kind::ButtonClicked, bindConfirmButton, this, &P::onConfirmBinding);
    actions.Add(Kind::ButtonClicked, bindCancelButton, hide(bindWindow));
    actions.Add(Kind::PictureBoxClicked, bindClosePicture, hide(bindWindow));
    actions.Add(Kind::ButtonClicked, deleteConfirmButton, this, &P::onConfirmDelete);
    actions.Add(Kind::ButtonClicked, deleteCancelButton, hide(deleteBox));
}

void PatientPackagesPart::RegisterReplies(ReplyTable& replies)
{
    using P = PatientPackagesPart;
    replies.Add("outpatient_4006", this, &P::OnReply_outpatient_4006);
    replies.Add("outpatient_4007_code", this, &P::OnReply_outpatient_4007_code);
    replies.Add("outpatient_4008", this, &P::OnReply_outpatient_4008);
    replies.Add("outpatient_4009", this, &P::OnReply_outpatient_4009);
}

void PatientPackagesPart::OnResultUnknown(const std::function<void()>& showList, std::function<void()> askList)
{
    // Kept for lateReply, which asks for the list again when a late reply says the request was
    // done.
    m_askList = std::move(askList);
    // What was sent is there to edit again, over the list that shows whether the clinic did it.
    m_balanceSave.OnResultUnknown([this, showList] {
        m_balanceSending.LetGo();
        m_balanceLookout.ResultUnknown();
        showList();
    });
    m_binding.OnResultUnknown([this, showList] {
        m_bindingSending.LetGo();
        m_bindingLookout.ResultUnknown();
        showList();
    });
    // The delete box names a row of the list as it stood: the list asked for again may hold another package there.
    m_deletion.OnResultUnknown([this, showList] {
        m_deletionSending.LetGo();
        deleteBox.SetVisual(false);
        m_deletionLookout.ResultUnknown();
        showList();
    });
}

void PatientPackagesPart::Build()
{
    ClosePanels();
}

void PatientPackagesPart::ClosePanels()
{
    // Ends the three sending displays and hides the boxes. The guards are not released, so a reply
    // still on its way is matched with its request as before.
    m_balanceSending.LetGo();
    m_bindingSending.LetGo();
    m_deletionSending.LetGo();
    for (ExuiControl* box : std::initializer_list<ExuiControl*>{&editWindow, &bindWindow, &deleteBox}) {
        box->SetVisual(false);
    }
}

void PatientPackagesPart::FillPackageGrid(const TextArray& packageTexts, const std::vector<PatientPackageLine>& lines)
{
    // The cache is replaced along with the rows, as the buttons find their package through it. The
    // two arguments therefore have to list the same packages in the same order.
    patientPackageRows = packageTexts;
    AdvancedGridEx& grid = m_grid;
    grid.LockUpdate();
    const int32_t rows = grid.GetItemCount();
    // Row 0 is the header and stays: with 4 rows, the 3 from row 1 on are deleted.
    if (rows > 1) {
        grid.DeleteItem(1, rows - 1);
    }
    for (const PatientPackageLine& line : lines) {
        const int32_t r = grid.InsertItem(-1, 1, 0, kRowHeight);
        writeText(grid, r, 0, line.projectName, kGrey);
        writeText(grid, r, 1, line.balance, kGrey);
        writeText(grid, r, 2, line.priceUnit, kGrey);
        writeText(grid, r, 3, line.sellingPrice, kRed);
        // The numbers 1, 2 and 3 are the ones onPackageButton switches on; a change here has to be
        // made there too.
        writeButton(grid, r, 1, "编辑", kBlue);
        writeButton(grid, r, 2, "消费记录", kBlue);
        writeButton(grid, r, 3, "删除", kRed);
    }
    grid.UnlockUpdate();
}

// --- the grid's buttons -------------------------------------------------------------------------------------------

int32_t PatientPackagesPart::onPackageButton(const ControlEventArgs& args)
{
    const int32_t row = args.values[1];
    // The header row has no buttons, and a row without a cached package has nothing to act on.
    if (args.values[0] != AdvancedGridEx::kElementClickCode || row < 1
        || static_cast<size_t>(row) > patientPackageRows.Count()) {
        return 0;
    }
    clickedPackageRow = row;
    switch (args.values[3]) {
    case 1:
        openEditWindow(row);
        break;
    case 2:
        MessageBox::Show(Text("会员套餐"), Text("暂无该套餐的消费记录"), Text("确认"));
        break;
    case 3:
        // The package is copied when the box opens, so a grid refilled while the box stands open
        // cannot change which package is deleted.
        m_deletionSending.LetGo();
        m_deleteBoxOpenings.Opened();
        m_packageToDelete = patientPackageRows.Get(static_cast<size_t>(row - 1));
        m_deletion.Release();
        // Centred, then raised by 50: a screen of 1920 by 1080 puts the box at 722, 397.
        deleteBox.SetRect((m_host.ScreenWidth() - 475) / 2, (m_host.ScreenHeight() - 185) / 2 - 50, 475, 185);
        deleteBox.SetVisual(true);
        break;
    default:
        break;
    }
    return 0;
}

void PatientPackagesPart::openEditWindow(int32_t row)
{
    editWindow.SetRect((m_host.ScreenWidth() - editWindow.GetWidth()) / 2,
                       (m_host.ScreenHeight() - editWindow.GetHeight()) / 2 - 100,
                       435,
                       450);
    editWindow.SetVisual(true);
    // A fresh start for the window: the old sending display ends, the opening is counted and the
    // guard is freed. The reply to a save sent from an earlier opening then finds that this one
    // does not hold what was sent, and leaves it open.
    m_balanceSending.LetGo();
    m_editOpenings.Opened();
    m_balanceSave.Release();
    JsonObject package;
    package.Parse(patientPackageRows.Get(static_cast<size_t>(row - 1)));
    // The account comes from the profile, while the other fields come from the package's cached
    // row.
    setText(memberAccountEdit, EditBoxEx::kText, textOf(m_profile.packageIdLabel, LabelEx::kText));
    setText(packageIdLabel, LabelEx::kText, package.GetString("ID"));
    setText(packageNameEdit, EditBoxEx::kText, package.GetString("project_name"));
    setText(rechargeEdit, EditBoxEx::kText, package.GetString("recharge_amount"));
    setText(giftEdit, EditBoxEx::kText, package.GetString("gift_amount"));
    setText(boundPatientsCombo, ComboBoxEx::kText, Text());
    // The list is emptied first, otherwise each opening would add the same names again.
    boundPatientsCombo.DeleteItems(-1, 0);
    for (const Text& name : patientPackageFields) {
        boundPatientsCombo.InsertItem(-1, name);
    }
}

int32_t PatientPackagesPart::onSave(const ControlEventArgs& /*args*/)
{
    // One save at a time: a second press before the reply would send the balances again.
    if (m_balanceSave.Busy()) {
        return 0;
    }
    // A balance goes to the cent, of uses and of yuan alike: each is typed as a figure of money.
    for (const auto& [box, edit] : {std::pair<const char*, EditBoxEx*>{"充值数量", &rechargeEdit},
                                    std::pair<const char*, EditBoxEx*>{"赠送数量", &giftEdit}}) {
        if (const std::optional<Text> refusal = TypedAmount::MoneyRefusal(Text(box), textOf(*edit, EditBoxEx::kText))) {
            Notification::PopUp(editWindow, Text(), *refusal, Text("确定&&取消"), 1, kNoticeMs);
            return 0;
        }
    }
    // The guard is entered after the figures have passed, so a refused figure leaves it free for
    // the next press. When Begin declines, nothing is noted or sent.
    if (!m_balanceSave.Begin("outpatient_4006", textOf(packageIdLabel, LabelEx::kText))) {
        return 0;
    }
    m_editOpenings.Sent();
    m_balanceSending.Hold(Text("正在保存…"));
    // Another patient may be picked before the reply comes; the handlers compare this with the
    // current pick before they fill the grid.
    m_balancesFor = m_selectedPatientId;
    // Kept exactly as typed, because PackagesListed compares them with the boxes to see whether
    // anything was typed since.
    m_sentRecharge = textOf(rechargeEdit, EditBoxEx::kText);
    m_sentGift = textOf(giftEdit, EditBoxEx::kText);
    const Text packageId = textOf(packageIdLabel, LabelEx::kText);
    // Drops the expectation of an earlier save first. If no cached row has this identifier, the
    // lookout stays empty, yet the request is still sent.
    m_balanceLookout.Forget();
    for (const Text& text : patientPackageRows) {
        ListedRow before = listedPackage(text);
        if (before.id == packageId) {
            TextArray sent = before.shown;
            // The expected row is the old one with two entries replaced: recharge 10 and gift 2
            // saved as 15 and 3 changes entries 1 and 2, and the name, unit and price stay. The
            // typed texts go through TypedAmount::Value, unlike the copies kept above.
            sent.Set(1, TypedAmount::Value(m_sentRecharge));
            sent.Set(2, TypedAmount::Value(m_sentGift));
            m_balanceLookout.Change(packageId, before.shown, sent);
            break;
        }
    }
    // The request carries the package list with the edited balances put in, built from the cache
    // as it stands now.
    Request_outpatient_4006(textOf(memberAccountEdit, EditBoxEx::kText),
                            BuildEditedPackageList(patientPackageRows,
                                                   textOf(packageIdLabel, LabelEx::kText),
                                                   textOf(rechargeEdit, EditBoxEx::kText),
                                                   textOf(giftEdit, EditBoxEx::kText)));
    return 0;
}

int32_t PatientPackagesPart::onConfirmDelete(const ControlEventArgs& /*args*/)
{
    // Nothing is sent while a deletion is under way or before the box has been opened for a
    // package.
    if (m_deletion.Busy() || m_packageToDelete.IsEmpty()) {
        return 0;
    }
    if (!m_deletion.Begin("outpatient_4009", listedPackage(m_packageToDelete).id)) {
        return 0;
    }
    m_deleteBoxOpenings.Sent();
    m_deletionSending.Hold(Text("正在删除…"));
    m_deletionFor = m_selectedPatientId;
    // The lookout gets the same identifier the guard was given, taken from the copy made when the
    // box opened.
    m_deletionLookout.Deletion(listedPackage(m_packageToDelete).id);
    // Names the account the profile shows now, and the package by its full cached text.
    Request_outpatient_4009(textOf(m_profile.packageIdLabel, LabelEx::kText), m_packageToDelete);
    return 0;
}

// --- binding ------------------------------------------------------------------------------------------------------

int32_t PatientPackagesPart::onOpenBinding(const ControlEventArgs& /*args*/)
{
    if (m_selectedPatientId.IsEmpty()) {
        MessageBox::Show(Text("患者管理"), Text("请先选择要操作的患者！（页面左侧列表中选择）"), Text("确认"));
        return 0;
    }
    // The picked patient's file is still on its way: nothing is bound to a patient the profile does not show yet.
    if (m_profile.AwaitingProfile()) {
        return 0;
    }
    m_bindingSending.LetGo();
    m_bindOpenings.Opened();
    // The code and the binding are sent at different moments from the same window, so each has its
    // own record of openings.
    m_codeOpenings.Opened();
    setText(bindAccountEdit, EditBoxEx::kText, Text());
    setText(bindCodeEdit, EditBoxEx::kText, Text());
    // Puts back the caption that an earlier answer may have replaced. The wait for a code is not
    // ended here: a window reopened during it still has the button disabled.
    setText(sendCodeButton, ButtonEx::kCaption, Text(kSendCodeCaption));
    m_binding.Release();
    const int32_t left = (m_host.ScreenWidth() - bindWindow.GetWidth()) / 2;
    const int32_t top = (m_host.ScreenHeight() - bindWindow.GetHeight()) / 2 - 100;
    bindWindow.SetVisual(true);
    bindWindow.SetRect(left, top, 435, 275);
    return 0;
}

int32_t PatientPackagesPart::onSendCode(const ControlEventArgs& /*args*/)
{
    // One code at a time: the button waits for the server's answer, or for the minute the server asks between
    // two codes when no answer comes.
    if (m_codePending) {
        return 0;
    }
    const Text account = textOf(bindAccountEdit, EditBoxEx::kText);
    if (!IsPackageAccount(account)) {
        MessageBox::Show(Text("发送短信验证码"), Text("您输入的账号（手机号）有误！"), Text("确认"));
        return 0;
    }
    // The code goes out under the patient's name: until the profile has come, the name box holds only its
    // placeholder.
    if (!m_profile.ProfileLoaded()) {
        MessageBox::Show(Text("发送短信验证码"), Text(kProfileNotShown), Text("确认"));
        return 0;
    }
    // The flag is what onSendCode tests, and disabling the button shows the wait;
    // releaseCodeButton undoes both.
    m_codePending = true;
    m_codeOpenings.Sent();
    sendCodeButton.SetDisabled(true);
    // Ties the timer to this request. If this one is number 5, its reply moves the counter to 6,
    // and the timer that still holds 5 does nothing; without that it could free the button in the
    // middle of the next code's wait.
    const uint64_t ticket = ++m_codeTicket;
    m_host.PostToUiAfter(m_codeWaitMs, [this, ticket] {
        if (m_codeTicket == ticket) {
            releaseCodeButton();
        }
    });
    Request_outpatient_4007_code(textOf(m_profile.nameBox, EditBoxEx::kText), account);
    return 0;
}

void PatientPackagesPart::releaseCodeButton()
{
    m_codePending = false;
    sendCodeButton.SetDisabled(false);
}

int32_t PatientPackagesPart::onConfirmBinding(const ControlEventArgs& /*args*/)
{
    // The checks run from the cheapest refusal to the guard, and Begin comes last so that a
    // missing account or code does not leave the binding busy.
    if (m_binding.Busy()) {
        return 0;
    }
    const Text account = textOf(bindAccountEdit, EditBoxEx::kText);
    const Text code = textOf(bindCodeEdit, EditBoxEx::kText);
    if (account.IsEmpty()) {
        MessageBox::Show(Text(kBindTitle), Text("请先输入要绑定的套餐账号（手机号）"), Text("确认"));
        return 0;
    }
    if (code.IsEmpty()) {
        MessageBox::Show(Text(kBindTitle), Text("请先输入短信验证码"), Text("确认"));
        return 0;
    }
    // The binding names the patient by the phone the profile shows.
    if (!m_profile.ProfileLoaded()) {
        MessageBox::Show(Text(kBindTitle), Text(kProfileNotShown), Text("确认"));
        return 0;
    }
    // Patient and account together identify the request, so the same account for another patient
    // is a different binding.
    if (!m_binding.Begin("outpatient_4008", m_selectedPatientId + Text(" ") + account)) {
        return 0;
    }
    m_bindingAccount = account;
    m_bindOpenings.Sent();
    m_bindingSending.Hold(Text("正在绑定…"));
    m_bindingFor = m_selectedPatientId;
    // The identifiers listed before the request are noted, so that a package not among them can
    // show the binding was done.
    m_bindingLookout.AnyAddition(IdsOf(listedPackages()));
    // False when the account is the one the profile already shows. It is worked out now, because a
    // successful reply may change that label, and PackagesListed passes it on as `whole`, where
    // the balance and deletion checks pass true.
    m_bindingShowsAbsence = account != textOf(m_profile.packageIdLabel, LabelEx::kText);
    Request_outpatient_4008(m_selectedPatientId, textOf(m_profile.phoneBox, EditBoxEx::kText), account, code);
    return 0;
}

// --- replies ------------------------------------------------------------------------------------------------------

// Told once per request: a box that still holds what was sent, nothing typed since, closes as its reply would have
// closed it; one opened since, or typed into, stays as it is.
void PatientPackagesPart::PackagesListed(const ServerReply& reply, const Text& patientId)
{
    if (patientId.IsEmpty()) {
        return;
    }
    // The rows come from the cache and not from the reply, so the grid has to be filled from this
    // reply before the call.
    const std::vector<ListedRow> rows = listedPackages();
    const auto found = [&](PressGuard& guard, ListLookout& lookout, const Text& sentFor, bool whole) {
        // Skips a request whose result is not in doubt, and one sent for a patient other than the
        // one this list belongs to.
        if (!guard.InDoubt() || sentFor != patientId) {
            return ListOutcome::Unknown;
        }
        const ListOutcome outcome = lookout.Read(reply, rows, whole);
        // Not shown yet, it may still be done: the lists asked later are read too.
        if (outcome == ListOutcome::Done) {
            lookout.Forget();
        }
        return outcome;
    };
    const ListOutcome balances = found(m_balanceSave, m_balanceLookout, m_balancesFor, true);
    if (balances != ListOutcome::Unknown) {
        const bool done = balances == ListOutcome::Done;
        // All the conditions are needed: the window is visible, it is the same opening, and both
        // boxes still hold the sent texts. A figure typed since keeps it open.
        if (done && editWindow.GetVisual() && m_editOpenings.HoldsSent()
            && textOf(rechargeEdit, EditBoxEx::kText) == m_sentRecharge
            && textOf(giftEdit, EditBoxEx::kText) == m_sentGift) {
            editWindow.SetVisual(false);
        }
        // Settles the guard either way, done or not done; an unknown outcome leaves it in doubt
        // for the next list.
        m_balanceSave.Found(done);
    }
    const ListOutcome binding = found(m_binding, m_bindingLookout, m_bindingFor, m_bindingShowsAbsence);
    if (binding != ListOutcome::Unknown) {
        const bool done = binding == ListOutcome::Done;
        // The account alone is compared, so a code typed since does not keep the window open.
        if (done && bindWindow.GetVisual() && m_bindOpenings.HoldsSent()
            && textOf(bindAccountEdit, EditBoxEx::kText) == m_bindingAccount) {
            bindWindow.SetVisual(false);
        }
        m_binding.Found(done);
    }
    const ListOutcome deletion = found(m_deletion, m_deletionLookout, m_deletionFor, true);
    if (deletion != ListOutcome::Unknown) {
        // No box is closed here, since OnResultUnknown has already hidden the delete box.
        m_deletion.Found(deletion == ListOutcome::Done);
    }
}

void PatientPackagesPart::lateReply(const ServerReply& reply, bool done)
{
    PressGuard::TellLate(reply, done);
    // The function is empty until OnResultUnknown has been called, and calling an empty
    // std::function throws.
    if (done && m_askList) {
        m_askList();
    }
}

// On time, a reply closes its box while the box still holds what was sent, and fills the grid while the patient it
// was sent for is still the one picked.
void PatientPackagesPart::OnReply_outpatient_4006(const ServerReply& reply)
{
    const PackageListReply parsed = ParsePackageListReply(reply);
    const bool saved = parsed.state == Text("1");
    // The reply is parsed first because End needs its result. When End returns false the reply is
    // treated as late: it is told and may refresh the list, but the window and the grid are not
    // touched.
    if (!m_balanceSave.End(reply, saved)) {
        lateReply(reply, saved);
        return;
    }
    m_balanceSending.LetGo();
    // After a refusal the window stays open with its figures, and the guard has been ended, so the
    // save can be pressed again.
    if (!saved) {
        return;
    }
    if (m_editOpenings.HoldsSent()) {
        editWindow.SetVisual(false);
    }
    m_host.ShowNotice(Text("恭喜您，套餐数据修改成功！"), kPatientsNotice);
    // The notice is shown in any case, but the grid is filled only for the patient the save was
    // sent for.
    if (m_balancesFor == m_selectedPatientId) {
        FillPackageGrid(parsed.packageTexts, parsed.lines);
    }
}

void PatientPackagesPart::OnReply_outpatient_4007_code(const ServerReply& reply)
{
    // The answer frees the button whatever it says; a later wait of the code before belongs to no request.
    ++m_codeTicket;
    releaseCodeButton();
    // The box the code was asked from is gone (closed, or opened anew for another binding): its answer says nothing.
    if (!m_codeOpenings.HoldsSent() || !bindWindow.GetVisual()) {
        return;
    }
    const BindCodeReply parsed = ParseBindCodeReply(reply);
    // State 1 marks the code as sent, state 2 shows how long to wait, so 45 seconds reads "45 s
    // 后重发", and state 3 reports an unknown account. The button is already enabled in all three.
    if (parsed.state == Text("1")) {
        setText(sendCodeButton, ButtonEx::kCaption, Text("已发送"));
    } else if (parsed.state == Text("2")) {
        setText(sendCodeButton, ButtonEx::kCaption, parsed.waitSeconds + Text(" s 后重发"));
    } else if (parsed.state == Text("3")) {
        MessageBox::Show(Text(kBindTitle), Text(kUnknownAccount), Text("确认"));
    }
}

void PatientPackagesPart::OnReply_outpatient_4008(const ServerReply& reply)
{
    const PackageListReply parsed = ParsePackageListReply(reply);
    if (!m_binding.End(reply, parsed.state == Text("1"))) {
        lateReply(reply, parsed.state == Text("1"));
        return;
    }
    m_bindingSending.LetGo();
    if (parsed.state == Text("1")) {
        if (m_bindOpenings.HoldsSent()) {
            bindWindow.SetVisual(false);
        }
        m_host.ShowNotice(Text("恭喜您，套餐绑定成功！"), kPatientsNotice);
        // With another patient picked meanwhile, neither the account label nor the grid may take
        // this reply's data.
        if (m_bindingFor != m_selectedPatientId) {
            return;
        }
        // A patient who had no package account holds the bound one now: the profile shows it at once, and
        // the edit and delete buttons, which name the account the profile shows, act on it.
        const Text shown = textOf(m_profile.packageIdLabel, LabelEx::kText);
        // An account already shown is kept; only an empty label or the text for no package is
        // replaced.
        if ((shown.IsEmpty() || shown == Text(kNoPackageAccount)) && !m_bindingAccount.IsEmpty()) {
            setText(m_profile.packageIdLabel, LabelEx::kText, m_bindingAccount);
        }
        FillPackageGrid(parsed.packageTexts, parsed.lines);
    } else if (parsed.state == Text("2")) {
        MessageBox::Show(
            Text(kBindTitle), Text("验证码错误，绑定套餐失败！\r\n\r\n（1分钟后可再次发送验证码尝试）"), Text("确认"));
    } else if (parsed.state == Text("3")) {
        MessageBox::Show(Text(kBindTitle), Text(kUnknownAccount), Text("确认"));
    }
}

void PatientPackagesPart::OnReply_outpatient_4009(const ServerReply& reply)
{
    const PackageListReply parsed = ParsePackageListReply(reply);
    const bool deleted = parsed.state == Text("1");
    if (!m_deletion.End(reply, deleted)) {
        lateReply(reply, deleted);
        return;
    }
    m_deletionSending.LetGo();
    if (!deleted) {
        return;
    }
    // The list in the reply belongs to the patient the deletion was sent for, so it is not drawn
    // for another one.
    if (m_deletionFor == m_selectedPatientId) {
        FillPackageGrid(parsed.packageTexts, parsed.lines);
    }
    // A delete box opened since for another package stays open.
    if (m_deleteBoxOpenings.HoldsSent()) {
        deleteBox.SetVisual(false);
    }
    m_host.ShowNotice(Text("套餐删除成功！"), kPatientsNotice);
}
