#pragma once

#include "common/TextArray.h"

#include <cstdint>
#include <functional>
#include <memory>

class QMessageBox;

// The kit's message box: a title, a plain text and buttons whose captions come joined by "&&" ("确定&&取消").
// Show returns the index of the pressed button; closing the box without one counts as the last button, the
// cancelling one.
//
// A box opened by the person's own press (a click, a key: a confirmation) is modal and takes the keyboard. A box
// opened otherwise (by a reply, a timer, a watchdog: a message about an earlier press) takes none of the keys the
// person is typing: it lies over the window, not modal, shown without taking the focus, and is read and closed by its
// own press (a click on its button, or its keys once the person has clicked it), even while a load holds the input
// of the window under it. Show returns once it has closed, either way.
class MessageBox
{
public:
    static int32_t Show(const Text& title, const Text& text, const Text& buttons);

    // The words of a box that may change while it is open: what it tells can become known while the person reads
    // it, and the one box then says that, in place of a second message beside it.
    class Words
    {
    public:
        Words(Text title, Text text);
        // Shown at once in the open box; in a box yet to open (one deferred), when it opens. False once the box has
        // been closed: what changed is for the caller to tell otherwise.
        bool Change(const Text& title, const Text& text);
        const Text& Title() const { return m_title; }
        const Text& Said() const { return m_text; }

    private:
        friend class MessageBox;
        Text m_title;
        Text m_text;
        QMessageBox* m_open = nullptr;
        bool m_closed = false;
    };
    static int32_t Show(const std::shared_ptr<Words>& words, const Text& buttons);

    // The captions of a "&&"-joined text; "确定" when it holds none.
    static TextArray SplitButtons(const Text& buttons);

    // Test hook: while set, Show asks it instead of opening a box; an answer outside the buttons counts as
    // the last. Tests that want the real modal box leave it unset and press a button of the shown box,
    // whose objectName is kObjectName.
    using Answerer = std::function<int32_t(const Text& title, const Text& text, const TextArray& buttons)>;
    static void SetTestAnswerer(Answerer answerer);

    static constexpr const char* kObjectName = "exuiMessageBox";
    // The box in front: the one opened last of those open now (modal or not), or null.
    static QMessageBox* Front();

    // While one lives on the UI thread, Show opens nothing and reports the cancelling button: the boxes asked
    // for are shown, in order, after the outermost one has ended, each from its own queued call. The reply
    // dispatch holds one around every reply handler, so that no handler waits on a person and replies keep
    // being read while a box is open.
    class Deferral
    {
    public:
        Deferral();
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    };
};
