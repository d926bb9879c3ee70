#include "common/RowSplitter.h"

#include "common/JsonObject.h"

#include <string>

namespace {

bool isTrimmed(char16_t unit)
{
    return unit <= 0x20 || unit == 0x3000;
}

bool isSeparator(const std::u16string& separators, char16_t unit)
{
    return separators.find(unit) != std::u16string::npos;
}

void addPiece(TextArray& rows, const Text& list, size_t start, size_t end)
{
    if (rows.size() >= RowSplitter::kMaxRows) {
        return;
    }
    Text piece = list.Mid(start, end - start).Trimmed();
    if (!piece.IsEmpty()) {
        rows.push_back(std::move(piece));
    }
}

// The length of the separator that starts at `at` (0 when none does): one of the single `separators` units, or
// the whole `separators` text when `whole`.
size_t separatorAt(const std::u16string& units, size_t at, const std::u16string& separators, bool whole)
{
    if (!whole) {
        return isSeparator(separators, units[at]) ? 1 : 0;
    }
    return units.compare(at, separators.size(), separators) == 0 ? separators.size() : 0;
}

// Where the first separator at or after `from` starts (n when none does), and its length in `length`.
size_t
plainSeparator(const std::u16string& units, size_t from, const std::u16string& separators, bool whole, size_t* length)
{
    for (size_t i = from; i < units.size(); ++i) {
        if ((*length = separatorAt(units, i, separators, whole)) != 0) {
            return i;
        }
    }
    *length = 0;
    return units.size();
}

// Cuts outside JSON strings, at single units or at the whole separator. A row is one piece of the list, read as
// JSON only where it is JSON: a row that cannot be read (a stray quote, a string that never closes) is cut at its
// first separator, as a plain list would be, so that it is one row and the rows after it stay whole.
TextArray splitOutsideStrings(const Text& list, const Text& separators, bool whole)
{
    const std::u16string& units = list.Units();
    const std::u16string& cuts = separators.Units();
    const size_t n = units.size();
    TextArray rows;
    size_t pieceStart = 0;
    while (pieceStart < n && rows.size() < RowSplitter::kMaxRows) {
        size_t first = pieceStart;
        while (first < n && isTrimmed(units[first]) && separatorAt(units, first, cuts, whole) == 0) {
            ++first;
        }
        // Only a row that starts as JSON has strings; anything else is cut at every separator.
        const bool json = first < n && (units[first] == u'{' || units[first] == u'[');
        bool inString = false;
        bool escaped = false;
        // Strings lie inside the row's value: a quote after it has closed opens none.
        int32_t depth = 0;
        // A separator was passed inside a string: the row is whole only if it reads as JSON.
        bool crossed = false;
        size_t cut = 0;
        size_t i = first;
        for (; i < n; ++i) {
            const char16_t unit = units[i];
            if (inString) {
                if (escaped) {
                    escaped = false;
                } else if (unit == u'\\') {
                    escaped = true;
                } else if (unit == u'"') {
                    inString = false;
                } else if (separatorAt(units, i, cuts, whole) != 0) {
                    crossed = true;
                }
            } else if ((cut = separatorAt(units, i, cuts, whole)) != 0) {
                break;
            } else if (!json) {
                continue;
            } else if (unit == u'{' || unit == u'[') {
                ++depth;
            } else if ((unit == u'}' || unit == u']') && depth > 0) {
                --depth;
            } else if (unit == u'"' && depth > 0) {
                inString = true;
            }
        }
        if (inString || (crossed && !JsonObject().Parse(list.Mid(first, i - first)))) {
            i = plainSeparator(units, pieceStart, cuts, whole, &cut);
        }
        addPiece(rows, list, pieceStart, i);
        pieceStart = i + (cut == 0 ? 1 : cut);
    }
    return rows;
}

} // namespace

TextArray RowSplitter::Split(const Text& list, const Text& separators)
{
    return splitOutsideStrings(list, separators, false);
}

TextArray RowSplitter::SplitOutsideStrings(const Text& list, const Text& separator)
{
    return splitOutsideStrings(list, separator, true);
}

TextArray RowSplitter::SplitAtSequence(const Text& list, const Text& separator)
{
    TextArray pieces;
    if (separator.IsEmpty()) {
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t found = list.Find(separator, start);
        const Text piece = list.Mid(start, found == Text::npos ? Text::npos : found - start).Trimmed();
        if (!piece.IsEmpty()) {
            pieces.Add(piece);
        }
        if (found == Text::npos || pieces.size() >= kMaxRows) {
            return pieces;
        }
        start = found + separator.Length();
    }
}
