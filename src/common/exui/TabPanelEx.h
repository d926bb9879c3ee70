#pragma once

#include "common/exui/ExuiControl.h"

class QStackedWidget;
class QTabBar;

// A panel of pages, one shown at a time. Attribute 8: the current page. The layout's "items" name the pages;
// option "tabs" = "1" shows a tab per page (own event 0 when the user picks one, index in the first value).
class TabPanelEx : public ExuiControl
{
public:
    TabPanelEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;
    QWidget* ChildHost(int page) const override;
    int32_t PageCount() const;

    static constexpr int32_t kCurrentPage = 8;
    static constexpr int kPageChanged = 0;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    void setPage(int page);
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
};

void SetAttribute_TabPanelEx(TabPanelEx& panel, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_TabPanelEx(const TabPanelEx& panel, int32_t attribute);
