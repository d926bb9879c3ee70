/*
 * Paints the numbered elements of one grid cell or tree item, finds the element under a point and
 * shows a tooltip for text that was drawn cut. Paint pairs the column's shared styles with the
 * cell's own contents by index, picks font and colour, and hands each pair to the helper for its
 * kind. HitTest walks the same list backwards, so the element painted last is found first.
 * DrawnWhole decides both how paintText lays out a text and whether ShowCutText offers a tip, so
 * the two agree only while they pass it the same box and font.
 */
#include "common/exui/ElementPainter.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPoint>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Upper bound for the side of the check mark in pixels; a smaller box shrinks it.
constexpr int kCheckSize = 16;

// Goes through fromRgba because building a QColor straight from the number would drop the alpha:
// 0x80FF0000 stays half transparent here.
QColor colourOf(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// A text that surely fits on one line (no character is wider than the font's line height) needs no line
// breaker.
bool surelyOneLine(const QString& text, const QFontMetrics& metrics, int width)
{
    // An estimate from the character count alone, which spares measuring the text. With a line
    // height of 16 and a width of 200, up to 12 characters pass (192); a false result only means
    // that the text must be measured.
    return !text.contains(QLatin1Char('\n')) && text.size() * metrics.height() <= width;
}

// Relies on the painter already holding the element's font, which Paint sets before the call; both
// the metrics and the DrawnWhole test are taken from it.
void paintText(QPainter& painter, const QRect& box, const ElementStyle& style, const ElementData& data)
{
    if (data.text.isEmpty() || box.isEmpty()) {
        return;
    }
    const int alignment = ElementPainter::AlignmentFlags(style.align);
    painter.setPen(colourOf(data.colour));
    const QFontMetrics metrics = painter.fontMetrics();
    if (surelyOneLine(data.text, metrics, box.width())) {
        painter.drawText(box, alignment | Qt::TextSingleLine, data.text);
        return;
    }
    // Longer texts wrap at word breaks like the kit's text boxes, as far as their box holds the lines; one that
    // it does not hold (or one kept on one line) shows its start on one line, and the grid shows it whole on
    // hover: a text wrapped past its box would be cut at its top and foot.
    if (!ElementPainter::DrawnWhole(style, data.text, box, painter.font())) {
        // Line breaks become spaces first, so the elided line can run on into the text's later
        // lines.
        const QString shown = metrics.elidedText(
            QString(data.text).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, box.width());
        painter.drawText(box, alignment | Qt::TextSingleLine, shown);
        return;
    }
    // With style -1 this is reached only by a text without line breaks that fits the width, as
    // DrawnWhole refuses the others.
    painter.drawText(box, alignment | (style.style == -1 ? Qt::TextSingleLine : Qt::TextWordWrap), data.text);
}

// A skin is drawn nine-slice, so its corners and edges keep their shape at any size: the corners as they are,
// the edges stretched along, the middle filled. Skins are drawn at twice their size (sharp on 2x screens);
// a third of the picture's shorter side is corner, shown at half its pixels.
void paintSkin(QPainter& painter, const QRect& box, const QImage& skin)
{
    const int source = std::min(skin.width(), skin.height()) / 3;
    // The corner never takes more than half the box, so opposite corners cannot overlap. A 60x30
    // skin in a 100x24 box gives source 10 and target 5; in a box 6 high target falls to 3.
    const int target = std::min({source / 2, box.width() / 2, box.height() / 2});
    // A skin under 6 pixels on its shorter side, or a box under 2, leaves no corner to keep, so
    // the whole picture is stretched over the box.
    if (source <= 0 || target <= 0) {
        painter.drawImage(box, skin);
        return;
    }
    const int sx[4] = {0, source, skin.width() - source, skin.width()};
    const int sy[4] = {0, source, skin.height() - source, skin.height()};
    // The cuts are exclusive ends, while QRect::right() and bottom() name the last pixel inside,
    // hence the + 1 here and the - 1 when the pieces are built. A box 100 wide at 0 with target 5
    // is cut at 0, 5, 95 and 100.
    const int tx[4] = {box.left(), box.left() + target, box.right() + 1 - target, box.right() + 1};
    const int ty[4] = {box.top(), box.top() + target, box.bottom() + 1 - target, box.bottom() + 1};
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect to(QPoint(tx[column], ty[row]), QPoint(tx[column + 1] - 1, ty[row + 1] - 1));
            const QRect from(QPoint(sx[column], sy[row]), QPoint(sx[column + 1] - 1, sy[row + 1] - 1));
            // The middle piece has no width or height when the two corners fill the box exactly,
            // as with width 6 and target 3.
            if (!to.isEmpty() && !from.isEmpty()) {
                painter.drawImage(to, skin, from);
            }
        }
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void paintButton(QPainter& painter, const QRect& box, const ElementStyle& style, const ElementData& data)
{
    if (box.isEmpty()) {
        return;
    }
    if (!style.skin.isNull()) {
        paintSkin(painter, box, style.skin);
    } else {
        painter.setPen(QColor(0xD0, 0xD0, 0xD0));
        painter.setBrush(QColor(0xF7, 0xF7, 0xF7));
        // The outline reaches one pixel past the rectangle it is given, so the rectangle is shrunk
        // to keep the border inside the box.
        painter.drawRoundedRect(box.adjusted(0, 0, -1, -1), 3, 3);
        painter.setBrush(Qt::NoBrush);
    }
    if (!data.text.isEmpty()) {
        painter.setPen(colourOf(data.colour));
        // Code 0 centres a button's caption, whereas AlignmentFlags would turn it into left and
        // top.
        const int alignment = style.align == 0 ? int(Qt::AlignCenter) : ElementPainter::AlignmentFlags(style.align);
        painter.drawText(box, alignment | Qt::TextSingleLine, data.text);
    }
}

void paintImage(QPainter& painter, const QRect& box, const ElementData& data)
{
    if (!data.HasImage() || box.isEmpty()) {
        return;
    }
    // Fits the picture into the box in its own proportions, enlarging small ones too, and centres
    // it: 200x100 in a 50x50 box becomes 50x25, placed 12 pixels down.
    QSize size = data.image->size().scaled(box.size(), Qt::KeepAspectRatio);
    const QRect target(box.left() + (box.width() - size.width()) / 2,
                       box.top() + (box.height() - size.height()) / 2,
                       size.width(),
                       size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, *data.image);
}

void paintSelect(QPainter& painter, const QRect& box, const ElementStyle& style, const ElementData& data)
{
    if (box.isEmpty()) {
        return;
    }
    // In a 100x24 box the mark is 16 wide, starts 4 pixels down, and the caption begins at 20.
    const int side = std::min({kCheckSize, box.width(), box.height()});
    const QRect mark(box.left(), box.top() + (box.height() - side) / 2, side, side);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.setBrush(Qt::white);
    painter.drawRect(mark.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::NoBrush);
    if (data.state != 0) {
        QPen pen(QColor(0x00, 0x88, 0xFF));
        pen.setWidth(2);
        painter.setPen(pen);
        const QPointF points[3] = {QPointF(mark.left() + side * 0.2, mark.top() + side * 0.5),
                                   QPointF(mark.left() + side * 0.42, mark.top() + side * 0.72),
                                   QPointF(mark.left() + side * 0.8, mark.top() + side * 0.28)};
        painter.drawPolyline(points, 3);
    }
    if (!data.text.isEmpty()) {
        const QRect caption = box.adjusted(side + 4, 0, 0, 0);
        painter.setPen(colourOf(data.colour));
        painter.drawText(caption, ElementPainter::AlignmentFlags(style.align) | Qt::TextSingleLine, data.text);
    }
}

} // namespace

bool ElementPainter::DrawnWhole(const ElementStyle& style, const QString& text, const QRect& box, const QFont& font)
{
    // Other kinds count as whole, so they never get a tooltip for cut text.
    if (style.kind != ElementKind::Text && style.kind != ElementKind::EditText) {
        return true;
    }
    const QFontMetrics metrics(font);
    if (!text.contains(QLatin1Char('\n'))
        && (surelyOneLine(text, metrics, box.width()) || metrics.horizontalAdvance(text) <= box.width())) {
        return true;
    }
    if (style.style == -1) {
        return false;
    }
    // Measured at the box's width with practically no limit on height, so the result is the full
    // height of the wrapped lines.
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, box.width(), std::numeric_limits<int>::max() / 2), Qt::TextWordWrap, text);
    return wrapped.height() <= box.height();
}

bool ElementPainter::ShowCutText(QWidget* view,
                                 const QPoint& point,
                                 const QPoint& globalPoint,
                                 const QRect& cell,
                                 const std::vector<ElementStyle>& styles,
                                 ElementSpan data,
                                 const QFont& defaultFont)
{
    // Only written elements are asked for, which also guarantees that the index is valid in `data`
    // below. A button lying over a text is the one found, and then no tip appears.
    const int element = HitTest(point - cell.topLeft(), styles, data, true);
    if (element >= 0) {
        const ElementStyle& style = styles[static_cast<size_t>(element)];
        const QString& text = data[static_cast<size_t>(element)].text;
        const QRect box = style.rect.translated(cell.topLeft());
        // Box and font are chosen just as in Paint; a difference would give tips for whole texts
        // or none for cut ones.
        if (!text.isEmpty() && !DrawnWhole(style, text, box, style.hasFont ? style.font : defaultFont)) {
            // Shown as the plain text it is, on one line.
            QToolTip::showText(globalPoint,
                               QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped()
                                   + QStringLiteral("</p>"),
                               view,
                               box);
            return true;
        }
    }
    QToolTip::hideText();
    return false;
}

int ElementPainter::AlignmentFlags(int code)
{
    if (code < 0 || code > 8) {
        code = 0;
    }
    static constexpr int kHorizontal[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr int kVertical[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Code 4 gives 4 / 3 = 1 and 4 % 3 = 1, the centre both ways; code 5 is centred at the bottom.
    // Codes outside 0 to 8 were turned into 0, left and top.
    return kHorizontal[code / 3] | kVertical[code % 3];
}

// The order of the colours does not matter and their alpha is ignored. Black and white give 1.05 /
// 0.05 = 21, equal colours give 1.
double ElementPainter::Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto linear = [](int channel) {
            const double v = channel / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t ElementPainter::ReadableOn(uint32_t colour, QRgb ground)
{
    // White is returned without being measured itself, so `ground` has to be dark enough for it.
    // On the picked row's shading black reaches only about 3.9:1 and turns white, at about 5.4:1.
    return Contrast(colour, ground) >= 4.5 ? colour : 0xFFFFFFFFu;
}

QRgb ElementPainter::PickedRowShading()
{
    // A replacement must keep white at 4.5:1 or more, since ReadableOn falls back to white.
    return qRgb(0x19, 0x67, 0xD2);
}

void ElementPainter::Paint(QPainter& painter,
                           const QRect& cell,
                           const std::vector<ElementStyle>& styles,
                           ElementSpan data,
                           const QFont& defaultFont,
                           std::optional<QRgb> ground)
{
    // The two lists may differ in length; an index present in only one of them is not drawn.
    const size_t count = std::min(styles.size(), data.size());
    const QFont* current = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const ElementData& content = data[i];
        if (!content.written) {
            continue;
        }
        const ElementStyle& style = styles[i];
        ElementData shown;
        const ElementData* drawn = &content;
        // A button is left out because its caption lies on its own skin or fill, not on the row's
        // shading. For the others the colour is changed in a copy, so the stored content keeps its
        // own for when the row is no longer picked.
        if (ground && style.kind != ElementKind::Button && ReadableOn(content.colour, *ground) != content.colour) {
            shown = content;
            shown.colour = ReadableOn(content.colour, *ground);
            drawn = &shown;
        }
        const QRect box = style.rect.translated(cell.topLeft());
        const QFont& font = style.hasFont ? style.font : defaultFont;
        // Fonts are compared by address, so a run of elements using the default font sets it once.
        // The null start makes the first drawn element set its font whatever the painter held.
        if (current != &font) {
            painter.setFont(font);
            current = &font;
        }
        switch (style.kind) {
        case ElementKind::Text:
        case ElementKind::EditText:
            paintText(painter, box, style, *drawn);
            break;
        case ElementKind::Button:
            paintButton(painter, box, style, *drawn);
            break;
        case ElementKind::Image:
            paintImage(painter, box, *drawn);
            break;
        case ElementKind::Select:
            paintSelect(painter, box, style, *drawn);
            break;
        }
    }
}

int ElementPainter::HitTest(const QPoint& point,
                            const std::vector<ElementStyle>& styles,
                            ElementSpan data,
                            bool writtenOnly)
{
    // The test comes before the decrement, so the unsigned index stops at 0 without wrapping and
    // an empty list falls through to -1.
    for (size_t i = styles.size(); i-- > 0;) {
        // Without `writtenOnly` the index returned may lie past the end of `data`, so a caller
        // must check before reading content with it.
        if (writtenOnly && (i >= data.size() || !data[i].written)) {
            continue;
        }
        if (styles[i].rect.contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
