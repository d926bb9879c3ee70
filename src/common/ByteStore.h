#pragma once

#include <cstddef>
#include <cstdint>

// The byte store under an object stream: a reader, a writer or both.
class ByteStore
{
public:
    virtual ~ByteStore() = default;

    // Copies up to `length` bytes into `data`; returns how many were delivered.
    virtual size_t Read(uint8_t* data, size_t length) = 0;
    // Takes up to `length` bytes; returns how many were taken.
    virtual size_t Write(const uint8_t* data, size_t length) = 0;

protected:
    ByteStore() = default;
    ByteStore(const ByteStore&) = default;
    ByteStore& operator=(const ByteStore&) = default;
};
