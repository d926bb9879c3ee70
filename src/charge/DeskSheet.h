#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/replies/ChargeReplies.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

class AdvancedGridEx;
class ExuiControl;
class PageHost;
class PictureBoxEx;

// What the charge page and the pharmacy share: the queue on the left, the sheet grid of the open visit and
// the status stamps over it.
namespace DeskSheet {

constexpr int32_t kRowHeight = 45;
constexpr int32_t kAdviceOffset = 49;
constexpr int32_t kBoxOffset = 99;

// Builds the eight columns and the header row of a sheet grid as wide as its box, once: a grid that has rows
// already keeps them. The pharmacy's name column is `nameNumerator` 280 less one pixel, the charge page's 270.
void BuildSheetHeader(AdvancedGridEx& grid, int32_t boxWidth, int32_t nameNumerator, int32_t nameAdjust);

// The patient's name of the visit of that record number in a queue's rows (their JSON texts), for a notice; the
// patient of that record number when the queue does not hold the visit.
Text PatientOfVisit(const TextArray& rows, const Text& recordNumber);

// Refills a queue with its visits; no row stays picked.
void FillQueue(AdvancedGridEx& grid, const std::vector<QueueRow>& rows);
// The queue row of the visit of that record number; none for an empty number or a visit the queue does not hold.
std::optional<size_t> RowOfVisit(const std::vector<QueueRow>& rows, const Text& recordNumber);
// Every row in its status colours, the picked one in white.
void RecolourQueue(AdvancedGridEx& grid, int32_t pickedRow, QueueDesk desk);

// Replaces the sheet grid's lines below its header.
void FillSheetLines(AdvancedGridEx& grid, const std::vector<SheetLine>& lines);
// Fits the sheet grid to its lines, the usage and advice lines below it and the box around them.
void FitSheet(AdvancedGridEx& grid, ExuiControl& usage, ExuiControl& advice, ExuiControl& box);

// Shows `shown` (none: no stamp) at the sheet's stamp place and hides the other stamps of the page.
void Stamp(PictureBoxEx* shown,
           std::initializer_list<PictureBoxEx*> all,
           const ExuiControl& scrollBox,
           const ExuiControl& actionBar);

// What the desk says about a visit's sheet: its detail reply failed (no sheet), or the visit has no line for this
// desk to charge or dispense. Empty when there is nothing to say.
Text SheetNotice(const std::optional<VisitSheet>& sheet, QueueDesk desk);

// Takes a sheet that cannot be worked on off the page: its bar, the sheet and the stamps hidden, the page's hint shown
// and no queue row picked, so no empty bill is left on the screen to charge or dispense.
void WithdrawSheet(AdvancedGridEx& queue,
                   QueueDesk desk,
                   ExuiControl& hint,
                   std::initializer_list<ExuiControl*> sheetControls);

// A notice of the desk page `page`, in its panel `mode`: shown now while the page is in view; else kept in `untold`
// and shown by TellUntold when the person comes back to the page.
void Tell(PageHost& host, int32_t page, int32_t mode, const Text& text, Text& untold);
void TellUntold(PageHost& host, int32_t mode, Text& untold);

} // namespace DeskSheet
