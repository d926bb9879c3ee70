#pragma once

#include "common/ClassInfo.h"
#include "common/ObjectBase.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// Qualified names of the application's classes start with this.
inline constexpr std::string_view kApplicationClassPrefix = "rg_Vantiro_app::";

// Gives a class the protocol's class-information record, factory and class-specific operations. A class
// derives from ObjectClass<itself, its nearest protocol base> and supplies:
//   static constexpr std::string_view kClassName = "rg_...";   (or kQualifiedClassName for a framework or
//                                                                kit class, e.g. "exui::TabPanelEx")
//   void CopyContent(const Self& source);      its copy rule: header (CopyHeaderFrom) and members
//   bool ContentEquals(const Self& other) const;  its own equality test after class and header agree
// and overrides Serialize/Deserialize when it has a stream. The kind test follows the chain of bases.
template <typename Derived, typename Base = ObjectBase> class ObjectClass : public Base
{
public:
    using Base::Base;

    static const ClassInfo& GetClassInfo()
    {
        // A function-local static: exactly one first caller fills it while concurrent ones wait.
        static const ClassInfo info(factory(), qualifiedName(), &Base::GetClassInfo());
        return info;
    }

    static std::unique_ptr<Derived> CreateObject()
    {
        static_assert(!std::is_abstract_v<Derived>, "an abstract class has no factory");
        return std::make_unique<Derived>();
    }

    // Clone with the static type kept.
    std::unique_ptr<Derived> CloneObject() const
    {
        auto copy = CreateObject();
        copy->CopyContent(self());
        return copy;
    }

    const ClassInfo& GetClass() const override { return GetClassInfo(); }

    bool Equals(const ObjectBase& other) const override
    {
        if (!ClassInfo::SameClass(other.GetClass(), GetClassInfo()) || !this->HeaderEquals(other)) {
            return false;
        }
        // A class of the same name elsewhere that is not this type has nothing to compare with.
        const auto* typed = dynamic_cast<const Derived*>(&other);
        return typed != nullptr && self().ContentEquals(*typed);
    }

    std::unique_ptr<ObjectBase> Clone() const override
    {
        if constexpr (std::is_abstract_v<Derived>) {
            return nullptr;
        } else {
            return CloneObject();
        }
    }

    bool Assign(const ObjectBase& source) override
    {
        if (!source.IsKindOf(GetClassInfo())) {
            return false;
        }
        const auto* typed = dynamic_cast<const Derived*>(&source);
        if (typed == nullptr) {
            return false;
        }
        this->BeforeAssign();
        if (typed != this) {
            self().CopyContent(*typed);
        }
        return true;
    }

    void Reset() override
    {
        if constexpr (!std::is_abstract_v<Derived>) {
            const Derived fresh;
            this->BeforeAssign();
            self().CopyContent(fresh);
        }
    }

private:
    // A name the class declares itself wins over one it inherits, so that an application class deriving from
    // a framework class keeps its own name.
    static constexpr bool declaresQualifiedName()
    {
        if constexpr (!requires { Derived::kQualifiedClassName; }) {
            return false;
        } else if constexpr (requires { Base::kQualifiedClassName; }) {
            return &Derived::kQualifiedClassName != &Base::kQualifiedClassName;
        } else {
            return true;
        }
    }
    static constexpr bool declaresClassName()
    {
        if constexpr (!requires { Derived::kClassName; }) {
            return false;
        } else if constexpr (requires { Base::kClassName; }) {
            return &Derived::kClassName != &Base::kClassName;
        } else {
            return true;
        }
    }

    static std::string qualifiedName()
    {
        if constexpr (declaresQualifiedName()) {
            return std::string(Derived::kQualifiedClassName);
        } else if constexpr (declaresClassName() || !requires { Derived::kQualifiedClassName; }) {
            return std::string(kApplicationClassPrefix) + std::string(Derived::kClassName);
        } else {
            return std::string(Derived::kQualifiedClassName);
        }
    }

    static ClassInfo::Factory factory()
    {
        if constexpr (std::is_abstract_v<Derived>) {
            return nullptr;
        } else {
            return []() -> std::unique_ptr<ObjectBase> { return CreateObject(); };
        }
    }

    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};
