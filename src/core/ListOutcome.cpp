#include "core/ListOutcome.h"

#include "common/Number.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"

#include <algorithm>
#include <utility>

namespace {

// A figure as a list or a form writes it: an optional minus, digits, and a point with digits after them.
bool isFigure(const Text& text)
{
    const std::u16string& units = text.Units();
    size_t at = !units.empty() && units[0] == u'-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; at < units.size(); ++at) {
        const char16_t c = units[at];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

bool sameText(const Text& a, const Text& b)
{
    if (a == b) {
        return true;
    }
    const Text x = a.Trimmed();
    const Text y = b.Trimmed();
    if (x == y) {
        return true;
    }
    return isFigure(x) && isFigure(y) && Number::ParseLeading(x) == Number::ParseLeading(y);
}

const ListedRow* rowOf(const std::vector<ListedRow>& rows, const Text& id)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&id](const ListedRow& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

} // namespace

bool SameShown(const TextArray& a, const TextArray& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameText);
}

std::vector<Text> IdsOf(const std::vector<ListedRow>& rows)
{
    std::vector<Text> ids;
    ids.reserve(rows.size());
    for (const ListedRow& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

void ListLookout::Addition(TextArray sent, std::vector<Text> idsAtPress)
{
    Forget();
    m_kind = Kind::Addition;
    m_sent = std::move(sent);
    m_idsAtPress = std::move(idsAtPress);
    std::sort(m_idsAtPress.begin(), m_idsAtPress.end());
}

void ListLookout::AnyAddition(std::vector<Text> idsAtPress)
{
    Addition(TextArray(), std::move(idsAtPress));
    m_kind = Kind::AnyAddition;
}

void ListLookout::Change(Text id, TextArray before, TextArray sent)
{
    Forget();
    m_kind = Kind::Change;
    m_id = std::move(id);
    m_before = std::move(before);
    m_sent = std::move(sent);
}

void ListLookout::Deletion(Text id)
{
    Forget();
    m_kind = Kind::Deletion;
    m_id = std::move(id);
}

void ListLookout::Forget()
{
    m_kind = Kind::None;
    m_id = Text();
    m_before.Clear();
    m_sent.Clear();
    m_idsAtPress.clear();
    m_listedAfter.reset();
}

// Marked when the result is first told unknown: every list asked from then on shows what the clinic did, one asked
// again on a connection made again too (it keeps its request). Told again once the connection is back, the mark
// stays, so that such a list still counts.
void ListLookout::ResultUnknown()
{
    if (!m_listedAfter) {
        m_listedAfter = RequestsInFlight::OnTheConnection().LastId();
    }
}

ListOutcome ListLookout::Read(const ServerReply& listReply, const std::vector<ListedRow>& rows, bool whole) const
{
    // A list asked for before the result became unknown may have been answered before the clinic acted on it.
    if (!Watching() || !listReply.request || listReply.request->id <= *m_listedAfter) {
        return ListOutcome::Unknown;
    }
    switch (m_kind) {
    case Kind::Addition:
    case Kind::AnyAddition:
        for (const ListedRow& row : rows) {
            if (!std::binary_search(m_idsAtPress.begin(), m_idsAtPress.end(), row.id)
                && (m_kind == Kind::AnyAddition || SameShown(row.shown, m_sent))) {
                return ListOutcome::Done;
            }
        }
        return whole ? ListOutcome::NotDone : ListOutcome::Unknown;
    case Kind::Change: {
        // A change of what the list does not show leaves its row as it was either way.
        if (SameShown(m_before, m_sent)) {
            return ListOutcome::Unknown;
        }
        const ListedRow* row = rowOf(rows, m_id);
        if (row == nullptr) {
            return ListOutcome::Unknown;
        }
        if (SameShown(row->shown, m_sent)) {
            return ListOutcome::Done;
        }
        return SameShown(row->shown, m_before) ? ListOutcome::NotDone : ListOutcome::Unknown;
    }
    case Kind::Deletion:
        if (rowOf(rows, m_id) != nullptr) {
            return ListOutcome::NotDone;
        }
        return whole ? ListOutcome::Done : ListOutcome::Unknown;
    case Kind::None:
        break;
    }
    return ListOutcome::Unknown;
}
