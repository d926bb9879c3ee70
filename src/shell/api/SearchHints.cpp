/*
 * Registers two handlers that show or hide the hint by the box's focus and text; both capture the
 * controls by reference, so box and hint must outlive them.
 */
#include "shell/api/SearchHints.h"

#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/LabelEx.h"
#include "shell/api/ControlActionTable.h"

void AddSearchHint(ControlActionTable& actions, EditBoxEx& box, LabelEx& hint)
{
    actions.Add(ControlEventKind::LabelClicked, hint, [&box, &hint](const ControlEventArgs&) {
        hint.SetVisual(false);
        box.SetFocus();
        SetInsertCursor_EditBoxEx(box, 0);
        return 0;
    });
    actions.Add(ControlEventKind::EditBoxFocusChanged, box, [&box, &hint](const ControlEventArgs& args) {
        if (args.values[0] == ExuiCommonEvent::kFocusReceived) {
            // Leaving the box brings the hint back only when it is empty: with "ab" typed, it
            // stays hidden.
            hint.SetVisual(false);
        } else if (args.values[0] == ExuiCommonEvent::kFocusLost
                   && box.GetAttribute(EditBoxEx::kText).ToText().IsEmpty()) {
            hint.SetVisual(true);
        }
        return 0;
    });
}
