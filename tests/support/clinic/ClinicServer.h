#pragma once

#include "support/clinic/ClinicExchange.h"
#include "support/clinic/ClinicHandlerTable.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ClinicState;

struct ClinicOptions
{
    // Tests take a port of the system's choosing; the demo takes the client's own, 20061.
    std::string address = "127.0.0.1";
    uint16_t port = 0;
    // Empty: the data file that ships with the tests (ClinicData::DefaultPath).
    std::string dataFile;
    // How long after a WeChat QR code is asked for the phone "scans" it; nothing: no one ever scans.
    std::optional<std::chrono::milliseconds> weChatScanDelay = std::chrono::seconds(3);
    // Where the phone's uploaded record images are kept ("http://127.0.0.1:<port>", a test's own HTTP server);
    // the image links the clinic hands out begin with it.
    std::string imageHost = "http://127.0.0.1:9";
    // Receives every console line as it is printed (on the clinic's thread); the lines are kept either way.
    std::function<void(const std::string&)> console;
};

// The scripted clinic: the server side of the client's protocol over the test side's own framing (TestFrames.h),
// answering each request type it knows from the data set and changing the data where a request changes it.
// A request of a type it does not know gets no reply and a line on the console, so a gap is visible.
//
// One thread accepts, reads, answers and runs the scheduled sends; the accessors may be called from any thread.
// Credentials and passwords never reach the console.
class ClinicServer
{
public:
    static constexpr size_t kMaxBodyLength = 0x40000;

    // Loads the data file and listens; nothing, with the reason, when either fails.
    static std::unique_ptr<ClinicServer> Start(ClinicOptions options, std::string* error);
    ClinicServer(const ClinicServer&) = delete;
    ClinicServer& operator=(const ClinicServer&) = delete;
    ~ClinicServer();

    // The version the clinic expects, the client's own, so that no update starts.
    static std::string Version();

    uint16_t Port() const { return m_port; }
    const std::string& Address() const { return m_options.address; }

    std::vector<std::string> ConsoleLines() const;
    // The types of the requests that got no reply because the clinic does not know them, in arrival order.
    std::vector<std::string> UnknownTypes() const;
    // The requests of `type` the clinic has received, oldest first, each with its members as they came but the
    // password; the last few thousand requests of any type are kept.
    std::vector<Json::Value> Received(const std::string& type) const;
    // The SMS code last sent to a phone and not yet used (what the demo prints on its console).
    std::optional<std::string> LogOnCode(const std::string& phone) const;
    std::optional<std::string> RegisterCode(const std::string& phone) const;
    // The code last sent to bind the packages of account `phone` and not yet used.
    std::optional<std::string> BindPackageCode(const std::string& phone) const;
    // Looks at the clinic's state, data set included, while nothing changes it.
    void Inspect(const std::function<void(const ClinicState&)>& look) const;
    // Changes the clinic's state, data set included, between two requests: what a test needs the clinic to hold.
    void Change(const std::function<void(ClinicState&)>& change);
    // Sends a message of the clinic's own that no request asked for (a log-out) to every client connected now,
    // before it returns.
    void SendUnasked(const Json::Value& message);

    // A slow or failing clinic, for the requests of one type: the clinic acts on each at once (stores, books),
    // and then what becomes of its reply is the test's. Held: kept back until ReleaseHeld sends them, oldest
    // first. Dropped: the connection that sent it is closed instead of answered, once, as a network that fails
    // after the clinic booked.
    void HoldReplies(const std::string& requestType);
    void DropConnectionInsteadOfReply(const std::string& requestType);
    // A network that loses one reply: the clinic acts on the next request of the type at once and its reply never
    // leaves; the connection stays open, and the replies after it come as usual. Once.
    void DropOneReply(const std::string& requestType);
    // A network that fails before the clinic acts: the next request of the type is received (Received lists it) but
    // never acted on, its connection closed instead, once. The result is unknown at the desk and nothing was done.
    void LoseRequest(const std::string& requestType);
    // A slow link that holds a request in transit: the next request of the type is taken off the desk's connection
    // at once (Received lists it) but reaches the clinic only `delay` later, and is acted on then even when the desk
    // has closed that connection meanwhile (its reply, if the connection is still open, is sent as usual). The desk
    // cannot tell it from a request the clinic never got: its result is unknown, and a list asked before the delay
    // has passed does not show it. Once.
    void HoldInTransit(const std::string& requestType, std::chrono::milliseconds delay);
    // The requests held in transit reach the clinic now, however long their delay had still to run.
    void DeliverInTransit();
    // Whether a request held in transit has yet to reach the clinic.
    bool InTransit() const;
    // A reply that arrives unreadable: in place of the next reply to a request of the type, once, the connection
    // carries a frame whose body is no JSON at all (the clinic has acted on the request all the same).
    void UnreadableInsteadOfReply(const std::string& requestType);
    // A reply that lacks a member: from now on every reply to a request of the type leaves `member` out, at its top
    // level and in the object its "data" holds (a formula without its "ID", a sheet without its visit number).
    void StripMember(const std::string& requestType, const std::string& member);
    // Two replies of one type answered in reverse: the next reply to a request of the type is kept back until the
    // reply to the one after it has gone, and then follows it (when its connection is still open). Once.
    void SwapNextTwoReplies(const std::string& requestType);
    // A reply whose list begins with a row nobody can read: the next reply to a request of the type carries `row`
    // before its "data" (joined as that list joins its rows, e.g. "garbage-row|"). Once.
    void PrependToNextData(const std::string& requestType, const std::string& row);
    // A slow clinic or a long link, for every request: each is acted on at once and its reply leaves `delay` later,
    // replies keeping their order. Zero answers at once again.
    void DelayReplies(std::chrono::milliseconds delay);
    // Sends every held reply whose connection is still open and answers every type at once again.
    void ReleaseHeld();
    // Sends the reply held longest, when its connection is still open, and goes on holding the others and the
    // replies to come: a late reply that arrives while a later request of its type is still on its way.
    void ReleaseOldestHeld();
    // Sends the reply held last, when its connection is still open, and goes on holding the others: two look-ups
    // answered out of their order.
    void ReleaseNewestHeld();
    // How many replies are held back now (the first of a swapped pair too).
    size_t HeldCount() const;

private:
    friend class ClinicExchange;

    struct Connection
    {
        int fd = -1;
        bool closing = false;
        std::vector<uint8_t> inbox;
        ClinicSession session;
    };
    struct Timer
    {
        std::chrono::steady_clock::time_point due;
        uint64_t order = 0;
        uint64_t connection = 0;
        std::function<void(ClinicExchange&)> action;
        // Runs even when its connection has closed meanwhile (a request held in transit).
        bool evenIfClosed = false;
    };

    ClinicServer(ClinicOptions options, std::unique_ptr<ClinicState> state);
    bool listen(std::string* error);

    void run();
    int pollTimeout() const;
    void acceptOne();
    void readFrom(uint64_t id);
    void handleFrame(uint64_t id, const std::vector<uint8_t>& body);
    // Acts on a request that has reached the clinic: the log-in check, then its handler.
    void act(uint64_t id, const Json::Value& request, const ClinicHandlerTable::Entry& entry);
    void runDueTimers();
    void closeFinished();

    void sendTo(uint64_t id, const Json::Value& message);
    void sendBody(uint64_t id, const std::string& body, const std::string& type);
    // A reply to a request of `requestType`: sent, held or answered by closing the connection.
    void replyTo(uint64_t id, const std::string& requestType, const Json::Value& message);
    void schedule(uint64_t id, std::chrono::milliseconds delay, std::function<void(ClinicExchange&)> action);
    ClinicSession& sessionOf(uint64_t id);
    void print(const std::string& line);
    void wake();

    ClinicOptions m_options;
    const ClinicHandlerTable m_table;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    uint16_t m_port = 0;

    mutable std::mutex m_mutex;
    bool m_stopping = false;
    std::unique_ptr<ClinicState> m_state;
    std::map<uint64_t, Connection> m_connections;
    uint64_t m_lastConnection = 0;
    std::vector<Timer> m_timers;
    uint64_t m_lastTimer = 0;
    uint64_t m_lastTicket = 0;
    std::deque<std::string> m_console;
    std::vector<std::string> m_unknownTypes;
    std::deque<Json::Value> m_received;
    struct HeldReply
    {
        uint64_t connection = 0;
        Json::Value message;
    };
    std::set<std::string> m_holding;
    std::set<std::string> m_dropping;
    std::set<std::string> m_losing;
    std::set<std::string> m_notActing;
    std::map<std::string, std::chrono::milliseconds> m_transitDelays;
    // Requests held in transit not yet acted on.
    size_t m_inTransit = 0;
    // The session of a connection that has closed, for a request acted on after its close.
    ClinicSession m_closedSession;
    std::set<std::string> m_garbling;
    std::vector<HeldReply> m_held;
    std::map<std::string, std::set<std::string>> m_stripping;
    std::set<std::string> m_swapping;
    std::map<std::string, std::string> m_prepending;
    std::chrono::milliseconds m_replyDelay{0};
    // The first reply of a swapped pair, by request type, until the second has gone.
    std::map<std::string, HeldReply> m_swapHeld;

    std::thread m_thread;
};
