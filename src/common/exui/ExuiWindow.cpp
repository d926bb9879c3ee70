/*
 * Turns a layout into live widgets and ties them to the control objects a window has declared.
 * AddMember calls come first, since Build binds only the members registered by then; Build checks
 * them all, then walks the layout entries, creating each control inside its parent. Open adds the
 * created event and the showing, and LoadLayout adds an event loop on top of Open. The first
 * control built is the window box, and its widget is the top of the tree whose deletion takes the
 * other widgets with it.
 */
#include "common/exui/ExuiWindow.h"

#include "common/exui/EscapeKeys.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiFactory.h"
#include "common/exui/ExuiFont.h"
#include "common/exui/WindowBoxEx.h"

#include <QEventLoop>
#include <QWidget>

#include <map>
#include <utility>

ExuiWindow::ExuiWindow() = default;

ExuiWindow::~ExuiWindow()
{
    // The pointer turns null by itself once the widget is destroyed, so a window already closed
    // makes this a harmless delete of null.
    delete m_top.data();
}

void ExuiWindow::AddMember(ExuiControl& control, const Text& layoutName)
{
    m_members.push_back({&control, layoutName});
}

void ExuiWindow::AnswerUnsavedTyping(const ExuiControl& form, std::function<bool()> holdsUnsavedTyping)
{
    // A form has one answer at most, matched by address: a second call replaces the first. Passing
    // an empty function withdraws the answer, because UnsavedTypingAnswer skips empty ones.
    for (auto& [control, answer] : m_unsavedTypingAnswers) {
        if (control == &form) {
            answer = std::move(holdsUnsavedTyping);
            return;
        }
    }
    m_unsavedTypingAnswers.emplace_back(&form, std::move(holdsUnsavedTyping));
}

const std::function<bool()>* ExuiWindow::UnsavedTypingAnswer(const ExuiControl& form) const
{
    for (const auto& [control, answer] : m_unsavedTypingAnswers) {
        if (control == &form && answer) {
            // Points into the vector, so it holds only until AnswerUnsavedTyping next adds or
            // replaces an entry.
            return &answer;
        }
    }
    return nullptr;
}

void ExuiWindow::clear()
{
    // The widgets go before the wrappers in m_owned. Members and unsaved-typing answers are left
    // alone, so the same window can be built again.
    m_escapeKeys.reset();
    delete m_top.data();
    m_controls.clear();
    m_owned.clear();
}

bool ExuiWindow::Build(const ExuiLayout& layout, Text* error)
{
    auto fail = [&](const Text& why) {
        if (error) {
            *error = why;
        }
        clear();
        return false;
    };
    // An earlier build is taken down before the new layout is checked, so a failed Build leaves no
    // window at all, not the previous one.
    clear();
    ExuiFont::InstallSubstitutions();
    std::map<std::u16string, ExuiControl*> byName;
    for (const Member& member : m_members) {
        const ExuiLayoutEntry* entry = layout.Find(member.name);
        if (!entry) {
            return fail(Text("布局“") + layout.WindowName() + Text("”中没有控件“") + member.name + Text("”"));
        }
        if (entry->type != member.control->Type()) {
            return fail(Text("布局“") + layout.WindowName() + Text("”中的控件“") + member.name + Text("”是 ")
                        + ControlTypeName(entry->type) + Text("，而窗口要的是 ")
                        + ControlTypeName(member.control->Type()));
        }
        // emplace refuses a name already present, which catches two members registered under one
        // layout name.
        if (!byName.emplace(member.name.Units(), member.control).second) {
            return fail(Text("窗口把控件“") + member.name + Text("”绑定了两次"));
        }
    }
    for (const ExuiLayoutEntry& entry : layout.Entries()) {
        ExuiControl* control = nullptr;
        const auto found = byName.find(entry.name.Units());
        if (found != byName.end()) {
            control = found->second;
        } else {
            std::unique_ptr<ExuiControl> own = ExuiFactory::Create(entry.type);
            if (!own) {
                return fail(Text("布局中的控件“") + entry.name + Text("”的类型 ") + ControlTypeName(entry.type)
                            + Text(" 无法创建"));
            }
            control = own.get();
            // Recorded under its name so that later entries can name this control as their parent.
            byName.emplace(entry.name.Units(), control);
            m_owned.push_back(std::move(own));
        }
        QWidget* parent = nullptr;
        if (!entry.parent.IsEmpty()) {
            // A parent has to come before its children in the layout, since its widget must exist
            // to host them; at() throws for a name that is neither a member nor an earlier entry.
            ExuiControl* parentControl = byName.at(entry.parent.Units());
            parent = parentControl->ChildHost(entry.page);
            if (!parent) {
                return fail(Text("布局中的控件“") + entry.name + Text("”的父控件“") + entry.parent + Text("”没有第 ")
                            + Text::FromInt(entry.page) + Text(" 页"));
            }
        }
        control->Configure(entry);
        // Create has to precede ApplyLayout, which may work on the widget, as FilterPanelEx's
        // does.
        control->Create(parent, entry.name);
        control->ApplyLayout(entry);
        m_controls.push_back(control);
        if (m_controls.size() == 1) {
            m_top = control->Widget();
        }
    }
    m_escapeKeys = std::make_unique<EscapeKeys>(*this);
    return true;
}

bool ExuiWindow::Build(const Text& layoutPath, Text* error)
{
    const std::optional<ExuiLayout> layout = ExuiLayout::Load(layoutPath, error);
    return layout && Build(*layout, error);
}

bool ExuiWindow::Open(const Text& layoutPath, Text* error)
{
    if (!Build(layoutPath, error)) {
        return false;
    }
    WindowBoxEx* box = Box();
    box->RaiseCreated();
    // The created handler may already have shown, closed or destroyed the window, so the widget is
    // fetched again after the event.
    if (QWidget* top = TopWidget(); top && !box->IsDestroyed() && !top->isVisible()) {
        top->show();
    }
    return true;
}

bool ExuiWindow::LoadLayout(const Text& layoutPath, Text* error)
{
    if (!Open(layoutPath, error)) {
        return false;
    }
    QWidget* top = TopWidget();
    // With the window already gone no destroyed signal would come, and the loop below would never
    // end.
    if (!top) {
        return true;
    }
    QEventLoop loop;
    QObject::connect(top, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

ExuiControl* ExuiWindow::Find(const Text& layoutName) const
{
    for (ExuiControl* control : m_controls) {
        if (control->LayoutName() == layoutName) {
            return control;
        }
    }
    return nullptr;
}

WindowBoxEx* ExuiWindow::Box() const
{
    // The cast is unchecked: the first entry of the layout has to be a window box.
    return m_controls.empty() ? nullptr : static_cast<WindowBoxEx*>(m_controls.front());
}

QWidget* ExuiWindow::TopWidget() const
{
    return m_top.data();
}
