#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/replies/ChargeReplies.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A settlement or a dispensing of a visit, as its queue row read at the press, kept until the queue asked after its
// result was told unknown shows what became of it: the row as it was (not done), or in the status the request sets
// (done). Only a queue asked after the result became unknown shows it (Shows).
class QueuePressOutcome
{
public:
    // The visit `number`, whose row in the queue read `rowText` at the press; `fields` are the members of the row
    // the request changes, and `sets` the status it gives the visit.
    QueuePressOutcome(Text number, const Text& rowText, std::vector<std::string> fields, Text sets);

    // The row of the visit `number` among the queue's cached rows; empty when none.
    static Text RowOf(const TextArray& rows, const Text& number);

    // The result became unknown: the queues asked from now on (every request taken after `lastId`) show it.
    void ToldUnknown(uint64_t lastId) { m_unknownAfter = lastId; }
    bool Shows(uint64_t listId) const { return m_unknownAfter != 0 && listId > m_unknownAfter; }
    // Done, not done, or nothing where the queue cannot tell (the visit not listed, nor as it was, nor as the
    // request leaves it).
    std::optional<bool> Outcome(const std::vector<QueueRow>& rows) const;

private:
    Text m_number;
    std::vector<std::string> m_fields;
    std::vector<Text> m_before;
    Text m_sets;
    uint64_t m_unknownAfter = 0;
};
