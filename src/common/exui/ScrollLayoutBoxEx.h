#pragma once

#include "common/exui/ExuiControl.h"

class QScrollArea;

// A scrolling area; its child controls sit on a body that grows to hold them all. Own event 0: a click on
// the body (not on a control that takes clicks). Message 12600 scrolls the body vertically by its second
// value in pixels (the first when the second is 0; positive scrolls down). Attribute 19 (display style) is
// kept.
class ScrollLayoutBoxEx : public ExuiControl
{
public:
    ScrollLayoutBoxEx();
    ~ScrollLayoutBoxEx() override;
    QWidget* ChildHost(int page) const override;
    int32_t ScrollPosition() const;

    static constexpr uint32_t kMessageScroll = 12600;
    static constexpr int kBodyClicked = 0;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
    intptr_t onMessage(uint32_t message, intptr_t a, intptr_t b, intptr_t c, intptr_t d) override;

private:
    class Watcher;
    friend class Watcher;
    void fitBody();
    QScrollArea* m_area = nullptr;
    QWidget* m_body = nullptr;
    std::unique_ptr<Watcher> m_watcher;
};

void SetAttribute_ScrollLayoutBoxEx(ScrollLayoutBoxEx& box, int32_t attribute, const ExuiValue& value);
