#pragma once

#include "common/Text.h"
#include "common/exui/ExuiLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class EscapeKeys;
class ExuiControl;
class WindowBoxEx;

// A window built from a layout package. The window object declares its control members and names each
// with its layout name (AddMember); loading creates every control of the layout in its order and binds
// the members by name, checking each member's kind. Controls without a member get a wrapper of the
// window's own, so every control of the layout exists and can be found by name. Escape closes the window's open
// layers as their close controls do, and asks first where that would drop typing not yet saved (EscapeKeys).
class ExuiWindow
{
public:
    ExuiWindow();
    virtual ~ExuiWindow();
    ExuiWindow(const ExuiWindow&) = delete;
    ExuiWindow& operator=(const ExuiWindow&) = delete;

    void AddMember(ExuiControl& control, const Text& layoutName);

    // Builds the window hidden. A member whose name is not in the layout, or whose kind differs from the
    // layout's, stops the load before anything is created; the reason names the control. False on failure.
    bool Build(const ExuiLayout& layout, Text* error);
    bool Build(const Text& layoutPath, Text* error);
    // Builds, raises the created event, shows the window if the created handler did not, and returns.
    bool Open(const Text& layoutPath, Text* error);
    // Open, then runs the event loop until the window has been destroyed (the program's main window).
    bool LoadLayout(const Text& layoutPath, Text* error);

    // Escape asks before it closes a form that holds typing not yet saved: a panel it closes, or a modal window
    // itself (its window box). `holdsUnsavedTyping` answers for `form` where its owner knows better than the kit,
    // which counts a form as holding such typing when a person has typed into a box in it, other than a search
    // box, since it was last opened. Kept across builds.
    void AnswerUnsavedTyping(const ExuiControl& form, std::function<bool()> holdsUnsavedTyping);
    // The owner's answer for `form`, or null.
    const std::function<bool()>* UnsavedTypingAnswer(const ExuiControl& form) const;

    ExuiControl* Find(const Text& layoutName) const;
    // Every control in creation order.
    const std::vector<ExuiControl*>& Controls() const { return m_controls; }
    WindowBoxEx* Box() const;
    QWidget* TopWidget() const;

private:
    struct Member
    {
        ExuiControl* control;
        Text name;
    };
    void clear();

    std::vector<Member> m_members;
    std::vector<std::pair<const ExuiControl*, std::function<bool()>>> m_unsavedTypingAnswers;
    std::vector<std::unique_ptr<ExuiControl>> m_owned;
    std::vector<ExuiControl*> m_controls;
    // Held apart from the members: a derived window's members are gone when this base is destroyed.
    QPointer<QWidget> m_top;
    std::unique_ptr<EscapeKeys> m_escapeKeys;
};
