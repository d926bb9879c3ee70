#pragma once

#include "common/TextArray.h"

#include <cstddef>

// Cuts a reply list (row JSON object texts joined by "|" or by CR LF) into its rows. Unlike Text::Split it
// does not cut inside a JSON string, so a "|" in a patient's address stays in its row. Each row is trimmed
// like Text::Split and empty rows are dropped; for a list without a separator character inside a string
// the result is the same as Text::Split's.
class RowSplitter
{
public:
    // The most rows one list gives; the rest is dropped. A frame holds at most 262,144 bytes, so no list a
    // clinic really sends comes near: the cap bounds what a hostile reply can make a page fill.
    static constexpr size_t kMaxRows = 2000;

    static TextArray Split(const Text& list, const Text& separators);
    // Like Split, but cuts only at the whole `separator` outside JSON strings: a record's herb lines joined by
    // "//" stay whole when a herb's name holds "/" or "//". An empty separator cuts nowhere.
    static TextArray SplitOutsideStrings(const Text& list, const Text& separator);
    // Cuts at every occurrence of the whole `separator` (never at its single characters), trims the pieces and
    // drops the empty ones, so that a package or herb text holding one "&" or "/" stays whole. Nothing for an
    // empty separator.
    static TextArray SplitAtSequence(const Text& list, const Text& separator);
};
