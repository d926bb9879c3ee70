#pragma once

#include <QRgb>

class QAbstractScrollArea;

// The look of the kit's scroll bars: a handle a person finds at a glance, darker than its groove by more than the
// 3:1 contrast asked of a control's parts, and darker again under the mouse.
namespace ScrollBarLook {

constexpr QRgb kGroove = 0xFFF0F0F0;
constexpr QRgb kHandle = 0xFF8A8A8A;
constexpr QRgb kHandleHovered = 0xFF6E6E6E;

// Gives both scroll bars of `area` this look.
void Apply(QAbstractScrollArea& area);

} // namespace ScrollBarLook
