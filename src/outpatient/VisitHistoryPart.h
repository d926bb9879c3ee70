#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"
#include "common/TextArray.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/RecordLookUp.h"

#include <cstdint>
#include <vector>

class PageHost;
class ReplyTable;
class ServerReply;
class TabPanelEx;
class TreeListEx;
struct ConsultationState;
struct HistoryRecord;

// The visit history of the outpatient page's right column: the past visits of the patient being seen, two
// tree items each (a summary line and, below it, the visit's record drawn as a read-only sheet, 0 high until
// opened). A double click on a summary opens its record (fetched once, drawn once) or folds it again. The history
// and a past record fill the tree only as the answer to their own look-up; one that does not come is told, and the
// tree is never left frozen waiting for it.
class VisitHistoryPart
{
public:
    // `consultation`: the open visit, whose patient's history alone the tree shows.
    VisitHistoryPart(PageHost& host, const ConsultationState& consultation, TreeListEx& tree, TabPanelEx& panel);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);

    // Asks for the past visits of `patientId`, the patient `name` of the open visit.
    void AskHistory(const Text& patientId, const Text& name);
    // The open visit is closed: nothing asked for it is awaited any more.
    void Forget();

    // The patient's visits: the tree rebuilt with every visit folded, when the reply answers the open visit's
    // patient (a slow reply for a patient seen before fills nothing).
    void OnReply_outpatient_1012(const ServerReply& reply);
    // One visit's record, drawn into the detail item the reply names (once) and opened.
    void OnReply_outpatient_1013(const ServerReply& reply);
    int32_t OnTreeListItemDoubleClicked(const ControlEventArgs& args);

    // Entry k: the drawn height of visit k's detail item, "0" until drawn.
    TextArray historyDetailHeights;
    // The summary item last double-clicked.
    int32_t historyItemIndex = -1;
    // Entry k: the number of the record drawn into visit k's detail item; empty until drawn.
    TextArray loadedHistoryRecords;

private:
    int32_t panelWidth() const;
    void drawRecord(int32_t item, const HistoryRecord& sheet, int32_t width);
    void addText(int32_t item,
                 int32_t left,
                 int32_t top,
                 int32_t width,
                 int32_t height,
                 const ByteBuffer& font,
                 int32_t format,
                 const Text& text,
                 uint32_t colour);
    Text separatorLine(int32_t width) const;
    // The tree waits for a past record, frozen, until its answer has come or been given up.
    void holdTree();
    void releaseTree();

    PageHost& m_host;
    const ConsultationState& m_consultation;
    TreeListEx& m_tree;
    TabPanelEx& m_panel;
    ByteBuffer m_arrow;
    bool m_summaryElementsMade = false;
    // Entry k: the record number of visit k, as the tree's rows give it.
    std::vector<Text> m_recordNumbers;
    std::vector<bool> m_drawn;
    RecordLookUp m_historyLoad;
    Text m_historyName;
    RecordLookUp m_sheetLoad;
    // The detail item the double click on its way asked for.
    int32_t m_sheetItem = -1;
    bool m_treeHeld = false;
};
