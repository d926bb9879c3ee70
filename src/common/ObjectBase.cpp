/*
 * Carries out the operations shared by protocol objects through the ClassInfo record that GetClass
 * returns: its factory, its chain of bases and its name. The root record has neither factory nor
 * base, so walks up the chain end there.
 */
#include "common/ObjectBase.h"

#include "common/Text.h"

#include <cstdio>

const ClassInfo& ObjectBase::GetClassInfo()
{
    static const ClassInfo info(nullptr, "framework::ObjectBase", nullptr);
    return info;
}

std::unique_ptr<ObjectBase> ObjectBase::NewInstance() const
{
    const ClassInfo::Factory factory = GetClass().factory;
    // A class record without a factory, as an abstract class has, gives null here.
    return factory ? factory() : nullptr;
}

void ObjectBase::DeleteThis(uint32_t mode)
{
    // Mode 1 frees the memory; modes 0, 4 and 5 run only the destructor and leave the storage to
    // the caller.
    if ((mode & kDeleteFreeMemory) != 0 && (mode & kDeleteKeepStorage) == 0) {
        delete this;
    } else {
        std::destroy_at(this);
    }
}

void ObjectBase::Delete(ObjectBase* object)
{
    if (object) {
        object->DeleteThis(kDeleteFreeMemory);
    }
}

bool ObjectBase::IsKindOf(const ClassInfo& info) const
{
    for (const ClassInfo* own = &GetClass(); own; own = own->base) {
        if (ClassInfo::SameClass(*own, info)) {
            return true;
        }
    }
    return false;
}

void ObjectBase::AppendDescription(Text& out) const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    out += Text::FromUtf8(GetClass().name) + Text(" at ") + Text::FromUtf8(address);
    if (IsPlaceholder()) {
        out += Text(" (empty placeholder)");
    }
}

void ObjectBase::Deserialize(ObjectStream& /*stream*/) {}

void ObjectBase::Serialize(ObjectStream& /*stream*/) const {}
