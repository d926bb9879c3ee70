#pragma once

#include "common/exui/GridElement.h"
#include "common/exui/RowOffsets.h"

#include <QAbstractScrollArea>

#include <vector>

// One item of a tree list: a caption line or a block of elements, with its own size and level. Items
// that follow an item with a deeper level are its children and hide while it is collapsed.
struct TreeItem
{
    QString caption;
    uint32_t colour = 0xFF000000u;
    int width = 0;
    int height = 0;
    int level = 0;
    bool expanded = true;
    ElementList elements;
};

// The tree list's widget: a painted list of items whose elements share one set of styles (an item shows
// only the elements written into it). Redraw locks are counted like the grid's.
class TreeListWidget : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Display style flags (tree attribute 20).
    static constexpr int kHighlightCurrentItem = 1;

    explicit TreeListWidget(QWidget* parent = nullptr);
    ~TreeListWidget() override;

    int ItemCount() const { return static_cast<int>(m_items.size()); }
    bool IsItem(int index) const { return index >= 0 && index < ItemCount(); }
    // Inserts one item before `index` (-1 or past the end: appends); gives its index.
    int InsertItem(int index, const QString& caption, uint32_t colour, int width, int height, int level);
    // Deletes `count` items from `index`; index -1 deletes all.
    void DeleteItems(int index, int count);
    const TreeItem& Item(int index) const { return m_items[static_cast<size_t>(index)]; }

    bool SetItemHeight(int index, int height);
    int ItemHeight(int index) const { return IsItem(index) ? Item(index).height : 0; }
    bool HasChildren(int index) const;
    bool SetExpanded(int index, bool expanded);
    // Whether no ancestor of the item is collapsed.
    bool IsShown(int index) const;

    int CurrentItem() const { return m_current; }
    // Out-of-range values mean none (-1).
    void SetCurrentItem(int index);

    // Inserts `count` element styles before `position` (-1: appends); gives the first new index.
    int InsertElements(int position, int count);
    ElementStyle* Style(int element);
    const std::vector<ElementStyle>& Styles() const { return m_styles; }
    // The content of an element of an item, created on demand; null outside the items and styles.
    ElementData* Element(int item, int element);
    const ElementData* FindElement(int item, int element) const;

    void Changed();
    void LockUpdate();
    void UnlockUpdate();
    int LockCount() const { return m_lockCount; }
    void SetDisplayStyle(int flags);
    int DisplayStyle() const { return m_displayStyle; }

    // The item under a point of the viewport, or -1.
    int ItemAt(const QPoint& point) const;
    // An item's rectangle in viewport coordinates (empty while hidden).
    QRect ItemRect(int index) const;
    void EnsureVisible(int index);
    int PaintCount() const { return m_paintCount; }

Q_SIGNALS:
    void itemSelected(int index);
    void itemDoubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // An element the item shows cut (its start on one line) shows whole in a tooltip while the mouse rests on it.
    bool viewportEvent(QEvent* event) override;

private:
    void refreshNow();
    void updateScrollBars();
    void updateShownHeights() const;
    // The shown heights, brought up to date first.
    const RowOffsets& rows() const;

    std::vector<TreeItem> m_items;
    std::vector<ElementStyle> m_styles;
    mutable RowOffsets m_rows; // shown heights: 0 for hidden items
    mutable bool m_heightsStale = false;
    int m_current = -1;
    int m_lockCount = 0;
    bool m_stale = false;
    int m_displayStyle = 0;
    int m_paintCount = 0;
};
