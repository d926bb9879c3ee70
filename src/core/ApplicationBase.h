#pragma once

#include "common/ObjectClass.h"

#include <string_view>

// The framework's application base: the program entry accepts only an application object of this kind.
class ApplicationBase : public ObjectClass<ApplicationBase>
{
public:
    static constexpr std::string_view kQualifiedClassName = "framework::Application";

    // Opens the program's main window and runs it until it closes.
    virtual int32_t OpenMainWindow() = 0;

    void CopyContent(const ApplicationBase& source) { CopyHeaderFrom(source); }
    bool ContentEquals(const ApplicationBase& other) const { return this == &other; }
};
