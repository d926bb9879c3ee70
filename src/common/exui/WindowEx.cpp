/*
 * Builds a plain QFrame as the widget of this control.
 */
#include "common/exui/WindowEx.h"

#include <QFrame>

WindowEx::WindowEx()
    : ExuiControl(ControlType::WindowEx, 1)
{}

QWidget* WindowEx::createWidget(QWidget* parent)
{
    return new QFrame(parent);
}
