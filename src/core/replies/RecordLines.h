#pragma once

#include "common/Text.h"
#include "common/TextArray.h"

#include <array>

// The lists a stored medical record carries as texts, read one way by the outpatient editor, the visit history,
// the patients page's record view, the desks and the print sheets: the fee items of "project_1" (a JSON text per
// item, each followed by "|"), the herbs of "project_2" (a JSON text per herb, each followed by "//") and the
// usage instructions of "project_2_med_instr". A list is cut only at its whole separator outside the JSON
// strings, so a "|", "/" or "//" in an item's or a herb's text stays in its line; the pieces are trimmed and
// empty ones dropped (the separator after the last line adds nothing).
namespace RecordLines {

TextArray FeeLines(const Text& feeItems);
TextArray HerbLines(const Text& herbs);
// "1" to "5" of the usage instructions, the JSON text of "project_2_med_instr" (doses per day, times per day,
// amount per take, when to take it, the doctor's advice); a text that does not parse reads as five empty texts.
std::array<Text, 5> Usage(const Text& instructions);

} // namespace RecordLines
