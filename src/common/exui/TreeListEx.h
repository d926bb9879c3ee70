#pragma once

#include "common/exui/ElementHost.h"
#include "common/exui/ExuiControl.h"

class TreeListWidget;

// The kit's tree list: items with a caption or elements, each with its own size and level, painted by one
// TreeListWidget. Events: own 0 (item selected) with (index, 0, 0, 2) when the user presses an item; own 6
// (double-clicked) with (index, 0, 0, 2), after a double-click has opened or closed an item with children.
// Element calls address an item by the row and ignore the column; all items share the element styles.
class TreeListEx : public ExuiControl, public ElementHost
{
public:
    static constexpr int kOwnEventCount = 10;
    static constexpr int kOwnItemSelected = 0;
    static constexpr int kOwnItemDoubleClicked = 6;
    static constexpr int32_t kItemPickCode = 2;
    // Attributes: current item (-1 none), font (descriptor bin), display style (1: current item shaded).
    static constexpr int32_t kAttributeCurrentItem = 8;
    static constexpr int32_t kAttributeFont = 14;
    static constexpr int32_t kAttributeDisplayStyle = 20;

    TreeListEx();
    ~TreeListEx() override;

    // Inserts one item before `index` (-1 or past the end: appends) with its caption (text or text bin),
    // caption colour (ARGB), width (0: the list's width), height and level; gives its index, -1 when the
    // call was carried to the UI thread.
    int32_t InsertItem(
        int32_t index, const ExuiValue& caption, uint32_t colour, int32_t width, int32_t height, int32_t level = 0);
    // (-1, any) deletes every item; otherwise `count` items from `index`.
    void DeleteItem(int32_t index, int32_t count);
    int32_t GetItemCount() const;
    // 1 makes the item current; 0 clears it when it is current.
    void SetItemSelected(int32_t index, int32_t selected);
    // An item's height in pixels (0 hides it).
    void SetItemSize(int32_t index, int32_t height);
    int32_t GetItemSize(int32_t index) const;

    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;

    int32_t InsertElements(int32_t column, int32_t position, int32_t count) override;
    void SetElementLook(int32_t column, int32_t element, const ElementLook& look) override;
    void SetElementContent(
        int32_t row, int32_t column, int32_t element, int32_t properties, const ElementContent& content) override;
    Text GetElementContent(int32_t row, int32_t column, int32_t element, int32_t property) const override;

    TreeListWidget* TreeWidget() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
    void onUpdateLockChanged(bool locked) override;
};

// The kit's tree operations, under the kit's names.
inline int32_t InsertItem_TreeListEx(TreeListEx& t,
                                     int32_t index,
                                     const ExuiValue& caption,
                                     uint32_t colour,
                                     int32_t width,
                                     int32_t height,
                                     int32_t level = 0)
{
    return t.InsertItem(index, caption, colour, width, height, level);
}
inline void DeleteItem_TreeListEx(TreeListEx& t, int32_t index, int32_t count)
{
    t.DeleteItem(index, count);
}
inline void SetItemSelected_TreeListEx(TreeListEx& t, int32_t index, int32_t selected)
{
    t.SetItemSelected(index, selected);
}
inline void SetItemSize_TreeListEx(TreeListEx& t, int32_t index, int32_t height)
{
    t.SetItemSize(index, height);
}
inline int32_t GetItemSize_TreeListEx(const TreeListEx& t, int32_t index)
{
    return t.GetItemSize(index);
}
inline void SetAttribute_TreeListEx(TreeListEx& t, int32_t attribute, const ExuiValue& value)
{
    t.SetAttribute(attribute, value);
}
inline ExuiValue GetAttribute_TreeListEx(const TreeListEx& t, int32_t attribute)
{
    return t.GetAttribute(attribute);
}
