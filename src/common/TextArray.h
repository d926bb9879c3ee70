#pragma once

#include "common/Text.h"

#include <algorithm>
#include <vector>

// An ordered list of texts: split results, row caches, HTTP header lines.
class TextArray : public std::vector<Text>
{
public:
    using std::vector<Text>::vector;

    void Add(const Text& text) { push_back(text); }
    size_t Count() const { return size(); }
    void Clear() { clear(); }
    // The entry at the index; an index outside the list (a row cache refilled meanwhile) gives the empty
    // text rather than reading past the end.
    Text Get(size_t index) const { return index < size() ? (*this)[index] : Text(); }
    // Replaces the entry at the index; an index outside the list changes nothing.
    void Set(size_t index, const Text& text)
    {
        if (index < size()) {
            (*this)[index] = text;
        }
    }
    // Removes up to `count` entries from the index on.
    void Remove(size_t index, size_t count = 1)
    {
        if (index < size()) {
            erase(begin() + static_cast<std::ptrdiff_t>(index),
                  begin() + static_cast<std::ptrdiff_t>(index + std::min(count, size() - index)));
        }
    }
};
