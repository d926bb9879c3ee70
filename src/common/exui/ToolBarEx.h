#pragma once

#include "common/exui/ExuiControl.h"

#include <vector>

class QBoxLayout;
class QToolButton;

// A bar of buttons (navigation bars). Items come from the layout's "items" (width from option "itemWidth",
// layout option "vertical" = "1" stacks them) and from InsertButton. Attribute 13: the font of every item.
// Own events: 2 an item chosen by the user (index in the first value; the kit selects it alone first),
// 8 the pointer rests on an item, 9 it leaves (index in the first value).
class ToolBarEx : public ExuiControl
{
public:
    ToolBarEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    // Inserts an item before `index` (-1 or past the end appends); width 0 sizes it to its caption.
    int32_t InsertButton(int32_t index, const Text& caption, uint32_t argb, int32_t width);
    int32_t GetButtonCount() const;
    // Deletes item `index`; -1 deletes every item.
    void DeleteButton(int32_t index);
    void SetButtonSelected(int32_t index, bool selected);
    bool GetButtonSelected(int32_t index) const;
    void SetButtonFontColor(int32_t index, uint32_t argb);
    uint32_t GetButtonFontColor(int32_t index) const;
    Text GetButtonCaption(int32_t index) const;
    // Acts as a user's choice of item `index` (the inspector and tests use it).
    void ChooseButton(int32_t index);

    static constexpr int32_t kFont = 13;
    static constexpr int kButtonSelected = 2;
    static constexpr int kPointerRests = 8;
    static constexpr int kPointerLeaves = 9;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    class Item;
    QToolButton* button(int32_t index) const;
    int32_t indexOf(const QToolButton* button) const;
    QBoxLayout* m_layout = nullptr;
    std::vector<QToolButton*> m_buttons;
};

void SetAttribute_ToolBarEx(ToolBarEx& bar, int32_t attribute, const ExuiValue& value);
int32_t InsertButton_ToolBarEx(ToolBarEx& bar, int32_t index, const ExuiValue& caption, uint32_t argb, int32_t width);
int32_t GetButtonCount_ToolBarEx(const ToolBarEx& bar);
void DeleteButton_ToolBarEx(ToolBarEx& bar, int32_t index);
void SetButtonSelected_ToolBarEx(ToolBarEx& bar, int32_t index, int32_t selected);
int32_t GetButtonSelected_ToolBarEx(const ToolBarEx& bar, int32_t index);
void SetButtonFontColor_ToolBarEx(ToolBarEx& bar, int32_t index, uint32_t argb);
