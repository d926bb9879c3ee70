#pragma once

#include "common/exui/ExuiControl.h"

#include <vector>

class QHBoxLayout;
class QToolButton;

// A pager: previous, up to seven page numbers around the current page, next. Attributes: 9 page count,
// 10 current page (from 1). A user's choice of page makes it current, then raises the click (common 0).
class PageNavigBarEx : public ExuiControl
{
public:
    PageNavigBarEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    // Acts as a user's choice of `page` (the inspector and tests use it); out-of-range pages do nothing.
    void ChoosePage(int32_t page);

    static constexpr int32_t kPageCount = 9;
    static constexpr int32_t kCurrentPage = 10;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override { rebuild(); }
    bool raisesClickItself() const override { return true; }

private:
    void rebuild();
    QHBoxLayout* m_layout = nullptr;
    std::vector<QToolButton*> m_buttons;
    int32_t m_count = 1;
    int32_t m_current = 1;
};

void SetAttribute_PageNavigBarEx(PageNavigBarEx& bar, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_PageNavigBarEx(const PageNavigBarEx& bar, int32_t attribute);
