/*
 * Settles at compile time whether AddressSanitizer is on, and picks the time bound and heap
 * counter to match.
 */
#include "support/TestBounds.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define VANTIRO_BOUNDS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTIRO_BOUNDS_ASAN 1
#endif
#endif
#if VANTIRO_BOUNDS_ASAN
#include <sanitizer/allocator_interface.h>
#endif

bool UnderAddressSanitizer()
{
#if VANTIRO_BOUNDS_ASAN
    return true;
#else
    return false;
#endif
}

int LongestStallMs()
{
    return UnderAddressSanitizer() ? 600 : 200;
}

int64_t LiveHeapBytes()
{
#if VANTIRO_BOUNDS_ASAN
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks, so both are
    // added.
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}
