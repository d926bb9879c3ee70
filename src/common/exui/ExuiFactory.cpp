/*
 * Turns a ControlType into a newly made wrapper object that the caller owns. One process-wide
 * table maps a kind to the function that builds it; Create looks the kind up and runs that
 * function, and Register adds or swaps entries. Both reach the table under the same mutex, but the
 * building itself runs after the mutex is released.
 */
#include "common/exui/ExuiFactory.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/BarChartEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CalendarBoxEx.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PageNavigBarEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ProgressBarEx.h"
#include "common/exui/RadioBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "common/exui/WebBrowserEx.h"
#include "common/exui/WindowBoxEx.h"
#include "common/exui/WindowEx.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;

// Gives a captureless function that default-constructs Kind and hands it back as an ExuiControl,
// so Kind must derive from ExuiControl and need no constructor arguments.
template <typename Kind> ExuiFactory::Creator creatorOf()
{
    return [] { return std::unique_ptr<ExuiControl>(new Kind()); };
}

// The kinds of this folder.
std::map<ControlType, ExuiFactory::Creator>& creators()
{
    // Built on the first call, so a Register that runs during static start-up of another source
    // file still finds these entries present, and its own entry wins.
    static std::map<ControlType, ExuiFactory::Creator> table{
        {ControlType::WindowBoxEx, creatorOf<WindowBoxEx>()},
        {ControlType::WindowEx, creatorOf<WindowEx>()},
        {ControlType::LabelEx, creatorOf<LabelEx>()},
        {ControlType::EditBoxEx, creatorOf<EditBoxEx>()},
        {ControlType::ButtonEx, creatorOf<ButtonEx>()},
        {ControlType::GroupBoxEx, creatorOf<GroupBoxEx>()},
        {ControlType::PictureBoxEx, creatorOf<PictureBoxEx>()},
        {ControlType::ComboBoxEx, creatorOf<ComboBoxEx>()},
        {ControlType::CheckBoxEx, creatorOf<CheckBoxEx>()},
        {ControlType::ToolBarEx, creatorOf<ToolBarEx>()},
        {ControlType::RadioBoxEx, creatorOf<RadioBoxEx>()},
        {ControlType::TabPanelEx, creatorOf<TabPanelEx>()},
        {ControlType::FilterPanelEx, creatorOf<FilterPanelEx>()},
        {ControlType::ScrollLayoutBoxEx, creatorOf<ScrollLayoutBoxEx>()},
        {ControlType::CalendarBoxEx, creatorOf<CalendarBoxEx>()},
        {ControlType::PageNavigBarEx, creatorOf<PageNavigBarEx>()},
        {ControlType::ProgressBarEx, creatorOf<ProgressBarEx>()},
        {ControlType::WebBrowserEx, creatorOf<WebBrowserEx>()},
        {ControlType::BarChartEx, creatorOf<BarChartEx>()},
        {ControlType::AdvancedGridEx, creatorOf<AdvancedGridEx>()},
        {ControlType::TreeListEx, creatorOf<TreeListEx>()},
    };
    return table;
}

} // namespace

std::unique_ptr<ExuiControl> ExuiFactory::Create(ControlType type)
{
    // The function is copied out so that it can run without g_lock: std::mutex is not recursive,
    // and a control whose constructor called Create or Register would otherwise block on itself.
    Creator creator;
    {
        std::lock_guard lock(g_lock);
        const auto found = creators().find(type);
        if (found != creators().end()) {
            creator = found->second;
        }
    }
    // Empty both for a kind with no entry and for one registered with an empty function; calling
    // an empty std::function would throw.
    return creator ? creator() : nullptr;
}

void ExuiFactory::Register(ControlType type, Creator creator)
{
    std::lock_guard lock(g_lock);
    creators()[type] = std::move(creator);
}
