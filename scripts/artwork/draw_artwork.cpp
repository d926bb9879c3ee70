// Draws the client's own artwork (element skins, icons, stamps, placeholders) into resources/, at twice the
// size each is shown at, so that it stays sharp on 1x and 2x screens. Not part of the build; run it after a
// change of the artwork and commit the pictures:
//   g++ -std=c++20 -fPIC scripts/artwork/draw_artwork.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_artwork
//   QT_QPA_PLATFORM=offscreen /tmp/draw_artwork resources
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

QString g_root;

void draw(const char* path, int w, int h, const std::function<void(QPainter&)>& paint)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p);
    p.end();
    const QString file = g_root + QLatin1Char('/') + QString::fromLatin1(path);
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
}

// A button face for list cells, drawn nine-slice by the kit: 8 logical pixels of corner at each side.
void skin(const char* path, QColor border, QColor top, QColor bottom)
{
    draw(path, 96, 48, [&](QPainter& p) {
        QLinearGradient fill(0, 0, 0, 48);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        p.setPen(QPen(border, 2));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1, 1, 94, 46), 10, 10);
    });
}

void roundIcon(const char* path, int side, QColor colour, const std::function<void(QPainter&, qreal)>& mark)
{
    draw(path, side, side, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(2, 2, side - 4, side - 4));
        mark(p, side);
    });
}

QPen whiteStroke(qreal width)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The corner switch of the log-in panels: a folded corner holding a glyph.
void cornerSwitch(const char* path, const std::function<void(QPainter&)>& glyph)
{
    draw(path, 92, 92, [&](QPainter& p) {
        QPainterPath corner;
        corner.moveTo(8, 0);
        corner.lineTo(80, 0);
        corner.quadTo(92, 0, 92, 12);
        corner.lineTo(92, 84);
        corner.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x88, 0xFF));
        p.drawPath(corner);
        glyph(p);
    });
}

void finder(QPainter& p, QRectF box, QColor colour)
{
    const qreal u = box.width() / 7;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath ring;
    ring.addRect(box);
    ring.addRect(box.adjusted(u, u, -u, -u));
    p.drawPath(ring);
    p.drawRect(box.adjusted(2 * u, 2 * u, -2 * u, -2 * u));
}

void stamp(const char* path, const QString& text, QColor colour)
{
    draw(path, 160, 80, [&](QPainter& p) {
        p.setPen(QPen(colour, 4));
        p.setBrush(QColor(colour.red(), colour.green(), colour.blue(), 24));
        p.drawRoundedRect(QRectF(4, 4, 152, 72), 12, 12);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(text.size() > 3 ? 30 : 34);
        font.setBold(true);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(4, 4, 152, 72), Qt::AlignCenter, text);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    g_root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");

    skin("skins/skin505.png", QColor(0x25, 0x63, 0xC8), QColor(0x3A, 0x86, 0xF8), QColor(0x2A, 0x72, 0xEE));
    skin("skins/skin508.png", QColor(0xDC, 0xDF, 0xE6), QColor(0xFF, 0xFF, 0xFF), QColor(0xFA, 0xFB, 0xFC));
    skin("skins/skin509.png", QColor(0x13, 0x8A, 0x5E), QColor(0x22, 0xB5, 0x7E), QColor(0x18, 0xA0, 0x6E));
    skin("skins/skin510.png", QColor(0x9D, 0xC1, 0xF5), QColor(0xF1, 0xF6, 0xFF), QColor(0xE3, 0xEE, 0xFF));

    roundIcon("images/prompt_success.png", 120, QColor(0x22, 0xB5, 0x73), [](QPainter& p, qreal s) {
        p.setPen(whiteStroke(s / 12));
        const QPointF tick[3] = {{s * 0.28, s * 0.52}, {s * 0.44, s * 0.68}, {s * 0.73, s * 0.36}};
        p.drawPolyline(tick, 3);
    });
    roundIcon("images/prompt_failure.png", 120, QColor(0xE5, 0x48, 0x48), [](QPainter& p, qreal s) {
        p.setPen(whiteStroke(s / 12));
        p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
        p.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
    });
    roundIcon("images/notice.png", 56, QColor(0x2E, 0x7D, 0x32), [](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(s * 0.44, s * 0.2, s * 0.12, s * 0.12));
        p.drawRoundedRect(QRectF(s * 0.44, s * 0.38, s * 0.12, s * 0.42), s * 0.05, s * 0.05);
    });
    draw("images/close.png", 56, 56, [](QPainter& p) {
        p.setPen(QPen(QColor(0x90, 0x96, 0xA0), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(40, 40));
        p.drawLine(QPointF(40, 16), QPointF(16, 40));
    });

    // To the QR log-in: three finder squares in the corner.
    cornerSwitch("images/switch_to_qr.png", [](QPainter& p) {
        finder(p, QRectF(50, 10, 14, 14), Qt::white);
        finder(p, QRectF(70, 10, 14, 14), Qt::white);
        finder(p, QRectF(70, 30, 14, 14), Qt::white);
    });
    // To the account log-in: a screen with a key line.
    cornerSwitch("images/switch_to_account.png", [](QPainter& p) {
        p.setPen(whiteStroke(4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(50, 12, 32, 22), 3, 3);
        p.drawLine(QPointF(60, 42), QPointF(72, 42));
        p.drawLine(QPointF(66, 34), QPointF(66, 42));
    });
    // Back from the sign-up panel: an arrow to the left.
    cornerSwitch("images/back_to_login.png", [](QPainter& p) {
        p.setPen(whiteStroke(5));
        p.drawLine(QPointF(52, 26), QPointF(82, 26));
        const QPointF head[3] = {{62, 16}, {52, 26}, {62, 36}};
        p.drawPolyline(head, 3);
    });

    // Where the service's own QR codes belong until its operator puts them in: a neutral card, not a code.
    draw("images/service_qr_placeholder.png", 342, 342, [](QPainter& p) {
        p.setPen(QPen(QColor(0xC9, 0xCF, 0xD8), 3, Qt::DashLine));
        p.setBrush(QColor(0xF5, 0xF7, 0xFA));
        p.drawRoundedRect(QRectF(3, 3, 336, 336), 18, 18);
        const QColor grey(0xB8, 0xC0, 0xCC);
        finder(p, QRectF(40, 40, 70, 70), grey);
        finder(p, QRectF(232, 40, 70, 70), grey);
        finder(p, QRectF(40, 232, 70, 70), grey);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(28);
        p.setFont(font);
        p.setPen(QColor(0x80, 0x88, 0x94));
        p.drawText(QRectF(20, 140, 302, 60), Qt::AlignCenter, QStringLiteral("二维码"));
    });

    stamp("images/stamp_awaiting_payment.png", QStringLiteral("待收费"), QColor(0xE0, 0x8A, 0x00));
    stamp("images/stamp_in_consultation.png", QStringLiteral("正在接诊"), QColor(0x00, 0x88, 0xFF));
    stamp("images/stamp_paid.png", QStringLiteral("已收费"), QColor(0x19, 0xA9, 0x74));
    stamp("images/stamp_arrears.png", QStringLiteral("欠费"), QColor(0xE0, 0x31, 0x31));
    stamp("images/stamp_dispensed.png", QStringLiteral("已发药"), QColor(0x60, 0x60, 0x60));
    stamp("images/stamp_not_dispensed.png", QStringLiteral("未发药"), QColor(0x19, 0xA9, 0x74));
    stamp("images/stamp_dispensing_blocked.png", QStringLiteral("禁止发药"), QColor(0xE0, 0x31, 0x31));
    return 0;
}
