// The record modules of the consultation form: laid out from the record template or from a stored record,
// and the symptom words offered for three of them.
#include "common/IniFile.h"
#include "common/exui/ElementHost.h"
#include "common/platform/BoundedFile.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/replies/OutpatientVisits.h"
#include "outpatient/ConsultationForm.h"
#include "outpatient/ConsultationState.h"
#include "outpatient/RecordDraft.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/TextHelpers.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace PageTemplates;

namespace {

constexpr int32_t kCaptionWidth = 100;
constexpr int32_t kModuleRowHeight = 45;
constexpr uint32_t kCaptionColour = 0xFF606060;
constexpr uint32_t kModuleTextColour = 0xFF000000;
constexpr int32_t kPickColumnWidth = 99;
constexpr int32_t kPickRowHeight = 30;
constexpr uint32_t kPickHeadingColour = 0xFF008000;
constexpr uint32_t kPickWordColour = 0xFF000000;

// Line breaks have two forms here: the grid holds CR LF, while drafts and stored records hold
// "//". Text read from either of those is converted before it enters a cell.
const Text kLineBreak("\r\n");

// The grid itself holds the module texts shown on the form, so captions (column 0) and texts
// (column 1) are read back from its cells rather than from a separate list.
Text cellText(const AdvancedGridEx& grid, int32_t row, int32_t column)
{
    return ControlGetElementData_Text(grid, kCellElement, row, column, 0);
}

// The captions of the template's sections, in file order: the file is read as bytes in the ANSI code page, and
// a line's heading runs from its first "[" to the next "]".
std::vector<Text> templateCaptions(const Text& path)
{
    const BoundedFile::Result read = BoundedFile::Read(ProgramFolder::ToNative(path), BoundedFile::kMostSettingsBytes);
    // Both bracket forms end up as the full-width pair, so a heading written "[主诉]" and one
    // written "【主诉】" give the same caption.
    const Text text = Text::FromAnsi(read.bytes).Replaced(Text("["), Text("【")).Replaced(Text("]"), Text("】"));
    std::vector<Text> captions;
    size_t from = 0;
    while (from < text.Length()) {
        size_t end = text.Find(Text("\n"), from);
        // A last line with no newline runs to the end of the text; `from` then passes the length
        // and the loop stops.
        if (end == Text::npos) {
            end = text.Length();
        }
        const Text line = text.Mid(from, end - from);
        from = end + 1;
        const size_t open = line.Find(Text("【"));
        // A line without a closed pair, such as a plain key=value line, names no section. The
        // closing bracket is sought only after the opening one, so a stray "】" earlier in the line
        // does not count.
        if (open == Text::npos || line.Find(Text("】"), open + 1) == Text::npos) {
            continue;
        }
        const size_t close = line.Find(Text("】"), open + 1);
        // A bracket takes one position, so with "【" at 0 and "】" at 3 the caption is the 2
        // characters from position 1. Anything after the closing bracket, a carriage return
        // included, is left out.
        captions.push_back(line.Mid(open + 1, close - open - 1));
    }
    return captions;
}

// One block of the pick list. The first text is the heading and must carry "【", by which it gets
// the heading colour; `separator` is the height of the empty row that closes the block.
struct PickGroup
{
    std::vector<const char*> texts;
    int32_t separator;
};

// The tables are function statics, built on the first call and kept until the program ends, so the
// returned pointer stays valid. The caption must match exactly; for any other the result is null,
// which the caller takes as "no words to offer".
const std::vector<PickGroup>* pickSet(const Text& caption)
{
    static const std::vector<PickGroup> complaint = {
        {{"【上部】", "咳嗽",     "干咳",     "咳痰",       "夜咳",     "晨咳", "咽干", "咽痒",
          "咽痛",     "痰中带血", "声音嘶哑", "咽部异物感", "反复感冒", "发热", "喷嚏", "鼻塞",
          "头痛",     "头晕",     "耳鸣",     "汗多",       "盗汗",     "自汗", "头汗", "易出汗"},
         20},
        {{"【中部】", "胃胀",   "胃痛",   "胃不适", "腹胀",     "腹痛",     "腹泻",     "恶心",
          "呕吐",     "反酸",   "嗳气",   "烧心",   "纳差",     "便秘",     "便溏",     "便血",
          "便黑",     "大便干", "大便黏", "五更泻", "腹痛欲便", "里急后重", "排便不爽", "溏结不调"},
         20},
        {{"【下部】", "胸闷",   "胸痛",     "心悸", "气短", "气促", "眠差", "眠浅",   "多梦",
          "易醒",     "早醒",   "入睡困难", "嗜睡", "尿频", "尿急", "尿痛", "尿不尽", "尿灼热",
          "尿分叉",   "夜尿多", "尿浊",     "尿血", "水肿", "阳痿", "遗精", "早泄"},
         20},
        {{"【其他】", "肩痛",     "胁痛", "背痛", "腰痛", "颈椎痛", "关节痛",   "关节僵硬",
          "四肢麻木", "四肢无力", "偏瘫", "拘挛", "眼干", "口干",   "口苦",     "牙痛",
          "齿衄",     "口疮",     "皮疹", "斑疹", "丘疹", "风团",   "皮肤红斑", "皮肤瘙痒"},
         20},
        {{"【月经】",
          "痛经",
          "闭经",
          "崩漏",
          "月经量多",
          "月经量少",
          "月经提前",
          "月经延后",
          "经期错乱",
          "带下量多",
          "带下量少",
          "带下异味",
          "黄带"},
         40},
        {{"【时间】",
          "偶尔",
          "1天",
          "2天",
          "3天",
          "4天",
          "5天",
          "1周",
          "2周",
          "3周",
          "1个月",
          "2个月",
          "3个月",
          "半年",
          "1年"},
         5},
    };
    static const std::vector<PickGroup> present = {
        {{"【寒热】", "恶风", "恶寒", "怕冷", "发热", "潮热", "低热", "手心热", "脚心热", "夜间发热", "寒热往来"}, 20},
        {{"【汗出】", "自汗", "盗汗", "汗多", "汗黏", "冷汗", "头汗", "背汗", "手汗", "脚汗", "大汗淋漓"}, 20},
        {{"【睡眠】", "眠可", "眠差", "多梦", "易醒", "早醒", "入睡困难", "嗜睡"}, 20},
        {{"【情志】", "情绪正常", "压力大", "易怒", "易躁", "焦虑", "抑郁", "心烦"}, 20},
        {{"【饮食】",
          "纳可",
          "纳差",
          "厌食",
          "易饿",
          "饥不欲食",
          "口干",
          "口苦",
          "口淡",
          "口黏",
          "口干欲饮",
          "渴不欲饮",
          "喜冷饮",
          "喜热饮"},
         20},
        {{"【小便】", "小便正常", "小便黄", "小便清长", "尿频", "尿急", "尿痛"}, 20},
        {{"【大便】", "大便正常", "便溏", "大便黏", "大便干", "完谷不化", "溏结不调"}, 5},
    };
    static const std::vector<PickGroup> looking = {
        {{"【神色】",
          "面色淡白",
          "面色萎黄",
          "面色晦暗",
          "面色少华",
          "面色黑",
          "面色青",
          "面色红",
          "目光乏神",
          "精神不振",
          "面色无神"},
         20},
        {{"【舌色】", "舌淡红", "舌淡白", "舌色暗", "舌红", "舌尖红", "舌边红", "舌青紫", "舌淡紫", "舌绛", "舌黑"},
         20},
        {{"【舌形】",
          "舌有齿痕",
          "舌有裂痕",
          "舌体胖大",
          "舌体瘦小",
          "舌有点刺",
          "舌尖点刺",
          "舌边点刺",
          "舌老",
          "舌嫩"},
         20},
        {{"【脉络】", "络脉短", "络脉细", "络脉粗", "络脉曲张", "络脉暗红", "络脉青紫", "络脉分叉"}, 20},
        {{"【苔质】", "苔薄", "苔厚", "苔滑", "苔润", "苔燥", "苔腻", "苔腐", "苔剥落", "少苔", "无苔"}, 20},
        {{"【苔色】", "苔白", "苔黄", "苔灰", "苔黑"}, 20},
        {{"【单脉】",
          "脉浮",
          "脉沉",
          "脉弦",
          "脉细",
          "脉数",
          "脉滑",
          "脉迟",
          "脉涩",
          "脉弱",
          "脉虚",
          "脉濡",
          "脉缓",
          "脉紧"},
         20},
        {{"【合脉】",
          "脉沉细",
          "脉沉迟",
          "脉沉弱",
          "脉细数",
          "脉细弱",
          "脉弦滑",
          "脉弦细",
          "脉弦数",
          "脉滑数",
          "脉浮数"},
         5},
    };
    if (caption == Text("主诉")) {
        return &complaint;
    }
    if (caption == Text("现病史")) {
        return &present;
    }
    if (caption == Text("望闻问切")) {
        return &looking;
    }
    return nullptr;
}

} // namespace

// Empties the module grid and gives it its two columns again, caption and text. It returns with
// the grid still locked: the caller adds its rows, calls UnlockUpdate and then passes the total
// height to finishModuleGrid.
void ConsultationForm::resetModuleGrid()
{
    // The rows are laid anew: an editor open on one of them would write into whichever module takes its place.
    recordModuleEdit.SetVisual(false);
    symptomPickPanel.SetVisual(false);
    AdvancedGridEx& grid = recordModuleGrid;
    const int32_t width = grid.GetWidth();
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t column = 0; column < 2; ++column) {
        grid.InsertColumn(-1, 1, kFirstColumnWidth);
        ControlInsertElement(grid, column, -1, 1);
        // The text column takes what the caption leaves: in a grid 800 wide the column is 700 and
        // its text element 696.
        ControlSetElementAttribute_Text(grid,
                                        column,
                                        0,
                                        5,
                                        0,
                                        column == 0 ? kCaptionWidth : width - kCaptionWidth - 4,
                                        kModuleRowHeight,
                                        fontYaHei16,
                                        kLeftMiddle);
    }
    grid.SetColumnAttribute(0, kCaptionWidth);
    grid.SetColumnAttribute(1, width - kCaptionWidth);
}

// A module text with line breaks makes its row as high as the text wraps, never lower than a plain row.
int32_t ConsultationForm::fitModuleRow(int32_t row, const Text& text)
{
    AdvancedGridEx& grid = recordModuleGrid;
    if (!text.Contains(kLineBreak)) {
        return grid.GetItemHeight(row);
    }
    const int32_t width = grid.GetWidth() - kCaptionWidth;
    // The padding depends on what the module editor holds at the moment, not on `text`. A measured
    // height of 60 gives a row of 90 while the editor holds a line break and 80 otherwise; a
    // measured 22 gives 42, which is raised to 45.
    const int32_t pad = Typed(recordModuleEdit).Contains(kLineBreak) ? 30 : 20;
    const int32_t height = std::max(static_cast<int32_t>(MeasureTextHeight(text, width)) + pad, kModuleRowHeight);
    grid.SetItemHeight(row, height);
    ControlSetElementAttribute_Text(grid, 1, 0, 3, 5, width, height, fontYaHei16, 0);
    return height;
}

// Fits the form to the module rows, whose summed height is `total`. The grid goes first because
// the area's height is taken from it: three plain rows make 135, and the area 185. The resize
// callback may be unset.
void ConsultationForm::finishModuleGrid(int32_t total)
{
    recordModuleGrid.SetHeight(total);
    recordArea.SetHeight(recordModuleGrid.GetHeight() + 50);
    if (m_formResized) {
        m_formResized();
    }
}

Text ConsultationForm::TemplatePath()
{
    // The parts are joined without a separator, so ProgramFolder::Path() has to end in one.
    return ProgramFolder::Path() + "config/Template_medical_record.ini";
}

// Passing no shown texts makes every module take its text from the draft of the current record.
// Marking that record as loaded afterwards lets a later reload keep the texts on the form.
void ConsultationForm::LoadRecordTemplateModules()
{
    layOutTemplateModules({});
    m_state.loadedRecordNumber = m_state.currentRecordNumber;
}

// Looks at the text column alone, so captions do not count. A grid without rows holds no text,
// while a cell with nothing but spaces does.
bool ConsultationForm::ModulesHoldText() const
{
    for (int32_t row = 0; row < recordModuleGrid.GetItemCount(); ++row) {
        if (!cellText(recordModuleGrid, row, 1).IsEmpty()) {
            return true;
        }
    }
    return false;
}

// The unlock pairs with the lock resetModuleGrid leaves behind. Only the display is emptied: the
// drafts and the loaded record number stay as they were.
void ConsultationForm::ClearModules()
{
    resetModuleGrid();
    recordModuleGrid.UnlockUpdate();
    finishModuleGrid(0);
}

void ConsultationForm::ReloadRecordTemplateModules()
{
    // The open visit's modules keep the texts the form shows: the draft may not hold them when it could not be
    // written.
    std::vector<std::pair<Text, Text>> shown;
    const AdvancedGridEx& grid = recordModuleGrid;
    // Rows laid out for another record must not be carried over to the current one; `shown` then
    // stays empty and the drafts supply the texts. The copy has to be taken before the layout
    // call, which deletes the rows.
    if (m_state.loadedRecordNumber == m_state.currentRecordNumber) {
        for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
            shown.emplace_back(cellText(grid, row, 0), cellText(grid, row, 1));
        }
    }
    layOutTemplateModules(shown);
}

// Builds one row for each template section that is switched on, in file order. A pair in `shown`
// whose caption is not switched on gets no row.
void ConsultationForm::layOutTemplateModules(const std::vector<std::pair<Text, Text>>& shown)
{
    AdvancedGridEx& grid = recordModuleGrid;
    resetModuleGrid();
    const Text path = TemplatePath();
    for (const Text& caption : templateCaptions(path)) {
        // Only the exact value "1" switches a section on; a section without the key reads as empty
        // and is skipped.
        if (IniFile::Read(path, caption, Text("state"), Text()) != Text("1")) {
            continue;
        }
        const int32_t row = grid.InsertItem(-1, 1, 0, kModuleRowHeight);
        ControlSetElementData_Text(grid, kCellElement, row, 0, 0, ElementProperty::kAll, 0, 0, caption, kCaptionColour);
        // A caption found in `shown` wins even when its text is empty, so a module the user has
        // cleared does not get its old draft text back. With a repeated caption the first pair is
        // used.
        const auto kept = std::find_if(
            shown.begin(), shown.end(), [&](const std::pair<Text, Text>& module) { return module.first == caption; });
        // Only the draft needs converting: a drafted "a//b" becomes two lines, whereas a shown
        // text already has real line breaks.
        const Text text =
            kept != shown.end()
                ? kept->second
                : RecordDraft::Read(m_state.currentRecordNumber, caption).Replaced(Text("//"), kLineBreak);
        ControlSetElementData_Text(grid, kCellElement, row, 1, 0, ElementProperty::kAll, 0, 0, text, kModuleTextColour);
        fitModuleRow(row, text);
    }
    grid.UnlockUpdate();

    int32_t total = 0;
    Text moduleList;
    for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
        total += grid.GetItemHeight(row);
        // Each caption is followed by a dash, as in "主诉-现病史-". A record's list is split at the
        // same mark, so a caption must not contain a dash.
        moduleList += cellText(grid, row, 0) + "-";
    }
    if (!RecordDraft::Write(m_state.currentRecordNumber, Text("module_list"), moduleList)) {
        RecordDraft::Tell(m_state, RecordDraft::Trouble::Write, recordTitleBar);
    }
    finishModuleGrid(total);
}

// Rows follow the record's own module list, whatever the template has switched on. The current
// record number must already be that of `record`, because both the loaded mark and the drafts
// written here go under it.
void ConsultationForm::LoadRecordModules(const LoadedRecord& record)
{
    AdvancedGridEx& grid = recordModuleGrid;
    resetModuleGrid();
    for (const Text& caption : record.moduleList.Split(Text("-"))) {
        const int32_t row = grid.InsertItem(-1, 1, 0, kModuleRowHeight);
        ControlSetElementData_Text(grid, kCellElement, row, 0, 0, ElementProperty::kAll, 0, 0, caption, kCaptionColour);
        // A module outside the ten named ones is stored under its caption, and comes back from there.
        const Text stored = record.Module(caption);
        ControlSetElementData_Text(grid,
                                   kCellElement,
                                   row,
                                   1,
                                   0,
                                   ElementProperty::kAll,
                                   0,
                                   0,
                                   stored.Replaced(Text("//"), kLineBreak),
                                   kModuleTextColour);
    }
    grid.UnlockUpdate();
    m_state.loadedRecordNumber = m_state.currentRecordNumber;
    // The draft follows what the editor shows, so that the modules laid out again from the template show it.
    draftShownModules();

    int32_t total = 0;
    for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
        // Heights are summed from the grid after fitting, since a row with line breaks may have
        // grown beyond the plain 45.
        fitModuleRow(row, cellText(grid, row, 1));
        total += grid.GetItemHeight(row);
    }
    finishModuleGrid(total);
}

// Writes every row's text and the module list to the current record's draft. Failures are gathered
// into one flag, so the user is told once however many writes fail.
void ConsultationForm::draftShownModules()
{
    const AdvancedGridEx& grid = recordModuleGrid;
    Text moduleList;
    bool drafted = true;
    for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
        const Text caption = cellText(grid, row, 0);
        moduleList += caption + "-";
        // The write stands before `&& drafted` on purpose: the other way round, one failure would
        // short-circuit the rest and the later modules would not be written.
        drafted =
            RecordDraft::Write(m_state.currentRecordNumber, caption, RecordDraft::FromTyped(cellText(grid, row, 1)))
            && drafted;
    }
    drafted = RecordDraft::Write(m_state.currentRecordNumber, Text("module_list"), moduleList) && drafted;
    if (!drafted) {
        RecordDraft::Tell(m_state, RecordDraft::Trouble::Write, recordTitleBar);
    }
}

// Lays out the words offered for `caption` as consecutive blocks. The old list is removed before
// the lookup, so a caption without words leaves the grid empty instead of showing another module's
// words.
void ConsultationForm::FillSymptomPickLists(const Text& caption)
{
    AdvancedGridEx& grid = symptomPickGrid;
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    const std::vector<PickGroup>* set = pickSet(caption);
    if (set == nullptr) {
        return;
    }
    // A narrow screen still gets a heading column and one word column, so nothing divides by zero and every
    // word has a cell; a group then simply takes more rows.
    const int32_t columns = std::max(m_state.pickColumnCount, 2);
    grid.LockUpdate();
    for (int32_t c = 0; c < columns; ++c) {
        grid.InsertColumn(-1, 1, kFirstColumnWidth);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 0, 0, kPickColumnWidth, kPickRowHeight, fontYaHei16, kLeftMiddle);
        grid.SetColumnAttribute(c, kPickColumnWidth);
    }
    grid.UnlockUpdate();

    int32_t row = 0;
    for (const PickGroup& group : *set) {
        // Counts the heading as well, hence `n - 1` words below.
        const auto n = static_cast<int32_t>(group.texts.size());
        // The heading's row holds as many words as every further row (which leaves column 0 free under the
        // heading); a full last row leaves the cursor on a free row, and the separator follows. For ten or more
        // columns this is the n / C + 2 rows of the full-width layout.
        const int32_t wordsPerRow = columns - 1;
        // With 10 columns, 23 words take rows of 9, 9 and 5 plus the separator: 23 / 9 + 2 = 4.
        // With 18 words the result is also 4: two full rows, a free one and the separator.
        grid.InsertItem(-1, (n - 1) / wordsPerRow + 2, 0, kPickRowHeight);
        int32_t column = 0;
        for (const char* word : group.texts) {
            const Text text(word);
            ControlSetElementData_Text(grid,
                                       kCellElement,
                                       row,
                                       column,
                                       0,
                                       ElementProperty::kAll,
                                       0,
                                       0,
                                       text,
                                       text.Contains(Text("【")) ? kPickHeadingColour : kPickWordColour);
            // Wrapping goes back to column 1, not 0, which keeps the words aligned to the right of
            // the heading. With the minimum of two columns every word gets its own row.
            if (++column > columns - 1) {
                ++row;
                column = 1;
            }
        }
        // The cursor is on the block's last word row, or on the free row after a full one, so the
        // next row is the last one inserted for this block. This must stay in step with the row
        // count above, or the following blocks would be written into the wrong rows.
        const int32_t separator = row + 1;
        grid.SetItemHeight(separator, group.separator);
        grid.MergeCell(separator, 0, separator, columns - 1);
        row = separator + 1;
    }
}
