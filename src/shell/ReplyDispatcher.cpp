#include "common/JsonObject.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <string>
#include <unordered_map>

namespace {

using W = rg_ExuiQiDongChuangKou;

// Reply type, exactly as on the wire, to its handler. Two types share a handler each; "outpatient_1005" and
// "outpatient_1009" have no entry, so their replies are dropped.
const std::unordered_map<std::u16string, W::ReplyHandler>& replyTable()
{
    static const std::unordered_map<std::u16string, W::ReplyHandler> table{
        {u"version", &W::OnReply_version},
        {u"logon", &W::OnReply_logon},
        {u"register", &W::OnReply_register},
        {u"register_code", &W::OnReply_register_code},
        {u"logon_code", &W::OnReply_logon_code},
        {u"outpatient_wx_1000", &W::OnReply_outpatient_wx_1000},
        {u"outpatient_wx_1001", &W::OnReply_outpatient_wx_1001},
        {u"outpatient_wx_1002", &W::OnReply_outpatient_wx_1002},
        {u"outpatient_wx_1003", &W::OnReply_outpatient_wx_1003},
        {u"outpatient_100", &W::OnReply_outpatient_100},
        {u"outpatient_101", &W::OnReply_outpatient_101},
        {u"outpatient_1000", &W::OnReply_outpatient_1000},
        {u"outpatient_1001", &W::OnReply_outpatient_1001},
        {u"outpatient_1002", &W::OnReply_outpatient_1002},
        {u"outpatient_1003", &W::OnReply_outpatient_1003},
        {u"outpatient_1004", &W::OnReply_outpatient_1004},
        {u"outpatient_1006", &W::OnReply_outpatient_1006},
        {u"outpatient_1008", &W::OnReply_outpatient_1008},
        {u"outpatient_1007", &W::ShowConsultationFinished},
        {u"outpatient_1010", &W::OnReply_outpatient_1010},
        {u"outpatient_1012", &W::OnReply_outpatient_1012},
        {u"outpatient_1013", &W::OnReply_outpatient_1013},
        {u"outpatient_1014", &W::OnReply_outpatient_1014},
        {u"outpatient_1015", &W::OnReply_outpatient_1015},
        {u"outpatient_1016", &W::OnReply_outpatient_1016},
        {u"outpatient_1017", &W::OnReply_outpatient_1017},
        {u"outpatient_1018", &W::OnReply_outpatient_1018},
        {u"outpatient_1019", &W::OnReply_outpatient_1019},
        {u"outpatient_2000", &W::OnReply_outpatient_2000},
        {u"outpatient_2001", &W::OnReply_outpatient_2001},
        {u"outpatient_2002", &W::OnReply_outpatient_2002},
        {u"outpatient_2003", &W::OnReply_outpatient_2003},
        {u"outpatient_3000", &W::OnReply_outpatient_3000},
        {u"outpatient_3001", &W::OnReply_outpatient_3001},
        {u"outpatient_3002", &W::OnReply_outpatient_3002},
        {u"outpatient_4000", &W::OnReply_outpatient_4000},
        {u"outpatient_4001", &W::OnReply_outpatient_4001},
        {u"outpatient_4002", &W::OnReply_outpatient_4002},
        {u"outpatient_4003", &W::OnReply_outpatient_4003},
        {u"outpatient_4004", &W::OnReply_outpatient_4004},
        {u"outpatient_4005", &W::OnReply_outpatient_4005},
        {u"outpatient_4006", &W::OnReply_outpatient_4006},
        {u"outpatient_4007_code", &W::OnReply_outpatient_4007_code},
        {u"outpatient_4008", &W::OnReply_outpatient_4008},
        {u"outpatient_4009", &W::OnReply_outpatient_4009},
        {u"outpatient_6000", &W::OnReply_outpatient_6000},
        {u"outpatient_6001", &W::OnReply_outpatient_6001},
        {u"outpatient_6002", &W::OnReply_outpatient_6002},
        {u"outpatient_6003", &W::OnReply_outpatient_6003},
        {u"outpatient_6004", &W::OnReply_outpatient_6004},
        {u"outpatient_6005", &W::OnReply_outpatient_6005},
        {u"outpatient_6006", &W::OnReply_outpatient_6006},
        {u"outpatient_6007", &W::OnReply_outpatient_6007},
        {u"outpatient_6008", &W::OnReply_outpatient_6008},
        {u"outpatient_6009", &W::OnReply_outpatient_6009},
        {u"outpatient_8000", &W::OnReply_outpatient_8000},
        {u"outpatient_8001", &W::OnReply_outpatient_8001},
        {u"outpatient_8002", &W::OnReply_outpatient_8002},
        {u"outpatient_8003", &W::OnReply_outpatient_8000},
        {u"outpatient_8004", &W::OnReply_outpatient_8004},
        {u"outpatient_8005", &W::OnReply_outpatient_8005},
        {u"outpatient_8006", &W::OnReply_outpatient_8006},
        {u"outpatient_8007", &W::OnReply_outpatient_8004},
        {u"outpatient_8008", &W::OnReply_outpatient_8008},
        {u"outpatient_8009", &W::OnReply_outpatient_8009},
        {u"outpatient_8010", &W::OnReply_outpatient_8010},
        {u"outpatient_8011", &W::OnReply_outpatient_8011},
    };
    return table;
}

} // namespace

W::ReplyHandler rg_ExuiQiDongChuangKou::ReplyHandlerFor(const Text& type)
{
    const auto& table = replyTable();
    const auto found = table.find(type.Units());
    return found == table.end() ? nullptr : found->second;
}

int32_t rg_ExuiQiDongChuangKou::OnClientReceive(
    void* /*sender*/, int32_t /*userValue*/, uint64_t /*connectionId*/, const ByteBuffer& body, int32_t /*length*/)
{
    return DispatchServerReply(body);
}

int32_t rg_ExuiQiDongChuangKou::DispatchServerReply(const ByteBuffer& body)
{
    const ServerReply reply = ServerReply::Decode(body);
    if (const ReplyHandler handler = ReplyHandlerFor(reply.type)) {
        (this->*handler)(reply.text);
    }
    return 0;
}

void rg_ExuiQiDongChuangKou::ShowConsultationFinished(const Text& reply)
{
    JsonObject object;
    object.Parse(reply.ToUtf8());
    // Only a finished visit goes to the charge desk; otherwise the doctor keeps the record open to try again.
    if (object.GetString("state") != Text("1")) {
        ShowNotice("完成接诊失败，请稍后重试！", 2);
        Request_outpatient_1001();
        return;
    }
    ShowNotice("完成接诊，请到收费处进行收费！", 2);

    finishConsultationButton.SetVisual(false);
    consultationOpenButton.SetVisual(false);
    deleteVisitButton.SetVisual(true);
    backToWaitingButton.SetVisual(true);

    scrollRelayPanel.SetVisual(true);
    scrollRelayPanel.SetRect(outpatientScrollBox.GetLeft(),
                             outpatientScrollBox.GetTop(),
                             outpatientScrollBox.GetWidth(),
                             outpatientScrollBox.GetHeight() - 2);

    constexpr int32_t kGap = 20;
    deleteVisitButton.SetLeft(consultationActionBar.GetWidth() - deleteVisitButton.GetWidth() - kGap);
    backToWaitingButton.SetLeft(deleteVisitButton.GetLeft() - backToWaitingButton.GetWidth() - kGap);
    consultationTotalBox.SetLeft(backToWaitingButton.GetLeft() - consultationTotalBox.GetWidth() - kGap);

    awaitingPaymentStamp.SetVisual(true);
    awaitingPaymentStamp.SetRect(outpatientScrollBox.GetLeft() + 10, consultationActionBar.GetTop() + 5, 80, 40);
    inConsultationStamp.SetVisual(false);
    paidStamp.SetVisual(false);
    dispensedStamp.SetVisual(false);
    arrearsStamp.SetVisual(false);

    Request_outpatient_1001();
}
