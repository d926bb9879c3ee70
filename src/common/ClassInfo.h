#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ObjectBase;

// The hash of a qualified class name: every later kind test compares two of these before any name bytes.
// Each byte is taken as a signed value; the result is odd and below 2^31.
constexpr uint32_t ClassNameHash(std::string_view name)
{
    uint32_t h = 0;
    for (const char c : name) {
        h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return (h | 1u) & 0x7FFFFFFFu;
}

// The class-information record of one class: built once, on the first request, and never changed.
struct ClassInfo
{
    // Returns a new default object of the class; null for a class that cannot stand alone.
    using Factory = std::unique_ptr<ObjectBase> (*)();

    ClassInfo(Factory classFactory, std::string qualifiedName, const ClassInfo* baseClass);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    // Two records denote the same class when they are the same record, or when hash, length and name bytes
    // agree (tested in that order).
    static bool SameClass(const ClassInfo& a, const ClassInfo& b);

    const Factory factory;
    const std::string name;
    const uint64_t nameLength;
    const uint32_t nameHash;
    // The nearest base class's record, null for the root; the kind test walks this chain.
    const ClassInfo* const base;
};
