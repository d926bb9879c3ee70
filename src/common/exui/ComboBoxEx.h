#pragma once

#include "common/exui/ExuiControl.h"
#include "common/exui/TypedLine.h"

// A combo box with an editable text and a drop-down list. Attributes: 8 text, 29 chosen index (-1 none),
// 13 font. Own events: 0 the text changed by the user (typed or chosen from the list), 2 an item chosen from the
// list (index in the first value), raised after the text change. The click (common 0) is raised on the press, since the
// release goes to the list.
class ComboBoxEx : public ExuiControl
{
public:
    ComboBoxEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    // Removes `count` items from `index`; index -1 removes all.
    void DeleteItems(int32_t index, int32_t count);
    // Inserts an item before `index`; -1 appends. Returns its index.
    int32_t InsertItem(int32_t index, const Text& title);
    int32_t ItemCount() const;
    Text ItemText(int32_t index) const;
    // Takes back the text typed now (called from the text-changed event of a key, paste or commit): the box shows
    // again the text, caret and selection it had before it, so that a refused key refuses only itself.
    void RefuseEdit();
    // During the text-changed event: the edit only types digits straight on after a refused decimal point (see
    // TypedLine): a box of numbers refuses them with it.
    bool DigitsAfterARefusedPoint() const { return m_typedLine.DigitsAfterARefusedPoint(); }

    static constexpr int32_t kText = 8;
    static constexpr int32_t kFont = 13;
    static constexpr int32_t kChosenIndex = 29;
    static constexpr int kTextChanged = 0;
    static constexpr int kItemChosen = 2;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
    bool clicksOnPress() const override { return true; }

private:
    TypedLine m_typedLine;
};

void SetAttribute_ComboBoxEx(ComboBoxEx& combo, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_ComboBoxEx(const ComboBoxEx& combo, int32_t attribute);
void DeleteItem_DownListEx_ComboBoxEx(ComboBoxEx& combo, int32_t index, int32_t count);
int32_t InsertItem_DownListEx_ComboBoxEx(ComboBoxEx& combo, int32_t index, const ExuiValue& title);
