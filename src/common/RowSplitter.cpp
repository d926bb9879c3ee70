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

} // namespace

TextArray RowSplitter::Split(const Text& list, const Text& separators)
{
    const std::u16string& units = list.Units();
    const std::u16string& cuts = separators.Units();
    const size_t n = units.size();
    TextArray rows;
    size_t pieceStart = 0;
    size_t i = 0;
    while (i < n && rows.size() < kMaxRows) {
        size_t first = pieceStart;
        while (first < n && isTrimmed(units[first]) && !isSeparator(cuts, units[first])) {
            ++first;
        }
        // Only a row that starts as JSON has strings; anything else is cut at every separator.
        const bool json = first < n && (units[first] == u'{' || units[first] == u'[');
        bool inString = false;
        bool escaped = false;
        for (i = first; i < n; ++i) {
            const char16_t unit = units[i];
            if (inString) {
                if (escaped) {
                    escaped = false;
                } else if (unit == u'\\') {
                    escaped = true;
                } else if (unit == u'"') {
                    inString = false;
                }
            } else if (isSeparator(cuts, unit)) {
                break;
            } else if (json && unit == u'"') {
                inString = true;
            }
        }
        if (inString) {
            // A string that never closes: the list is malformed, so the rest is cut the plain way rather
            // than swallowed into one row.
            for (i = pieceStart; i <= n && rows.size() < kMaxRows; ++i) {
                if (i == n || isSeparator(cuts, units[i])) {
                    addPiece(rows, list, pieceStart, i);
                    pieceStart = i + 1;
                }
            }
            return rows;
        }
        addPiece(rows, list, pieceStart, i);
        pieceStart = i + 1;
        i = pieceStart;
    }
    return rows;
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
