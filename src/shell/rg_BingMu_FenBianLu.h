#pragma once

#include "common/ObjectClass.h"

#include <cstdint>
#include <string_view>

// The current display mode of the primary display: colour depth, resolution and refresh rate. All four are 0
// when there is no display to ask.
class rg_BingMu_FenBianLu : public ObjectClass<rg_BingMu_FenBianLu>
{
public:
    static constexpr std::string_view kClassName = "rg_BingMu_FenBianLu";

    // Reads the current mode.
    rg_BingMu_FenBianLu();

    void CopyContent(const rg_BingMu_FenBianLu& source);
    bool ContentEquals(const rg_BingMu_FenBianLu& other) const;
    void Serialize(ObjectStream& stream) const override;
    void Deserialize(ObjectStream& stream) override;

    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};
