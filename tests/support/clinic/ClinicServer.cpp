/*
 * Runs the scripted clinic over TCP on a thread of its own: a poll loop accepts connections, cuts
 * their bytes into length-prefixed frames and hands each request to the handler registered for its
 * type. Handlers change the shared state and answer through replyTo, where faults armed by a test
 * can alter, hold back or lose the reply. One mutex guards the connections, timers, state and
 * armed faults; the loop holds it except while it waits in poll, and the test's calls take it from
 * their own thread. Work that falls due later waits as a timer, and an event descriptor wakes the
 * loop when something changes from outside.
 */
#include "support/clinic/ClinicServer.h"

#include "support/TestFrames.h"
#include "support/TestListener.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <json/reader.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace {

// The object a reply's "data" holds when it holds one whole object and nothing after it (not a list of rows).
std::optional<Json::Value> wholeObject(const std::string& text)
{
    Json::CharReaderBuilder builder;
    // Without this, a list such as {"a":1},{"a":2} would parse as its first row, and stripping a
    // member would replace the whole list with that row.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        return std::nullopt;
    }
    return root;
}

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kConsoleLinesKept = 10000;
constexpr size_t kKeptRequests = 5000;

// The members that carry a password, a code's encryption or a credential: shown on the console only as hidden.
bool isSecret(const std::string& key)
{
    return key == "password" || key == "password_1" || key == "pw";
}

std::string describe(const Json::Value& request)
{
    Json::Value shown = request;
    for (const std::string& key : request.getMemberNames()) {
        // An empty secret is left as it is, so the console still shows that the client sent
        // nothing in it.
        if (isSecret(key) && !TextMember(request, key.c_str()).empty()) {
            shown[key] = "<hidden>";
        }
    }
    return CompactJson(shown);
}

} // namespace

std::string ClinicServer::Version()
{
    return VANTIRO_CLIENT_VERSION;
}

// The thread starts last, once the data is loaded and the socket listens. On an earlier failure
// the destructor closes whatever was opened and finds no thread to join.
std::unique_ptr<ClinicServer> ClinicServer::Start(ClinicOptions options, std::string* error)
{
    if (options.dataFile.empty()) {
        options.dataFile = ClinicData::DefaultPath();
    }
    std::optional<ClinicData> data = ClinicData::Load(options.dataFile, error);
    if (!data) {
        return nullptr;
    }
    std::unique_ptr<ClinicServer> server(
        new ClinicServer(std::move(options), std::make_unique<ClinicState>(std::move(*data))));
    if (!server->listen(error)) {
        return nullptr;
    }
    // The thread uses a plain pointer to the server, which stays good because the destructor joins
    // the thread before any member goes.
    server->m_thread = std::thread([s = server.get()] { s->run(); });
    return server;
}

ClinicServer::ClinicServer(ClinicOptions options, std::unique_ptr<ClinicState> state)
    : m_options(std::move(options))
    , m_table(ClinicHandlerTable::Build())
    , m_state(std::move(state))
{}

bool ClinicServer::listen(std::string* error)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        if (error) {
            *error = std::string("no wake-up event: ") + std::strerror(errno);
        }
        return false;
    }
    m_listenFd = OpenTestListener(m_options.address, m_options.port, &m_port, error);
    return m_listenFd >= 0;
}

// The flag is set under the lock but the join happens outside it, since the loop needs the lock to
// see the flag. After the join no loop is left to use the descriptors, so they can be closed.
ClinicServer::~ClinicServer()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
    }
    for (auto& [id, connection] : m_connections) {
        ::close(connection.fd);
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

// An event descriptor adds up its writes, so several wakes before the loop reads it become one.
// The result can be ignored: a write refused because the counter is full means the descriptor is
// already readable.
void ClinicServer::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

// How long poll may sleep in milliseconds: -1, without limit, when there are no timers, and 0 when
// one is overdue. The caller holds the lock.
int ClinicServer::pollTimeout() const
{
    if (m_timers.empty()) {
        return -1;
    }
    const auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                          return a.due < b.due;
                      })->due;
    // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the timer is due.
    // The cap only causes an early pass that finds nothing to run: a timer 90 s away sleeps 60 s,
    // then 30 s.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

void ClinicServer::run()
{
    std::vector<pollfd> polls;
    std::vector<uint64_t> ids;
    for (;;) {
        int timeout = -1;
        // The list is rebuilt on each pass: places 0 and 1 are the wake-up event and the listener,
        // and place k + 2 is the connection ids[k].
        polls.clear();
        ids.clear();
        polls.push_back({m_wakeFd, POLLIN, 0});
        polls.push_back({m_listenFd, POLLIN, 0});
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
            for (const auto& [id, connection] : m_connections) {
                polls.push_back({connection.fd, POLLIN, 0});
                ids.push_back(id);
            }
            timeout = pollTimeout();
        }
        // The wait runs without the lock, so a test can arm faults or read the state meanwhile. An
        // interrupted wait goes on as a pass with no events; any other failure ends the loop.
        if (::poll(polls.data(), polls.size(), timeout) < 0 && errno != EINTR) {
            return;
        }
        std::lock_guard lock(m_mutex);
        // The flag may have been set during the wait, so it is checked again before any request is
        // handled.
        if (m_stopping) {
            return;
        }
        if (polls[0].revents != 0) {
            uint64_t count = 0;
            // Reading sets the counter back to zero; left unread, it would make each later poll
            // return at once.
            [[maybe_unused]] const auto got = ::read(m_wakeFd, &count, sizeof count);
        }
        if (polls[1].revents & POLLIN) {
            acceptOne();
        }
        // Goes by the numbers noted before the wait, so a connection accepted just above is first
        // read on the next pass.
        for (size_t k = 0; k < ids.size(); ++k) {
            // Any event counts, not just POLLIN: a hang-up or an error must reach recv, which
            // marks the connection as closing.
            if (polls[k + 2].revents != 0) {
                readFrom(ids[k]);
            }
        }
        // Timers may also mark connections as closing, so the clean-up comes last and closes them
        // in the same pass.
        runDueTimers();
        closeFinished();
    }
}

void ClinicServer::acceptOne()
{
    // Takes one client per pass; others still waiting keep the listener readable, so the next poll
    // returns at once.
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A client that stopped reading must not hang the clinic for long.
    const timeval sendLimit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    // Timers and held replies refer to a connection by this number and not by its descriptor,
    // which the system may give to a later client.
    const uint64_t id = ++m_lastConnection;
    Connection connection;
    connection.fd = fd;
    m_connections.emplace(id, std::move(connection));
    print("连接 #" + std::to_string(id) + " 已接入");
}

void ClinicServer::readFrom(uint64_t id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end() || found->second.closing) {
        return;
    }
    uint8_t buffer[kReadChunk];
    // The socket itself blocks, so the flag keeps a false alarm from stalling the loop. One read
    // per pass is enough, as bytes left behind make poll report the connection again.
    const ssize_t got = ::recv(found->second.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    // Zero means the client closed its side. The connection is only marked here; closeFinished
    // removes it once nothing refers to it any more.
    if (got <= 0) {
        found->second.closing = true;
        return;
    }
    std::vector<uint8_t>& inbox = found->second.inbox;
    inbox.insert(inbox.end(), buffer, buffer + got);
    size_t pos = 0;
    // One read may bring several frames or part of one. The four header bytes are little-endian:
    // the low 22 bits give the body length and the upper 10 must be zero. 0A 00 00 00 announces 10
    // bytes, 14 with the header, while 00 00 40 00 sets bit 22 and is refused.
    while (inbox.size() - pos >= 4) {
        const uint8_t* header = inbox.data() + pos;
        const uint32_t value = header[0] | (static_cast<uint32_t>(header[1]) << 8)
                               | (static_cast<uint32_t>(header[2]) << 16) | (static_cast<uint32_t>(header[3]) << 24);
        const size_t length = value & 0x3FFFFF;
        if ((value >> 22) != 0 || length > kMaxBodyLength) {
            // As the client's library does with a bad header: the connection ends.
            print("连接 #" + std::to_string(id) + " 的帧头无效，连接关闭");
            found->second.closing = true;
            return;
        }
        // The rest of the body is still on its way; the bytes stay in the inbox for the next read.
        if (inbox.size() - pos - 4 < length) {
            break;
        }
        const std::vector<uint8_t> body(header + 4, header + 4 + length);
        pos += 4 + length;
        handleFrame(id, body);
        // Handling a frame may end the connection, and requests behind it in the inbox must then
        // go unhandled.
        if (found->second.closing) {
            return;
        }
    }
    // Removes the handled frames in one go and keeps an unfinished one at the front.
    inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Takes a request through its stages in a fixed order: it is recorded, looked up, perhaps lost or
// delayed by an armed fault, and only then acted on. A test therefore finds lost and unknown
// requests in Received as well.
void ClinicServer::handleFrame(uint64_t id, const std::vector<uint8_t>& body)
{
    const std::optional<Json::Value> request = ParseJsonObject(Utf16LeToUtf8(body.data(), body.size()));
    const std::string type = request ? TextMember(*request, "type") : std::string();
    if (type.empty()) {
        print("无法读取的请求（" + std::to_string(body.size()) + " 字节），未应答");
        return;
    }
    Json::Value kept = *request;
    // The copy kept for the tests goes without its password, while the handler still gets the full
    // request.
    kept.removeMember("password");
    m_received.push_back(std::move(kept));
    if (m_received.size() > kKeptRequests) {
        m_received.pop_front();
    }
    const ClinicHandlerTable::Entry* entry = m_table.Find(type);
    if (entry == nullptr) {
        m_unknownTypes.push_back(type);
        print("未知请求，未应答：" + describe(*request));
        return;
    }
    // erase both checks and disarms, so one request is lost per arming. The handler does not run
    // and the state stays as it was.
    if (m_notActing.erase(type) != 0) {
        print("未处理 " + type + "，连接 #" + std::to_string(id) + " 在处理前断开");
        m_connections.at(id).closing = true;
        return;
    }
    if (const auto transit = m_transitDelays.find(type); transit != m_transitDelays.end()) {
        // Copied first, because erasing the entry ends the life of what transit points to.
        const std::chrono::milliseconds delay = transit->second;
        m_transitDelays.erase(transit);
        ++m_inTransit;
        print("在途 " + type + "：" + std::to_string(delay.count()) + " 毫秒后才到达诊所");
        // The request is copied into the timer since the original ends with this call. The last
        // argument lets the timer run even when the connection has closed: the state then changes
        // but the reply goes nowhere. The timer calls act directly, so the request is neither
        // recorded nor delayed a second time.
        m_timers.push_back(Timer{std::chrono::steady_clock::now() + delay,
                                 ++m_lastTimer,
                                 id,
                                 [this, id, entry, kept = *request](ClinicExchange&) {
                                     print("到达诊所（迟到）：" + TextMember(kept, "type"));
                                     act(id, kept, *entry);
                                     // Counted down after the handler has run, so InTransit turns
                                     // false only when the request's effects are in the state.
                                     --m_inTransit;
                                 },
                                 true});
        return;
    }
    act(id, *request, *entry);
}

// Checks the credential when the request is acted on, so one held in transit is judged by the
// state at its late arrival. A refusal leaves through Reply too, and armed faults apply to it as
// to any other answer.
void ClinicServer::act(uint64_t id, const Json::Value& request, const ClinicHandlerTable::Entry& entry)
{
    const std::string type = TextMember(request, "type");
    ClinicExchange exchange(*this, id, request);
    if (entry.access == ClinicAccess::LoggedIn
        && !m_state->Accepts(TextMember(request, "account"), TextMember(request, "password"))) {
        print("拒绝未登录的请求：" + type);
        Json::Value refusal;
        refusal["state"] = "0";
        refusal["tips"] = "请先登录";
        exchange.Reply(refusal);
        return;
    }
    print("收到 " + type);
    entry.handler(exchange);
}

void ClinicServer::runDueTimers()
{
    const auto now = std::chrono::steady_clock::now();
    // Due timers are moved out before any runs, since an action may schedule another and so change
    // m_timers. A timer added here waits for the next pass, even with no delay.
    std::vector<Timer> due;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    // Timers due at the same moment run in the order they were added, which std::sort alone would
    // not keep.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // A timer has no request, so its exchange reads each member as empty, the type included; an
    // action must name the type of what it sends.
    static const Json::Value kNoRequest(Json::objectValue);
    for (Timer& timer : due) {
        // Looked up for each timer in turn, because an earlier action may have marked this
        // connection as closing.
        const auto found = m_connections.find(timer.connection);
        if (!timer.evenIfClosed && (found == m_connections.end() || found->second.closing)) {
            continue;
        }
        ClinicExchange exchange(*this, timer.connection, kNoRequest);
        timer.action(exchange);
    }
}

// The loop's one place that erases connections, so references held while a frame is handled stay
// good. Ordinary timers of an erased connection are skipped when they fall due.
void ClinicServer::closeFinished()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second.closing) {
            ::close(it->second.fd);
            print("连接 #" + std::to_string(it->first) + " 已断开");
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

// Runs after the handler, so the state has changed even when the client gets no answer. Stripping
// and prepending alter the message first; then the first fault that applies, in the order below,
// decides what becomes of it. Stripping stays in force for later replies, while prepending,
// dropping, losing and garbling are used up by one.
void ClinicServer::replyTo(uint64_t id, const std::string& requestType, const Json::Value& given)
{
    Json::Value message = given;
    if (const auto stripped = m_stripping.find(requestType); stripped != m_stripping.end()) {
        for (const std::string& member : stripped->second) {
            message.removeMember(member);
            // Data often travels as JSON text inside a string, so the member is removed there as
            // well: "{\"a\":1,\"b\":2}" without b becomes "{\"a\":1}". A list of rows is left as
            // it is.
            if (std::optional<Json::Value> data = wholeObject(TextMember(message, "data"))) {
                data->removeMember(member);
                message["data"] = CompactJson(*data);
            }
            print("应答缺少 " + member + "：" + requestType);
        }
    }
    if (const auto prefix = m_prepending.find(requestType); prefix != m_prepending.end()) {
        // Nothing is put between the two, so the given row must bring its own separator.
        message["data"] = prefix->second + TextMember(message, "data");
        print("应答的列表前多了一行无法读取的：" + requestType);
        m_prepending.erase(prefix);
    }
    if (m_dropping.erase(requestType) != 0) {
        const auto found = m_connections.find(id);
        if (found != m_connections.end()) {
            print("已处理 " + requestType + "，连接 #" + std::to_string(id) + " 在应答前断开");
            found->second.closing = true;
        }
        return;
    }
    if (m_losing.erase(requestType) != 0) {
        print("已处理 " + requestType + "，应答在路上丢失");
        return;
    }
    if (m_garbling.erase(requestType) != 0) {
        print("已处理 " + requestType + "，应答到达时无法读取");
        // The body breaks off inside an object: the frame arrives whole, but its text does not
        // parse.
        sendBody(id, "\xE6\x97\xA0\xE6\xB3\x95\xE8\xAF\xBB\xE5\x8F\x96 {\"type\":", requestType);
        return;
    }
    if (m_holding.count(requestType) != 0) {
        print("应答暂缓：" + requestType);
        // Kept as already altered above; a release sends it straight out, past the remaining
        // faults and the delay.
        m_held.push_back({id, message});
        return;
    }
    // The first reply waits and the second goes out ahead of it, so A then B arrives as B then A.
    // The pair may belong to two connections. Both entries are then cleared, and a third reply
    // leaves as usual.
    if (m_swapping.count(requestType) != 0) {
        const auto first = m_swapHeld.find(requestType);
        if (first == m_swapHeld.end()) {
            print("应答暂缓，待下一个应答先发：" + requestType);
            m_swapHeld.emplace(requestType, HeldReply{id, message});
            return;
        }
        print("两个应答倒序发出：" + requestType);
        sendTo(id, message);
        sendTo(first->second.connection, first->second.message);
        m_swapHeld.erase(first);
        m_swapping.erase(requestType);
        return;
    }
    if (m_replyDelay.count() > 0) {
        // A timer runs only while its connection is open: a reply whose connection closed meanwhile never leaves.
        schedule(id, m_replyDelay, [this, id, message](ClinicExchange&) { sendTo(id, message); });
        return;
    }
    sendTo(id, message);
}

// Counts for replies made from now on; those already on a timer keep their time. Zero turns the
// delay off.
void ClinicServer::DelayReplies(std::chrono::milliseconds delay)
{
    {
        std::lock_guard lock(m_mutex);
        m_replyDelay = delay;
    }
    wake();
}

// Members add up over several calls for the same type.
void ClinicServer::StripMember(const std::string& requestType, const std::string& member)
{
    std::lock_guard lock(m_mutex);
    m_stripping[requestType].insert(member);
}

// A second call before the next reply replaces the row.
void ClinicServer::PrependToNextData(const std::string& requestType, const std::string& row)
{
    std::lock_guard lock(m_mutex);
    m_prepending[requestType] = row;
}

void ClinicServer::SwapNextTwoReplies(const std::string& requestType)
{
    std::lock_guard lock(m_mutex);
    m_swapping.insert(requestType);
}

void ClinicServer::HoldReplies(const std::string& requestType)
{
    std::lock_guard lock(m_mutex);
    m_holding.insert(requestType);
}

// Armed types form a set, so arming one twice before its reply still ends only one connection.
void ClinicServer::DropConnectionInsteadOfReply(const std::string& requestType)
{
    std::lock_guard lock(m_mutex);
    m_dropping.insert(requestType);
}

void ClinicServer::DropOneReply(const std::string& requestType)
{
    std::lock_guard lock(m_mutex);
    m_losing.insert(requestType);
}

void ClinicServer::LoseRequest(const std::string& requestType)
{
    std::lock_guard lock(m_mutex);
    m_notActing.insert(requestType);
}

// The delay counts from the moment the request comes in, not from this call, and applies to one
// request.
void ClinicServer::HoldInTransit(const std::string& requestType, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_transitDelays[requestType] = delay;
}

// Only requests held in transit carry evenIfClosed, so other timers keep their time. The requests
// run on the clinic's thread and may still be pending when this returns; InTransit tells when they
// are done.
void ClinicServer::DeliverInTransit()
{
    {
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        for (Timer& timer : m_timers) {
            if (timer.evenIfClosed) {
                timer.due = std::min(timer.due, now);
            }
        }
    }
    wake();
}

bool ClinicServer::InTransit() const
{
    std::lock_guard lock(m_mutex);
    return m_inTransit > 0;
}

void ClinicServer::UnreadableInsteadOfReply(const std::string& requestType)
{
    std::lock_guard lock(m_mutex);
    m_garbling.insert(requestType);
}

// Sends from the caller's thread and leaves the hold in force, so later replies of the type are
// still kept back.
void ClinicServer::ReleaseNewestHeld()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held.empty()) {
            return;
        }
        const HeldReply newest = m_held.back();
        m_held.pop_back();
        sendTo(newest.connection, newest.message);
    }
    // Gives the loop a pass in which it can close a connection that the send found broken.
    wake();
}

// Ends all holds and swaps. Held replies go out oldest first, then any reply still waiting for the
// second of its pair, in order of type.
void ClinicServer::ReleaseHeld()
{
    {
        std::lock_guard lock(m_mutex);
        m_holding.clear();
        // exchange empties the list and hands over its contents, so nothing can be sent twice.
        for (const HeldReply& held : std::exchange(m_held, {})) {
            sendTo(held.connection, held.message);
        }
        m_swapping.clear();
        for (const auto& [type, held] : std::exchange(m_swapHeld, {})) {
            sendTo(held.connection, held.message);
        }
    }
    wake();
}

void ClinicServer::ReleaseOldestHeld()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held.empty()) {
            return;
        }
        const HeldReply oldest = m_held.front();
        m_held.erase(m_held.begin());
        sendTo(oldest.connection, oldest.message);
    }
    wake();
}

// Includes replies waiting for their pair, which ReleaseOldestHeld and ReleaseNewestHeld do not
// touch; the count can be 1 while those two find nothing to send.
size_t ClinicServer::HeldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held.size() + m_swapHeld.size();
}

void ClinicServer::sendTo(uint64_t id, const Json::Value& message)
{
    sendBody(id, CompactJson(message), TextMember(message, "type"));
}

// The caller holds the lock. A connection that is gone or closing is passed over quietly, so late
// replies need no check of their own.
void ClinicServer::sendBody(uint64_t id, const std::string& body, const std::string& type)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end() || found->second.closing) {
        return;
    }
    const std::vector<uint8_t> frame = FrameFromJson(body);
    // The four header bytes do not count towards the limit.
    if (frame.size() - 4 > kMaxBodyLength) {
        print("应答过长，未发送：" + type);
        return;
    }
    size_t sent = 0;
    while (sent < frame.size()) {
        // send may take only part of the frame, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a signal that could end the test process.
        const ssize_t n = ::send(found->second.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Also reached when the send limit set in acceptOne runs out. Part of the frame may have
        // left by then and the client could not find the next header, so the connection ends.
        if (n <= 0) {
            found->second.closing = true;
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

// Needs no wake when called from the loop, which works out its timeout afresh before each wait.
void ClinicServer::schedule(uint64_t id, std::chrono::milliseconds delay, std::function<void(ClinicExchange&)> action)
{
    m_timers.push_back(Timer{std::chrono::steady_clock::now() + delay, ++m_lastTimer, id, std::move(action)});
}

ClinicSession& ClinicServer::sessionOf(uint64_t id)
{
    // A handler or a timer runs for a connection that is still listed, but for a request held in transit, which may
    // reach the clinic after its connection has closed.
    const auto found = m_connections.find(id);
    if (found == m_connections.end()) {
        // Emptied on each use, so one late request leaves nothing behind for the next.
        m_closedSession = ClinicSession();
        return m_closedSession;
    }
    return found->second.session;
}

// The caller holds the lock, and so the console callback runs under it: a slow one holds up the
// loop and the test's calls.
void ClinicServer::print(const std::string& line)
{
    m_console.push_back(line);
    if (m_console.size() > kConsoleLinesKept) {
        m_console.pop_front();
    }
    if (m_options.console) {
        m_options.console(line);
    }
}

std::vector<std::string> ClinicServer::ConsoleLines() const
{
    std::lock_guard lock(m_mutex);
    return {m_console.begin(), m_console.end()};
}

// Has one entry per request, so a type sent twice appears twice.
std::vector<std::string> ClinicServer::UnknownTypes() const
{
    std::lock_guard lock(m_mutex);
    return m_unknownTypes;
}

// In order of arrival and before any handling, so a request listed here may not have been acted on
// yet. Only the newest 5000 requests are kept.
std::vector<Json::Value> ClinicServer::Received(const std::string& type) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Json::Value> found;
    for (const Json::Value& request : m_received) {
        if (TextMember(request, "type") == type) {
            found.push_back(request);
        }
    }
    return found;
}

std::optional<std::string> ClinicServer::LogOnCode(const std::string& phone) const
{
    std::lock_guard lock(m_mutex);
    return m_state->CodeFor(ClinicState::CodePurpose::LogOn, phone);
}

std::optional<std::string> ClinicServer::RegisterCode(const std::string& phone) const
{
    std::lock_guard lock(m_mutex);
    return m_state->CodeFor(ClinicState::CodePurpose::Register, phone);
}

std::optional<std::string> ClinicServer::BindPackageCode(const std::string& phone) const
{
    std::lock_guard lock(m_mutex);
    return m_state->CodeFor(ClinicState::CodePurpose::BindPackage, phone);
}

// Runs on the caller's thread under the lock, so it sees the state between requests and not
// halfway through one. The reference must not be kept after the call, when the loop may change the
// state again.
void ClinicServer::Inspect(const std::function<void(const ClinicState&)>& look) const
{
    std::lock_guard lock(m_mutex);
    look(*m_state);
}

void ClinicServer::Change(const std::function<void(ClinicState&)>& change)
{
    std::lock_guard lock(m_mutex);
    change(*m_state);
}

void ClinicServer::SendUnasked(const Json::Value& message)
{
    // Written at once, under the lock that every other write of the clinic holds: once this returns, the message
    // is ahead of the reply to any request the client sends afterwards.
    std::lock_guard lock(m_mutex);
    // Goes past replyTo, so armed faults and the reply delay do not touch these messages.
    for (const auto& entry : m_connections) {
        sendTo(entry.first, message);
    }
}
