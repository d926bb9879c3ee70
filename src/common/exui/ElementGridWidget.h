#pragma once

#include "common/exui/GridModel.h"

#include <QAbstractScrollArea>

// The advanced grid's widget: one painted view over a GridModel (never a widget per cell). Only the rows
// in view are painted, found by binary search over the rows' running tops. Redraw locks are counted;
// while one is held, changes only mark the view stale and the unlock that releases the last lock
// refreshes it once.
class ElementGridWidget : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Display style flags (grid attribute 20).
    static constexpr int kHighlightCurrentRow = 1;
    static constexpr int kHighlightHoveredRow = 2;
    static constexpr int kGridLines = 4;
    // Scroll bar flags (grid attribute 21): shown when needed.
    static constexpr int kVerticalScrollBar = 1;
    static constexpr int kHorizontalScrollBar = 16;

    explicit ElementGridWidget(QWidget* parent = nullptr);
    ~ElementGridWidget() override;

    GridModel& Model() { return m_model; }
    const GridModel& Model() const { return m_model; }

    // Call after changing the model: refreshes now, or at the last unlock while locked.
    void Changed();

    void LockUpdate();
    void UnlockUpdate();
    int LockCount() const { return m_lockCount; }

    void SetDisplayStyle(int flags);
    int DisplayStyle() const { return m_displayStyle; }
    // A grid of tiles holds several items in a row (a herb per cell): its current row only marks where the keys go
    // next, which the editor over the tile shows, and is never shaded, so that no tile looks picked.
    void SetTiles(bool tiles);
    void SetScrollBarFlags(int flags);
    int ScrollBarFlags() const { return m_scrollBarFlags; }

    // Scrolls the least needed to bring the row (and column, when there is one) into view.
    void EnsureVisible(int row, int column);
    // The cell under a point of the viewport; a merged area answers with its first cell. False outside.
    bool CellAt(const QPoint& point, int* row, int* column) const;
    // A cell's rectangle in viewport coordinates (the whole area for a merged cell's first cell).
    QRect CellRect(int row, int column) const;
    // The element of a cell under a point of the viewport, -1 for none.
    int ElementAt(const QPoint& point, int row, int column) const;

    // Counts full paints of the rows in view, so tests can tell that a locked grid was not redrawn.
    int PaintCount() const { return m_paintCount; }

Q_SIGNALS:
    void itemSelected(int row, int column);
    void itemDoubleClicked(int row, int column);
    void elementClicked(int row, int column, int element);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // A text the cell shows cut (its start on one line) shows whole in a tooltip while the mouse rests on it.
    bool viewportEvent(QEvent* event) override;

private:
    void refreshNow();
    void updateScrollBars();
    void paintCell(QPainter& painter, int row, int column, const QRect& rect, bool shadeCurrentRow);
    // Whether the current row is shaded: by the display style, never in a grid of tiles.
    bool shadesCurrentRow() const;

    GridModel m_model;
    int m_lockCount = 0;
    bool m_stale = false;
    int m_displayStyle = 0;
    bool m_tiles = false;
    int m_scrollBarFlags = 0;
    int m_hoverRow = -1;
    int m_pressRow = -1;
    int m_pressColumn = -1;
    int m_paintCount = 0;
};
