/*
 * Text helpers for the pages' layout and input checks: sizes come from laying the string out with
 * the kit, matches from Qt's regular expressions.
 */
#include "shell/api/TextHelpers.h"

#include "common/Number.h"
#include "common/exui/ExuiMeasure.h"
#include "core/AppGlobals.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>

namespace {

QString toQString(const Text& text)
{
    // The length is passed along, so a null unit inside the text does not cut it short.
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

} // namespace

bool TextMatchesPattern(const Text& text, const Text& pattern)
{
    // Without UseUnicodePropertiesOption, PCRE2 keeps \d, \w and \s to ASCII.
    const QRegularExpression expression(toQString(pattern));
    if (!expression.isValid()) {
        return false;
    }
    return expression.match(toQString(text)).hasMatch();
}

int32_t MeasureTextWidth(const Text& text, const ByteBuffer& font)
{
    const ExuiRectF used = RexMeasureStringEx(text, font, 0, 0, 0, 0, 1);
    return static_cast<int32_t>(std::ceil(used.right - used.left));
}

int32_t MoneyColumnWidth(const ByteBuffer& font, int32_t inset)
{
    constexpr int32_t kMargin = 4;
    // With an inset of 5, a sample measuring 61.3 pixels is rounded up to 62 and gives 62 + 5 + 4
    // = 71.
    return MeasureTextWidth(Text("12345.67"), font) + inset + kMargin;
}

int64_t MeasuredHeightToPixels(double height)
{
    return Number::ToInteger(height);
}

int64_t MeasureTextHeight(const Text& text, int32_t width)
{
    const ExuiRectF used = RexMeasureStringEx(text, fontYaHei16, 0, 0, width, 0, 1);
    return MeasuredHeightToPixels(used.bottom - used.top);
}
