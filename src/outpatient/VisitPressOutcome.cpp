/*
 * Decides from the rows of a later waiting list whether a request of unknown result was carried
 * out. One of the three factories records the request type and what is needed to recognise its
 * effect; Outcome then compares that with the list. It answers true, false or nothing, and nothing
 * means the rows fit neither case.
 */
#include "outpatient/VisitPressOutcome.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

const VisitEntry* findVisit(const std::vector<VisitEntry>& entries, const Text& number)
{
    for (const VisitEntry& entry : entries) {
        if (entry.recordNumber == number) {
            // Points into the caller's list and is valid only as long as that list is unchanged.
            return &entry;
        }
    }
    return nullptr;
}

bool inConsultation(const Text& status)
{
    return status == Text("待诊") || status == Text("正在接诊");
}

// Finished: the charge desk or the pharmacy has it.
bool finished(const Text& status)
{
    return status == Text("待收") || status == Text("已收") || status == Text("欠费") || status == Text("已发药");
}

std::array<const Text*, 4> fieldsOf(const VisitPressOutcome::RowFields& fields)
{
    // The order has to be the same for every row, since Outcome compares by index. The pointers
    // lead into the argument, which must outlive them.
    return {&fields.name, &fields.age, &fields.phoneNumber, &fields.doctor};
}

} // namespace

VisitPressOutcome VisitPressOutcome::NewVisit(const Text& doctor, std::vector<Text> listed)
{
    VisitPressOutcome press;
    press.m_type = "outpatient_1000";
    press.m_doctor = doctor;
    press.m_listed = std::move(listed);
    // Outcome searches these numbers with binary_search, which needs them sorted.
    std::sort(press.m_listed.begin(), press.m_listed.end());
    return press;
}

VisitPressOutcome VisitPressOutcome::OnVisit(std::string_view type, const Text& number)
{
    VisitPressOutcome press;
    press.m_type = std::string(type);
    press.m_number = number;
    return press;
}

VisitPressOutcome VisitPressOutcome::Save(const Text& number, const RowFields& sent, const RowFields& listed)
{
    VisitPressOutcome press;
    press.m_type = "outpatient_1009";
    press.m_number = number;
    press.m_sent = sent;
    press.m_before = listed;
    return press;
}

std::optional<bool> VisitPressOutcome::Outcome(const std::vector<VisitEntry>& entries) const
{
    if (m_type == "outpatient_1000") {
        // A visit the list did not hold at the press, of an anonymous patient for the doctor.
        for (const VisitEntry& entry : entries) {
            if (entry.name == Text("匿名患者") && entry.doctor == m_doctor
                && !std::binary_search(m_listed.begin(), m_listed.end(), entry.recordNumber)) {
                return true;
            }
        }
        return false;
    }
    const VisitEntry* visit = findVisit(entries, m_number);
    // Comes before the test for a missing visit, because here the absence is itself the proof.
    if (m_type == "outpatient_1003") {
        return visit == nullptr;
    }
    if (visit == nullptr) {
        return std::nullopt;
    }
    if (m_type == "outpatient_1007") {
        if (finished(visit->status)) {
            return true;
        }
        return inConsultation(visit->status) ? std::optional<bool>(false) : std::nullopt;
    }
    if (m_type == "outpatient_1010") {
        // Settled or dispensed meanwhile, the visit could not be put back to waiting, nor can it be now.
        if (inConsultation(visit->status)) {
            return true;
        }
        return visit->status == Text("待收") ? std::optional<bool>(false) : std::nullopt;
    }
    if (m_type == "outpatient_1009") {
        // Only the fields the save changes (the clinic keeps a field sent empty as it was) can tell.
        const RowFields shown{visit->name, visit->age, visit->phoneNumber, visit->doctor};
        const auto sent = fieldsOf(m_sent);
        const auto before = fieldsOf(m_before);
        const auto now = fieldsOf(shown);
        bool changed = false;
        bool asSent = true;
        bool asBefore = true;
        for (size_t i = 0; i < sent.size(); ++i) {
            // A field sent empty or unchanged looks the same whether or not the save was done.
            if (sent[i]->IsEmpty() || *sent[i] == *before[i]) {
                continue;
            }
            changed = true;
            asSent = asSent && *now[i] == *sent[i];
            asBefore = asBefore && *now[i] == *before[i];
        }
        // Both are false when the row is a mixture. With age 30 sent as 31 and the phone changed
        // too, a row showing 31 and the old phone matches neither side, so nothing is concluded.
        if (!changed || asSent == asBefore) {
            return std::nullopt;
        }
        return asSent;
    }
    return std::nullopt;
}
