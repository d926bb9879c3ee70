/*
 * Turns a control kind into its name and a name back into its kind by searching one table from the
 * top, so the two directions cannot disagree. A kind or name that is not in the table gives an
 * empty text or no value, which callers have to expect.
 */
#include "common/exui/ControlType.h"

#include <array>
#include <utility>

namespace {

// A new kind needs a row here and a higher count. A count above the number of rows still compiles,
// but leaves rows with a null name.
constexpr std::array<std::pair<ControlType, const char*>, 21> kNames{{
    {ControlType::WindowBoxEx, "WindowBoxEx"},
    {ControlType::WindowEx, "WindowEx"},
    {ControlType::LabelEx, "LabelEx"},
    {ControlType::EditBoxEx, "EditBoxEx"},
    {ControlType::ButtonEx, "ButtonEx"},
    {ControlType::GroupBoxEx, "GroupBoxEx"},
    {ControlType::PictureBoxEx, "PictureBoxEx"},
    {ControlType::ComboBoxEx, "ComboBoxEx"},
    {ControlType::AdvancedGridEx, "AdvancedGridEx"},
    {ControlType::CheckBoxEx, "CheckBoxEx"},
    {ControlType::ToolBarEx, "ToolBarEx"},
    {ControlType::RadioBoxEx, "RadioBoxEx"},
    {ControlType::TabPanelEx, "TabPanelEx"},
    {ControlType::FilterPanelEx, "FilterPanelEx"},
    {ControlType::ScrollLayoutBoxEx, "ScrollLayoutBoxEx"},
    {ControlType::CalendarBoxEx, "CalendarBoxEx"},
    {ControlType::TreeListEx, "TreeListEx"},
    {ControlType::PageNavigBarEx, "PageNavigBarEx"},
    {ControlType::ProgressBarEx, "ProgressBarEx"},
    {ControlType::WebBrowserEx, "WebBrowserEx"},
    {ControlType::BarChartEx, "BarChartEx"},
}};

} // namespace

Text ControlTypeName(ControlType type)
{
    for (const auto& [kind, name] : kNames) {
        if (kind == type) {
            return Text(name);
        }
    }
    return Text();
}

std::optional<ControlType> ControlTypeFromName(const Text& name)
{
    for (const auto& [kind, kindName] : kNames) {
        if (name == Text(kindName)) {
            return kind;
        }
    }
    return std::nullopt;
}
