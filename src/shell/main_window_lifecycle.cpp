// The main window at the moments of its own life: created, destroyed, resized; and the connect event of its
// registered connection object.
#include "common/exui/ExuiOperations.h"
#include "common/exui/MessageBox.h"
#include "common/platform/SingleInstance.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/rg_startup_class.h"
#include "shell/TaskbarThickness.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

namespace {

using W = rg_ExuiQiDongChuangKou;

std::string& instanceName()
{
    static std::string name = SingleInstance::kName;
    return name;
}

// The part of `text` after `left` up to the next `right`; empty when `left` is missing.
Text between(const Text& text, const Text& left, const Text& right)
{
    const size_t start = text.Find(left);
    if (start == Text::npos) {
        return Text();
    }
    const size_t from = start + left.Length();
    const size_t end = text.Find(right, from);
    return text.Mid(from, end == Text::npos ? Text::npos : end - from);
}

Text textOf(ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

} // namespace

void rg_ExuiQiDongChuangKou::SetInstanceNameForTesting(const std::string& name)
{
    instanceName() = name;
}

int32_t rg_ExuiQiDongChuangKou::OnMainWindowCreated(void* sender)
{
    if (sender != &mainWindowBox) {
        return 0;
    }
    // A second instance of the same user ends here, quietly, before it connects or loads anything.
    if (!SingleInstance::Acquire(instanceName())) {
        EndProcess(0);
        return 0;
    }
    rg_TongXunShiJianLei* registered = nullptr;
    if (appInstance != nullptr) {
        appInstance->ConnectServer();
        registered = appInstance->SubscribeClientEvents(eventSubscriber, subscriptionIndex);
    }
    if (registered != nullptr) {
        registered->Connected.Bind(
            [](void* target, void* from, int32_t userValue, uint64_t id) {
                return W::RunGuarded([&] { return static_cast<W*>(target)->OnClientConnected(from, userValue, id); });
            },
            windowEventTarget);
        registered->Disconnected.Bind([](void*, void*, int32_t, uint64_t, int32_t, int32_t) { return 0; },
                                      windowEventTarget);
        registered->DataReceived.Bind(
            [](void* target, void* from, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t length) {
                return W::RunGuarded(
                    [&] { return static_cast<W*>(target)->OnClientReceive(from, userValue, id, body, length); });
            },
            windowEventTarget);
    }
    taskbarThickness = GetTaskbarThickness();
    SetAttribute_TabPanelEx(pageContainer, TabPanelEx::kCurrentPage, 0);
    SetLocation_WindowBoxEx(mainWindowBox, 3);
    InstallPageFetcher();
    Load_WebBrowserEx(homeBrowser, UpdateNotesAddress(), Text());
    PrepareWorkingFiles();
    BuildMainUi();
    SetAttribute_TabPanelEx(pageContainer, TabPanelEx::kCurrentPage, 0);
    watchdogClock.Start(kWatchdogPeriodMs);
    return 0;
}

bool rg_ExuiQiDongChuangKou::saveOpenConsultation()
{
    const Text patient = BuildPatientJson(
        currentPatientId,
        textOf(patientNameBox, EditBoxEx::kText),
        Text::FromInt(static_cast<int32_t>(patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt())),
        textOf(patientAgeBox, EditBoxEx::kText),
        textOf(patientPhoneBox, EditBoxEx::kText),
        textOf(patientWeightBox, EditBoxEx::kText),
        textOf(patientOccupationBox, EditBoxEx::kText),
        Text::FromInt(static_cast<int32_t>(patientMaritalCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt())),
        textOf(patientNationalityBox, EditBoxEx::kText),
        textOf(patientBloodTypeBox, EditBoxEx::kText),
        textOf(patientEmergencyPhoneBox, EditBoxEx::kText),
        textOf(patientIdCardBox, EditBoxEx::kText),
        textOf(patientAddressBox, EditBoxEx::kText),
        textOf(doctorCombo, ComboBoxEx::kText));
    const Text prescriptionAmount = between(textOf(prescriptionTotalLabel, LabelEx::kText), Text("¥  "), Text(" 元"));
    const Text record = BuildRecordJson();
    // A save sent while no connection exists would be lost without a trace; the user is told instead.
    if (appInstance == nullptr || !appInstance->Client().IsConnected()) {
        return false;
    }
    Request_outpatient_1009(currentRecordNumber,
                            record,
                            patient,
                            textOf(consultationTotalBox, EditBoxEx::kText),
                            Text(),
                            prescriptionAmount);
    return appInstance->Client().Flush(kClosingSaveFlush);
}

int32_t rg_ExuiQiDongChuangKou::OnMainWindowClosing(void* sender)
{
    if (sender != &mainWindowBox) {
        return 0;
    }
    if (!currentRecordNumber.IsEmpty() && ControlGetVisual(consultationOpenButton) == 1) {
        // The client stops right after this; without waiting the save could still be queued when it does.
        if (!saveOpenConsultation()) {
            MessageBox::Show(Text("门诊操作"),
                             Text("当前病历未能保存到服务器，本机草稿已保留。请在网络恢复后重新打开该患者并保存。"),
                             Text("确定"));
        }
    }
    watchdogClock.Kill();
    m_countdownClock.Kill();
    m_countdownStep = 0;
    if (appInstance != nullptr) {
        appInstance->UnsubscribeClientEvents(subscriptionIndex);
        appInstance->Client().Stop();
    }
    // A download still running stops now; its partial file stays for the next start.
    CancelUpdate();
    return 0;
}

int32_t rg_ExuiQiDongChuangKou::OnMainWindowResized(void* sender)
{
    if (sender != &mainWindowBox) {
        return 0;
    }
    // The frame holds the navigation bar and the page container: it spans the screen, or whatever they get
    // beyond its layout size is never drawn.
    ControlSetRect(mainFrame, 0, 0, screenWidth, screenHeight);
    ControlSetLeft(mainNavBar, 0);
    ControlSetWidth(mainNavBar, screenWidth);
    ControlSetRect(
        pageContainer, 0, 80, screenWidth, screenHeight - ControlGetHeight(mainNavBar) - ControlGetTop(mainNavBar));
    ControlSetWidth(patientsSubNavBar, screenWidth);
    ControlSetWidth(inventorySubNavBar, screenWidth);
    const auto currentPage = [this] {
        return static_cast<int32_t>(pageContainer.GetAttribute(TabPanelEx::kCurrentPage).ToInt());
    };
    if (currentPage() == 0) {
        FillHomePage();
    }
    if (currentPage() == 1) {
        LayoutOutpatientPage();
    }
    if (currentPage() == 4) {
        FillPatientsPage();
    }
    if (currentPage() == 6) {
        FillInventoryPage();
    }
    if (currentPage() == 7) {
        LayoutPurchasingPage();
    }
    if (currentPage() == 8) {
        FillManagementPage();
    }
    return 0;
}

int32_t rg_ExuiQiDongChuangKou::OnClientConnected(void* /*sender*/, int32_t /*userValue*/, uint64_t /*connectionId*/)
{
    versionThread.Start();
    return 0;
}
