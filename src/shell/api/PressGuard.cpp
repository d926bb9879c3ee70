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

} // namespace

struct PressGuard::ResultInDoubt
{
    std::string type;
    // The request is the first of its type sent after this one.
    uint64_t sentAfter = 0;
    // The box that told it unknown; none where no box told it.
    std::shared_ptr<MessageBox::Words> box;
    // What the press that sent it named (a visit, the lines of a receipt, a name): a press naming the same, or either
    // naming nothing, would send it again.
    Text same;
    // What became of it has been told (by a list or by its late reply): nothing more is told of it.
    bool told = false;
    // A list asked again has been told not to show it done yet: said once; the result stays in doubt.
    bool doubtTold = false;
    // The person was asked whether to send it again and chose to: no later press is asked about it again.
    bool repeatChosen = false;
};

namespace {

using ResultInDoubt = PressGuard::ResultInDoubt;

// Results told unknown, oldest first: those whose late reply may still come. Few are ever in doubt at once; the
// oldest go first past this many.
constexpr size_t kResultsKept = 32;

std::vector<std::shared_ptr<ResultInDoubt>>& resultsInDoubt()
{
    static std::vector<std::shared_ptr<ResultInDoubt>> results;
    return results;
}

void keep(const std::shared_ptr<ResultInDoubt>& result)
{
    std::vector<std::shared_ptr<ResultInDoubt>>& results = resultsInDoubt();
    if (results.size() >= kResultsKept) {
        results.erase(results.begin());
    }
    results.push_back(result);
}

std::vector<std::function<void(const Text&)>*>& places()
{
    static std::vector<std::function<void(const Text&)>*> made;
    return made;
}

// In the box that told the result unknown while that box is open, else on the page the person is on.
void say(ResultInDoubt& result, const std::optional<Text>& text)
{
    if (!text) {
        return;
    }
    // The box keeps its title: its words now say what became of the result it told unknown.
    if (result.box && result.box->Change(result.box->Title(), *text)) {
        return;
    }
    if (!places().empty()) {
        (*places().back())(*text);
    }
}

// Once only: done, or refused by its own reply.
void tell(ResultInDoubt& result, bool done)
{
    if (result.told) {
        return;
    }
    result.told = true;
    say(result, LateResultText(result.type, done));
}

// A list that does not show it done proves only that it is not done yet: said once, and the result stays in doubt.
void tellStillInDoubt(ResultInDoubt& result)
{
    if (result.told || result.doubtTold) {
        return;
    }
    result.doubtTold = true;
    say(result, InDoubtText(result.type));
}

// What a list asked since shows: done is told once, and the result leaves doubt; not shown leaves it in doubt.
void tellListed(ResultInDoubt& result, bool done)
{
    if (done) {
        tell(result, true);
    } else {
        tellStillInDoubt(result);
    }
}

// The recheck times, counted from the result told unknown.
std::vector<std::chrono::milliseconds>& recheckTimes()
{
    using namespace std::chrono_literals;
    static std::vector<std::chrono::milliseconds> times{30s, 1min, 2min, 4min};
    return times;
}

bool repeats(const ResultInDoubt& result, std::string_view type, const Text& same)
{
    return !result.told && !result.repeatChosen && result.type == type
           && (same.IsEmpty() || result.same.IsEmpty() || result.same == same);
}

// A result of `type` still in doubt that a press naming `same` would send again.
bool repeatsOneInDoubt(std::string_view type, const Text& same)
{
    const std::vector<std::shared_ptr<ResultInDoubt>>& results = resultsInDoubt();
    return std::ranges::any_of(results, [&](const auto& result) { return repeats(*result, type, same); });
}

// The person chose to send again what those results were: they are not asked about them again.
void chooseRepeat(std::string_view type, const Text& same)
{
    for (const std::shared_ptr<ResultInDoubt>& result : resultsInDoubt()) {
        if (repeats(*result, type, same)) {
            result->repeatChosen = true;
        }
    }
}

} // namespace

void PressGuard::Found(bool done)
{
    if (!m_inDoubt) {
        return;
    }
    tellListed(*m_inDoubt, done);
    if (done) {
        m_inDoubt.reset();
    }
}

void PressGuard::FoundTaken()
{
    Found(true);
    if (m_state == State::Free) {
        m_state = State::Taken;
        setButtonsDisabled(true);
    }
}

bool PressGuard::InDoubt() const
{
    return m_inDoubt && !m_inDoubt->told;
}

void PressGuard::FoundOf(std::string_view type, bool done)
{
    std::vector<std::shared_ptr<ResultInDoubt>>& results = resultsInDoubt();
    for (auto it = results.rbegin(); it != results.rend(); ++it) {
        if ((*it)->type == type && !(*it)->told) {
            tellListed(**it, done);
            return;
        }
    }
}

bool PressGuard::TellLate(const ServerReply& reply, bool done)
{
    if (!reply.request || !reply.request->resultUnknown) {
        return false;
    }
    // The request the reply answers is the first of its type sent after its entry's mark: the entry with the newest
    // mark before it.
    std::vector<std::shared_ptr<ResultInDoubt>>& results = resultsInDoubt();
    auto found = results.end();
    for (auto it = results.begin(); it != results.end(); ++it) {
        if ((*it)->type == reply.request->type && (*it)->sentAfter < reply.request->id
            && (found == results.end() || (*found)->sentAfter < (*it)->sentAfter)) {
            found = it;
        }
    }
    if (found == results.end()) {
        // Its entry has gone with the oldest: it is told all the same.
        ResultInDoubt untold;
        untold.type = reply.request->type;
        tell(untold, done);
        return true;
    }
    // The entry stays, told, so that nothing more is told of it.
    const bool untold = !(*found)->told;
    tell(**found, done);
    return untold;
}

void PressGuard::NoteResultUnknown(std::string_view type, uint64_t sentAfter)
{
    auto result = std::make_shared<ResultInDoubt>();
    result->type = std::string(type);
    result->sentAfter = sentAfter;
    keep(result);
}

PressGuard::Place::Place(std::function<void(const Text&)> tell)
    : m_tell(std::move(tell))
{
    places().push_back(&m_tell);
}

PressGuard::Place::~Place()
{
    std::erase(places(), &m_tell);
    // The main window, made first, goes last: with it the desk's session ends, and no result is left in doubt to be
    // told or asked about.
    if (places().empty()) {
        resultsInDoubt().clear();
    }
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

std::vector<std::chrono::milliseconds> PressGuard::RecheckTimes()
{
    return recheckTimes();
}

void PressGuard::SetRecheckTimes(std::vector<std::chrono::milliseconds> times)
{
    recheckTimes() = std::move(times);
}

bool PressGuard::Repeats(std::string_view type, const Text& same)
{
    return repeatsOneInDoubt(type, same);
}

void PressGuard::setButtonsDisabled(bool disabled)
{
    for (ExuiControl* button : m_buttons) {
        button->SetDisabled(disabled);
    }
}

bool PressGuard::Begin(std::string_view type, const Text& same)
{
    const StoringRequest* request = FindStoringRequest(type);
    assert(request != nullptr && "a guarded request is one of the storing requests");
    const auto tellNotSent = [&] { MessageBox::Show(Text("操作未发送"), notSentText(*request), Text("确定")); };
    if (!m_host.ServerConnected()) {
        tellNotSent();
        return false;
    }
    // The same request whose result is still in doubt may yet be done by the clinic: sent again, it may be done
    // twice. The person decides; 取消 (or closing the box) sends nothing.
    if (repeatsOneInDoubt(type, same)) {
        if (MessageBox::Show(Text("可能重复办理"), *RepeatQuestion(type), Text("确定&&取消")) != 0) {
            return false;
        }
        // While the box was open a list or a late reply may have told what became of it (done: sending it again
        // would do it twice), or this guard's form may have been taken: the press then sends nothing, and the
        // person reads what was told before pressing again.
        if (!repeatsOneInDoubt(type, same) || m_state != State::Free) {
            return false;
        }
        chooseRepeat(type, same);
    }
    // The box may have taken a while: the connection may have gone meanwhile.
    if (!m_host.ServerConnected()) {
        tellNotSent();
        return false;
    }
    m_same = same;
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
        m_inDoubt = std::make_shared<ResultInDoubt>();
        m_inDoubt->type = std::string(m_request->type);
        m_inDoubt->sentAfter = m_sentAfter;
        m_inDoubt->same = m_same;
        m_inDoubt->box = box;
        keep(m_inDoubt);
        scheduleRechecks();
    }
    // The list is asked for where it stands, before the box, so that what it shows can be told in the box while the
    // box is read, and so is it once the connection is back; the buttons stay shut until the box has been read.
    if (m_showList) {
        m_showList();
    }
    if (awaitReconnection) {
        watchReconnection();
    }
    if (box) {
        MessageBox::Show(box, Text("确定"));
    }
    if (m_state == State::Free) {
        setButtonsDisabled(false);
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

// The clinic may act on a request long after the desk ended its connection (a slow link): while the result is in
// doubt its list is asked again a few times, and what it then shows is told as any list asked tells it.
void PressGuard::scheduleRechecks()
{
    const std::weak_ptr<ResultInDoubt> entry = m_inDoubt;
    for (const std::chrono::milliseconds at : recheckTimes()) {
        m_host.PostToUiAfter(static_cast<int32_t>(at.count()), [this, alive = m_alive, entry] {
            if (!*alive || !m_recheck) {
                return;
            }
            const std::shared_ptr<ResultInDoubt> result = entry.lock();
            if (result && result == m_inDoubt && !result->told && m_host.ServerConnected()) {
                m_recheck();
            }
        });
    }
}
