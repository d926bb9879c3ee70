#pragma once

#include "common/ClassInfo.h"

#include <cstdint>
#include <memory>

class ObjectStream;
class Text;

// The root of every application class: the object header (`flags` and `tag`) and the virtual operations
// that every class offers in the same order. Classes follow the protocol through ObjectClass, which fills
// the class-specific operations from the class's copy and comparison rules.
class ObjectBase
{
public:
    // Bits of `flags`.
    static constexpr uint64_t kPlaceholder = uint64_t{1} << 0;
    static constexpr uint64_t kDestructionBegun = uint64_t{1} << 1;

    // Bits of the delete mode of DeleteThis: free the memory, unless the object's storage is kept.
    static constexpr uint32_t kDeleteFreeMemory = 1u << 0;
    static constexpr uint32_t kDeleteKeepStorage = 1u << 2;

    virtual ~ObjectBase() = default;

    static const ClassInfo& GetClassInfo();

    virtual const ClassInfo& GetClass() const = 0;
    virtual bool Equals(const ObjectBase& other) const = 0;
    // A new default object of this object's class (its record's factory).
    virtual std::unique_ptr<ObjectBase> NewInstance() const;
    virtual std::unique_ptr<ObjectBase> Clone() const = 0;
    // Takes the content of `source`; false, and nothing changes, when it is not of this class.
    virtual bool Assign(const ObjectBase& source) = 0;
    // Back to the content of a default object.
    virtual void Reset() = 0;
    // Ends the object's life: runs its destructor and frees its memory when `mode` asks for it. Without
    // kDeleteFreeMemory (or with kDeleteKeepStorage) the caller owns the storage, as for an object
    // constructed in place.
    virtual void DeleteThis(uint32_t mode);
    // Nothing for a missing object; otherwise DeleteThis(kDeleteFreeMemory).
    static void Delete(ObjectBase* object);
    // True when the object is of the class `info` denotes or of a class derived from it.
    virtual bool IsKindOf(const ClassInfo& info) const;
    // Diagnostic: the class name and address, and a remark for an empty placeholder.
    virtual void AppendDescription(Text& out) const;
    virtual void Deserialize(ObjectStream& stream);
    virtual void Serialize(ObjectStream& stream) const;
    // Runs on a target before it takes new content.
    virtual void BeforeAssign() {}

    bool IsPlaceholder() const { return (flags & kPlaceholder) != 0; }
    bool IsBeingDestroyed() const { return (flags & kDestructionBegun) != 0; }

    uint64_t flags = 0;
    // An opaque value: compared by Equals, carried over by every copy, cleared by Reset.
    void* tag = nullptr;

protected:
    ObjectBase() = default;
    ObjectBase(const ObjectBase&) = default;
    ObjectBase& operator=(const ObjectBase&) = default;

    void CopyHeaderFrom(const ObjectBase& source)
    {
        flags = source.flags;
        tag = source.tag;
    }
    bool HeaderEquals(const ObjectBase& other) const
    {
        return ((flags ^ other.flags) & kPlaceholder) == 0 && tag == other.tag;
    }
};
