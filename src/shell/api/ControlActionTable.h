#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

class ExuiControl;

// The events of the main window's controls that reach a handler, by role (one per bound kind and event).
enum class ControlEventKind
{
    LabelClicked,
    ButtonClicked,
    PictureBoxClicked,
    EditBoxKeyDown,
    EditBoxFocusChanged,
    EditBoxTextChanged,
    ComboBoxClicked,
    ComboBoxItemSelected,
    ComboBoxTextChanged,
    GridElementClicked,
    GridKeyDown,
    GridItemSelected,
    GridItemDoubleClicked,
    CheckBoxClicked,
    CheckBoxCheckChanged,
    ToolBarButtonSelected,
    RadioBoxChecked,
    FilterPanelValue,
    ScrollBoxOwnEvent,
    CalendarDateChanged,
    TreeListItemSelected,
    TreeListItemDoubleClicked,
    PageNavigBarClicked,
    // A group box's size changed (common event 9: width, height).
    GroupBoxResized,
    Count,
};

// What a handler is given besides its sender: the kit's event number and the event values (four for a
// control event, eight for a grid cell's element event).
struct ControlEventArgs
{
    int32_t eventNumber = 0;
    std::array<int32_t, 8> values{};
};

// The main window's table from (control, event) to its action. Each page adds the rows of its own controls;
// the window's one entry per kind and event looks its sender up here instead of comparing it with every
// member. A control without a row is not served: its handler returns 0.
class ControlActionTable
{
public:
    using Action = std::function<int32_t(const ControlEventArgs& args)>;

    // Adds or replaces the action of `control` for `kind`.
    void Add(ControlEventKind kind, const ExuiControl& control, Action action);
    // A row that calls a named member function of its page.
    template <class Owner>
    void Add(ControlEventKind kind,
             const ExuiControl& control,
             Owner* owner,
             int32_t (Owner::*method)(const ControlEventArgs& args))
    {
        Add(kind, control, [owner, method](const ControlEventArgs& args) { return (owner->*method)(args); });
    }
    // The action of `control` for `kind`, or null.
    const Action* Find(ControlEventKind kind, const ExuiControl* control) const;
    size_t RowCount() const;
    void Clear();

private:
    std::array<std::unordered_map<const ExuiControl*, Action>, static_cast<size_t>(ControlEventKind::Count)> m_rows;
};
