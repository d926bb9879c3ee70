/*
 * Keeps chosen values of a visit's queue row and compares them with its row in a later queue to
 * tell whether the request took effect.
 */
#include "charge/QueuePressOutcome.h"

#include "common/JsonObject.h"

#include <utility>

QueuePressOutcome::QueuePressOutcome(Text number, const Text& rowText, std::vector<std::string> fields, Text sets)
    : m_number(std::move(number))
    , m_fields(std::move(fields))
    , m_sets(std::move(sets))
{
    JsonObject row;
    row.Parse(rowText);
    // Reads m_fields, as the parameter is already moved from; m_before[i] pairs with m_fields[i].
    for (const std::string& field : m_fields) {
        m_before.push_back(row.GetString(field));
    }
}

std::optional<bool> QueuePressOutcome::Outcome(const std::vector<QueueRow>& rows) const
{
    for (const QueueRow& queued : rows) {
        JsonObject row;
        row.Parse(queued.rowText);
        if (m_number.IsEmpty() || row.GetString("medical_record_number") != m_number) {
            continue;
        }
        bool asBefore = m_before.size() == m_fields.size();
        for (size_t i = 0; asBefore && i < m_fields.size(); ++i) {
            asBefore = row.GetString(m_fields[i]) == m_before[i];
        }
        // Tested before the status, so a row unchanged in the kept fields means not done even if
        // its status equals m_sets.
        if (asBefore) {
            return false;
        }
        if (row.GetString("reception_status_data") == m_sets) {
            return true;
        }
        // The first row with the number decides; later duplicates go unread.
        return std::nullopt;
    }
    return std::nullopt;
}

Text QueuePressOutcome::RowOf(const TextArray& rows, const Text& number)
{
    for (const Text& rowText : rows) {
        JsonObject row;
        row.Parse(rowText);
        // An empty number matches nothing, even a row whose number reads empty.
        if (!number.IsEmpty() && row.GetString("medical_record_number") == number) {
            return rowText;
        }
    }
    return Text();
}
