#pragma once

#include <cstdint>

// What the tests that bound time and memory measure against, the same in every test binary.

// Whether this build runs under AddressSanitizer, which does the same work several times slower.
bool UnderAddressSanitizer();

// The longest one step may hold the window: 200 ms, or 600 ms in a sanitizer build (CI runs it beside other
// tests). The faults these bounds guard against held the window for seconds to minutes either way.
int LongestStallMs();

// The bytes the program's heap holds in live allocations: under AddressSanitizer its own count, which leaves out
// the freed blocks it keeps in quarantine; otherwise the C library's count of blocks in use. Not the resident
// size, which keeps what was once touched.
int64_t LiveHeapBytes();
