#pragma once

#include "common/Text.h"

#include <optional>

// The kinds of the kit. The layout names a control's kind by these names.
enum class ControlType
{
    WindowBoxEx,
    WindowEx,
    LabelEx,
    EditBoxEx,
    ButtonEx,
    GroupBoxEx,
    PictureBoxEx,
    ComboBoxEx,
    AdvancedGridEx,
    CheckBoxEx,
    ToolBarEx,
    RadioBoxEx,
    TabPanelEx,
    FilterPanelEx,
    ScrollLayoutBoxEx,
    CalendarBoxEx,
    TreeListEx,
    PageNavigBarEx,
    ProgressBarEx,
    WebBrowserEx,
    BarChartEx,
};

Text ControlTypeName(ControlType type);
std::optional<ControlType> ControlTypeFromName(const Text& name);
