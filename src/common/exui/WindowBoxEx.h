#pragma once

#include "common/exui/ExuiControl.h"

#include <array>

// The top-level window. Its window events (created, close requested, destroyed, moved, resized, activated)
// come in slots of their own (ExuiWindowEvent). Closing the window destroys it: the destroyed event runs
// while every control still exists, then the widgets go. Attribute 7: the title.
class WindowBoxEx : public ExuiControl
{
public:
    WindowBoxEx();
    WindowEvent& Window(int index);
    void BindWindow(int index, WindowEvent::Handler handler, EventTarget* holder);
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    // 0 normal, 1 centred, 2 minimised, 3 maximised; each also shows the window.
    void SetLocation(int32_t code);
    // Raises the created event (the layout loader calls it once the controls exist).
    void RaiseCreated();
    bool IsDestroyed() const { return m_destroyed; }

    static constexpr int32_t kTitle = 7;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    class Frame;
    friend class Frame;
    void raiseWindow(int index, uint32_t message, intptr_t wParam, intptr_t lParam);
    std::array<WindowEvent, ExuiWindowEvent::kCount> m_window;
    bool m_destroyed = false;
};

void SetLocation_WindowBoxEx(WindowBoxEx& box, int32_t code);
int32_t GetVisual_WindowBoxEx(const WindowBoxEx& box);
