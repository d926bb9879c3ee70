#include "shell/rg_ExuiQiDongChuangKou.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

const char* const kMainLayout = ":/layouts/main.json";

} // namespace

rg_ExuiQiDongChuangKou::rg_ExuiQiDongChuangKou()
{
    addControlMembers();
    addStartStateMembers();
}

rg_ExuiQiDongChuangKou::~rg_ExuiQiDongChuangKou()
{
    flags |= kDestructionBegun;
}

void rg_ExuiQiDongChuangKou::addControlMembers()
{
    AddMember(outpatientScrollBox, Text::FromUtf8("滚动布局框EX_门诊_中间布局"));
    AddMember(consultationActionBar, Text::FromUtf8("分组框EX_门诊_中间_操作区域"));
    AddMember(finishConsultationButton, Text::FromUtf8("按钮EX_门诊_完成接诊"));
    AddMember(consultationOpenButton, Text::FromUtf8("按钮EX_门诊_保存退出接诊"));
    AddMember(deleteVisitButton, Text::FromUtf8("按钮EX_门诊_删除患者"));
    AddMember(backToWaitingButton, Text::FromUtf8("按钮EX_门诊_修改"));
    AddMember(consultationTotalBox, Text::FromUtf8("编辑框EX_门诊_接诊_收费金额"));
    AddMember(scrollRelayPanel, Text::FromUtf8("滤镜EX_门诊_遮挡处方"));
    AddMember(awaitingPaymentStamp, Text::FromUtf8("图片框EX_门诊_待收费"));
    AddMember(inConsultationStamp, Text::FromUtf8("图片框EX_门诊_正在接诊"));
    AddMember(paidStamp, Text::FromUtf8("图片框EX_门诊_已收费"));
    AddMember(arrearsStamp, Text::FromUtf8("图片框EX_门诊_欠费"));
    AddMember(dispensedStamp, Text::FromUtf8("图片框EX_门诊_已发药"));
}

void rg_ExuiQiDongChuangKou::CopyContent(const rg_ExuiQiDongChuangKou& source)
{
    CopyHeaderFrom(source);
    eventSubscriber.CopyContent(source.eventSubscriber);
    subscriptionIndex = source.subscriptionIndex;
    noticeText = source.noticeText;
    noticeMode = source.noticeMode;
}

bool rg_ExuiQiDongChuangKou::ContentEquals(const rg_ExuiQiDongChuangKou& other) const
{
    return this == &other;
}

MainWindowHost::ScreenSize rg_ExuiQiDongChuangKou::PrimaryScreenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    const QRect area = screen->geometry();
    return {area.width(), area.height()};
}

bool rg_ExuiQiDongChuangKou::RunMainWindow(Text* error)
{
    return LoadLayout(Text::FromUtf8(kMainLayout), error);
}

int32_t rg_ExuiQiDongChuangKou::OnClientConnected(void* /*sender*/, int32_t /*userValue*/, uint64_t /*connectionId*/)
{
    return 0;
}
