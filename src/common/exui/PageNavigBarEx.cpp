/*
 * Keeps a page count and a current page and shows them as a row of buttons that is replaced as a
 * whole when either is set. A press runs through ChoosePage, which stores the page, rebuilds and
 * only then raises the click, so a handler that reads the current page gets the new one. Setting
 * an attribute rebuilds without raising the click.
 */
#include "common/exui/PageNavigBarEx.h"

#include <QHBoxLayout>
#include <QToolButton>

PageNavigBarEx::PageNavigBarEx()
    : ExuiControl(ControlType::PageNavigBarEx, 1)
{}

QWidget* PageNavigBarEx::createWidget(QWidget* parent)
{
    // A window built again gets new buttons; the old ones went with the old widget.
    m_buttons.clear();
    auto* bar = new QWidget(parent);
    m_layout = new QHBoxLayout(bar);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // The stretch takes the spare width, which pushes the buttons added after it to the right end.
    m_layout->addStretch(1);
    m_current = 1;
    m_count = 1;
    return bar;
}

void PageNavigBarEx::rebuild()
{
    for (QToolButton* button : m_buttons) {
        m_layout->removeWidget(button);
        // Deletion waits for the event loop, because rebuild can run inside the clicked signal of
        // one of these very buttons.
        button->deleteLater();
    }
    m_buttons.clear();
    auto add = [this](const QString& caption, int32_t page, bool current) {
        auto* button = new QToolButton(Widget());
        button->setText(caption);
        button->setCheckable(true);
        button->setChecked(current);
        // On page 1 the previous button carries page 0 and on the last page the next one carries
        // m_count + 1, so both are disabled there.
        button->setEnabled(page >= 1 && page <= m_count && !current);
        button->setProperty("exuiPage", page);
        QObject::connect(button, &QToolButton::clicked, context(), [this, page] { ChoosePage(page); });
        m_layout->addWidget(button);
        m_buttons.push_back(button);
    };
    add(QStringLiteral("上一页"), m_current - 1, false);
    // Of 20 pages, page 10 shows 7 to 13, page 2 shows 1 to 7 and page 19 shows 14 to 20: near the
    // ends the window stops moving and keeps its seven numbers.
    const int32_t first = std::max(1, std::min(m_current - 3, m_count - 6));
    const int32_t last = std::min(m_count, first + 6);
    for (int32_t page = first; page <= last; ++page) {
        add(QString::number(page), page, page == m_current);
    }
    add(QStringLiteral("下一页"), m_current + 1, false);
}

void PageNavigBarEx::ChoosePage(int32_t page)
{
    if (!Widget() || page < 1 || page > m_count || page == m_current) {
        return;
    }
    m_current = page;
    rebuild();
    raiseCommon(ExuiCommonEvent::kClick);
}

void PageNavigBarEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    // Clamped before narrowing, so 0 and negatives become 1 and a huge value does not wrap.
    const auto number = static_cast<int32_t>(std::clamp<int64_t>(value.ToInt(), 1, INT32_MAX));
    if (attribute == kPageCount) {
        m_count = number;
        m_current = std::min(m_current, m_count);
        rebuild();
    } else if (attribute == kCurrentPage) {
        // Limited by the count known now, so the page count has to be set first: with a count of
        // 1, asking for page 5 gives page 1.
        m_current = std::min(number, m_count);
        rebuild();
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue PageNavigBarEx::GetAttribute(int32_t attribute) const
{
    if (!Widget()) {
        return ExuiValue();
    }
    if (attribute == kPageCount) {
        return ExuiValue(m_count);
    }
    if (attribute == kCurrentPage) {
        return ExuiValue(m_current);
    }
    return ExuiControl::GetAttribute(attribute);
}

void SetAttribute_PageNavigBarEx(PageNavigBarEx& bar, int32_t attribute, const ExuiValue& value)
{
    bar.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_PageNavigBarEx(const PageNavigBarEx& bar, int32_t attribute)
{
    return bar.GetAttribute(attribute);
}
