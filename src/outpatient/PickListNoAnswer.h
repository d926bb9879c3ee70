#pragma once

#include <cstdint>

class AdvancedGridEx;

// The consultation form's pick lists tell a search that the clinic did not answer in its bound (or that could not
// leave) in the list itself, one row across its columns under the header: an empty list would read as "nothing
// matches". The row is no match: nothing picks it, and the next text typed asks again and clears it.
namespace PickListNoAnswer {

// The rows of the patient, fee-item and address lists (the herb list's are lower).
constexpr int32_t kRowHeight = 45;

// Gives the list, once its columns are built, the element that tells it: a text of column 0 as wide as all the
// columns, drawn only in the row that tells, which spans them.
void Prepare(AdvancedGridEx& list, int32_t rowHeight);
// The list offers nothing and tells that its search got no answer, below its header row.
void Show(AdvancedGridEx& list, int32_t rowHeight);
// The list tells that its search got no answer.
bool Shown(const AdvancedGridEx& list);

} // namespace PickListNoAnswer
