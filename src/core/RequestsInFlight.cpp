#include "core/RequestsInFlight.h"

#include "common/JsonObject.h"
#include "core/StoringRequests.h"

#include <algorithm>
#include <array>

namespace {

// The look-ups a pick sends for one record, with the member that names it: the page fills its form from the reply
// only while that record is still the one picked.
struct PairedLookUp
{
    std::string_view type;
    std::string_view record;
};

constexpr std::array kPairedLookUps{
    PairedLookUp{"outpatient_1006", "patient_id"},
    PairedLookUp{"outpatient_1008", "medical_record_number"},
    PairedLookUp{"outpatient_1012", "ID"},
    PairedLookUp{"outpatient_1016", "content"},
    PairedLookUp{"outpatient_1017", "medical_record_number"},
    PairedLookUp{"outpatient_2001", "medical_record_number"},
    PairedLookUp{"outpatient_3001", "medical_record_number"},
    PairedLookUp{"outpatient_4002", "ID"},
    PairedLookUp{"outpatient_4004", "ID"},
    PairedLookUp{"outpatient_4005", "medical_record_number"},
    PairedLookUp{"outpatient_6006", "herbid"},
    PairedLookUp{"outpatient_6009", "id"},
    PairedLookUp{"outpatient_9002", "ID"},
};

// The member that names the record of a paired type; nullopt when the type is not paired.
std::optional<std::string_view> recordMember(std::string_view type)
{
    if (const StoringRequest* storing = FindStoringRequest(type)) {
        return storing->record;
    }
    for (const PairedLookUp& lookUp : kPairedLookUps) {
        if (lookUp.type == type) {
            return lookUp.record;
        }
    }
    return std::nullopt;
}

} // namespace

RequestsInFlight& RequestsInFlight::OnTheConnection()
{
    static RequestsInFlight requests;
    return requests;
}

bool RequestsInFlight::Pairs(std::string_view type)
{
    return recordMember(type).has_value();
}

uint64_t RequestsInFlight::NoteSent(const JsonObject& message)
{
    const std::string type = message.GetString("type").ToUtf8();
    const std::optional<std::string_view> member = recordMember(type);
    if (!member) {
        return 0;
    }
    RequestOnItsWay request;
    request.type = type;
    if (!member->empty()) {
        request.record = message.GetString(*member);
    }
    const std::lock_guard lock(m_mutex);
    request.id = ++m_lastId;
    m_requests.push_back(std::move(request));
    return m_lastId;
}

void RequestsInFlight::Withdraw(uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_requests, [id](const RequestOnItsWay& request) { return request.id == id; });
}

std::optional<RequestOnItsWay> RequestsInFlight::PairReply(const Text& type)
{
    if (type.IsEmpty()) {
        return std::nullopt;
    }
    const std::string wanted = type.ToUtf8();
    const std::lock_guard lock(m_mutex);
    const auto oldest = std::find_if(
        m_requests.begin(), m_requests.end(), [&](const RequestOnItsWay& request) { return request.type == wanted; });
    if (oldest == m_requests.end()) {
        return std::nullopt;
    }
    RequestOnItsWay answered = std::move(*oldest);
    m_requests.erase(oldest);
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
    for (RequestOnItsWay& request : m_requests) {
        if (request.type == type && request.id > afterId) {
            request.resultUnknown = true;
        }
    }
}

bool RequestsInFlight::OnItsWay(std::string_view type, uint64_t afterId) const
{
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_requests.begin(), m_requests.end(), [&](const RequestOnItsWay& request) {
        return request.type == type && request.id > afterId;
    });
}

void RequestsInFlight::ConnectionEnded()
{
    const std::lock_guard lock(m_mutex);
    m_requests.clear();
}

size_t RequestsInFlight::Count() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests.size();
}
