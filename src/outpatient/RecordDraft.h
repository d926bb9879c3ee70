#pragma once

#include "common/Text.h"

#include <cstddef>

class ExuiControl;
struct ConsultationState;

// The draft of the open visits in data/waiting_list_chart.ini: one section per medical-record number, so that what
// was typed can be brought back when the client stops before the visit is saved. The record a save or a finish sends
// is built from the form, never from the draft. The draft holds the open visits only: a visit's section goes once the
// clinic has its finish or its deletion, and sections of visits left open elsewhere do not pile up (Open).
namespace RecordDraft {

// The most visits the draft keeps a section of: the one being opened and those begun last before it.
constexpr size_t kMostVisits = 20;

// The draft file under the program's folder.
Text Path();
// Whether the record number can name a section: it may not be empty nor hold "]", CR, LF or NUL, which would
// end the section's name or start a line of its own.
bool IsSection(const Text& recordNumber);
// Readies the draft for the visit being opened. A draft over the settings bound (a version that let it grow) is moved
// aside, once, to "data/waiting_list_chart.ini.too-large" (a number added when that name is taken; told in the
// program's log) and a fresh one begun. Of the other visits only the sections begun last (in file order) stay, so
// that with the opened one there are at most kMostVisits. False when the draft is there but cannot be read (a
// folder in its place, a failing disk).
bool Open(const Text& recordNumber);
// The key of the section; empty when the number names no section, the key is missing or the draft cannot be read.
Text Read(const Text& recordNumber, const Text& key);
// Writes the key (the file only when the value changed); false when the number names no section or the write failed
// or was refused.
bool Write(const Text& recordNumber, const Text& key, const Text& value);
// Drops the visit's section: the clinic has its finished or deleted visit. False when the draft could not be
// rewritten.
bool Forget(const Text& recordNumber);
// A typed text as the draft keeps it: every line break (CR LF, a lone CR or a lone LF) becomes "//".
Text FromTyped(const Text& typed);

enum class Trouble
{
    Read,
    Write
};
// Tells the person, once for each opening of a visit, that the open visit's draft could not be read or written, in
// a notice over `over`; the record still goes as the form shows it. Nothing with no visit open.
void Tell(ConsultationState& state, Trouble trouble, ExuiControl& over);

} // namespace RecordDraft
