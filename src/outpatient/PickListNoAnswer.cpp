/*
 * Shows an unanswered search inside the pick list itself, by means of an extra text element in
 * column 0. Prepare adds and formats that element once the columns stand, Show empties the list
 * and writes the text into one merged row, and Shown recognises that state from the row count and
 * the text, so no flag is kept.
 */
#include "outpatient/PickListNoAnswer.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "core/AppGlobals.h"
#include "outpatient/PickListKeys.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/SearchAnswer.h"

#include <algorithm>

namespace {

// Element 0 of column 0 is the first column's own text; the telling is the element after it.
constexpr int32_t kToldElement = 1;
constexpr int32_t kToldMargin = 10;
constexpr uint32_t kToldColour = 0xFFFF8000u;

} // namespace

namespace PickListNoAnswer {

void Prepare(AdvancedGridEx& list, int32_t rowHeight)
{
    // The text is fitted to the columns as they are now, less a margin on both sides: columns
    // adding up to 660 give a text 640 wide.
    int32_t width = 0;
    for (int32_t column = 0; column < list.GetColumnCount(); ++column) {
        width += list.GetColumnWidth(column);
    }
    // Show and Shown address the element by its fixed index 1, so an element that lands elsewhere
    // is not formatted.
    if (ControlInsertElement(list, 0, -1, 1) != kToldElement) {
        return;
    }
    ControlSetElementAttribute_Text(list,
                                    0,
                                    kToldElement,
                                    kToldMargin,
                                    0,
                                    std::max(width - 2 * kToldMargin, 0),
                                    rowHeight,
                                    fontYaHei16,
                                    PageTemplates::kLeftMiddle);
}

void Show(AdvancedGridEx& list, int32_t rowHeight)
{
    list.LockUpdate();
    PickListKeys::OfferNothing(list);
    // The row goes in after OfferNothing has cut the list to its header, so it becomes row 1,
    // where Shown looks for it.
    const int32_t row = list.InsertItem(-1, 1, 0, rowHeight);
    if (row >= 0) {
        list.MergeCell(row, 0, row, list.GetColumnCount() - 1);
        ControlSetElementData_Text(list,
                                   kCellElement,
                                   row,
                                   0,
                                   kToldElement,
                                   ElementProperty::kAll,
                                   1,
                                   0,
                                   SearchAnswer::NoAnswerText(),
                                   kToldColour);
    }
    list.UnlockUpdate();
}

bool Shown(const AdvancedGridEx& list)
{
    return list.GetItemCount() == 2
           && ControlGetElementData_Text(list, kCellElement, 1, 0, kToldElement) == SearchAnswer::NoAnswerText();
}

} // namespace PickListNoAnswer
