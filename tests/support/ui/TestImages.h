#pragma once

#include "common/ByteBuffer.h"

#include <QColor>

// A PNG file of `side` by `side` pixels, all of one colour, as the bytes a server or a file would give.
ByteBuffer SolidPng(int side, const QColor& colour);
