/*
 * Measures word-wrapped text with Qt's font metrics, and passes image bytes through unchanged.
 */
#include "common/exui/ExuiMeasure.h"

#include "common/exui/ExuiFont.h"

#include <QFontMetricsF>
#include <QRectF>
#include <QString>

ExuiRectF RexMeasureStringEx(
    const Text& text, const ByteBuffer& fontDescriptor, double left, double top, double width, double height, int32_t)
{
    const QFont font = ExuiFont::FromDescriptor(fontDescriptor);
    const QFontMetricsF metrics(font);
    QString qt = QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
    // Reduced to a lone line feed so that a CR LF pair counts as one break and the carriage return
    // is not measured.
    qt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const double boxHeight = height > 0 ? height : 1.0e7;
    // A width of zero or less becomes 1.0e7, in effect no limit, so only the text's own line
    // breaks split it.
    const QRectF box(left, top, width > 0 ? width : 1.0e7, boxHeight);
    if (qt.isEmpty()) {
        // right and bottom are edges, not sizes: empty text at (10, 20) gives 10, 20, 10, 20.
        return ExuiRectF{left, top, left, top};
    }
    const QRectF used = metrics.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, qt);
    return ExuiRectF{used.left(), used.top(), used.right(), used.bottom()};
}

ByteBuffer LoadImageEx(const ByteBuffer& fileBytes)
{
    return fileBytes;
}
