#include "shell/api/ListRequest.h"

#include "common/exui/Notification.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "shell/api/PressGuardHost.h"

#include <algorithm>

namespace {

// How often a list that waits for the connection looks whether it is back.
constexpr int32_t kConnectionLookMs = 200;
// How long a list of another pick may take before it says that it is being read: an answer that comes sooner shows
// its rows without the words flashing over them.
constexpr int32_t kReadingSaidAfterMs = 400;

} // namespace

Text ListRequest::OutOfDateText()
{
    return Text("列表可能不是最新的，请稍后再进入本页");
}

Text ListRequest::ReadingText()
{
    return Text("正在读取列表...");
}

Text ListRequest::NotReadText()
{
    return Text("没有收到诊所的答复，没有读到这个列表，请稍后再选一次");
}

ListRequest::ListRequest(PressGuardHost& host, std::string_view type)
    : m_host(host)
    , m_type(type)
    , m_watch(host)
{}

ListRequest::~ListRequest()
{
    *m_alive = false;
    upToDate();
    sayOverPick(Text());
}

void ListRequest::TellOutOfDateOver(ExuiControl& place, Text title, Notification::Placement placement)
{
    m_outOfDatePlace = &place;
    m_outOfDateTitle = std::move(title);
    m_outOfDatePlacement = placement;
}

void ListRequest::ShowsOnePick(ExuiControl& words, std::function<void()> empty)
{
    m_pickWordsPlace = &words;
    m_empty = std::move(empty);
}

bool ListRequest::AskFor(const Text& pick, std::function<void()> send, std::function<void()> release)
{
    m_askedPick = pick;
    emptyOfOtherPicks();
    const bool asked = Ask(std::move(send), std::move(release));
    if (m_pickWordsPlace != nullptr && !ShowsThePickAsked()) {
        m_host.PostToUiAfter(kReadingSaidAfterMs, [this, asks = m_asks, alive = m_alive] {
            if (*alive && asks == m_asks) {
                sayReadingWhereNothingElseDoes();
            }
        });
    }
    return asked;
}

void ListRequest::Emptied()
{
    m_shownPick.reset();
    upToDate();
    sayOverPick(Text());
}

void ListRequest::emptyOfOtherPicks()
{
    if (m_pickWordsPlace == nullptr || ShowsThePickAsked()) {
        return;
    }
    if (m_empty) {
        m_empty();
    }
    // What was said of the rows that went goes with them.
    Emptied();
}

void ListRequest::sayOverPick(const Text& text)
{
    if (m_pickNotice != 0 && m_pickNoticeText == text) {
        return;
    }
    if (m_pickNotice != 0) {
        Notification::Close(m_pickNotice);
        m_pickNotice = 0;
    }
    m_pickNoticeText = text;
    if (!text.IsEmpty() && m_pickWordsPlace != nullptr) {
        m_pickNotice = Notification::PopUp(
            *m_pickWordsPlace, Text(), text, Notification::kUntilClosed, Notification::Placement::Within);
    }
}

void ListRequest::sayReadingWhereNothingElseDoes()
{
    // A hold the page puts on the list says it is read (a loading picture, a list greyed); an answer shows its rows;
    // a list not read says so.
    if (m_pickWordsPlace == nullptr || ShowsThePickAsked() || m_asked == 0 || !m_holds.empty() || m_pickNotice != 0) {
        return;
    }
    sayOverPick(ReadingText());
}

void ListRequest::tellOutOfDate()
{
    if (m_pickWordsPlace != nullptr && !ShowsThePickAsked()) {
        // The rows shown would be another pick's: the list stays empty, and says it was not read.
        emptyOfOtherPicks();
        sayOverPick(NotReadText());
    } else if (m_outOfDatePlace != nullptr && m_outOfDateNotice == 0) {
        m_outOfDateNotice = Notification::PopUp(
            *m_outOfDatePlace, m_outOfDateTitle, OutOfDateText(), Notification::kUntilClosed, m_outOfDatePlacement);
    }
    if (m_outOfDate) {
        m_outOfDate();
    }
}

void ListRequest::upToDate()
{
    if (m_outOfDateNotice != 0) {
        Notification::Close(m_outOfDateNotice);
        m_outOfDateNotice = 0;
    }
}

uint64_t ListRequest::send(const std::function<void()>& send)
{
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    send();
    return inFlight.NewestPending(m_type, before);
}

bool ListRequest::Ask(std::function<void()> send, std::function<void()> release)
{
    ++m_asks;
    m_watch.Stop();
    m_send = std::move(send);
    m_askingAgain = false;
    m_asked = this->send(m_send);
    if (m_asked != 0 && release) {
        m_holds.push_back({m_asked, std::move(release)});
    }
    // A hold taken for a request this one replaced ends now; so does this one's, when it cannot leave.
    releaseEnded();
    if (m_asked == 0) {
        if (release) {
            release();
        }
        askAgainWhenConnected();
        return false;
    }
    m_watch.Watch(m_asked, [this] { ended(); });
    return true;
}

bool ListRequest::Answers(const ServerReply& reply) const
{
    if (!reply.request || reply.request->type != m_type) {
        return false;
    }
    return reply.request->id == m_asked || std::any_of(m_holds.begin(), m_holds.end(), [&](const Hold& hold) {
               return hold.id == reply.request->id;
           });
}

void ListRequest::Done(const ServerReply& reply, bool filled)
{
    if (!reply.request) {
        return;
    }
    if (reply.request->id == m_asked) {
        m_asked = 0;
        m_watch.Stop();
        if (filled) {
            m_shownPick = m_askedPick;
            sayOverPick(Text());
        }
    }
    // Answered, the list shows what the clinic holds now.
    upToDate();
    releaseEnded();
}

void ListRequest::releaseEnded()
{
    const RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    std::vector<std::function<void()>> releases;
    std::erase_if(m_holds, [&](Hold& hold) {
        if (inFlight.OnItsWay(hold.id)) {
            return false;
        }
        releases.push_back(std::move(hold.release));
        return true;
    });
    for (const std::function<void()>& release : releases) {
        release();
    }
    if (!releases.empty() && m_asked != 0) {
        sayReadingWhereNothingElseDoes();
    }
}

void ListRequest::ended()
{
    const RequestFate fate = RequestsInFlight::OnTheConnection().Fate(m_asked);
    m_asked = 0;
    releaseEnded();
    if (fate != RequestFate::Overdue && fate != RequestFate::Dropped) {
        return;
    }
    if (m_askingAgain) {
        tellOutOfDate();
        return;
    }
    askAgain();
}

void ListRequest::askAgain()
{
    if (!m_send) {
        return;
    }
    // After a connection the desk made again the request waits for the new one; after a drop, for the network.
    m_asked = m_host.ServerConnected() ? send(m_send) : 0;
    if (m_asked == 0) {
        askAgainWhenConnected();
        return;
    }
    m_askingAgain = true;
    m_watch.Watch(m_asked, [this] { ended(); });
    sayReadingWhereNothingElseDoes();
}

void ListRequest::askAgainWhenConnected()
{
    m_host.PostToUiAfter(kConnectionLookMs, [this, asks = m_asks, alive = m_alive] {
        if (!*alive || asks != m_asks || m_asked != 0 || !m_send) {
            return;
        }
        if (m_host.ServerConnected()) {
            m_asked = send(m_send);
        }
        if (m_asked == 0) {
            askAgainWhenConnected();
            return;
        }
        m_askingAgain = true;
        m_watch.Watch(m_asked, [this] { ended(); });
        sayReadingWhereNothingElseDoes();
    });
}
