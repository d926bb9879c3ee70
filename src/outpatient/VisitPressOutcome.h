#pragma once

#include "common/Text.h"
#include "core/replies/OutpatientVisits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a storing press of the outpatient page sent, kept from the press until the waiting list asked after its
// result was told unknown shows what became of it: the new visit, the visit gone, its status changed, or the fields
// of its row that a save changes. Only a list asked after the result became unknown shows it (Shows).
class VisitPressOutcome
{
public:
    // The fields of a waiting-list row that a save of the visit changes.
    struct RowFields
    {
        Text name;
        Text age;
        Text phoneNumber;
        Text doctor;
    };

    // 接诊: a new visit of an anonymous patient for `doctor`, beside the visits of `listed`.
    static VisitPressOutcome NewVisit(const Text& doctor, std::vector<Text> listed);
    // 删除就诊记录, 完成接诊 or 修改 (by the request's type) of the visit `number`.
    static VisitPressOutcome OnVisit(std::string_view type, const Text& number);
    // 保存退出 of the visit `number`: the row's fields as the save sends them, beside those the row showed at the
    // press.
    static VisitPressOutcome Save(const Text& number, const RowFields& sent, const RowFields& listed);

    // The result became unknown: the lists asked from now on (every request taken after `lastId`) show it.
    void ToldUnknown(uint64_t lastId) { m_unknownAfter = lastId; }
    // The list of request `listId` was asked after the result became unknown.
    bool Shows(uint64_t listId) const { return m_unknownAfter != 0 && listId > m_unknownAfter; }

    // What the list's rows show of the request: done, not done, or nothing where they cannot tell (a save that
    // changed none of the row's fields, a visit no longer listed).
    std::optional<bool> Outcome(const std::vector<VisitEntry>& entries) const;
    // The visit the request named; empty for a new one.
    const Text& Number() const { return m_number; }
    const std::string& Type() const { return m_type; }

private:
    std::string m_type;
    Text m_number;
    Text m_doctor;
    std::vector<Text> m_listed;
    RowFields m_sent;
    RowFields m_before;
    uint64_t m_unknownAfter = 0;
};
