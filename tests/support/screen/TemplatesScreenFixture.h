#pragma once

#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/Text.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/ConnectionEvents.h"
#include "shell/MainWindow.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>

// The formula library and its editor on the real screen: both are closed after each test, whatever it left open.
class TemplatesScreenFixture : public BackOfficeScreenFixture
{
protected:
    void TearDown() override
    {
        if (window != nullptr && window->TemplateLibrary() != nullptr) {
            library().templateEditor.CloseWindow();
            library().CloseWindow();
        }
        BackOfficeScreenFixture::TearDown();
    }

    HerbTemplateLibraryWindow& library() { return *static_cast<HerbTemplateLibraryWindow*>(window->TemplateLibrary()); }
    HerbTemplateEditorWindow& editor() { return library().templateEditor; }

    // Logged in as the owner, the library opened as a consultation's prescription opens it (its button shows only
    // while a visit is open), both of its category bars filled.
    void openLibraryAsOwner()
    {
        logInAsOwner();
        ASSERT_FALSE(HasFatalFailure());
        window->OpenTemplateLibrary();
        ASSERT_TRUE(eventually([&] { return window->TemplateLibrary() && library().IsLibraryOpen(); }));
        HerbTemplateLibraryWindow& l = library();
        ASSERT_TRUE(eventually([&] { return l.TopWidget()->isVisible() && l.topCategoryBar.GetButtonCount() == 2; }));
    }

    // How many points of a grid of points over the control, as drawn on the work area and outside `except`, another
    // widget is drawn at (a window in front of it, a pop-up): 0 when the control is in view wherever it is drawn, -1
    // when it is not shown at all. `firstCovered` names what is drawn at the first such point.
    static int
    coveredPoints(const ExuiControl& control, const QRect& except = QRect(), std::string* firstCovered = nullptr)
    {
        const QWidget* widget = control.Widget();
        if (widget == nullptr || !widget->isVisible()) {
            return -1;
        }
        const QRect drawn = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) & workArea();
        if (drawn.isEmpty()) {
            return -1;
        }
        int covered = 0;
        for (int x = drawn.left() + 2; x < drawn.right() - 1; x += 24) {
            for (int y = drawn.top() + 2; y < drawn.bottom() - 1; y += 24) {
                if (except.contains(QPoint(x, y))) {
                    continue;
                }
                const QWidget* hit = QApplication::widgetAt(QPoint(x, y));
                if (hit == widget || widget->isAncestorOf(hit)) {
                    continue;
                }
                if (covered++ == 0 && firstCovered != nullptr) {
                    *firstCovered = "(" + std::to_string(x) + ", " + std::to_string(y) + "): "
                                    + (hit == nullptr ? std::string("nothing of the program")
                                                      : hit->window()->windowTitle().toStdString() + " "
                                                            + hit->metaObject()->className() + " "
                                                            + hit->objectName().toStdString());
                }
            }
        }
        return covered;
    }
};

// The kit's modal box open now and drawn, if any.
inline QMessageBox* drawnKitBox()
{
    auto* box = MessageBox::Front();
    if (box == nullptr || box->objectName() != QString::fromLatin1(MessageBox::kObjectName)
        || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
        return nullptr;
    }
    return box;
}

// Answers the next box the kit opens, from a timer that runs inside the box's own loop: once the box is drawn,
// `seen` reads it (and the screen behind it), then the button captioned `answer` is clicked where it is drawn.
class BoxAnswer
{
public:
    BoxAnswer(std::function<void(QMessageBox&)> seen, std::function<void(QPoint)> click, const char* answer)
        : m_seen(std::move(seen))
        , m_click(std::move(click))
        , m_answer(QString::fromUtf8(answer))
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
        m_timer.start();
    }
    bool Answered() const { return m_answered; }
    const std::string& Title() const { return m_title; }
    const std::string& Text() const { return m_text; }

private:
    void look()
    {
        QMessageBox* box = drawnKitBox();
        if (box == nullptr || m_answered) {
            return;
        }
        // A box just shown may still be on its way to where the window manager puts it: it is looked at again until
        // its buttons are drawn where it says they are.
        for (const QAbstractButton* button : box->buttons()) {
            const QWidget* drawn = QApplication::widgetAt(button->mapToGlobal(button->rect().center()));
            if (drawn == nullptr || drawn->window() != box) {
                return;
            }
        }
        m_timer.stop();
        m_title = box->windowTitle().toStdString();
        m_text = box->text().toStdString();
        if (m_seen) {
            m_seen(*box);
        }
        for (const QAbstractButton* button : box->buttons()) {
            if (button->text() == m_answer) {
                m_answered = true;
                m_click(button->mapToGlobal(button->rect().center()));
                return;
            }
        }
        ADD_FAILURE() << "the box has no button " << m_answer.toStdString();
        m_answered = true;
        box->reject();
    }

    std::function<void(QMessageBox&)> m_seen;
    std::function<void(QPoint)> m_click;
    QString m_answer;
    QTimer m_timer;
    bool m_answered = false;
    std::string m_title;
    std::string m_text;
};

// Runs `seen` with the type of each reply the clinic sends, once every window subscribed before the watch has read it:
// what a reply left on screen, before the next reply comes.
class ReplyWatch
{
public:
    explicit ReplyWatch(std::function<void(const std::string&)> seen)
        : m_seen(std::move(seen))
        , m_target(EventTarget::Create(this))
    {
        ConnectionEvents events;
        ConnectionEvents* copy = appInstance->SubscribeClientEvents(events, m_registration);
        copy->DataReceived.Bind(
            [](void* self, void*, int32_t, uint64_t, const ByteBuffer& body, int32_t) {
                const std::string text = Text::FromUtf16Bytes(body).ToUtf8();
                const std::string key = "\"type\":\"";
                const size_t at = text.find(key);
                if (at != std::string::npos) {
                    const size_t from = at + key.size();
                    static_cast<ReplyWatch*>(self)->m_seen(text.substr(from, text.find('"', from) - from));
                }
                return 0;
            },
            m_target);
    }
    ~ReplyWatch()
    {
        m_target->CloseForOwnerDestruction();
        appInstance->UnsubscribeClientEvents(m_registration);
    }
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

private:
    std::function<void(const std::string&)> m_seen;
    EventTarget* m_target;
    int32_t m_registration = 0;
};
