#include "common/RowSplitter.h"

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

// Cuts outside JSON strings, at single units or at the whole separator.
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
                }
            } else if ((cut = separatorAt(units, i, cuts, whole)) != 0) {
                break;
            } else if (json && unit == u'"') {
                inString = true;
            }
        }
        if (inString) {
            // A string that never closes: the list is malformed, so the rest is cut the plain way rather
            // than swallowed into one row.
            for (i = pieceStart; i <= n && rows.size() < RowSplitter::kMaxRows; ++i) {
                const size_t length = i == n ? 1 : separatorAt(units, i, cuts, whole);
                if (length != 0) {
                    addPiece(rows, list, pieceStart, i);
                    pieceStart = i + length;
                    i = pieceStart - 1;
                }
            }
            return rows;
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
