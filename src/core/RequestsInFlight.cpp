#include "core/RequestsInFlight.h"

#include "common/JsonObject.h"
#include "core/ServerReply.h"
#include "core/StoringRequests.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// Where a reply names the record it is about.
enum class ReplyRecord
{
    // Nowhere: the reply answers the request of its kind on its way.
    None,
    // A member at the reply's top level.
    TopLevel,
    // A member of the object whose JSON text is the reply's "data".
    InData,
};

// A look-up, list or search the desk pairs with its reply, with the member of the request that names its record (or
// holds its text) and where the reply names it.
struct PairedLookUp
{
    std::string_view type;
    std::string_view record;
    ReplyRecord where = ReplyRecord::None;
    std::string_view replyRecord = {};
};

// The look-ups a pick sends for one record: the page fills its form from the reply only while that record is still
// the one picked. Then the lists a page shows and the searches typed into a box: a pick list offers only the answer to
// the text now in its box.
constexpr std::array kPairedLookUps{
    PairedLookUp{"outpatient_1006", "patient_id", ReplyRecord::TopLevel, "patient_id"},
    PairedLookUp{"outpatient_1008", "medical_record_number", ReplyRecord::InData, "medical_record_number"},
    PairedLookUp{"outpatient_1012", "ID"},
    PairedLookUp{"outpatient_1013", "medical_record_number", ReplyRecord::TopLevel, "medical_record_number"},
    PairedLookUp{"outpatient_1016", "content", ReplyRecord::InData, "ID"},
    PairedLookUp{"outpatient_1017", "medical_record_number"},
    PairedLookUp{"outpatient_2001", "medical_record_number", ReplyRecord::InData, "medical_record_number"},
    PairedLookUp{"outpatient_2003", "phone_number"},
    PairedLookUp{"outpatient_3001", "medical_record_number", ReplyRecord::InData, "medical_record_number"},
    PairedLookUp{"outpatient_4002", "ID", ReplyRecord::InData, "patient_id"},
    PairedLookUp{"outpatient_4004", "ID"},
    PairedLookUp{"outpatient_4005", "medical_record_number", ReplyRecord::InData, "medical_record_number"},
    PairedLookUp{"outpatient_6002", "name"},
    PairedLookUp{"outpatient_6006", "herbid", ReplyRecord::InData, "herbid"},
    PairedLookUp{"outpatient_6009", "id"},
    PairedLookUp{"outpatient_9002", "ID", ReplyRecord::InData, "ID"},
    PairedLookUp{"outpatient_100", ""},
    PairedLookUp{"outpatient_101", "time"},
    PairedLookUp{"outpatient_1001", ""},
    PairedLookUp{"outpatient_2000", ""},
    PairedLookUp{"outpatient_3000", ""},
    PairedLookUp{"outpatient_4000", ""},
    PairedLookUp{"outpatient_8001", ""},
    PairedLookUp{"outpatient_8005", ""},
    PairedLookUp{"outpatient_8009", "ServiceType"},
    PairedLookUp{"outpatient_9000", "ID"},
    PairedLookUp{"outpatient_9001", "ID_2"},
    PairedLookUp{"outpatient_1002", "conditions"},
    PairedLookUp{"outpatient_1004", "name"},
    PairedLookUp{"outpatient_1014", "content"},
    PairedLookUp{"outpatient_1015", "content"},
    PairedLookUp{"outpatient_6001", "search"},
    PairedLookUp{"outpatient_6003", "search"},
    PairedLookUp{"outpatient_6008", "search"},
    PairedLookUp{"outpatient_template_1002", "conditions"},
};

// The storing requests whose reply the desk never reads: nothing waits for it, so it is not paired. The save of a
// visit's record is ended by the waiting list that follows it.
constexpr std::array<std::string_view, 1> kUnreadStoringReplies{"outpatient_1009"};

struct PairedType
{
    bool paired = false;
    bool storing = false;
    std::string_view record;
    ReplyRecord where = ReplyRecord::None;
    std::string_view replyRecord;
};

PairedType lookUpPairing(std::string_view type)
{
    if (const StoringRequest* storing = FindStoringRequest(type)) {
        if (std::find(kUnreadStoringReplies.begin(), kUnreadStoringReplies.end(), type)
            != kUnreadStoringReplies.end()) {
            return {};
        }
        return {true, true, storing->record, ReplyRecord::None, {}};
    }
    for (const PairedLookUp& lookUp : kPairedLookUps) {
        if (lookUp.type == type) {
            return {true, false, lookUp.record, lookUp.where, lookUp.replyRecord};
        }
    }
    return {};
}

// How replies of `type` are paired; every reply asks, so the tables are read into one index once.
const PairedType& pairedType(std::string_view type)
{
    static const std::unordered_map<std::string_view, PairedType> index = [] {
        std::unordered_map<std::string_view, PairedType> built;
        for (const StoringRequest& storing : StoringRequests()) {
            built.emplace(storing.type, lookUpPairing(storing.type));
        }
        for (const PairedLookUp& lookUp : kPairedLookUps) {
            built.emplace(lookUp.type, lookUpPairing(lookUp.type));
        }
        return built;
    }();
    static const PairedType unpaired;
    const auto found = index.find(type);
    return found != index.end() ? found->second : unpaired;
}

// The record a reply names; nullopt when it names none (a failure without its data, or a reply that leaves it out).
std::optional<Text> namedRecord(const PairedType& paired, const ServerReply& reply)
{
    const JsonObject* holder = nullptr;
    switch (paired.where) {
    case ReplyRecord::None:
        return std::nullopt;
    case ReplyRecord::TopLevel:
        holder = &reply.json;
        break;
    case ReplyRecord::InData:
        holder = &reply.Data();
        break;
    }
    Text record = holder->GetString(paired.replyRecord);
    if (record.IsEmpty()) {
        return std::nullopt;
    }
    return record;
}

std::chrono::milliseconds g_storingBound{20000};
std::chrono::milliseconds g_lookUpBound{8000};

// How many ended look-ups, lists and searches are remembered: far more than a page asks for between two looks at one.
constexpr size_t kEndedKept = 1024;

} // namespace

RequestsInFlight& RequestsInFlight::OnTheConnection()
{
    static RequestsInFlight requests;
    return requests;
}

bool RequestsInFlight::Pairs(std::string_view type)
{
    return pairedType(type).paired;
}

bool RequestsInFlight::OneAtATime(std::string_view type)
{
    const PairedType& paired = pairedType(type);
    return paired.paired && !paired.storing;
}

bool RequestsInFlight::PairsByRecord(std::string_view type)
{
    return pairedType(type).where != ReplyRecord::None;
}

std::chrono::milliseconds RequestsInFlight::StoringBound()
{
    return g_storingBound;
}

void RequestsInFlight::SetStoringBound(std::chrono::milliseconds bound)
{
    g_storingBound = bound;
}

std::chrono::milliseconds RequestsInFlight::LookUpBound()
{
    return g_lookUpBound;
}

void RequestsInFlight::SetLookUpBound(std::chrono::milliseconds bound)
{
    g_lookUpBound = bound;
}

std::chrono::milliseconds RequestsInFlight::BoundOf(std::string_view type)
{
    return FindStoringRequest(type) != nullptr ? g_storingBound : g_lookUpBound;
}

void RequestsInFlight::SetSink(RequestSink sink)
{
    auto shared = sink ? std::make_shared<const RequestSink>(std::move(sink)) : nullptr;
    const std::lock_guard lock(m_mutex);
    m_sink = std::move(shared);
    // Another sink is another connection, not the one a lost order was making again: nothing kept waits for it.
    m_remaking = false;
}

bool RequestsInFlight::Send(const JsonObject& message, const ByteBuffer& body, uint64_t* id)
{
    if (id != nullptr) {
        *id = 0;
    }
    const std::string type = message.GetString("type").ToUtf8();
    const PairedType& paired = pairedType(type);
    std::shared_ptr<const RequestSink> sink;
    uint64_t taken = 0;
    {
        const std::lock_guard lock(m_mutex);
        sink = m_sink;
        if (!sink) {
            return false;
        }
        if (paired.paired) {
            Queued queued;
            queued.request.type = type;
            if (!paired.record.empty()) {
                queued.request.record = message.GetString(paired.record);
            }
            queued.request.sentAt = std::chrono::steady_clock::now();
            queued.request.id = taken = ++m_lastId;
            if (id != nullptr) {
                *id = taken;
            }
            OfType& ofType = m_byType[type];
            ofType.oneAtATime = !paired.storing;
            if (ofType.oneAtATime) {
                queued.body = body;
                // Its turn comes when the one on its way is answered or given up, or when the connection being made
                // again is up.
                if (m_remaking || !ofType.onItsWay.empty()) {
                    if (ofType.waiting) {
                        endLocked(ofType.waiting->request.id, RequestFate::Replaced);
                    }
                    ofType.waiting = std::move(queued);
                    return true;
                }
            }
            // Kept before it leaves, so that a reply can never come before its request is on the list.
            ofType.onItsWay.push_back(std::move(queued));
        }
    }
    if ((*sink)(body)) {
        return true;
    }
    if (taken != 0) {
        const std::lock_guard lock(m_mutex);
        OfType& ofType = m_byType[type];
        std::erase_if(ofType.onItsWay, [taken](const Queued& queued) { return queued.request.id == taken; });
        endLocked(taken, RequestFate::Dropped);
    }
    return false;
}

void RequestsInFlight::endLocked(uint64_t id, RequestFate fate)
{
    m_ended[id] = fate;
    while (m_ended.size() > kEndedKept) {
        m_ended.erase(m_ended.begin());
    }
}

void RequestsInFlight::startWaitingLocked(OfType& ofType,
                                          std::chrono::steady_clock::time_point now,
                                          std::vector<Outgoing>& out)
{
    if (!ofType.waiting || !ofType.onItsWay.empty()) {
        return;
    }
    Queued next = std::move(*ofType.waiting);
    ofType.waiting.reset();
    next.request.sentAt = now;
    next.overdue = false;
    out.push_back({next.request.id, next.body});
    ofType.onItsWay.push_back(std::move(next));
}

void RequestsInFlight::sendOutgoing(std::vector<Outgoing>& outgoing)
{
    if (outgoing.empty()) {
        return;
    }
    std::shared_ptr<const RequestSink> sink;
    {
        const std::lock_guard lock(m_mutex);
        sink = m_sink;
    }
    for (Outgoing& next : outgoing) {
        if (sink && (*sink)(next.body)) {
            continue;
        }
        const std::lock_guard lock(m_mutex);
        for (auto& [type, ofType] : m_byType) {
            std::erase_if(ofType.onItsWay, [&](const Queued& queued) { return queued.request.id == next.id; });
        }
        endLocked(next.id, RequestFate::Dropped);
    }
}

std::optional<RequestOnItsWay> RequestsInFlight::PairReply(const ServerReply& reply)
{
    if (reply.type.IsEmpty()) {
        return std::nullopt;
    }
    const std::string wanted = reply.type.ToUtf8();
    const PairedType& paired = pairedType(wanted);
    if (!paired.paired) {
        return std::nullopt;
    }
    // Read before the lock: the reply's data is decoded at most once, for the pairing and its handler alike.
    const std::optional<Text> record = namedRecord(paired, reply);
    std::optional<RequestOnItsWay> answered;
    std::vector<Outgoing> outgoing;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_byType.find(wanted);
        if (m_orderLost || found == m_byType.end() || found->second.onItsWay.empty()) {
            return std::nullopt;
        }
        OfType& ofType = found->second;
        Queued& oldest = ofType.onItsWay.front();
        // A reply that names its record answers only the request that asked for that record; one that leaves it out
        // answers the one request of its kind on its way.
        if (record && oldest.request.record != *record) {
            return std::nullopt;
        }
        answered = std::move(oldest.request);
        ofType.onItsWay.pop_front();
        if (ofType.oneAtATime) {
            endLocked(answered->id, RequestFate::Answered);
            startWaitingLocked(ofType, std::chrono::steady_clock::now(), outgoing);
        }
    }
    sendOutgoing(outgoing);
    return answered;
}

uint64_t RequestsInFlight::LastId() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastId;
}

void RequestsInFlight::MarkResultUnknown(std::string_view type, uint64_t afterId)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_byType.find(type);
    if (found == m_byType.end()) {
        return;
    }
    for (Queued& queued : found->second.onItsWay) {
        if (queued.request.id > afterId) {
            queued.request.resultUnknown = true;
        }
    }
}

bool RequestsInFlight::OnItsWay(std::string_view type, uint64_t afterId) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_byType.find(type);
    if (found == m_byType.end()) {
        return false;
    }
    const OfType& ofType = found->second;
    return (ofType.waiting && ofType.waiting->request.id > afterId)
           || (!ofType.onItsWay.empty() && ofType.onItsWay.back().request.id > afterId);
}

uint64_t RequestsInFlight::NewestPending(std::string_view type, uint64_t afterId) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_byType.find(type);
    if (found == m_byType.end()) {
        return 0;
    }
    const OfType& ofType = found->second;
    uint64_t newest = ofType.waiting ? ofType.waiting->request.id : 0;
    if (!ofType.onItsWay.empty()) {
        newest = std::max(newest, ofType.onItsWay.back().request.id);
    }
    return newest > afterId ? newest : 0;
}

bool RequestsInFlight::Withdraw(uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    for (auto& [type, ofType] : m_byType) {
        if (ofType.waiting && ofType.waiting->request.id == id) {
            ofType.waiting.reset();
            endLocked(id, RequestFate::Withdrawn);
            return true;
        }
    }
    return false;
}

bool RequestsInFlight::OnItsWay(uint64_t id) const
{
    return Fate(id) == RequestFate::Pending;
}

RequestFate RequestsInFlight::Fate(uint64_t id) const
{
    const std::lock_guard lock(m_mutex);
    // A look-up, list or search is one of its kind on its way and one waiting: the look costs the number of kinds,
    // however many storing requests are on their way.
    for (const auto& [type, ofType] : m_byType) {
        if (!ofType.oneAtATime) {
            continue;
        }
        if (ofType.waiting && ofType.waiting->request.id == id) {
            return RequestFate::Pending;
        }
        if (std::any_of(ofType.onItsWay.begin(), ofType.onItsWay.end(), [id](const Queued& queued) {
                return queued.request.id == id;
            })) {
            return RequestFate::Pending;
        }
    }
    const auto ended = m_ended.find(id);
    return ended != m_ended.end() ? ended->second : RequestFate::Dropped;
}

size_t RequestsInFlight::Count() const
{
    const std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const auto& [type, ofType] : m_byType) {
        count += ofType.onItsWay.size() + (ofType.waiting ? 1 : 0);
    }
    return count;
}

bool RequestsInFlight::AwaitsReply() const
{
    const std::lock_guard lock(m_mutex);
    return std::any_of(
        m_byType.begin(), m_byType.end(), [](const auto& entry) { return !entry.second.onItsWay.empty(); });
}

void RequestsInFlight::Tick(std::chrono::steady_clock::time_point now)
{
    bool lose = false;
    {
        const std::lock_guard lock(m_mutex);
        // A connection made again that has not come up within the bound: what was kept for it is given up.
        if (m_remaking && now - m_remakingSince >= g_lookUpBound) {
            m_remaking = false;
            for (auto& [type, ofType] : m_byType) {
                if (ofType.waiting && ofType.onItsWay.empty()) {
                    endLocked(ofType.waiting->request.id, RequestFate::Dropped);
                    ofType.waiting.reset();
                }
            }
        }
        for (auto& [type, ofType] : m_byType) {
            if (ofType.onItsWay.empty() || now - ofType.onItsWay.front().request.sentAt < BoundOf(type)) {
                continue;
            }
            ofType.onItsWay.front().overdue = true;
            lose = true;
        }
    }
    if (lose) {
        LoseOrder();
    }
}

bool RequestsInFlight::LoseOrder()
{
    std::function<void()> handler;
    {
        const std::lock_guard lock(m_mutex);
        if (m_orderLost) {
            return false;
        }
        m_orderLost = true;
        m_orderLostOn = m_connection;
        m_remaking = true;
        m_remakingSince = std::chrono::steady_clock::now();
        for (auto& [type, ofType] : m_byType) {
            if (!ofType.oneAtATime) {
                ofType.onItsWay.clear();
                continue;
            }
            for (Queued& queued : ofType.onItsWay) {
                if (queued.overdue) {
                    endLocked(queued.request.id, RequestFate::Overdue);
                } else if (ofType.waiting) {
                    // The newer one of its kind is asked instead.
                    endLocked(queued.request.id, RequestFate::Replaced);
                } else if (queued.askedAgain) {
                    endLocked(queued.request.id, RequestFate::Dropped);
                } else {
                    queued.askedAgain = true;
                    ofType.waiting = std::move(queued);
                }
            }
            ofType.onItsWay.clear();
        }
        handler = m_onOrderLost;
    }
    if (handler) {
        handler();
    }
    return true;
}

bool RequestsInFlight::OrderLost() const
{
    const std::lock_guard lock(m_mutex);
    return m_orderLost;
}

bool RequestsInFlight::OrderLostOn(uint64_t connection) const
{
    const std::lock_guard lock(m_mutex);
    return m_orderLostOn == connection;
}

void RequestsInFlight::OnOrderLost(std::function<void()> handler)
{
    const std::lock_guard lock(m_mutex);
    m_onOrderLost = std::move(handler);
}

void RequestsInFlight::ConnectionEnded()
{
    const std::lock_guard lock(m_mutex);
    for (auto& [type, ofType] : m_byType) {
        if (ofType.oneAtATime) {
            for (const Queued& queued : ofType.onItsWay) {
                endLocked(queued.request.id, RequestFate::Dropped);
            }
            if (ofType.waiting && !m_remaking) {
                endLocked(ofType.waiting->request.id, RequestFate::Dropped);
                ofType.waiting.reset();
            }
        }
        ofType.onItsWay.clear();
    }
    m_orderLost = false;
    ++m_connection;
}

void RequestsInFlight::ConnectionMade()
{
    std::vector<Outgoing> outgoing;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_remaking) {
            return;
        }
        m_remaking = false;
        const auto now = std::chrono::steady_clock::now();
        for (auto& [type, ofType] : m_byType) {
            startWaitingLocked(ofType, now, outgoing);
        }
    }
    sendOutgoing(outgoing);
}

uint64_t RequestsInFlight::Connection() const
{
    const std::lock_guard lock(m_mutex);
    return m_connection;
}
