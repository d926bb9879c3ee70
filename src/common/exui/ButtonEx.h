#pragma once

#include "common/exui/ExuiControl.h"

#include <chrono>

// A push button. Attributes: 8 caption, 13 font. The click (common 0) comes from the button itself, so
// the keyboard presses it too; a double click presses it once.
class ButtonEx : public ExuiControl
{
public:
    ButtonEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    static constexpr int32_t kCaption = 8;
    static constexpr int32_t kFont = 13;

    // The system's double-click interval: two presses of one button this close are the two clicks of a double
    // click, whatever came between them.
    static std::chrono::milliseconds DoubleClickInterval();

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
    bool raisesClickItself() const override { return true; }

private:
    void setCaption(const Text& caption);
    Text m_caption;
};

void SetAttribute_ButtonEx(ButtonEx& button, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_ButtonEx(const ButtonEx& button, int32_t attribute);
