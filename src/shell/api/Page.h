#pragma once

#include "common/Text.h"

#include <cstdint>
#include <vector>

class ControlActionTable;
class ExuiControl;
class ObjectStream;
class PageHost;
class ReplyTable;

// Control members bound by layout name. A page, or a part of a page, declares each control as
// `Bound<LabelEx> name{this, "layout name"};` and the window binds them all when it builds its layout.
class ControlSet
{
public:
    ControlSet() = default;
    virtual ~ControlSet() = default;
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;

    struct Binding
    {
        ExuiControl* control;
        Text layoutName;
    };
    void AddControl(ExuiControl& control, const char* layoutName);
    // A part's controls are bound with its page's.
    void AddPart(ControlSet& part);
    // Every binding of this set and of its parts.
    std::vector<Binding> Bindings() const;

private:
    std::vector<Binding> m_bindings;
    std::vector<ControlSet*> m_parts;
};

template <class Control> class Bound : public Control
{
public:
    Bound(ControlSet* owner, const char* layoutName) { owner->AddControl(*this, layoutName); }
};

// One page of the main window: its controls, state, reply handlers and control actions. The window creates
// the pages before it builds its layout, then asks each, in order, to register, to build once the working
// files exist, to lay itself out whenever the window is resized, and to act before the window closes.
class Page : public ControlSet
{
public:
    // `index` is the page container's page the page fills (0 home ... 8 management).
    Page(PageHost& host, int32_t index);
    ~Page() override;

    int32_t Index() const { return m_index; }

    virtual void RegisterActions(ControlActionTable& actions);
    virtual void RegisterReplies(ReplyTable& replies);
    // Calls that other pages' replies make on this page, by name.
    virtual void RegisterHandOvers(ReplyTable& handOvers);
    // Once the working files exist: bar items, list columns and the start state of the controls.
    virtual void Build();
    // After the window has been resized: `current` when this page is the one shown.
    virtual void Layout(bool current);
    // The main navigation bar has just shown this page to a logged-in user: lay it out and send the requests
    // that fill it. The default lays the page out and sends nothing.
    virtual void Enter();
    // The person has just logged in: send the requests of the lists the page keeps from then on, whatever page is
    // shown. The default sends nothing.
    virtual void LoggedIn();
    // The window is about to close; the client still runs.
    virtual void BeforeClose();

    // The page's value members, for the window's copy and stream (the window calls them in page order).
    virtual void WriteValues(ObjectStream& stream) const;
    virtual void ReadValues(ObjectStream& stream);
    // `source` is the same page of another window.
    virtual void CopyValuesFrom(const Page& source);

protected:
    PageHost& host() const { return m_host; }

private:
    PageHost& m_host;
    int32_t m_index;
};
