#pragma once

#include "common/ObjectClass.h"

#include <cstdint>
#include <string_view>

// The current display mode of the primary display: colour depth, resolution and refresh rate. All four are 0
// when there is no display to ask.
class DisplayMode : public ObjectClass<DisplayMode>
{
public:
    // The class protocol registers and hashes this name; it stays whatever the class is called.
    static constexpr std::string_view kClassName = "rg_BingMu_FenBianLu";

    // Reads the current mode.
    DisplayMode();

    void CopyContent(const DisplayMode& source);
    bool ContentEquals(const DisplayMode& other) const;
    void Serialize(ObjectStream& stream) const override;
    void Deserialize(ObjectStream& stream) override;

    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};
