/*
 * Fills a class's record and compares two records, cheapest test first.
 */
#include "common/ClassInfo.h"

#include <cstring>
#include <utility>

// The length is declared before the hash, which reads it; both stop at the first NUL.
ClassInfo::ClassInfo(Factory classFactory, std::string qualifiedName, const ClassInfo* baseClass)
    : factory(classFactory)
    , name(std::move(qualifiedName))
    , nameLength(std::strlen(name.c_str()))
    , nameHash(ClassNameHash(std::string_view(name.c_str(), nameLength)))
    , base(baseClass)
{}

bool ClassInfo::SameClass(const ClassInfo& a, const ClassInfo& b)
{
    if (&a == &b) {
        return true;
    }
    if (a.nameHash != b.nameHash || a.nameLength != b.nameLength) {
        return false;
    }
    // Equal hashes do not settle it: "b" and "c" both hash to 99.
    return std::memcmp(a.name.data(), b.name.data(), a.nameLength) == 0;
}
