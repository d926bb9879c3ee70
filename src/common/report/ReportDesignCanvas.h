#pragma once

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class ReportControl;
class ReportObject;
class ReportSection;

// The designer's drawing of a report: its bands one under the other, each with a caption strip, and their
// controls drawn with their own pens. A click selects a control (or the band under it), a drag moves it, a
// drag on one of its eight handles resizes it; the arrow keys nudge it and, with Shift, resize it.
class ReportDesignCanvas : public QWidget
{
public:
    static constexpr double kPixelsPerCm = 96.0 / 2.54;
    // What one press of an arrow key moves or resizes, in centimetres.
    static constexpr double kNudgeCm = 0.1;

    explicit ReportDesignCanvas(QWidget* parent = nullptr);

    void SetReport(ReportObject* report);
    // Sizes the canvas to the report's bands again (after a band's height changed).
    void Relayout();
    void Select(ReportSection* section, ReportControl* control);
    ReportSection* SelectedSection() const { return m_section; }
    ReportControl* SelectedControl() const { return m_control; }
    // Where a control and a band's area lie on the canvas (empty when not in the report).
    QRect ControlRect(const ReportControl& control) const;
    QRect SectionRect(const ReportSection& section) const;
    // The handle of the selected control: 0 top left, then clockwise to 7 middle left.
    QRect HandleRect(int handle) const;

    // Called after the selection changed, and after a move or resize changed the design.
    std::function<void()> onSelectionChanged;
    std::function<void()> onEdited;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Band
    {
        ReportSection* section = nullptr;
        QRect caption;
        QRect area;
    };
    struct Geometry
    {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
    };

    std::vector<Band> bands() const;
    int bandWidth() const;
    QRectF controlRectF(const ReportControl& control, const QRect& area) const;
    void paintControl(QPainter& painter, const ReportControl& control, const QRect& area) const;
    // Puts the geometry into the selected control when it differs; true when it did.
    bool applyGeometry(Geometry geometry);

    ReportObject* m_report = nullptr;
    ReportSection* m_section = nullptr;
    ReportControl* m_control = nullptr;
    // The drag under way: -1 none, 8 a move, 0 to 7 a resize by that handle.
    int m_drag = -1;
    QPoint m_dragStart;
    Geometry m_dragFrom;
};
