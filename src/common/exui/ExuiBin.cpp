/*
 * Turns texts into byte buffers of UTF-16 code units and back; a bin built from bytes comes back
 * as an equal copy, whatever type number is given.
 */
#include "common/exui/ExuiBin.h"

#include "common/exui/ExuiValue.h"

ByteBuffer ExuiBin::FromText(const Text& text)
{
    ByteBuffer bin;
    bin.AppendUtf16(text);
    return bin;
}

Text ExuiBin::ToText(const ByteBuffer& bin)
{
    return Text::FromUtf16Bytes(bin);
}

Text ExuiBin::ToText(const ExuiValue& value)
{
    return value.ToText();
}

ByteBuffer CreateBinEx(int32_t, const ByteBuffer& bytes)
{
    return bytes;
}

ByteBuffer CreateBinEx(int32_t, const Text& text)
{
    return ExuiBin::FromText(text);
}
