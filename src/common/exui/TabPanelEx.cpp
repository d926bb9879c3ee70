/*
 * Stacks a tab bar above a set of pages and keeps both on the same index through setPage.
 * createWidget builds them empty, onCreated connects the tabs, and ApplyLayout adds the pages,
 * which ChildHost then hands out as parents for child controls. The current page is kept only in
 * the QStackedWidget.
 */
#include "common/exui/TabPanelEx.h"

#include "common/exui/ExuiLayout.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

TabPanelEx::TabPanelEx()
    : ExuiControl(ControlType::TabPanelEx, 1)
{}

QWidget* TabPanelEx::createWidget(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(panel);
    m_tabs->setVisible(false);
    m_stack = new QStackedWidget(panel);
    layout->addWidget(m_tabs);
    // The stretch gives the pages all the height the tabs leave.
    layout->addWidget(m_stack, 1);
    return panel;
}

void TabPanelEx::onCreated()
{
    // This signal comes from the user's click alone, so a page set from code raises no event. The
    // index is -1 for a click beside the tabs.
    QObject::connect(m_tabs, &QTabBar::tabBarClicked, context(), [this](int index) {
        if (index >= 0) {
            setPage(index);
            raiseOwn(kPageChanged, index);
        }
    });
}

void TabPanelEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    // A layout without items still gets one page, with a blank tab, so page 0 can hold children.
    const int pages = std::max<int>(1, static_cast<int>(entry.items.size()));
    for (int i = 0; i < pages; ++i) {
        auto* page = new QWidget(m_stack);
        // Pages are named after the control and their index, as in "name#0".
        page->setObjectName(toQString(entry.name) + QStringLiteral("#") + QString::number(i));
        m_stack->addWidget(page);
        m_tabs->addTab(i < static_cast<int>(entry.items.size()) ? toQString(entry.items[static_cast<size_t>(i)])
                                                                : QString());
    }
    m_tabs->setVisible(entry.Option("tabs") == Text("1"));
    setPage(static_cast<int>(entry.OptionInt("page", 0)));
}

QWidget* TabPanelEx::ChildHost(int page) const
{
    // No host before the widget is built or for a page that does not exist.
    if (!m_stack || page < 0 || page >= m_stack->count()) {
        return nullptr;
    }
    return m_stack->widget(page);
}

int32_t TabPanelEx::PageCount() const
{
    return m_stack && Widget() ? m_stack->count() : 0;
}

void TabPanelEx::setPage(int page)
{
    // An index out of range is ignored and the current page stays.
    if (page >= 0 && page < m_stack->count()) {
        m_stack->setCurrentIndex(page);
        m_tabs->setCurrentIndex(page);
    }
}

void TabPanelEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    if (attribute == kCurrentPage) {
        setPage(static_cast<int>(value.ToInt()));
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue TabPanelEx::GetAttribute(int32_t attribute) const
{
    if (!Widget()) {
        return ExuiValue();
    }
    if (attribute == kCurrentPage) {
        return ExuiValue(static_cast<int32_t>(m_stack->currentIndex()));
    }
    return ExuiControl::GetAttribute(attribute);
}

void SetAttribute_TabPanelEx(TabPanelEx& panel, int32_t attribute, const ExuiValue& value)
{
    panel.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_TabPanelEx(const TabPanelEx& panel, int32_t attribute)
{
    return panel.GetAttribute(attribute);
}
