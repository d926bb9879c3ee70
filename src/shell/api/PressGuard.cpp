#include "shell/api/PressGuard.h"

#include "common/Text.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/MessageBox.h"
#include "core/LateReplyText.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "core/StoringRequests.h"
#include "shell/api/PageHost.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

namespace {

// How soon a dropped connection or a missing reply is noticed while a request is on its way.
constexpr int32_t kCheckMs = 200;

std::string causeText(PressGuard::Cause cause)
{
    switch (cause) {
    case PressGuard::Cause::ConnectionDropped:
        return "网络连接已断开";
    case PressGuard::Cause::ConnectionRemade:
        return "与诊所的连接出了差错，已重新连接";
    case PressGuard::Cause::NoReply:
        break;
    }
    return "诊所 " + std::to_string((RequestsInFlight::StoringBound().count() + 999) / 1000) + " 秒内没有答复";
}

Text unknownResultText(const StoringRequest& request, PressGuard::Cause reason)
{
    const std::string action(request.action);
    const std::string cause = causeText(reason);
    const std::string check = request.check.empty() ? "请先在" + std::string(request.list) + "中查看是否已有这一条"
                                                    : std::string(request.check);
    return Text::FromUtf8(cause + "，" + action + "的结果未知：诊所可能已经收到并办理。" + check + "，再决定是否重新"
                          + action + "。");
}

// Nothing left the desk: the person may try again once the connection is back, and nothing is sent by itself.
Text notSentText(const StoringRequest& request)
{
    const std::string action(request.action);
    return Text::FromUtf8("网络连接已断开，" + action + "没有发出，诊所什么也没有收到。请等网络连接恢复后再" + action
                          + "。");
}

// A result told unknown whose fate has not been told yet, with the box that told it.
struct Untold
{
    std::string type;
    std::shared_ptr<MessageBox::Words> box;
};

std::vector<Untold>& untold()
{
    static std::vector<Untold> results;
    return results;
}

} // namespace

namespace {

// What became of a result told unknown of `type`: in the open box that told it unknown, its words replaced, or else
// the words for the page's notice.
std::optional<Text> tell(std::string_view type, bool done)
{
    std::optional<Text> text = LateResultText(type, done);
    std::vector<Untold>& results = untold();
    const auto found =
        std::find_if(results.begin(), results.end(), [&](const Untold& result) { return result.type == type; });
    if (found == results.end()) {
        return text;
    }
    const std::shared_ptr<MessageBox::Words> box = found->box;
    results.erase(found);
    // The box keeps its title: its words now say what became of the result it told unknown.
    if (text && box && box->Change(box->Title(), *text)) {
        return std::nullopt;
    }
    return text;
}

// The types whose result told unknown a list has shown done: their late reply, should it still come, has nothing
// more to tell.
std::vector<std::string>& toldByList()
{
    static std::vector<std::string> types;
    return types;
}

} // namespace

std::optional<Text> PressGuard::LateNotice(std::string_view type, bool done)
{
    toldByList().emplace_back(type);
    return tell(type, done);
}

void PressGuard::NoteResultUnknown(std::string_view type)
{
    std::erase(toldByList(), std::string(type));
    untold().push_back({std::string(type), nullptr});
}

std::optional<Text> PressGuard::LateNotice(const ServerReply& reply, bool done)
{
    if (!reply.request || !reply.request->resultUnknown) {
        return std::nullopt;
    }
    std::vector<std::string>& told = toldByList();
    const auto found = std::find(told.begin(), told.end(), reply.request->type);
    if (found != told.end()) {
        told.erase(found);
        return std::nullopt;
    }
    return tell(reply.request->type, done);
}

PressGuard::PressGuard(PressGuardHost& host, std::initializer_list<ExuiControl*> buttons)
    : m_host(host)
    , m_buttons(buttons)
    , m_alive(std::make_shared<bool>(true))
{}

PressGuard::PressGuard(PageHost& host, std::initializer_list<ExuiControl*> buttons)
    : PressGuard(static_cast<PressGuardHost&>(host), buttons)
{}

PressGuard::~PressGuard()
{
    *m_alive = false;
}

std::chrono::milliseconds PressGuard::ReplyBound()
{
    return RequestsInFlight::StoringBound();
}

void PressGuard::SetReplyBound(std::chrono::milliseconds bound)
{
    RequestsInFlight::SetStoringBound(bound);
}

void PressGuard::setButtonsDisabled(bool disabled)
{
    for (ExuiControl* button : m_buttons) {
        button->SetDisabled(disabled);
    }
}

bool PressGuard::Begin(std::string_view type)
{
    const StoringRequest* request = FindStoringRequest(type);
    assert(request != nullptr && "a guarded request is one of the storing requests");
    if (!m_host.ServerConnected()) {
        MessageBox::Show(Text("操作未发送"), notSentText(*request), Text("确定"));
        return false;
    }
    m_request = request;
    m_sentAfter = RequestsInFlight::OnTheConnection().LastId();
    m_connection = RequestsInFlight::OnTheConnection().Connection();
    m_state = State::Pending;
    m_sentAt = std::chrono::steady_clock::now();
    m_releasedEarly = false;
    m_awaitingReconnection = false;
    setButtonsDisabled(true);
    watch();
    return true;
}

bool PressGuard::Awaits(std::string_view type) const
{
    return m_state == State::Pending && m_request != nullptr && m_request->type == type;
}

bool PressGuard::End(const ServerReply& reply, bool taken)
{
    if (m_state != State::Pending || !reply.request || reply.request->type != m_request->type
        || reply.request->id <= m_sentAfter) {
        return false;
    }
    EndUnpaired(taken);
    return true;
}

void PressGuard::EndUnpaired(bool taken)
{
    if (m_state != State::Pending) {
        return;
    }
    const bool kept = taken && !m_releasedEarly;
    m_state = kept ? State::Taken : State::Free;
    setButtonsDisabled(kept);
}

bool PressGuard::IsLate(const ServerReply& reply)
{
    return !reply.request || reply.request->resultUnknown;
}

void PressGuard::Release()
{
    if (m_state == State::Pending) {
        m_releasedEarly = true;
        return;
    }
    if (m_state != State::Taken) {
        return;
    }
    m_state = State::Free;
    setButtonsDisabled(false);
}

// The connection's loss raises nothing a page sees: while a request is on its way the guard looks at it now and then,
// and at the time it has waited.
void PressGuard::watch()
{
    if (m_watching) {
        return;
    }
    m_watching = true;
    m_host.PostToUiAfter(kCheckMs, [this, alive = m_alive] {
        if (!*alive) {
            return;
        }
        m_watching = false;
        if (m_state != State::Pending) {
            return;
        }
        RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
        const bool overdue = std::chrono::steady_clock::now() - m_sentAt >= RequestsInFlight::StoringBound();
        // A connection ended and made again between two looks ends the request as a drop does: its reply would have
        // come on the old one. Where the desk ended it, the window's own look at the order may have seen this reply
        // overdue first: the person is told that no reply came, not of another request's fault.
        if (!m_host.ServerConnected() || inFlight.Connection() != m_connection) {
            const bool remade = inFlight.OrderLostOn(m_connection);
            resultUnknown(!remade   ? Cause::ConnectionDropped
                          : overdue ? Cause::NoReply
                                    : Cause::ConnectionRemade,
                          true);
            return;
        }
        if (overdue) {
            // A reply paired by its order that did not come leaves the order of every later reply in doubt: the
            // connection is ended and made again, and the list asked for on the new one.
            const bool inOrder = m_request != nullptr && RequestsInFlight::Pairs(m_request->type);
            if (inOrder) {
                inFlight.LoseOrder();
            }
            resultUnknown(Cause::NoReply, inOrder);
            return;
        }
        watch();
    });
}

void PressGuard::resultUnknown(Cause cause, bool awaitReconnection)
{
    m_state = State::Free;
    // Its reply, should it still come, is late: it changes no form.
    if (m_request != nullptr) {
        RequestsInFlight::OnTheConnection().MarkResultUnknown(m_request->type, m_sentAfter);
    }
    m_awaitingReconnection = awaitReconnection;
    std::shared_ptr<MessageBox::Words> box;
    if (m_request != nullptr) {
        box = std::make_shared<MessageBox::Words>(Text("操作结果未知"), unknownResultText(*m_request, cause));
        std::erase(toldByList(), std::string(m_request->type));
        untold().push_back({std::string(m_request->type), box});
    }
    // The list is asked for where it stands, before the box, so that what it shows can be told in the box while the
    // box is read; the buttons stay shut until the box has been read.
    if (m_showList) {
        m_showList();
    }
    if (box) {
        MessageBox::Show(box, Text("确定"));
    }
    if (m_state == State::Free) {
        setButtonsDisabled(false);
    }
    if (awaitReconnection) {
        watchReconnection();
    }
}

// After a drop the list shown was the last one the desk had: once the connection is back it is asked for again, so
// that what the clinic stored meanwhile shows.
void PressGuard::watchReconnection()
{
    m_host.PostToUiAfter(kCheckMs, [this, alive = m_alive] {
        if (!*alive || !m_awaitingReconnection) {
            return;
        }
        if (!m_host.ServerConnected() || RequestsInFlight::OnTheConnection().Connection() == m_connection) {
            watchReconnection();
            return;
        }
        m_awaitingReconnection = false;
        if (m_refreshAfterReconnect) {
            m_refreshAfterReconnect();
        } else if (m_showList) {
            m_showList();
        }
    });
}
