/*
 * Shows small notice panels over an anchor control and keeps them in a map by handle. PopUp draws
 * a handle on whichever thread calls it and returns it at once, while show builds the panel on the
 * UI thread, directly or through a queued call. show measures the labels, places the panel,
 * registers it and, for a timed notice, starts the timer that calls Close. The map has no lock, so
 * it belongs to the UI thread: Close queues itself there, and Open has to be called there.
 */
#include "common/exui/Notification.h"

#include "common/exui/ExuiControl.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <map>

namespace {

struct Notice
{
    // The panel is a child of the anchor's window and can be destroyed with it; the pointer then
    // reads null, and Open drops the entry.
    QPointer<QWidget> panel;
    Text title;
    Text text;
    Text anchorName;
};

// Atomic because PopUp draws from it on any thread. Counting starts at 1, so 0 is not handed out
// as a handle.
std::atomic<int64_t> g_nextHandle{1};

constexpr int kMargin = 16;
constexpr int kMaxTextWidth = 420;

// Ordered by handle, and handles rise with each PopUp, which gives Open its oldest-first order.
std::map<int64_t, Notice>& notices()
{
    static std::map<int64_t, Notice> open;
    return open;
}

QString toQ(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

// A notice that stays belongs to what it lies over: hidden with it (its page left for another), shown again with it.
class FollowsAnchor : public QObject
{
public:
    // The panel is parent as well as target, so the filter dies with it and m_panel cannot outlive
    // the widget.
    explicit FollowsAnchor(QWidget* panel)
        : QObject(panel)
        , m_panel(panel)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends Hide and Show to a child when its parent page is hidden or shown, so watching
        // the anchor alone is enough.
        if (event->type() == QEvent::Hide) {
            m_panel->hide();
        } else if (event->type() == QEvent::Show) {
            m_panel->show();
            m_panel->raise();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_panel;
};

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void show(int64_t handle,
          ExuiControl* anchor,
          const Text& title,
          const Text& text,
          int32_t ms,
          Notification::Placement placement = Notification::Placement::Centre)
{
    QWidget* anchorWidget = anchor ? anchor->Widget() : nullptr;
    QWidget* host = anchorWidget ? anchorWidget->window() : nullptr;
    // Without a built anchor nothing is registered; the handle already returned stays unknown, and
    // Close on it does nothing.
    if (!host) {
        return;
    }
    // Made a child of the window, not of the anchor, so the panel is not clipped to the anchor's
    // area.
    auto* panel = new QFrame(host);
    panel->setObjectName(QStringLiteral("exuiNotification"));
    // A notice only tells: a click on it reaches the control drawn under it, so a person can mend the box it
    // names at once.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setStyleSheet(QStringLiteral("QFrame#exuiNotification { background: #FFFFFF; border: 1px solid #C9CFD8;"
                                        " border-radius: 6px; }"));
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    panel->setPalette(palette);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(kMargin, kMargin * 3 / 4, kMargin, kMargin * 3 / 4);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The notice is as wide as its text, up to a width that still fits the window; only a longer text wraps,
    // between words or between Chinese characters, at that width.
    const bool inAnchorsWidth =
        placement == Notification::Placement::Within || placement == Notification::Placement::Above;
    // The text width leaves room for both margins and the one-pixel borders: an anchor 300 wide
    // gives 300 - 32 - 2 = 266, and one 80 wide gives 46, raised to 60. In the other placements a
    // host 1000 wide gives 936, cut to 420.
    const int widest = inAnchorsWidth ? std::clamp(anchorWidget->width() - 2 * kMargin - 2, 60, kMaxTextWidth)
                                      : std::clamp(host->width() - 4 * kMargin, 120, kMaxTextWidth);
    const auto addText = [&](const Text& shown, bool bold) {
        auto* label = new QLabel(panel);
        label->setTextFormat(Qt::PlainText);
        label->setText(toQ(shown));
        if (bold) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        // Measured after the bold font is set, since bold text runs wider.
        const QFontMetrics metrics(label->font());
        int natural = 0;
        // Each line is measured by itself, so the widest one decides the width.
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            natural = std::max(natural, metrics.horizontalAdvance(line));
        }
        const int width = std::min(natural + 2, widest);
        // The two spare pixels count here too: with widest at 420, a line of 418 stays unwrapped
        // and one of 419 wraps.
        label->setWordWrap(natural + 2 > widest);
        label->setFixedWidth(width);
        // An unwrapped text with one line break gets two line heights; a wrapped one is asked for
        // its height at the width just fixed.
        label->setFixedHeight(label->wordWrap() ? label->heightForWidth(width)
                                                : metrics.height() * int(label->text().count(QLatin1Char('\n')) + 1));
        layout->addWidget(label);
        return label;
    };
    if (!title.IsEmpty()) {
        addText(title, true);
    }
    addText(text, false)->setObjectName(QStringLiteral("exuiNotificationText"));
    // The size must be final before placing, as the rectangle below is built from it.
    panel->adjustSize();
    const QPoint centre = anchorWidget->mapTo(host, anchorWidget->rect().center());
    QRect place(QPoint(0, 0), panel->size());
    // Centring comes first; each placement below then moves one edge, so the other axis stays
    // centred.
    place.moveCenter(centre);
    if (placement == Notification::Placement::Top) {
        place.moveTop(anchorWidget->mapTo(host, QPoint(0, 0)).y());
    } else if (placement == Notification::Placement::Above) {
        // With the anchor's top at y = 100 the notice's last row is 98, leaving row 99 free
        // between them.
        place.moveBottom(anchorWidget->mapTo(host, QPoint(0, 0)).y() - 2);
    } else if (placement == Notification::Placement::End) {
        place.moveRight(anchorWidget->mapTo(host, QPoint(anchorWidget->width() - 1, 0)).x());
    }
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow. A
    // notice wider than the host starts at its left edge.
    place.moveLeft(std::clamp(place.left(), 0, std::max(0, host->width() - place.width())));
    place.moveTop(std::clamp(place.top(), 0, std::max(0, host->height() - place.height())));
    panel->setGeometry(place);
    // One that stays until it is closed stays with its page; a timed one is read where the person is now.
    if (ms == Notification::kUntilClosed) {
        anchorWidget->installEventFilter(new FollowsAnchor(panel));
        // An anchor already hidden sends no Hide event, so the starting state is copied from it;
        // its next Show brings the notice up.
        panel->setVisible(anchorWidget->isVisible());
    } else {
        panel->show();
    }
    panel->raise();
    notices()[handle] = Notice{panel, title, text, anchor->LayoutName()};
    if (ms != Notification::kUntilClosed) {
        // With the panel as context, the timer is dropped if the panel is destroyed first.
        // Negative times other than kUntilClosed count as 0 and close the notice on a coming turn
        // of the event loop.
        QTimer::singleShot(std::max(0, ms), panel, [handle] { Notification::Close(handle); });
    }
}

} // namespace

int64_t Notification::PopUp(ExuiControl& anchor, const Text& title, const Text& text, const Text&, int32_t, int32_t ms)
{
    const int64_t handle = g_nextHandle.fetch_add(1);
    if (onUiThread()) {
        show(handle, &anchor, title, text, ms);
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        // The texts are copied into the call but the anchor is held by reference, so it must live
        // until the UI thread has run it.
        QMetaObject::invokeMethod(
            app, [handle, &anchor, title, text, ms] { show(handle, &anchor, title, text, ms); }, Qt::QueuedConnection);
    }
    return handle;
}

int64_t Notification::PopUp(ExuiControl& anchor, const Text& title, const Text& text, int32_t ms, Placement placement)
{
    const int64_t handle = g_nextHandle.fetch_add(1);
    if (onUiThread()) {
        show(handle, &anchor, title, text, ms, placement);
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [handle, &anchor, title, text, ms, placement] { show(handle, &anchor, title, text, ms, placement); },
            Qt::QueuedConnection);
    }
    return handle;
}

int64_t Notification::PopUp(
    const Text& title, const Text& text, const Text& buttons, int32_t kind, ExuiControl& anchor, int32_t ms)
{
    return PopUp(anchor, title, text, buttons, kind, ms);
}

void Notification::Close(int64_t handle)
{
    if (!onUiThread()) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [handle] { Close(handle); }, Qt::QueuedConnection);
        }
        return;
    }
    const auto found = notices().find(handle);
    // A notice closed by hand before its time ends here when its timer is due, or the other way
    // round.
    if (found == notices().end()) {
        return;
    }
    if (QWidget* panel = found->second.panel.data()) {
        panel->hide();
        // Deleted from the event loop, not here, because the timer that calls Close runs with this
        // panel as its context.
        panel->deleteLater();
    }
    notices().erase(found);
}

std::vector<Notification::Shown> Notification::Open()
{
    std::vector<Shown> open;
    for (auto it = notices().begin(); it != notices().end();) {
        if (it->second.panel.isNull()) {
            // erase returns the following entry, so the loop must not step on after it.
            it = notices().erase(it);
            continue;
        }
        open.push_back({it->first, it->second.title, it->second.text, it->second.anchorName});
        ++it;
    }
    return open;
}

void CloseNotificationBoxEx(int64_t handle)
{
    Notification::Close(handle);
}
