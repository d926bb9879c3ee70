/*
 * Sets up the main window object, copies and streams its values, runs it and takes it down. The
 * constructor registers the controls under their layout names and binds the window's own events;
 * RunMainWindow then builds the layout, raises the created event and holds an event loop until the
 * top widget is destroyed. Other threads reach the UI thread through PostToUi, whose context
 * object also ends the queued calls. One list of value members feeds both the copy and the stream,
 * so a change to it alters both. The destructor stops the event sources before it releases what
 * their handlers use.
 */
#include "shell/rg_ExuiQiDongChuangKou.h"

#include "common/EventTarget.h"
#include "common/ObjectStream.h"
#include "shell/NoticePanels.h"
#include "shell/UpdateDownload.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include <tuple>

// Has to run on the UI thread: m_uiContext belongs to the thread that creates it, and PostToUi's
// calls run on that thread.
rg_ExuiQiDongChuangKou::rg_ExuiQiDongChuangKou()
    : m_notices(std::make_unique<NoticePanels>(*this))
    , m_uiContext(std::make_unique<QObject>())
{
    addControlMembers();
    addHomePageMembers();
    addStartStateMembers();
    InitAndBindEvents();
}

rg_ExuiQiDongChuangKou::~rg_ExuiQiDongChuangKou()
{
    // The mark precedes every step below, so code that still runs during the waits already finds
    // it set.
    flags |= kDestructionBegun;
    // First of all no handler of the window may run any more: deliveries on other threads are waited for.
    if (windowEventTarget) {
        windowEventTarget->CloseForOwnerDestruction();
        windowEventTarget = nullptr;
    }
    // Then the timers and threads that could still raise events, before the members they use go.
    m_countdownClock.Kill();
    watchdogClock.Kill();
    idleClock.Kill();
    // PostToUi queues its call and returns, so a worker in the middle of a post can finish while
    // this thread is busy here.
    aiQuestionThread.Shutdown();
    spareThread.Shutdown();
    noticeThread.Shutdown();
    installThread.Shutdown();
    versionThread.Shutdown();
    // The download posts its reports through the UI context: it is stopped and joined before the context goes.
    m_update.reset();
    // Deleting the context discards the calls still queued on it, which may capture this window
    // and must not run after it.
    m_uiContext.reset();
    // The panels were built with a reference to this window, so they go while its controls still
    // exist.
    m_notices.reset();
}

void rg_ExuiQiDongChuangKou::addControlMembers()
{
    // Each string is a key into the main layout, so it follows the layout's naming and not the
    // member's: renaming a member needs no change here, a renamed layout element does.
    AddMember(mainWindowBox, Text("Vantiro"));
    AddMember(mainFrame, Text("窗口EX_1"));
    AddMember(pageContainer, Text("选择夹EX_综合底层"));
    AddMember(accountLoginPanel, Text("分组框EX_登录区域_账号"));
    AddMember(loginAccountBox, Text("编辑框EX_登录账号"));
    AddMember(loginPasswordBox, Text("编辑框EX_登录密码"));
    AddMember(loginCodeHint, Text("标签EX_首页_提示密码类型"));
    AddMember(loginModeLabel, Text("标签EX_忘记密码"));
    AddMember(qrLoginPanel, Text("分组框EX_登录区域_扫码"));
    AddMember(loginQrPicture, Text("图片框EX_首页_二维码登录"));
    AddMember(registrationPanel, Text("分组框EX_注册区域_注册"));
    AddMember(signUpSendCodeButton, Text("按钮EX_发送注册短信"));
    AddMember(updatePanel, Text("分组框EX_更新区域"));
    AddMember(updateVersionLabel, Text("标签EX_更新_版本号"));
    AddMember(updateStatusText, Text("标签EX_更新_状态"));
    AddMember(updateProgressBar, Text("进度条EX_进度条"));
    AddMember(homeClinicNameLabel, Text("标签EX_首页_机构名称"));
    AddMember(productNameLabel, Text("标签EX_软件名称_账号"));
    AddMember(clientVersionLabel, Text("标签EX_软件版本号"));
    AddMember(homeVisitGrid, Text("高级表格Ex_首页_今日数据"));
    AddMember(wechatInfoBox, Text("分组框EX_首页_微信信息框"));
    AddMember(wechatAvatarPicture, Text("图片框EX_首页_微信头像"));
    AddMember(wechatNicknameLabel, Text("标签EX_首页_微信昵称"));
    AddMember(wechatBindDimPanel, Text("滤镜EX_首页"));
    AddMember(wechatBindArea, Text("分组框EX_绑定微信区"));
    AddMember(wechatBindQrPicture, Text("图片框EX_首页_绑定微信二维码"));
    AddMember(wechatBindQrLabel, Text("标签EX_首页_获取绑定微信二维码"));
    AddMember(outpatientScrollBox, Text::FromUtf8("滚动布局框EX_门诊_中间布局"));
    AddMember(consultationActionBar, Text::FromUtf8("分组框EX_门诊_中间_操作区域"));
    AddMember(finishConsultationButton, Text::FromUtf8("按钮EX_门诊_完成接诊"));
    AddMember(consultationOpenButton, Text::FromUtf8("按钮EX_门诊_保存退出接诊"));
    AddMember(deleteVisitButton, Text::FromUtf8("按钮EX_门诊_删除患者"));
    AddMember(backToWaitingButton, Text::FromUtf8("按钮EX_门诊_修改"));
    AddMember(consultationTotalBox, Text::FromUtf8("编辑框EX_门诊_接诊_收费金额"));
    AddMember(scrollRelayPanel, Text::FromUtf8("滤镜EX_门诊_遮挡处方"));
    AddMember(outpatientHintLabel, Text("标签EX_门诊_提示中间布局"));
    AddMember(decoctionChoicePanel, Text("分组框EX_门诊_煎法选择"));
    AddMember(patientNameBox, Text("编辑框EX_门诊_接诊_患者姓名"));
    AddMember(patientGenderCombo, Text("组合框EX_门诊_接诊_患者性别"));
    AddMember(patientAgeBox, Text("编辑框EX_门诊_接诊_患者年龄"));
    AddMember(patientPhoneBox, Text("编辑框EX_门诊_接诊_患者手机号"));
    AddMember(doctorCombo, Text("组合框EX_门诊_接诊_接诊医生"));
    AddMember(patientWeightBox, Text("编辑框EX_门诊_管理患者_体重"));
    AddMember(patientOccupationBox, Text("编辑框EX_门诊_管理患者_职业"));
    AddMember(patientMaritalCombo, Text("组合框EX_门诊_管理患者_婚姻状态"));
    AddMember(patientNationalityBox, Text("编辑框EX_门诊_管理患者_民族"));
    AddMember(patientBloodTypeBox, Text("编辑框EX_门诊_管理患者_血型"));
    AddMember(patientEmergencyPhoneBox, Text("编辑框EX_门诊_管理患者_工作单位"));
    AddMember(patientIdCardBox, Text("编辑框EX_门诊_管理患者_身份证"));
    AddMember(patientAddressBox, Text("编辑框EX_门诊_管理患者_地址"));
    AddMember(prescriptionTotalLabel, Text("标签EX_门诊_处方总金额"));
    AddMember(chargeWorkArea, Text("分组框EX_收费_中间_操作区域"));
    AddMember(patientDetailPages, Text("选择夹EX_患者_患者档案管理夹"));
    AddMember(fixedPriceRadio, Text("单选框EX_固定售价"));
    AddMember(markupPriceRadio, Text("单选框EX_进价加成"));
    AddMember(pricingValueBox, Text("编辑框EX_库存_新增药品_零售价格"));
    AddMember(promptBox, Text("信息框_首页_提示框"));
    AddMember(promptOkIcon, Text("图片框EX_首页_正确图标"));
    AddMember(promptErrorIcon, Text("图片框EX_首页_错误图标"));
    AddMember(promptText, Text("标签EX_185"));
    AddMember(promptCloseButton, Text("按钮EX_首页_关闭提示信息框"));
    AddMember(pharmacyWorkArea, Text("分组框EX_药房_中间_操作区域"));
    AddMember(noticePanelCharge, Text("分组框EX_收费_顶部提示框"));
    AddMember(noticeIconCharge, Text("图片框EX_收费_通知图标"));
    // The notice labels have only numbers in the layout: 197 charge, 194 pharmacy, 195 outpatient,
    // 30 patients. A swapped pair would still compile and put one page's text into another page's
    // panel.
    AddMember(noticeLabelCharge, Text("标签EX_197"));
    AddMember(noticePanelPharmacy, Text("分组框EX_药房_顶部提示框"));
    AddMember(noticeIconPharmacy, Text("图片框EX_药房_通知图标"));
    AddMember(noticeLabelPharmacy, Text("标签EX_194"));
    AddMember(noticePanelOutpatient, Text("分组框EX_门诊_顶部提示框"));
    AddMember(noticeIconOutpatient, Text("图片框EX_门诊_通知图标"));
    AddMember(noticeLabelOutpatient, Text("标签EX_195"));
    AddMember(noticePanelPatients, Text("分组框EX_患者_顶部提示框"));
    AddMember(noticeIconPatients, Text("图片框EX_患者_通知图标"));
    AddMember(noticeLabelPatients, Text("标签EX_30"));
    AddMember(awaitingPaymentStamp, Text::FromUtf8("图片框EX_门诊_待收费"));
    AddMember(inConsultationStamp, Text::FromUtf8("图片框EX_门诊_正在接诊"));
    AddMember(paidStamp, Text::FromUtf8("图片框EX_门诊_已收费"));
    AddMember(arrearsStamp, Text::FromUtf8("图片框EX_门诊_欠费"));
    AddMember(dispensedStamp, Text::FromUtf8("图片框EX_门诊_已发药"));
    AddMember(homeBrowser, Text("浏览框EX_首页_资讯"));
    AddMember(complaintQuickInputPanel, Text("分组框Ex_病历辅助输入_主诉"));
    AddMember(mainNavBar, Text("工具条EX_综合导航"));
    AddMember(reconnectLabel, Text("标签EX_全局_提示_网络错误"));
}

namespace {

using W = rg_ExuiQiDongChuangKou;

// The window's value members in member order, which its copy and its stream follow: the open visit's texts,
// the element skins, the registration of its connection object, the notice and update texts. Controls,
// threads, clocks, the mutex and the connection object itself hold no value of the window's own.
auto valueMembers(W& w)
{
    // The order here is the stream's format. Moving, adding or removing an entry changes how data
    // written earlier is read back.
    return std::tie(w.currentRecordNumber,
                    w.currentPatientId,
                    w.elementSkin505,
                    w.elementSkin508,
                    w.elementSkin509,
                    w.elementSkin510,
                    w.subscriptionIndex,
                    w.noticeText,
                    w.updateLink);
}

// Must list the same members in the same order as the overload above: CopyContent assigns the two
// tuples entry by entry, and a swap among the four skins, all of one type, would compile
// unnoticed.
auto valueMembers(const W& w)
{
    return std::tie(w.currentRecordNumber,
                    w.currentPatientId,
                    w.elementSkin505,
                    w.elementSkin508,
                    w.elementSkin509,
                    w.elementSkin510,
                    w.subscriptionIndex,
                    w.noticeText,
                    w.updateLink);
}

// One write and read pair for each type in valueMembers; the overload is picked by the member's
// type. A member of a new type needs its own pair, declared before Serialize and Deserialize.
void write(ObjectStream& stream, int32_t value)
{
    stream.WriteInt32(value);
}
void write(ObjectStream& stream, const Text& value)
{
    stream.WriteText(value);
}
void write(ObjectStream& stream, const ByteBuffer& value)
{
    stream.WriteByteBuffer(value);
}
void read(ObjectStream& stream, int32_t& value)
{
    stream.ReadInt32(value);
}
void read(ObjectStream& stream, Text& value)
{
    stream.ReadText(value);
}
void read(ObjectStream& stream, ByteBuffer& value)
{
    stream.ReadByteBuffer(value);
}

} // namespace

// Controls, threads, clocks and bindings belong to the live window and are not copied: a copy holds the
// window's layout id and values. The notice mode goes with the notice thread's state, which a copy shares.
void rg_ExuiQiDongChuangKou::CopyContent(const rg_ExuiQiDongChuangKou& source)
{
    CopyHeaderFrom(source);
    m_layoutResourceId = source.m_layoutResourceId;
    eventSubscriber.CopyContent(source.eventSubscriber);
    if (&source != this) {
        // Both tuples hold references, so this assigns straight into the members of this window.
        valueMembers(*this) = valueMembers(source);
    }
    // Copied apart from the list above, so the mode is not streamed: Deserialize leaves it as it
    // was.
    noticeMode = source.noticeMode;
}

// A copy made by CopyContent therefore does not equal its source.
bool rg_ExuiQiDongChuangKou::ContentEquals(const rg_ExuiQiDongChuangKou& other) const
{
    // Controls and member objects compare by identity, so only the window itself is equal to it.
    return this == &other && m_layoutResourceId == other.m_layoutResourceId;
}

// The stream is sticky: after the first member that fails, the rest are neither written nor read and keep
// their values.
void rg_ExuiQiDongChuangKou::Serialize(ObjectStream& stream) const
{
    stream.WriteInt32(m_layoutResourceId);
    // The comma fold runs left to right, so after the layout id come the record number, the
    // patient id, the four skins, the subscription index, the notice text and the update link.
    std::apply([&stream](const auto&... member) { (write(stream, member), ...); }, valueMembers(*this));
}

void rg_ExuiQiDongChuangKou::Deserialize(ObjectStream& stream)
{
    stream.ReadInt32(m_layoutResourceId);
    // Fills the values only and refreshes no control. If the read of elementSkin505 fails, the
    // layout id, record number and patient id are already new while the skins and all later
    // members stay old.
    std::apply([&stream](auto&... member) { (read(stream, member), ...); }, valueMembers(*this));
}

MainWindowHost::ScreenSize rg_ExuiQiDongChuangKou::PrimaryScreenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    // The whole screen, taskbar included, in Qt's device-independent pixels: a 3840 x 2160 display
    // scaled by Qt at 200 percent gives 1920 x 1080.
    const QRect area = screen->geometry();
    return {area.width(), area.height()};
}

bool rg_ExuiQiDongChuangKou::RunMainWindow(Text* error)
{
    if (!BuildFromLayout(error)) {
        return false;
    }
    // Raised only now because BuildFromLayout binds the controls without raising it: the created
    // handler needs them in place.
    mainWindowBox.RaiseCreated();
    QWidget* top = TopWidget();
    if (top == nullptr) {
        // No widget is left to wait for; the loop below would have nothing to end it. Only a
        // failed build counts as an error.
        return true;
    }
    // The created handler may already have closed the window or shown it itself.
    if (!mainWindowBox.IsDestroyed() && !top->isVisible()) {
        top->show();
    }
    QEventLoop loop;
    // Destruction ends the loop, not hiding: a window that is merely hidden keeps RunMainWindow
    // from returning.
    QObject::connect(top, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

void rg_ExuiQiDongChuangKou::PostToUi(std::function<void()> call)
{
    if (m_uiContext) {
        // Queued even when the caller is on the UI thread, so the call runs after the current
        // handler returns and never inside it.
        QMetaObject::invokeMethod(m_uiContext.get(), std::move(call), Qt::QueuedConnection);
    }
}
