#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <QColor>
#include <QFont>

#include <cstdint>

class ExuiValue;

// The kit's font descriptor and colours. A descriptor is the face name in UTF-16 code units in a field of 64
// bytes padded with zeros, then five 32-bit little-endian integers: size (pixels), 0, 5, 0, 0.
class ExuiFont
{
public:
    static ByteBuffer Descriptor(const Text& face, int32_t size);
    // The font a descriptor bin names; the default kit font for anything else.
    static QFont FromDescriptor(const ByteBuffer& descriptor);
    static QFont FromValue(const ExuiValue& value);
    static QFont Make(const Text& face, int32_t pixelSize);
    // The Windows faces the layouts and the code name, mapped once onto the installed CJK fonts.
    static void InstallSubstitutions();

    static QColor ColorFromArgb(int64_t argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }
    static uint32_t ArgbFromColor(const QColor& color) { return color.rgba(); }
};
