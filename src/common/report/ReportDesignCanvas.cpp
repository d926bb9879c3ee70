/*
 * Draws a report's sections as bands stacked down the canvas and turns mouse and arrow-key input
 * into changes of the selected control's position and size. The band layout is computed afresh
 * from the report on each call, and painting, hit testing and the rectangle queries all read it,
 * so they agree without a cache. A press chooses the selection and records the starting geometry,
 * and moves work from that start. Drags and keys both end in applyGeometry, which rounds, stores,
 * repaints and notifies. The report, section and control are held by plain pointers into the
 * caller's report, so they must outlive their use here.
 */
#include "common/report/ReportDesignCanvas.h"

#include "common/report/ReportChartLayout.h"
#include "common/report/ReportDocument.h"
#include "common/report/ReportObject.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// These sizes are canvas pixels, not centimetres. The handle size is odd so that a handle has a
// true centre pixel, with three pixels on either side.
constexpr int kMargin = 20;
constexpr int kCaptionHeight = 20;
constexpr int kBandGap = 8;
constexpr int kHandleSize = 7;
// A line has no area: a click this close to it still hits it.
constexpr int kHitSlack = 3;

QString toQString(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

QColor penColour(uint32_t bgr)
{
    // The low byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(
        static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

QPen reportPen(const ReportPen& pen)
{
    // Widths are points; the canvas draws at 96 pixels per inch.
    QPen qpen(penColour(pen.Color));
    // A 3 point pen becomes 4 pixels. The floor of one pixel keeps thinner pens, and those of
    // width zero, visible.
    qpen.setWidthF(std::max(1.0, pen.Width * 96.0 / 72.0));
    return qpen;
}

// Lengths are kept to a hundredth of a centimetre, as the templates write them.
double rounded(double cm)
{
    return std::round(cm * 100.0) / 100.0;
}

Qt::Alignment alignmentOf(int32_t textAlign)
{
    Qt::Alignment alignment;
    // The value is the sum of a horizontal and a vertical part: 34 % 16 leaves 2 (centre), and 34
    // - 2 leaves 32 (middle). Values that match no case fall back to left and middle.
    const int32_t horizontal = textAlign % 16;
    alignment |= horizontal == 2 ? Qt::AlignHCenter : horizontal == 4 ? Qt::AlignRight : Qt::AlignLeft;
    const int32_t vertical = textAlign - horizontal;
    alignment |= vertical == 16 ? Qt::AlignTop : vertical == 64 ? Qt::AlignBottom : Qt::AlignVCenter;
    return alignment;
}

QString sectionCaption(const ReportSection& section)
{
    const char* kind = section.SectionKind == ReportSection::Kind::PageHeader   ? "页眉"
                       : section.SectionKind == ReportSection::Kind::PageFooter ? "页脚"
                                                                                : "报表头";
    return QString::fromUtf8(kind) + QStringLiteral("：") + toQString(section.Name);
}

} // namespace

ReportDesignCanvas::ReportDesignCanvas(QWidget* parent)
    : QWidget(parent)
{
    // Focus can come by Tab as well as by click; without it the arrow keys would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0xE4, 0xE7, 0xEB));
    setPalette(shade);
}

void ReportDesignCanvas::SetReport(ReportObject* report)
{
    // Selection and drag point into the previous report, so they are dropped with it.
    // onSelectionChanged is not called here; a caller that shows the selection has to refresh
    // itself.
    m_report = report;
    m_section = nullptr;
    m_control = nullptr;
    m_drag = -1;
    Relayout();
    update();
}

int ReportDesignCanvas::bandWidth() const
{
    if (!m_report) {
        return 0;
    }
    const ReportPage& page = m_report->Page;
    // Landscape uses the paper's height as its width: 29.7 cm less two margins of 1 cm is 27.7 cm,
    // or 1047 pixels. At least 1 cm is kept, so margins wider than the paper cannot give a
    // negative width.
    const double width = (page.Landscape ? page.PaperHeight : page.PaperWidth) - page.LeftMargin - page.RightMargin;
    return static_cast<int>(std::lround(std::max(1.0, width) * kPixelsPerCm));
}

std::vector<ReportDesignCanvas::Band> ReportDesignCanvas::bands() const
{
    std::vector<Band> laid;
    if (!m_report) {
        return laid;
    }
    int top = kMargin;
    const int width = bandWidth();
    for (const auto& section : m_report->Sections) {
        Band band;
        band.section = section.get();
        band.caption = QRect(kMargin, top, width, kCaptionHeight);
        const int height = static_cast<int>(std::lround(section->Height * kPixelsPerCm));
        // A section of height zero still gets one pixel, so its rectangle is not empty and can be
        // hit.
        band.area = QRect(kMargin, top + kCaptionHeight, width, std::max(1, height));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. A first section of
        // 2 cm (76 pixels) covers rows 40 to 115, and the next caption starts at 124.
        top = band.area.bottom() + 1 + kBandGap;
        laid.push_back(band);
    }
    return laid;
}

void ReportDesignCanvas::Relayout()
{
    const std::vector<Band> laid = bands();
    const int height = laid.empty() ? 2 * kMargin : laid.back().area.bottom() + kMargin;
    resize(std::max(bandWidth() + 2 * kMargin, 200), std::max(height, 200));
}

QSize ReportDesignCanvas::sizeHint() const
{
    const std::vector<Band> laid = bands();
    // The 200 pixel minimum that Relayout applies is not part of the hint.
    return {bandWidth() + 2 * kMargin, laid.empty() ? 2 * kMargin : laid.back().area.bottom() + kMargin};
}

QRectF ReportDesignCanvas::controlRectF(const ReportControl& control, const QRect& area) const
{
    // A control's position is relative to its band's area, not to the page. Nothing is clamped, so
    // a control may reach outside the area.
    return {area.left() + control.Left * kPixelsPerCm,
            area.top() + control.Top * kPixelsPerCm,
            control.Width * kPixelsPerCm,
            control.Height * kPixelsPerCm};
}

QRect ReportDesignCanvas::SectionRect(const ReportSection& section) const
{
    // Sections are compared by address, so a copy with equal contents is not found.
    for (const Band& band : bands()) {
        if (band.section == &section) {
            return band.area;
        }
    }
    return {};
}

QRect ReportDesignCanvas::ControlRect(const ReportControl& control) const
{
    for (const Band& band : bands()) {
        for (size_t i = 0; i < band.section->Controls.Count(); ++i) {
            if (band.section->Controls.Item(i) == &control) {
                return controlRectF(control, band.area).toRect();
            }
        }
    }
    return {};
}

QRect ReportDesignCanvas::HandleRect(int handle) const
{
    if (!m_control || handle < 0 || handle > 7) {
        return {};
    }
    const QRect r = ControlRect(*m_control);
    // The two tables are read in pairs: handle 3 is the right edge at mid height. The edge tests
    // in mouseMoveEvent rely on this same numbering, so both must change together.
    const int xs[] = {r.left(), r.center().x(), r.right(), r.right(), r.right(), r.center().x(), r.left(), r.left()};
    const int ys[] = {r.top(), r.top(), r.top(), r.center().y(), r.bottom(), r.bottom(), r.bottom(), r.center().y()};
    return {xs[handle] - kHandleSize / 2, ys[handle] - kHandleSize / 2, kHandleSize, kHandleSize};
}

void ReportDesignCanvas::Select(ReportSection* section, ReportControl* control)
{
    // Selecting the same thing again stays silent, so a click on the selected control does not
    // make the listener rebuild its view.
    if (section == m_section && control == m_control) {
        return;
    }
    // Both pointers are set before the callback runs, because the listener reads the new selection
    // back from the canvas.
    m_section = section;
    m_control = control;
    update();
    if (onSelectionChanged) {
        onSelectionChanged();
    }
}

void ReportDesignCanvas::paintControl(QPainter& painter, const ReportControl& control, const QRect& area) const
{
    const QRectF r = controlRectF(control, area);
    if (const ReportLine* line = control.AsLine()) {
        painter.setPen(reportPen(line->LinePen));
        // A line is the diagonal of its box, so a height of zero gives a horizontal line and a
        // width of zero a vertical one.
        painter.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    // A negative colour means no background; what lies beneath shows through.
    if (control.BackColor >= 0) {
        painter.fillRect(r, penColour(static_cast<uint32_t>(control.BackColor)));
    }
    if (const ReportShapeBox* shape = control.AsShapeBox()) {
        painter.setPen(reportPen(shape->LinePen));
        painter.drawRect(r);
        return;
    }
    // Every box shows its extent, so that an empty one can still be found and taken.
    painter.setPen(QPen(QColor(0xC0, 0xC4, 0xCC), 1, Qt::DotLine));
    painter.drawRect(r);
    if (control.Border.Styles != 0) {
        painter.setPen(reportPen(control.Border.Pen));
        // Each bit is one side: 1 left, 2 top, 4 right, 8 bottom. A value of 10 draws the top and
        // the bottom. They are drawn after the dotted outline so that they cover it.
        const int32_t sides = control.Border.Styles;
        if (sides & 1) {
            painter.drawLine(r.topLeft(), r.bottomLeft());
        }
        if (sides & 2) {
            painter.drawLine(r.topLeft(), r.topRight());
        }
        if (sides & 4) {
            painter.drawLine(r.topRight(), r.bottomRight());
        }
        if (sides & 8) {
            painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    if (const ReportChart* chart = control.AsChart()) {
        // The chart as it prints: the canvas is drawn in centimetres from the band's top left corner.
        painter.save();
        painter.translate(area.topLeft());
        ReportDocument::PaintItems(
            LayoutChart(*chart, QRectF(chart->Left, chart->Top, chart->Width, chart->Height)), painter, kPixelsPerCm);
        // Takes the shift off again; the controls painted after this one are placed from the
        // canvas origin.
        painter.restore();
        return;
    }
    QString text;
    if (const ReportStaticBox* box = control.AsStaticBox()) {
        text = toQString(box->Text);
        // Bound values appear as placeholders after the fixed text: the text "Sum" with the
        // parameter "Total" shows as "Sum[#Total#]".
        if (!box->Parameter.IsEmpty()) {
            text += QStringLiteral("[#") + toQString(box->Parameter) + QStringLiteral("#]");
        }
        if (!box->SystemVariable.IsEmpty()) {
            text += QStringLiteral("[#") + toQString(box->SystemVariable) + QStringLiteral("#]");
        }
    } else if (control.AsFreeGrid()) {
        text = QStringLiteral("自由表格");
    } else if (control.ControlType() == ReportControl::SubReport) {
        text = QStringLiteral("子报表");
    }
    QFont font(toQString(control.Font.Name));
    // The size is set in pixels so that text keeps to the canvas's 96 per inch whatever the screen
    // reports: 9 points become 12 pixels. setPixelSize needs a positive value, hence the minimum
    // of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(control.Font.Point * 96.0 / 72.0))));
    font.setBold(control.Font.Bold);
    font.setItalic(control.Font.Italic);
    font.setUnderline(control.Font.Underline);
    font.setStrikeOut(control.Font.StrikeOut);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const Qt::Alignment flags = alignmentOf(control.TextFormat.TextAlign);
    painter.drawText(r, flags.toInt() | (control.TextFormat.WordWrap ? static_cast<int>(Qt::TextWordWrap) : 0), text);
}

void ReportDesignCanvas::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    for (const Band& band : bands()) {
        painter.fillRect(band.caption, QColor(0xCF, 0xDD, 0xEC));
        painter.setPen(QColor(0x40, 0x50, 0x60));
        QFont captionFont = font();
        captionFont.setPixelSize(12);
        painter.setFont(captionFont);
        painter.drawText(
            band.caption.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sectionCaption(*band.section));
        painter.fillRect(band.area, Qt::white);
        // The band is outlined only when it is itself the selection. The rectangle is one pixel
        // smaller each way because drawRect paints its right and bottom edges just outside the
        // given size.
        if (band.section == m_section && !m_control) {
            painter.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
            painter.drawRect(band.area.adjusted(0, 0, -1, -1));
        }
        painter.save();
        // Keeps an overhanging control from painting over the neighbouring bands, while the slack
        // leaves lines on the band's edge visible. The restore below lifts the clip again.
        painter.setClipRect(band.area.adjusted(-kHitSlack, -kHitSlack, kHitSlack, kHitSlack));
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (size_t i = 0; i < band.section->Controls.Count(); ++i) {
            paintControl(painter, *band.section->Controls.Item(i), band.area);
        }
        painter.restore();
    }
    // Drawn after all the bands and without a clip, so the handles stay visible over other
    // controls and beyond the band's edge.
    if (m_control) {
        painter.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ControlRect(*m_control));
        for (int handle = 0; handle < 8; ++handle) {
            painter.fillRect(HandleRect(handle), QColor(0, 120, 215));
        }
    }
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    m_dragStart = at;
    // A press that hits no control leaves this at -1, and the moves that follow are then ignored.
    m_drag = -1;
    if (m_control) {
        // Handles are tried before controls because they stick out over whatever lies beside the
        // selection. Where they overlap on a small control, the lowest number wins.
        for (int handle = 0; handle < 8; ++handle) {
            if (HandleRect(handle).adjusted(-1, -1, 1, 1).contains(at)) {
                m_drag = handle;
                m_dragFrom = {m_control->Left, m_control->Top, m_control->Width, m_control->Height};
                return;
            }
        }
    }
    for (const Band& band : bands()) {
        // The slack is smaller than the gap between bands, so a point is within reach of one band
        // at most.
        const QRect reach = band.area.adjusted(-kHitSlack, -kHitSlack, kHitSlack, kHitSlack);
        if (!reach.contains(at)) {
            continue;
        }
        // The control drawn last lies on top.
        for (size_t i = band.section->Controls.Count(); i-- > 0;) {
            ReportControl* control = band.section->Controls.Item(i);
            // The slack turns a line of no height or width into a target a few pixels thick.
            const QRect r =
                controlRectF(*control, band.area).toRect().adjusted(-kHitSlack, -kHitSlack, kHitSlack, kHitSlack);
            if (r.contains(at)) {
                Select(band.section, control);
                m_drag = 8;
                m_dragFrom = {control->Left, control->Top, control->Width, control->Height};
                return;
            }
        }
        // Inside a band but on no control: the band itself becomes the selection.
        Select(band.section, nullptr);
        return;
    }
    Select(nullptr, nullptr);
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag < 0 || !m_control) {
        return;
    }
    // The offset is measured from the press, not from the previous move, so rounding to hundredths
    // does not build up during a drag.
    const QPoint delta = event->position().toPoint() - m_dragStart;
    const double dx = delta.x() / kPixelsPerCm;
    const double dy = delta.y() / kPixelsPerCm;
    Geometry g = m_dragFrom;
    if (m_drag == 8) {
        // A move stops at the band's left and top edges; right and bottom have no limit.
        g.left = std::max(0.0, m_dragFrom.left + dx);
        g.top = std::max(0.0, m_dragFrom.top + dy);
    } else {
        // A corner handle sets two of these flags, a middle one only one.
        const bool leftEdge = m_drag == 0 || m_drag == 6 || m_drag == 7;
        const bool rightEdge = m_drag >= 2 && m_drag <= 4;
        const bool topEdge = m_drag <= 2;
        const bool bottomEdge = m_drag >= 4 && m_drag <= 6;
        if (leftEdge) {
            // The right edge stays put while the left one moves. With left 2 and width 3, a dx of
            // -5 is held at -2 (left 0, width 5) and a dx of 4 at 3 (left 5, width 0). A left that
            // is already negative cannot go further out.
            const double moved = std::min(std::max(dx, -std::max(0.0, m_dragFrom.left)), m_dragFrom.width);
            g.left = m_dragFrom.left + moved;
            g.width = m_dragFrom.width - moved;
        }
        if (rightEdge) {
            g.width = std::max(0.0, m_dragFrom.width + dx);
        }
        if (topEdge) {
            // The same limits for the top edge, with the bottom edge staying put.
            const double moved = std::min(std::max(dy, -std::max(0.0, m_dragFrom.top)), m_dragFrom.height);
            g.top = m_dragFrom.top + moved;
            g.height = m_dragFrom.height - moved;
        }
        if (bottomEdge) {
            g.height = std::max(0.0, m_dragFrom.height + dy);
        }
    }
    applyGeometry(g);
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_drag = -1;
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent* event)
{
    if (!m_control) {
        // The base class leaves the event ignored, so it travels on to the parents, which is how
        // Ctrl+S reaches the designer while the canvas has the focus.
        QWidget::keyPressEvent(event);
        return;
    }
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -kNudgeCm;
        break;
    case Qt::Key_Right:
        dx = kNudgeCm;
        break;
    case Qt::Key_Up:
        dy = -kNudgeCm;
        break;
    case Qt::Key_Down:
        dy = kNudgeCm;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    Geometry g{m_control->Left, m_control->Top, m_control->Width, m_control->Height};
    // With Shift, Right and Down enlarge while Left and Up shrink, down to zero.
    if (event->modifiers() & Qt::ShiftModifier) {
        g.width = std::max(0.0, g.width + dx);
        g.height = std::max(0.0, g.height + dy);
    } else {
        g.left = std::max(0.0, g.left + dx);
        g.top = std::max(0.0, g.top + dy);
    }
    applyGeometry(g);
}

bool ReportDesignCanvas::applyGeometry(Geometry g)
{
    // Rounding comes before the comparison so that floating-point residue, such as 0.1 + 0.2,
    // neither gets stored nor counts as an edit. Callers must have checked that a control is
    // selected.
    g = {rounded(g.left), rounded(g.top), rounded(g.width), rounded(g.height)};
    if (g.left == m_control->Left && g.top == m_control->Top && g.width == m_control->Width
        && g.height == m_control->Height) {
        return false;
    }
    m_control->Left = g.left;
    m_control->Top = g.top;
    m_control->Width = g.width;
    m_control->Height = g.height;
    // A repaint is enough, since band heights do not depend on the controls. The values are stored
    // before onEdited because its handler reads them back.
    update();
    if (onEdited) {
        onEdited();
    }
    return true;
}
