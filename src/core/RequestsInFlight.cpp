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
    // Nowhere: the reply is paired by its order.
    None,
    // A member at the reply's top level.
    TopLevel,
    // A member of the object whose JSON text is the reply's "data".
    InData,
};

// A look-up or a search the desk pairs with its reply, with the member of the request that names its record (or
// holds its text) and where the reply names it.
struct PairedLookUp
{
    std::string_view type;
    std::string_view record;
    ReplyRecord where = ReplyRecord::None;
    std::string_view replyRecord = {};
};

// The look-ups a pick sends for one record: the page fills its form from the reply only while that record is still
// the one picked. Then the searches typed into a box: a pick list offers only the answer to the text now in its box.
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
    PairedLookUp{"outpatient_6006", "herbid", ReplyRecord::InData, "herbid"},
    PairedLookUp{"outpatient_6009", "id"},
    PairedLookUp{"outpatient_9002", "ID", ReplyRecord::InData, "ID"},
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

// The record a reply names; nullopt when it names none (a failure without its data, say).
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

uint64_t RequestsInFlight::NoteSent(const JsonObject& message)
{
    const std::string type = message.GetString("type").ToUtf8();
    const PairedType& paired = pairedType(type);
    if (!paired.paired) {
        return 0;
    }
    RequestOnItsWay request;
    request.type = type;
    if (!paired.record.empty()) {
        request.record = message.GetString(paired.record);
    }
    request.sentAt = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_mutex);
    forgetUnanswered(request.sentAt);
    request.id = ++m_lastId;
    OfType& ofType = m_byType[type];
    ofType.byRecord = paired.where != ReplyRecord::None;
    ofType.requests.push_back(std::move(request));
    return m_lastId;
}

void RequestsInFlight::forgetUnanswered(std::chrono::steady_clock::time_point now)
{
    const auto forgotten = now - 4 * g_lookUpBound;
    for (auto& [type, ofType] : m_byType) {
        while (ofType.byRecord && !ofType.requests.empty() && ofType.requests.front().sentAt < forgotten) {
            ofType.requests.pop_front();
        }
    }
}

void RequestsInFlight::Withdraw(uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    for (auto& [type, ofType] : m_byType) {
        std::erase_if(ofType.requests, [id](const RequestOnItsWay& request) { return request.id == id; });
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
    const std::lock_guard lock(m_mutex);
    const auto found = m_byType.find(wanted);
    if (m_orderLost || found == m_byType.end() || found->second.requests.empty()) {
        return std::nullopt;
    }
    std::deque<RequestOnItsWay>& requests = found->second.requests;
    auto answered = requests.end();
    if (paired.where == ReplyRecord::None) {
        answered = requests.begin();
    } else if (record) {
        answered = std::find_if(requests.begin(), requests.end(), [&](const RequestOnItsWay& request) {
            return request.record == *record;
        });
    } else if (requests.size() == 1) {
        // A reply that names no record (a refusal without its data) can only be the answer of the one request of its
        // type on its way; with two or more, it could be either's.
        answered = requests.begin();
    }
    if (answered == requests.end()) {
        return std::nullopt;
    }
    RequestOnItsWay request = std::move(*answered);
    requests.erase(answered);
    return request;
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
    for (RequestOnItsWay& request : found->second.requests) {
        if (request.id > afterId) {
            request.resultUnknown = true;
        }
    }
}

bool RequestsInFlight::OnItsWay(std::string_view type, uint64_t afterId) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_byType.find(type);
    return found != m_byType.end() && !found->second.requests.empty() && found->second.requests.back().id > afterId;
}

bool RequestsInFlight::OnItsWay(uint64_t id) const
{
    const std::lock_guard lock(m_mutex);
    for (const auto& [type, ofType] : m_byType) {
        if (std::any_of(ofType.requests.begin(), ofType.requests.end(), [&](const RequestOnItsWay& request) {
                return request.id == id;
            })) {
            return true;
        }
    }
    return false;
}

size_t RequestsInFlight::Count() const
{
    const std::lock_guard lock(m_mutex);
    size_t count = 0;
    for (const auto& [type, ofType] : m_byType) {
        count += ofType.requests.size();
    }
    return count;
}

bool RequestsInFlight::AwaitsReplyInOrder() const
{
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_byType.begin(), m_byType.end(), [](const auto& entry) {
        return !entry.second.byRecord && !entry.second.requests.empty();
    });
}

bool RequestsInFlight::OrderOverdue(std::chrono::steady_clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    forgetUnanswered(now);
    return std::any_of(m_byType.begin(), m_byType.end(), [&](const auto& entry) {
        const OfType& ofType = entry.second;
        return !ofType.byRecord && !ofType.requests.empty()
               && now - ofType.requests.front().sentAt >= BoundOf(entry.first);
    });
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
        m_byType.clear();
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
    m_byType.clear();
    m_orderLost = false;
    ++m_connection;
}

uint64_t RequestsInFlight::Connection() const
{
    const std::lock_guard lock(m_mutex);
    return m_connection;
}
