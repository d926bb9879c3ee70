/*
 * Answers which row Enter picks by reading the list and its search box afresh on each call,
 * keeping no state itself.
 */
#include "shell/api/PickListEnter.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/EditBoxEx.h"

namespace PickListEnter {

std::optional<int32_t> Row(const AdvancedGridEx& list, const EditBoxEx& box)
{
    if (!list.GetVisual() || box.GetAttribute(EditBoxEx::kText).ToText().IsEmpty()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(list.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt());
}

} // namespace PickListEnter
