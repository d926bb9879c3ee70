#pragma once

#include "common/Text.h"

// The draft of the open record in data/waiting_list_chart.ini: one section per medical-record number, so that
// a record can be rebuilt from what was typed even when the client stops before it is saved.
namespace RecordDraft {

// The draft file under the program's folder.
Text Path();
// Whether the record number can name a section: it may not be empty nor hold "]", CR, LF or NUL, which would
// end the section's name or start a line of its own.
bool IsSection(const Text& recordNumber);
// The key of the section; empty when the number names no section or the key is missing.
Text Read(const Text& recordNumber, const Text& key);
// Writes the key; false when the number names no section or the write failed.
bool Write(const Text& recordNumber, const Text& key, const Text& value);
// A typed text as the draft keeps it: every line break (CR LF, a lone CR or a lone LF) becomes "//".
Text FromTyped(const Text& typed);

} // namespace RecordDraft
