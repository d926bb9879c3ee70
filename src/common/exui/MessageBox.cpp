#include "common/exui/MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex g_hookLock;

struct DeferredBox
{
    std::shared_ptr<MessageBox::Words> words;
    Text buttons;
};
// Deferrals are of the UI thread only; elsewhere Show already never waits.
thread_local int t_deferralDepth = 0;
thread_local std::vector<DeferredBox> t_deferredBoxes;

// What the UI thread serves now: the person's own input (a click, a key, a wheel turn, a window closed), or something
// of the program's (a timer, a queued call such as a reply handed over or a box deferred). Each input or call that
// begins a step sets it; the events a step sends within itself (a show, a paint) leave it. A step may wait in an event
// loop of its own (a dialog's, a box's) whose steps are served meanwhile: each loop level keeps what its own step
// began with, so that once the inner loop has ended the step that opened it goes on as it began.
class StepKinds
{
public:
    void Begin(bool byThePerson)
    {
        const size_t level = currentLevel();
        // The steps of loops deeper than this one are over.
        m_byLevel.resize(level + 1, Unknown);
        m_byLevel[level] = byThePerson ? ThePerson : TheProgram;
        m_last = byThePerson;
    }

    bool ServingThePerson() const
    {
        const size_t level = currentLevel();
        if (level < m_byLevel.size() && m_byLevel[level] != Unknown) {
            return m_byLevel[level] == ThePerson;
        }
        return m_last;
    }

private:
    enum Kind : unsigned char
    {
        Unknown,
        ThePerson,
        TheProgram
    };

    static size_t currentLevel() { return static_cast<size_t>(std::max(0, QThread::currentThread()->loopLevel())); }

    std::vector<Kind> m_byLevel;
    bool m_last = false;
};

StepKinds g_steps;

// The window the person had in front last: a box opened while no window is active (the window manager still
// activating one) lies over it, never behind it.
QPointer<QWidget> g_lastActiveWindow;

class InputWatch : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget != nullptr && widget->isWindow()
                && widget->objectName() != QLatin1String(MessageBox::kObjectName)) {
                g_lastActiveWindow = widget;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Close:
            g_steps.Begin(true);
            break;
        case QEvent::Timer:
        case QEvent::MetaCall:
        case QEvent::SockAct:
            g_steps.Begin(false);
            break;
        default:
            break;
        }
        return false;
    }
};

void watchInput()
{
    static auto* watch = new InputWatch;
    QCoreApplication::instance()->installEventFilter(watch);
}

// The boxes open now, the one opened last at the end.
std::vector<QPointer<QMessageBox>>& openBoxes()
{
    static std::vector<QPointer<QMessageBox>> open;
    return open;
}

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}
MessageBox::Answerer& answerer()
{
    static MessageBox::Answerer hook;
    return hook;
}

QString toQ(const Text& text)
{
    return QString::fromUtf16(text.Units().data(), static_cast<qsizetype>(text.Length()));
}

// The window manager draws a box's title in its title bar beside its own icon and buttons, and cuts it there
// ("管…") when the box is narrower than all of them: this much room is kept beside the title.
constexpr int kTitleBarRoom = 200;

// The box is at least as wide as its title needs in the title bar (Qt's own allowance for it is too narrow for
// the title bars of common window managers).
void keepTitleWhole(QMessageBox& box, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr || title.isEmpty()) {
        return;
    }
    QFont font = QApplication::font();
    font.setBold(true);
    const int wide = QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(),
                  0,
                  1,
                  std::max(1, grid->columnCount()));
}

// The kit's box open now and in front, other than `box`: a box opened while another is open lies over it.
QWidget* boxInFront(const QMessageBox& box)
{
    QWidget* front = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != &box && widget->isVisible() && widget->objectName() == QLatin1String(MessageBox::kObjectName)) {
            front = widget;
        }
    }
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr && modal != &box && modal->objectName() == QLatin1String(MessageBox::kObjectName)) {
        front = modal;
    }
    return front;
}

// A box opened while another is open lies clear of it, below it (or above it, where the screen ends), so that
// both can be read and the one under keeps its buttons in sight once the one in front is closed.
void placeClearOf(QMessageBox& box, const QWidget& under)
{
    const QRect other = under.frameGeometry();
    const QScreen* screen = under.screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    // A box just shown may not know its window manager's frame yet: it has the frame of the box under it, and is
    // placed by its inside, as a window whose frame is unknown is.
    const bool frameKnown = box.frameGeometry() != box.geometry();
    const QMargins margins = frameKnown ? QMargins()
                                        : QMargins(under.geometry().left() - other.left(),
                                                   under.geometry().top() - other.top(),
                                                   other.right() - under.geometry().right(),
                                                   other.bottom() - under.geometry().bottom());
    const QRect frame = box.frameGeometry().marginsAdded(margins);
    constexpr int kGap = 8;
    int top = other.bottom() + 1 + kGap;
    if (area.isValid() && top + frame.height() > area.bottom() + 1) {
        top = std::max(area.top(), other.top() - kGap - frame.height());
    }
    const int left =
        std::clamp(other.left(),
                   area.isValid() ? area.left() : other.left(),
                   area.isValid() ? std::max(area.left(), area.right() + 1 - frame.width()) : other.left());
    box.move(left + margins.left(), top + margins.top());
}

// `byThePerson`: the box answers the person's own press and takes the keyboard, modal over the window. Otherwise it
// tells of an earlier press (opened by a reply, a timer, a watchdog): it lies over the window without taking the keys
// the person is typing, which go on into their box, and takes them only once the person clicks it.
int32_t showBox(const Text& title, const Text& text, const TextArray& buttons, bool byThePerson, QMessageBox** open)
{
    QWidget* over = QApplication::activeWindow();
    if (over == nullptr && g_lastActiveWindow != nullptr && g_lastActiveWindow->isVisible()) {
        over = g_lastActiveWindow;
    }
    QPointer<QMessageBox> box = new QMessageBox(over);
    box->setObjectName(QString::fromLatin1(MessageBox::kObjectName));
    box->setWindowTitle(toQ(title));
    box->setTextFormat(Qt::PlainText);
    box->setText(toQ(text));
    box->setIcon(QMessageBox::NoIcon);
    std::vector<QAbstractButton*> added;
    for (const Text& caption : buttons) {
        QString shown = toQ(caption);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        added.push_back(box->addButton(shown, QMessageBox::ActionRole));
    }
    box->setDefaultButton(static_cast<QPushButton*>(added.front()));
    box->setEscapeButton(added.back());
    // Last: setting the icon or the texts lays the box out anew.
    keepTitleWhole(*box, toQ(title));
    *open = box;
    // Once shown, so that its size is known.
    if (QPointer<QWidget> under = boxInFront(*box)) {
        QTimer::singleShot(0, box, [box, under] {
            if (box && under) {
                placeClearOf(*box, *under);
            }
        });
    }
    openBoxes().push_back(box);
    if (byThePerson) {
        box->exec();
    } else {
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        QEventLoop loop;
        QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
        box->show();
        loop.exec();
    }
    *open = nullptr;
    std::erase_if(openBoxes(), [&box](const QPointer<QMessageBox>& one) { return one.isNull() || one == box; });
    // A box whose window went meanwhile counts as closed without a button.
    if (box.isNull()) {
        return static_cast<int32_t>(added.size()) - 1;
    }
    const auto found = std::find(added.begin(), added.end(), box->clickedButton());
    delete box.data();
    return static_cast<int32_t>(found != added.end() ? found - added.begin() : std::ssize(added) - 1);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchInput)

QMessageBox* MessageBox::Front()
{
    std::erase_if(openBoxes(), [](const QPointer<QMessageBox>& one) { return one.isNull(); });
    return openBoxes().empty() ? nullptr : openBoxes().back().data();
}

TextArray MessageBox::SplitButtons(const Text& buttons)
{
    TextArray captions;
    const std::u16string& units = buttons.Units();
    size_t start = 0;
    while (start <= units.size()) {
        const size_t at = units.find(u"&&", start);
        const size_t end = at == std::u16string::npos ? units.size() : at;
        if (end > start) {
            captions.emplace_back(units.substr(start, end - start));
        }
        if (at == std::u16string::npos) {
            break;
        }
        start = at + 2;
    }
    if (captions.empty()) {
        captions.emplace_back("确定");
    }
    return captions;
}

int32_t MessageBox::Show(const Text& title, const Text& text, const Text& buttons)
{
    return Show(std::make_shared<Words>(title, text), buttons);
}

MessageBox::Words::Words(Text title, Text text)
    : m_title(std::move(title))
    , m_text(std::move(text))
{}

bool MessageBox::Words::Change(const Text& title, const Text& text)
{
    if (m_closed) {
        return false;
    }
    m_title = title;
    m_text = text;
    if (m_open != nullptr) {
        m_open->setWindowTitle(toQ(title));
        m_open->setText(toQ(text));
    }
    return true;
}

int32_t MessageBox::Show(const std::shared_ptr<Words>& words, const Text& buttons)
{
    const TextArray captions = SplitButtons(buttons);
    const auto last = static_cast<int32_t>(captions.size()) - 1;
    if (t_deferralDepth > 0) {
        t_deferredBoxes.push_back({words, buttons});
        return last;
    }
    Answerer hook;
    {
        std::lock_guard lock(g_hookLock);
        hook = answerer();
    }
    if (hook) {
        const int32_t answer = hook(words->m_title, words->m_text, captions);
        words->m_closed = true;
        return answer >= 0 && answer <= last ? answer : last;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Another thread must not wait for the UI thread: the box is shown there and this call reports the
        // cancelling button.
        QMetaObject::invokeMethod(
            app,
            [words, captions] {
                showBox(words->m_title, words->m_text, captions, false, &words->m_open);
                words->m_closed = true;
            },
            Qt::QueuedConnection);
        return last;
    }
    const int32_t pressed =
        showBox(words->m_title, words->m_text, captions, g_steps.ServingThePerson(), &words->m_open);
    words->m_closed = true;
    return pressed;
}

MessageBox::Deferral::Deferral()
{
    if (onUiThread()) {
        ++t_deferralDepth;
    }
}

MessageBox::Deferral::~Deferral()
{
    if (!onUiThread() || t_deferralDepth == 0 || --t_deferralDepth > 0) {
        return;
    }
    std::vector<DeferredBox> boxes;
    boxes.swap(t_deferredBoxes);
    for (DeferredBox& box : boxes) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [box = std::move(box)] { Show(box.words, box.buttons); },
            Qt::QueuedConnection);
    }
}

void MessageBox::SetTestAnswerer(Answerer hook)
{
    std::lock_guard lock(g_hookLock);
    answerer() = std::move(hook);
}
