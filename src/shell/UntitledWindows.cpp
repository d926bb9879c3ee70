/*
 * Fills in missing window titles with an application-wide event filter that looks at widgets as
 * they are shown.
 */
#include "shell/UntitledWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class TitleGiver : public QObject
{
public:
    explicit TitleGiver(QWidget* mainWindow)
        : QObject(mainWindow)
        , m_main(mainWindow)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || m_main.isNull()) {
            return false;
        }
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        // The exact type test leaves out popups, tool tips and tool windows, which are top-level
        // too.
        if (w != m_main && w->isWindow() && (type == Qt::Window || type == Qt::Dialog) && w->windowTitle().isEmpty()) {
            w->setWindowTitle(m_main->windowTitle());
        }
        return false;
    }

private:
    QPointer<QWidget> m_main;
};

} // namespace

void GiveUntitledWindowsTheTitleOf(QWidget* mainWindow)
{
    if (mainWindow == nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    // The main window owns the filter; destroying it also takes the filter off the application.
    QCoreApplication::instance()->installEventFilter(new TitleGiver(mainWindow));
}
