#pragma once

#include "common/Text.h"
#include "common/TextArray.h"

#include <cstdint>
#include <optional>
#include <vector>

class ServerReply;

// What a list asked for again shows of a storing request whose result was told unknown: the entry it would have
// added, changed or deleted, read from the rows as the list shows them to the person. Where the rows cannot tell (the
// entry on another page, a change of what the list does not show), nothing is read from them.
enum class ListOutcome
{
    Unknown,
    Done,
    NotDone,
};

// One row of a list: the entry it stands for and the texts it shows.
struct ListedRow
{
    Text id;
    TextArray shown;
};

// Two rows show the same when each text reads the same, a figure written either way ("10", "10.00") as one.
bool SameShown(const TextArray& a, const TextArray& b);

// The ids of the rows, as a list held them.
std::vector<Text> IdsOf(const std::vector<ListedRow>& rows);

// A storing request of one entry, from its press until what became of it is read from its list.
class ListLookout
{
public:
    // A new entry showing `sent`; `idsAtPress` are the entries the list held when it was sent.
    void Addition(TextArray sent, std::vector<Text> idsAtPress);
    // Entries of any kind the list did not hold at the press (a binding of another account's packages); `whole` then
    // says whether their absence tells that nothing was added.
    void AnyAddition(std::vector<Text> idsAtPress);
    // A change of entry `id`, which showed `before` when it was opened and will show `sent`.
    void Change(Text id, TextArray before, TextArray sent);
    void Deletion(Text id);
    // Nothing is looked for any more.
    void Forget();

    // The result became unknown: only a list asked for from now on shows what the clinic did with it.
    void ResultUnknown();
    // What `rows`, the answer `listReply` to a list asked for after the result became unknown, show of the entry.
    // `whole`: the rows are every entry the request could land in (not one page of many, not a search that may leave
    // it out), so that an entry they lack is not there.
    ListOutcome Read(const ServerReply& listReply, const std::vector<ListedRow>& rows, bool whole) const;
    // Whether a result told unknown waits to be read.
    bool Watching() const { return m_kind != Kind::None && m_listedAfter.has_value(); }

private:
    enum class Kind
    {
        None,
        Addition,
        AnyAddition,
        Change,
        Deletion,
    };
    Kind m_kind = Kind::None;
    Text m_id;
    TextArray m_before;
    TextArray m_sent;
    std::vector<Text> m_idsAtPress;
    // Every request sent before the result became unknown has an id up to this one.
    std::optional<uint64_t> m_listedAfter;
};
