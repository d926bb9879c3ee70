#include "common/exui/ScrollLayoutBoxEx.h"

#include "common/exui/ScrollBarLook.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

// Keeps the body as large as its children and turns clicks on it into the body event.
class ScrollLayoutBoxEx::Watcher : public QObject
{
public:
    explicit Watcher(ScrollLayoutBoxEx& owner)
        : m_owner(owner)
    {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (watched == m_owner.m_body && child->isWidgetType()) {
                child->installEventFilter(this);
                m_owner.fitBody();
            }
            break;
        }
        case QEvent::ChildRemoved:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched != m_owner.m_body || event->type() == QEvent::ChildRemoved) {
                m_owner.fitBody();
            }
            break;
        case QEvent::MouseButtonRelease:
            // The body always covers the viewport, so its releases are all the clicks; the viewport sees
            // them again when the body leaves them.
            if (watched == m_owner.m_body && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_owner.raiseOwn(kBodyClicked);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    ScrollLayoutBoxEx& m_owner;
};

ScrollLayoutBoxEx::ScrollLayoutBoxEx()
    : ExuiControl(ControlType::ScrollLayoutBoxEx, 2)
{}

ScrollLayoutBoxEx::~ScrollLayoutBoxEx() = default;

QWidget* ScrollLayoutBoxEx::createWidget(QWidget* parent)
{
    m_area = new QScrollArea(parent);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(false);
    ScrollBarLook::Apply(*m_area);
    m_body = new QWidget();
    m_area->setWidget(m_body);
    return m_area;
}

void ScrollLayoutBoxEx::onCreated()
{
    m_watcher = std::make_unique<Watcher>(*this);
    m_body->installEventFilter(m_watcher.get());
    m_area->viewport()->installEventFilter(m_watcher.get());
    m_area->installEventFilter(m_watcher.get());
    watchWidget(m_body);
}

QWidget* ScrollLayoutBoxEx::ChildHost(int) const
{
    return m_body;
}

void ScrollLayoutBoxEx::fitBody()
{
    if (!m_body || !m_area) {
        return;
    }
    int right = 0;
    int bottom = 0;
    for (QObject* child : m_body->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isHidden()) {
            right = std::max(right, widget->geometry().right() + 1);
            bottom = std::max(bottom, widget->geometry().bottom() + 1);
        }
    }
    // The body's parent is the viewport. Asked through the body, not the area: while a closing window takes the
    // area apart, its children's events still arrive here and the area is no longer a scroll area.
    const QWidget* port = m_body->parentWidget();
    const QSize viewport = port ? port->size() : QSize();
    m_body->resize(std::max(right, viewport.width()), std::max(bottom, viewport.height()));
}

int32_t ScrollLayoutBoxEx::ScrollPosition() const
{
    return m_area && Widget() ? m_area->verticalScrollBar()->value() : 0;
}

intptr_t ScrollLayoutBoxEx::onMessage(uint32_t message, intptr_t a, intptr_t b, intptr_t, intptr_t)
{
    if (message != kMessageScroll) {
        return 0;
    }
    fitBody();
    const intptr_t delta = b != 0 ? b : a;
    QScrollBar* bar = m_area->verticalScrollBar();
    bar->setValue(bar->value() + static_cast<int>(std::clamp<intptr_t>(delta, -1000000, 1000000)));
    return 1;
}

void SetAttribute_ScrollLayoutBoxEx(ScrollLayoutBoxEx& box, int32_t attribute, const ExuiValue& value)
{
    box.SetAttribute(attribute, value);
}
