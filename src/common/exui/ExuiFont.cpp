/*
 * Packs a face name and pixel size into an 84-byte block and turns such a block back into a QFont.
 * Each route to a font ends in Make, which installs the face substitutions first and then bounds
 * the size. Reading uses the face and the first integer; the other four are written but not read
 * back here.
 */
#include "common/exui/ExuiFont.h"

#include "common/exui/ExuiValue.h"

#include <QString>

#include <mutex>

namespace {

constexpr size_t kFaceBytes = 64;
constexpr size_t kDescriptorBytes = kFaceBytes + 5 * 4;

// The shifts put the low byte first whatever the machine's own byte order: 12 becomes 0C 00 00 00.
void appendInt(ByteBuffer& bin, int32_t value)
{
    const auto raw = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(raw),
                              static_cast<uint8_t>(raw >> 8),
                              static_cast<uint8_t>(raw >> 16),
                              static_cast<uint8_t>(raw >> 24)};
    bin.Append(bytes, 4);
}

} // namespace

ByteBuffer ExuiFont::Descriptor(const Text& face, int32_t size)
{
    ByteBuffer bin;
    // At most 31 units (62 bytes) are kept so that the 64-byte field still ends in a zero unit;
    // the resize below pads shorter names.
    bin.AppendUtf16(face.Left(kFaceBytes / 2 - 1));
    std::vector<uint8_t>& bytes = bin.Bytes();
    bytes.resize(kFaceBytes, 0);
    appendInt(bin, size);
    appendInt(bin, 0);
    appendInt(bin, 5);
    appendInt(bin, 0);
    appendInt(bin, 0);
    return bin;
}

QFont ExuiFont::FromDescriptor(const ByteBuffer& descriptor)
{
    // Length is the one thing checked: fewer than 84 bytes gives the default font, and bytes after
    // the first 84 are ignored.
    if (descriptor.Size() < kDescriptorBytes) {
        return Make(Text("微软雅黑"), 12);
    }
    const Text face = Text::FromUtf16Bytes(descriptor.Data(), kFaceBytes);
    const uint8_t* s = descriptor.Data() + kFaceBytes;
    const auto size =
        static_cast<int32_t>(uint32_t{s[0]} | (uint32_t{s[1]} << 8) | (uint32_t{s[2]} << 16) | (uint32_t{s[3]} << 24));
    return Make(face, size);
}

QFont ExuiFont::FromValue(const ExuiValue& value)
{
    return FromDescriptor(value.ToBin());
}

QFont ExuiFont::Make(const Text& face, int32_t pixelSize)
{
    InstallSubstitutions();
    QFont font(QString::fromUtf16(face.Units().data(), static_cast<qsizetype>(face.Length())));
    // Qt does not accept a pixel size of zero or less, so 0 becomes 1; at the other end 1000
    // becomes 400.
    font.setPixelSize(std::clamp(pixelSize, 1, 400));
    return font;
}

void ExuiFont::InstallSubstitutions()
{
    static std::once_flag once;
    // Make comes through here for each font, possibly from several threads; call_once fills Qt's
    // table a single time.
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
        QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
        QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
        QFont::insertSubstitution(QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"));
    });
}
