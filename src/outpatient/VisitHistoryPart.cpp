/*
 * Fills a tree with a patient's past visits and draws one visit's record into it on a double
 * click. AskHistory sends the request, OnReply_outpatient_1012 rebuilds the tree, a double click
 * asks for one record, and OnReply_outpatient_1013 draws it or reopens what was drawn. Visit k
 * stands at tree items 2k and 2k+1 and at entry k of the height, record, number and drawn lists,
 * so the tree and these lists have to be cleared and filled together. From a record request until
 * its answer, its giving up or Forget, the tree stays locked.
 */
#include "outpatient/VisitHistoryPart.h"

#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiMeasure.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/TreeListEx.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/replies/RecordHistory.h"
#include "outpatient/ConsultationState.h"
#include "shell/api/PageHost.h"
#include "shell/api/ReplyTable.h"

#include <cmath>

namespace {

constexpr uint32_t kBlue = 0xFF0088FF;
constexpr uint32_t kGrey = 0xFF606060;
constexpr uint32_t kLightGrey = 0xFFC0C0C0;
constexpr int32_t kSummaryHeight = 40;
// A detail item higher than this is open.
constexpr int32_t kOpenHeight = 50;
// The kit's text formats of the sheet: left, centred, right and top, right.
constexpr int32_t kLeft = 1;
constexpr int32_t kCentred = 4;
constexpr int32_t kRightTop = 6;
constexpr int32_t kRight = 7;

// The height of a text laid out at `width` in whole pixels; 20 for a text that takes none.
int32_t textHeight(const Text& text, const ByteBuffer& font, int32_t width)
{
    // The width is the limit the text wraps at, so it has to be the width of the element that will
    // show the text. The height is rounded down: 41.7 gives 41.
    const ExuiRectF box = RexMeasureStringEx(text, font, 0, 0, width, 0, 0);
    const auto height = static_cast<int32_t>(std::floor(box.bottom - box.top));
    return height > 0 ? height : 20;
}

// The status the day's list gives the visit; empty for a visit of an earlier day.
Text dayStatusOf(const Text& recordNumber)
{
    // Parses the cached rows one by one until the number matches. An empty number matches nothing,
    // otherwise it would take the status of the first row that has no number.
    for (size_t i = 0; i < visitRows.Count(); ++i) {
        JsonObject row;
        row.Parse(visitRows.Get(i));
        if (!recordNumber.IsEmpty() && row.GetString("medical_record_number") == recordNumber) {
            return row.GetString("reception_status_data");
        }
    }
    return Text();
}

} // namespace

VisitHistoryPart::VisitHistoryPart(PageHost& host,
                                   const ConsultationState& consultation,
                                   TreeListEx& tree,
                                   TabPanelEx& panel)
    : m_host(host)
    , m_consultation(consultation)
    , m_tree(tree)
    , m_panel(panel)
    , m_historyLoad(host, "outpatient_1012")
    , m_sheetLoad(host, "outpatient_1013")
{
    // The callback reads m_historyName when it runs, so the notice names the patient asked for
    // last.
    m_historyLoad.OnNoAnswer(
        [this] { m_host.ShowNotice(Text("没有读到") + m_historyName + "的历史病历，请再点一次该患者。", 2); });
    // The tree is thawed before the notice, since no reply will come to do it.
    m_sheetLoad.OnNoAnswer([this] {
        releaseTree();
        m_host.ShowNotice(Text("没有读到这次就诊的病历，请再双击一次。"), 2);
    });
}

void VisitHistoryPart::AskHistory(const Text& patientId, const Text& name)
{
    // Set before Ask, because the no-answer notice of this look-up reads it.
    m_historyName = name;
    m_historyLoad.Ask(patientId, [&] { Request_outpatient_1012(patientId); });
}

void VisitHistoryPart::Forget()
{
    // Both look-ups are ended before the tree is released, and the rows already in the tree are
    // left as they are.
    m_historyLoad.Done();
    m_sheetLoad.Done();
    releaseTree();
}

void VisitHistoryPart::holdTree()
{
    // The flag keeps lock and unlock paired: two double clicks before an answer lock once, and the
    // one release that follows unlocks once.
    if (!m_treeHeld) {
        m_treeHeld = true;
        m_tree.LockUpdate();
    }
}

void VisitHistoryPart::releaseTree()
{
    if (m_treeHeld) {
        m_treeHeld = false;
        m_tree.UnlockUpdate();
    }
}

void VisitHistoryPart::RegisterActions(ControlActionTable& actions)
{
    actions.Add(
        ControlEventKind::TreeListItemDoubleClicked, m_tree, this, &VisitHistoryPart::OnTreeListItemDoubleClicked);
}

void VisitHistoryPart::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_1012", this, &VisitHistoryPart::OnReply_outpatient_1012);
    replies.Add("outpatient_1013", this, &VisitHistoryPart::OnReply_outpatient_1013);
}

int32_t VisitHistoryPart::panelWidth() const
{
    // Read anew for each rebuild and each drawing, so the columns follow the panel's present
    // width.
    return m_panel.GetWidth() - 2;
}

void VisitHistoryPart::OnReply_outpatient_1012(const ServerReply& reply)
{
    // Two tests: the reply has to belong to the look-up on its way, and its patient has to be the
    // one now open. A reply that fails either leaves the look-up waiting.
    if (!m_historyLoad.Answers(reply) || !reply.Answers(m_consultation.currentPatientId)) {
        return;
    }
    // Ended before parsing, so a reply that cannot be read also ends the wait; the tree then keeps
    // its old rows.
    m_historyLoad.Done();
    const auto rows = ParseVisitHistory(reply);
    if (!rows) {
        return;
    }
    const int32_t p = panelWidth();
    // The arrow picture is fetched at the first history and kept for later ones.
    if (m_arrow.IsEmpty()) {
        m_arrow = m_host.ListPicture(503);
    }
    // From here to the end of the loop the tree and its lists are out of step, so nothing in
    // between may return early.
    historyDetailHeights.Clear();
    m_tree.LockUpdate();
    DeleteItem_TreeListEx(m_tree, -1, 0);
    visitHistoryRows.Clear();
    // The new items hold no record yet, so every visit can be opened and drawn again.
    loadedHistoryRecords.Clear();
    m_recordNumbers.clear();
    m_drawn.clear();
    // The four summary elements serve every summary item and are inserted once; without the flag
    // each rebuild would add four more. Their places are set again each time, as the width may
    // have changed.
    if (!m_summaryElementsMade) {
        ControlInsertElement(m_tree, 0, 0, 4);
        m_summaryElementsMade = true;
    }
    // The columns are laid out from the right edge. With p = 500 the diagnosis takes 0 to 260, the
    // doctor 270 to 330, the date 340 to 470 and the arrow 470 to 500.
    ControlSetElementAttribute_Text(m_tree, 0, 0, 0, 5, p - 240, 30, fontYaHei16, kLeft);
    ControlSetElementAttribute_Text(m_tree, 0, 1, p - 230, 5, 60, 30, fontYaHei16, kLeft);
    ControlSetElementAttribute_Text(m_tree, 0, 2, p - 160, 5, 130, 30, fontYaHei16, kCentred);
    ControlSetElementAttribute_Imsge(m_tree, 0, 3, p - 30, 5, 30, 30);
    for (const VisitHistoryRow& row : *rows) {
        visitHistoryRows.Add(row.text);
        // The summary goes in first and its detail item, 0 high, right after it. That order makes
        // even indexes summaries and odd ones details, which the double click and the record reply
        // rely on.
        const int32_t item = InsertItem_TreeListEx(m_tree, -1, Text(), kGrey, p, kSummaryHeight);
        ControlSetElementData_Text(m_tree, kCellElement, item, 0, 0, ElementProperty::kAll, 0, 0, row.diagnosis, kBlue);
        ControlSetElementData_Text(m_tree, kCellElement, item, 0, 1, ElementProperty::kAll, 0, 0, row.doctor, kGrey);
        ControlSetElementData_Text(m_tree, kCellElement, item, 0, 2, ElementProperty::kAll, 0, 0, row.date, kGrey);
        ControlSetElementData_Imsge(m_tree, kCellElement, item, 0, 3, ElementProperty::kAll, m_arrow);
        InsertItem_TreeListEx(m_tree, -1, Text(), kGrey, p, 0);
        // One entry per visit in each list, added even though nothing is drawn yet, so that index
        // / 2 finds the visit.
        historyDetailHeights.Add(Text("0"));
        loadedHistoryRecords.Add(Text());
        m_recordNumbers.push_back(row.recordNumber);
        m_drawn.push_back(false);
    }
    m_tree.UnlockUpdate();
}

int32_t VisitHistoryPart::OnTreeListItemDoubleClicked(const ControlEventArgs& args)
{
    const int32_t index = args.values[0];
    historyItemIndex = index;
    // A detail item only remembers the click; an index the tree does not hold opens nothing.
    if (index < 0 || index % 2 != 0 || index + 1 >= m_tree.GetItemCount()) {
        return 0;
    }
    // An open detail is folded without a request. Opening it again asks the server once more, and
    // the reply handler then reuses the drawing.
    if (GetItemSize_TreeListEx(m_tree, index + 1) > kOpenHeight) {
        SetItemSize_TreeListEx(m_tree, index + 1, 0);
        return 0;
    }
    // Item 4 is the summary of visit 2, and its detail is item 5.
    const auto visit = static_cast<size_t>(index / 2);
    const Text number = visit < m_recordNumbers.size() ? m_recordNumbers[visit] : Text();
    // Its answer thaws the tree whatever its outcome, and so does giving it up.
    holdTree();
    // Noted before asking, because the reply handler takes its target from here and not from the
    // reply.
    m_sheetItem = index + 1;
    // When Ask returns false the tree held just above is let go at once.
    if (!m_sheetLoad.Ask(number, [&] { Request_outpatient_1013(number, index + 1); })) {
        releaseTree();
    }
    return 0;
}

// Only the answer for the visit double-clicked last: one for a visit asked before fills nothing.
void VisitHistoryPart::OnReply_outpatient_1013(const ServerReply& reply)
{
    if (!m_sheetLoad.Answers(reply)) {
        return;
    }
    // The wait is ended and the tree thawed before any of the returns below, so a failed or
    // outdated record cannot leave it locked.
    m_sheetLoad.Done();
    releaseTree();
    const HistoryRecord sheet = ParseHistoryRecord(reply);
    // The reply answers the double click on its way: its record goes to the detail item that click asked for, whatever
    // item and number the reply names or leaves out.
    const int32_t item = m_sheetItem;
    // Read after Done, so this relies on the look-up keeping its number once it is done.
    const Text& number = m_sheetLoad.Record();
    // Only an odd index inside the tree is a detail item: item 5 gives visit 2, while -1 or an
    // even index is refused.
    const bool detailItem = item > 0 && item % 2 == 1 && item < m_tree.GetItemCount();
    const auto visit = static_cast<size_t>(detailItem ? item / 2 : 0);
    // A failed record draws nothing and marks nothing as drawn; the selection goes to the item
    // double-clicked last, if the tree still has it.
    if (!sheet.succeeded) {
        if (historyItemIndex >= 0 && historyItemIndex < m_tree.GetItemCount()) {
            SetItemSelected_TreeListEx(m_tree, historyItemIndex, 1);
        }
        return;
    }
    // The tree rebuilt since (another patient's) holds another record there: nothing is drawn.
    if (!detailItem || visit >= m_recordNumbers.size() || number != m_recordNumbers[visit]) {
        return;
    }
    // The elements of an earlier drawing are still there, so the item just gets its stored height
    // back. Drawing again would insert a second set.
    if (m_drawn[visit] && loadedHistoryRecords.Get(visit) == number) {
        SetItemSize_TreeListEx(m_tree, item, static_cast<int32_t>(historyDetailHeights.Get(visit).ToInt64()));
        return;
    }
    // Number and flag are set together, as the test above needs both to recognise a drawn record.
    loadedHistoryRecords.Set(visit, number);
    m_drawn[visit] = true;
    m_tree.LockUpdate();
    drawRecord(item, sheet, panelWidth());
    m_tree.UnlockUpdate();
    SetItemSelected_TreeListEx(m_tree, item - 1, 1);
}

void VisitHistoryPart::addText(int32_t item,
                               int32_t left,
                               int32_t top,
                               int32_t width,
                               int32_t height,
                               const ByteBuffer& font,
                               int32_t format,
                               const Text& text,
                               uint32_t colour)
{
    // Each text gets an element of its own, appended at the end, and the index returned is used
    // for both its place and its content. The content is set for this item alone.
    const int32_t element = ControlInsertElement(m_tree, 0, -1, 1);
    ControlSetElementAttribute_Text(m_tree, 0, element, left, top, width, height, font, format);
    ControlSetElementData_Text(m_tree, kCellElement, item, 0, element, ElementProperty::kAll, 0, 0, text, colour);
}

Text VisitHistoryPart::separatorLine(int32_t width) const
{
    const ExuiRectF dash = RexMeasureStringEx(Text("-"), fontYaHei12, 0, 0, 0, 0, 0);
    const auto dashWidth = static_cast<int32_t>(std::floor(dash.right - dash.left));
    // A font that gives "-" no width still draws a line across: one dash per three pixels.
    const int32_t count = dashWidth > 0 ? 2 * (width / dashWidth) : width / 3;
    // A negative width would turn into a huge length in the conversion to size_t, hence the floor
    // at 0.
    return Text(std::u16string(static_cast<size_t>(std::max(0, count)), u'-'));
}

// Lays the sheet out from top to bottom: y is the top of the next line, and each block moves it on
// by the room it takes. The final y gives the item its height, so a block added here has to
// advance y too.
void VisitHistoryPart::drawRecord(int32_t item, const HistoryRecord& sheet, int32_t p)
{
    const Text line = separatorLine(p);
    auto separator = [&](int32_t top) { addText(item, 5, top, p + 5, 5, fontYaHei12, kLeft, line, kLightGrey); };

    const int32_t background = ControlInsertElement(m_tree, 0, -1, 1);
    ControlSetElementAttribute_Button(m_tree, 0, background, -1, -1, p, 600, m_host.ElementSkin(509), ByteBuffer());
    ControlSetElementData_Button(m_tree, kCellElement, item, 0, background, ElementProperty::kAll, 0, 0, Text(), 0);
    addText(item, 5, 5, p, 30, fontYaHei14, kLeft, Text("[病历信息]"), kGrey);

    int32_t y = 40;
    for (const auto& [caption, text] : sheet.modules) {
        // Measured at the width its element gets. The caption stands beside it, and the next
        // module starts 15 pixels below: a text 20 high at y = 40 puts the next at 75.
        const int32_t h = textHeight(text, fontYaHei14, p - 95);
        addText(item, 5, y, 80, 30, fontYaHei14, kRightTop, caption + ":", kGrey);
        addText(item, 90, y, p - 95, h, fontYaHei14, kLeft, text, kGrey);
        y += h + 15;
    }
    separator(y - 10);
    addText(item, 5, y, p, 30, fontYaHei14, kLeft, Text("[中药处方]"), kGrey);

    // Three columns with gaps of 5: p = 500 gives a width of 160 and columns at 5, 170 and 335.
    const int32_t herbWidth = (p - 20) / 3;
    int32_t x = 5;
    for (size_t i = 0; i < sheet.herbLines.size(); ++i) {
        // Also true for the first herb, which moves the row below the heading. Four herbs make two
        // rows, the fourth alone at the left.
        if (i % 3 == 0) {
            x = 5;
            y += 30;
        }
        addText(item, x, y, herbWidth, 30, fontYaHei12, kLeft, sheet.herbLines[i], kGrey);
        x += herbWidth + 5;
    }
    // Steps past the last herb row, or past the heading when there are no herbs.
    y += 30;
    addText(item, 5, y, p, 30, fontYaHei12, kLeft, sheet.usage, kGrey);
    y += 30;
    separator(y);
    y += 10;
    addText(item, p - 110, y, 100, 30, fontYaHei14, kRight, "¥ " + sheet.prescriptionAmount, kGrey);
    addText(item, 5, y, 100, 30, fontYaHei14, kLeft, "共 " + sheet.doseCount + " 剂", kGrey);
    y += 30;
    separator(y);
    y += 5;
    addText(item, 5, y, p, 30, fontYaHei14, kLeft, Text("医嘱事项"), kGrey);
    y += 30;
    addText(item, 5, y, p, textHeight(sheet.advice, fontYaHei14, p - 95), fontYaHei14, kLeft, sheet.advice, kGrey);
    y += 30;
    separator(y);
    y += 5;
    // The amount's wording depends on the visit's status in the day's list, which is looked up now
    // and is empty for a visit that is not in it.
    addText(item,
            p - 130,
            y,
            120,
            30,
            fontYaHei14,
            kRight,
            HistoryAmountText(sheet.chargeAmount, dayStatusOf(sheet.recordNumber)),
            kGrey);
    addText(item, 5, y, 150, 30, fontYaHei14, kLeft, "就诊时间：" + sheet.visitDate, kGrey);
    y += 30;
    separator(y);

    const int32_t height = y + 10;
    SetItemSize_TreeListEx(m_tree, item, height);
    // Kept as text for the next opening, which reads it back as a number; item 5 writes entry 2.
    historyDetailHeights.Set(static_cast<size_t>(item / 2), Text::FromInt(height));
}
