#include "templates/HerbTemplateEditorWindow.h"

#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "core/RequestsInFlight.h"
#include "core/replies/TemplateReplies.h"
#include "shell/api/PressGuard.h"
#include "shell/api/SearchAnswer.h"
#include "templates/TemplateGridText.h"

#include <QCloseEvent>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace {

using E = HerbTemplateEditorWindow;

using TemplateGridText::kBlack;
using TemplateGridText::kGrey;
using TemplateGridText::kHerbRowHeight;
using TemplateGridText::kSearchRowHeight;
constexpr int32_t kScrollBarRoom = 20;
// The element of the search list's name column that tells a search not answered.
constexpr int32_t kNoAnswerElement = 1;

const char* const kTisaneButtonNames[] = {"按钮Ex_编辑_煎法_先煎",
                                          "按钮Ex_编辑_煎法_后下",
                                          "按钮Ex_编辑_煎法_包煎",
                                          "按钮Ex_编辑_煎法_另煎",
                                          "按钮Ex_编辑_煎法_先炒",
                                          "按钮Ex_编辑_煎法_烊化",
                                          "按钮Ex_编辑_煎法_冲服",
                                          "按钮Ex_编辑_煎法_捣碎",
                                          "按钮Ex_编辑_煎法_打粉",
                                          "按钮Ex_编辑_煎法_另包",
                                          "按钮Ex_编辑_煎法_自备"};

// Runs `close` in place of a close of the watched window while `stepsAside` says so; the close is then refused.
class CloseWatch : public QObject
{
public:
    CloseWatch(std::function<bool()> stepsAside, std::function<void()> close)
        : m_stepsAside(std::move(stepsAside))
        , m_close(std::move(close))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !m_stepsAside()) {
            return QObject::eventFilter(watched, event);
        }
        event->ignore();
        m_close();
        return true;
    }

private:
    std::function<bool()> m_stepsAside;
    std::function<void()> m_close;
};

} // namespace

E::HerbTemplateEditorWindow(std::function<int32_t()> readTaskbarThickness)
    : m_taskbarThickness(std::move(readTaskbarThickness))
{
    AddMember(editorWindowBox, "窗口Ex_中药方剂编辑");
    AddMember(editorClientArea, "窗口Ex_方剂编辑_客户区");
    AddMember(editorLeftPanel, "分组框Ex_编辑_左侧");
    AddMember(editorMiddlePanel, "分组框Ex_编辑_中间");
    AddMember(categoryCaptionBar, "分组框Ex_编辑_分类栏");
    AddMember(categoryCaptionLabel, "标签Ex_编辑_当前分类");
    AddMember(editorScrollArea, "滚动布局框Ex_编辑_内容");
    AddMember(formulaFieldGrid, "高级表格Ex_编辑_方剂信息");
    AddMember(formulaFieldEdit, "编辑框Ex_编辑_方剂信息");
    AddMember(herbSection, "分组框Ex_编辑_方剂内容");
    AddMember(herbSectionTitleBar, "分组框Ex_编辑_方剂内容_标题栏");
    AddMember(herbSectionTitle, "标签Ex_编辑_方剂内容");
    AddMember(addHerbButton, "按钮Ex_编辑_添加药材");
    AddMember(herbLineGrid, "高级表格Ex_编辑_中药处方");
    AddMember(herbEntryEdit, "编辑框Ex_编辑_药材录入");
    AddMember(usagePanel, "分组框Ex_编辑_用法");
    AddMember(decoctionMethodEdit, "编辑框Ex_编辑_煎服方法");
    AddMember(dosesPerDayCombo, "组合框Ex_编辑_每日剂数");
    AddMember(doseFrequencyCombo, "组合框Ex_编辑_服药次数");
    AddMember(doseVolumeCombo, "组合框Ex_编辑_每次用量");
    AddMember(doseTimingCombo, "组合框Ex_编辑_服药时间");
    AddMember(editorRightPanel, "分组框Ex_编辑_右侧");
    AddMember(tisanePanel, "分组框Ex_编辑_煎法面板");
    for (size_t i = 0; i < tisaneButtons.size(); ++i) {
        AddMember(tisaneButtons[i], kTisaneButtonNames[i]);
    }
    AddMember(rememberTisaneCheck, "选择框Ex_编辑_记住煎法");
    AddMember(tisanePanelClose, "图片框Ex_编辑_关闭煎法");
    AddMember(tisaneCancelButton, "按钮Ex_编辑_煎法_取消");
    AddMember(herbSearchGrid, "高级表格Ex_编辑_药材搜索");
    AddMember(herbSearchClose, "图片框Ex_编辑_关闭搜索");
    AddMember(addFormulaButton, "按钮Ex_编辑_添加方剂");
    AddMember(savedNoticePanel, "分组框Ex_编辑_新增提示");
    AddMember(savedNoticeTitle, "标签Ex_编辑_新增方剂");
    AddMember(continueAddingButton, "按钮Ex_编辑_继续添加");
    AddMember(savedNoticeMessage, "标签Ex_编辑_新增提示信息");
    AddMember(stopAddingButton, "按钮Ex_编辑_新增提示_取消");
    AddMember(savedNoticeSpareLabelA, "标签Ex_编辑_新增提示_备用1");
    AddMember(savedNoticeSpareLabelB, "标签Ex_编辑_新增提示_备用2");
    registerActions();
    m_replies.Add("outpatient_template_1002", this, &E::OnReply_outpatient_template_1002);
    m_replies.Add("outpatient_template_1003", this, &E::OnReply_outpatient_template_1003);
    // A formula in doubt is not dropped by a close: the editor steps aside with it (onWindowCreated), so Escape has
    // nothing to ask.
    AnswerUnsavedTyping(editorWindowBox, [this] { return HoldsUnsavedTyping() && !m_keptInDoubt; });
    m_herbSearch.OnNoAnswer(*this, [this] { showSearchUnanswered(); });
}

E::~HerbTemplateEditorWindow()
{
    CloseWindow();
}

void E::CloseWindow()
{
    m_closingForGood = true;
    TemplateWindow::CloseWindow();
    m_closingForGood = false;
}

void E::registerActions()
{
    m_actions.Add(ControlEventKind::EditBoxTextChanged, herbEntryEdit, this, &E::OnSearchTextChanged);
    m_actions.Add(ControlEventKind::EditBoxTextChanged, formulaFieldEdit, this, &E::OnFieldTextChanged);
    m_actions.Add(ControlEventKind::EditBoxTextChanged, decoctionMethodEdit, this, &E::OnUsageTextChanged);
    m_actions.Add(ControlEventKind::EditBoxKeyDown, herbEntryEdit, this, &E::OnEditBoxKeyDown);
    m_actions.Add(ControlEventKind::GridElementClicked, formulaFieldGrid, this, &E::OnFieldGridElementClicked);
    m_actions.Add(ControlEventKind::GridElementClicked, herbLineGrid, this, &E::OnGridElementClicked);
    m_actions.Add(ControlEventKind::GridKeyDown, herbSearchGrid, this, &E::OnGridKeyDown);
    m_actions.Add(ControlEventKind::GridItemDoubleClicked, herbSearchGrid, this, &E::OnGridItemDoubleClicked);
    m_actions.Add(ControlEventKind::PictureBoxClicked, herbSearchClose, this, &E::OnHerbSearchCloseClicked);
    m_actions.Add(ControlEventKind::ButtonClicked, continueAddingButton, this, &E::OnContinueAddingClicked);
    m_actions.Add(ControlEventKind::ButtonClicked, stopAddingButton, this, &E::OnStopAddingClicked);
    m_actions.Add(ControlEventKind::ButtonClicked, addFormulaButton, this, &E::OnAddFormulaClicked);
}

void E::OpenEditor()
{
    const bool cameBack = IsWindowOpen();
    openOrRaise(Text(kLayoutPath), Text("方剂编辑窗口无法打开"));
    // The library may have moved to other categories while the editor stood aside: the caption names those the
    // formula will be filed under.
    if (cameBack) {
        showCategoryCaption();
        if (m_keptInDoubt) {
            askAboutKeptFormula();
        }
    }
}

void E::askAboutKeptFormula()
{
    const Text name = FormulaFieldTexts()[0];
    const Text question =
        Text("上次添加方剂时没有收到诊所的答复，这个方剂可能已经添加。\n表单中是那次添加的方剂")
        + (name.IsEmpty() ? Text("。") : Text("：") + name + Text("。"))
        + Text("\n请先在方剂模版的方剂列表中查看：已有这个方剂，请清空表单；没有，可保留这个方剂再添加。");
    switch (MessageBox::Show(Text("添加结果未知"), question, Text("保留这个方剂&&清空表单&&取消"))) {
    case 0:
        // Kept, it stays in doubt until it is sent again.
        return;
    case 1:
        // The form as a new opening gives it: nothing of the formula in doubt stays in it.
        m_keptInDoubt = false;
        CloseWindow();
        openOrRaise(Text(kLayoutPath), Text("方剂编辑窗口无法打开"));
        return;
    default:
        stepAside();
        return;
    }
}

void E::stepAside()
{
    // Out of sight, the editor waits for no herb search: none typed in it is sent, and none opens its list. A list
    // answered stays as it is, for the editor brought back.
    if (m_herbSearch.Waiting()) {
        m_herbSearch.Forget();
        herbSearchGrid.SetVisual(false);
    }
    if (QWidget* top = TopWidget(); top != nullptr && top->isVisible()) {
        top->hide();
    }
    if (onShowLibrary) {
        onShowLibrary();
    }
}

bool E::IsInFront() const
{
    return IsWindowOpen() && TopWidget() != nullptr && TopWidget()->isVisible();
}

void E::showCategoryCaption()
{
    categoryCaptionLabel.SetAttribute(LabelEx::kText,
                                      Text("当前所属分类：[ ") + templateTopCategoryName + Text(" ]  —  [ ")
                                          + templateLeftCategoryName + Text(" ]"));
}

void E::showLibraryAfterUnknown()
{
    letFormGo();
    m_keptInDoubt = true;
    if (onFormulaInDoubt) {
        onFormulaInDoubt();
    }
    // The box that follows tells the person to look in the library's list: the editor stays in front with all that
    // was typed, and the list is asked for again behind it, where it stands.
    if (onFormulaSaved) {
        onFormulaSaved();
    }
}

// Told through the entry of this opening's 添加方剂 while it waits; otherwise the editor closed while it was on its
// way, and its entry is the newest of the type.
void E::FormulaFound(bool done)
{
    // Shown added, the form holds the formula sent, whatever was typed since: it is no longer in doubt. Added and not
    // changed since, it is the clinic's as after its answer: 添加方剂 does not send it again until it is changed, and
    // an editor that stood aside with it goes, nothing of it lost. Not listed yet, it may still be added: it stays in
    // doubt.
    const bool holdsIt = IsWindowOpen() && m_keptInDoubt;
    const bool taken = holdsIt && done && m_changes == m_changesSent;
    if (m_addGuard && m_addGuard->InDoubt()) {
        if (taken) {
            m_addGuard->FoundTaken();
        } else {
            m_addGuard->Found(done);
        }
    } else {
        PressGuard::FoundOf("outpatient_template_1003", done);
    }
    if (!holdsIt || !done) {
        return;
    }
    m_keptInDoubt = false;
    if (!taken) {
        return;
    }
    m_changesSaved = m_changesSent;
    if (!IsInFront()) {
        CloseWindow();
    }
}

void E::onWindowCreated()
{
    subscribe(editorSubscriber, editorSubscriptionIndex);
    m_keptInDoubt = false;
    m_changes = 0;
    m_changesSent = 0;
    m_changesSaved = 0;
    m_addGuard = std::make_unique<PressGuard>(*this, std::initializer_list<ExuiControl*>{&addFormulaButton});
    m_formHold = std::make_unique<SendingForm>(addFormulaButton,
                                               std::initializer_list<ExuiControl*>{&formulaFieldGrid,
                                                                                   &formulaFieldEdit,
                                                                                   &herbLineGrid,
                                                                                   &herbEntryEdit,
                                                                                   &herbSearchGrid,
                                                                                   &decoctionMethodEdit,
                                                                                   &dosesPerDayCombo,
                                                                                   &doseFrequencyCombo,
                                                                                   &doseVolumeCombo,
                                                                                   &doseTimingCombo,
                                                                                   &continueAddingButton});
    m_herbSearch.Forget();
    m_addGuard->OnResultUnknown([this] { showLibraryAfterUnknown(); });
    // Once the connection is back the list is only asked for again: the person may be typing in the editor by then.
    m_addGuard->OnReconnected([this] {
        if (onFormulaSaved) {
            onFormulaSaved();
        }
    });
    m_addGuard->OnRecheck([this] {
        if (onFormulaSaved) {
            onFormulaSaved();
        }
    });
    // The box of an unknown 添加方剂 tells the person to look in the library's list, behind the editor: closed to look
    // there, the editor steps aside with the formula, and the library's 添加方剂 brings it back and asks about it.
    m_closeWatch =
        std::make_unique<CloseWatch>([this] { return m_keptInDoubt && !m_closingForGood && IsInFront(); },
                                     [this] { QTimer::singleShot(0, openingContext(), [this] { stepAside(); }); });
    TopWidget()->installEventFilter(m_closeWatch.get());
    editorTaskbarThickness = m_taskbarThickness ? m_taskbarThickness() : 0;
    SetAttribute_AdvancedGridEx(formulaFieldGrid, AdvancedGridEx::kAttributeDisplayStyle, 7);
    SetAttribute_AdvancedGridEx(herbLineGrid, AdvancedGridEx::kAttributeDisplayStyle, 7);
    SetAttribute_AdvancedGridEx(herbLineGrid, AdvancedGridEx::kAttributeScrollBars, 1);
    SetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeDisplayStyle, 3);
    SetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeScrollBars, 1);
    showCategoryCaption();
    herbLineTexts.Clear();
    // The first layout: the kit's resize of a window that takes its size may come before or after this.
    InitGrids();
    SetLocation_WindowBoxEx(editorWindowBox, 3);
}

void E::onWindowClosing()
{
    // A formula still on its way lands in the library's list, whose answer the editor no longer reads: the list is
    // asked for again behind it, and the answer, should it come, is told by the library as one whose result the
    // person did not see.
    if (m_addGuard && m_addGuard->Pending()) {
        RequestsInFlight::OnTheConnection().MarkResultUnknown("outpatient_template_1003", m_addSentAfter);
        PressGuard::NoteResultUnknown("outpatient_template_1003", m_addSentAfter);
        if (onFormulaInDoubt) {
            onFormulaInDoubt();
        } else if (onFormulaSaved) {
            onFormulaSaved();
        }
    }
    m_herbSearch.Forget();
    m_addGuard.reset();
    m_formHold.reset();
    m_closeWatch.reset();
    unsubscribe(editorSubscriptionIndex);
}

void E::onWindowResized()
{
    InitGrids();
}

void E::InitGrids()
{
    const int32_t W = screenWidth;
    const int32_t H = screenHeight;
    const int32_t T = editorTaskbarThickness;
    // What is on screen survives the rebuild: the field values typed so far and the herb rows.
    const bool rebuilding = formulaFieldGrid.GetItemCount() == 5;
    const std::array<Text, 5> fields = FormulaFieldTexts();
    // So do the herb being typed and the search list it opened: the window may take its final size only after
    // the user began typing (a late maximise), and the answer to the search may already have come.
    const bool unanswered = rebuilding && m_herbSearch.Unanswered();
    const std::vector<TemplateHerbRow> listedHerbs =
        rebuilding && !unanswered ? searchListRows() : std::vector<TemplateHerbRow>();
    const auto listedRow =
        static_cast<int32_t>(GetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow).ToInt());
    const bool entryOpen = rebuilding && herbEntryEdit.GetVisual();
    const int32_t entryPart = herbEntryPart;

    // The client control covers the window, whatever size the window takes.
    editorClientArea.SetRect(0, 0, std::max(W, editorWindowBox.GetWidth()), std::max(H, editorWindowBox.GetHeight()));
    editorLeftPanel.SetWidth(W / 5);
    editorMiddlePanel.SetWidth((W / 5) * 3);
    editorMiddlePanel.SetWidth(editorMiddlePanel.GetWidth() - editorMiddlePanel.GetWidth() % 5);
    editorRightPanel.SetWidth(W / 5 + 4);
    editorMiddlePanel.SetLeft(editorLeftPanel.GetWidth() - 1);
    editorRightPanel.SetLeft(editorMiddlePanel.GetLeft() + editorMiddlePanel.GetWidth() - 1);
    editorLeftPanel.SetHeight(H - T - 35);
    editorMiddlePanel.SetHeight(H - T - 105);
    editorRightPanel.SetHeight(H - T - 35);
    const int32_t middleWidth = editorMiddlePanel.GetWidth();
    addFormulaButton.SetRect(
        editorMiddlePanel.GetLeft() + middleWidth / 4, editorMiddlePanel.GetHeight() + 50, middleWidth / 2, 40);
    categoryCaptionBar.SetRect(0, 0, middleWidth, 55);
    categoryCaptionLabel.SetRect(5, 10, middleWidth - 10, 35);
    editorScrollArea.SetRect(0, 54, middleWidth, editorMiddlePanel.GetHeight() - 54);
    // On a screen too short for the field grid and the herb block (625 high) the area's scroll bar takes its
    // right edge: the blocks leave it that room, so it covers no herb cell and needs no bar across.
    const bool scrolls = 225 + 400 > editorScrollArea.GetHeight();
    const int32_t contentWidth = editorScrollArea.GetWidth() - (scrolls ? kScrollBarRoom : 0);
    formulaFieldGrid.SetRect(0, 0, contentWidth, 225);
    // The scroll area does not stack its children: the herb block sits right under the field grid.
    herbSection.SetRect(0, 225, contentWidth, 400);
    herbSectionTitleBar.SetWidth(herbSection.GetWidth() - 2);
    addHerbButton.SetLeft(herbSectionTitleBar.GetWidth() - addHerbButton.GetWidth() - 15);
    herbLineGrid.SetWidth(herbSection.GetWidth());
    usagePanel.SetWidth(herbSection.GetWidth());

    herbCellWidth = herbLineGrid.GetWidth() / 5;
    herbNameWidth = ((herbCellWidth - 50) / 10) * 7;
    herbQtyWidth = herbCellWidth - herbNameWidth - 50;
    BuildFormulaFieldGrid();
    BuildHerbLineGrid();
    BuildHerbSearchGrid();
    if (unanswered) {
        showSearchUnanswered();
    }
    if (!listedHerbs.empty()) {
        fillSearchList(listedHerbs);
        if (listedRow >= 1 && listedRow < herbSearchGrid.GetItemCount()) {
            SetAttribute_AdvancedGridEx(herbSearchGrid, AdvancedGridEx::kAttributeCurrentRow, listedRow);
        }
    }
    formulaFieldEdit.SetVisual(false);
    if (rebuilding) {
        for (int32_t row = 0; row < 5; ++row) {
            TemplateGridText::Write(formulaFieldGrid, row, 1, 0, fields[static_cast<size_t>(row)], kBlack);
        }
    }
    AddHerbRowsFromJson();
    if (entryOpen) {
        reopenHerbEntry(entryPart);
    }
    if (herbSearchGrid.GetVisual()) {
        placeSearchList();
    }
}

std::array<Text, 5> E::FormulaFieldTexts() const
{
    std::array<Text, 5> texts;
    for (int32_t row = 0; row < 5 && row < formulaFieldGrid.GetItemCount(); ++row) {
        texts[static_cast<size_t>(row)] = ControlGetElementData_Text(formulaFieldGrid, kCellElement, row, 1, 0);
    }
    return texts;
}

void E::BuildFormulaFieldGrid()
{
    AdvancedGridEx& grid = formulaFieldGrid;
    grid.LockUpdate();
    TemplateGridText::BuildFormulaFieldGrid(grid);
    for (int32_t row = 0; row < grid.GetItemCount(); ++row) {
        TemplateGridText::Write(grid, row, 1, 0, Text(), kGrey);
    }
    grid.UnlockUpdate();
}

void E::BuildHerbLineGrid()
{
    AdvancedGridEx& grid = herbLineGrid;
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t column = 0; column < 5; ++column) {
        grid.InsertColumn(-1, 1, herbCellWidth);
        ControlInsertElement(grid, column, -1, 5);
        ControlSetElementAttribute_Text(grid, column, 0, 1, 10, herbNameWidth, 40, fontYaHei16, 1);
        ControlSetElementAttribute_Text(grid, column, 1, herbNameWidth, 10, herbQtyWidth, 40, fontYaHei16, 4);
        ControlSetElementAttribute_Text(grid, column, 2, herbNameWidth + herbQtyWidth, 10, 30, 40, fontYaHei16, 4);
        ControlSetElementAttribute_Button(
            grid, column, 3, herbNameWidth + herbQtyWidth + 30, -1, 20, 20, ByteBuffer(), fontYaHei16);
        ControlSetElementAttribute_Text(grid, column, 4, 2, 40, herbNameWidth - 3, 20, fontYaHei14, 1);
    }
    grid.InsertItem(-1, 1, 0, kHerbRowHeight);
    TemplateGridText::WriteEmptyHerbTile(grid, 0, 0);
    ControlSetElementData_Button(grid, kCellElement, 0, 0, 3, 0, 0, 0, Text("×"), kGrey);
    grid.UnlockUpdate();
    grid.SetHeight(grid.GetItemCount() * kHerbRowHeight + 280);
    herbSection.SetHeight(grid.GetHeight() + 99);
    usagePanel.SetTop(grid.GetTop() + grid.GetHeight() - 1);
}

void E::BuildHerbSearchGrid()
{
    AdvancedGridEx& grid = herbSearchGrid;
    struct Column
    {
        const char* header;
        int32_t width;
        int32_t align;
    };
    const Column columns[] = {{"药品ID", 0, 1},
                              {"药材名", herbNameWidth, 1},
                              {"产地", herbCellWidth - herbNameWidth - 1, 1},
                              {"详情", 100, 4}};
    grid.LockUpdate();
    grid.DeleteColumn(-1, 0);
    grid.DeleteItem(-1, 0);
    for (int32_t c = 0; c < 4; ++c) {
        const Column& column = columns[c];
        grid.InsertColumn(-1, 1, 100);
        grid.SetColumnAttribute(c, column.width);
        ControlInsertElement(grid, c, -1, 1);
        ControlSetElementAttribute_Text(grid, c, 0, 0, 0, column.width, 40, fontYaHei16, column.align);
    }
    // A search not answered is told in a row whose name cell spans the name, the origin and the details.
    ControlInsertElement(grid, 1, -1, 1);
    ControlSetElementAttribute_Text(
        grid, 1, kNoAnswerElement, 0, 0, columns[1].width + columns[2].width + columns[3].width, 40, fontYaHei16, 1);
    grid.InsertItem(-1, 1, 0, kSearchRowHeight);
    for (int32_t c = 0; c < 4; ++c) {
        TemplateGridText::Write(grid, 0, c, 0, Text(columns[c].header), kGrey);
    }
    grid.UnlockUpdate();
}

void E::showSearchUnanswered()
{
    if (!herbSearchGrid.GetVisual() || herbEntryPart != 0) {
        return;
    }
    AdvancedGridEx& grid = herbSearchGrid;
    grid.LockUpdate();
    fillSearchList({});
    const int32_t row = grid.InsertItem(-1, 1, 0, kSearchRowHeight);
    grid.MergeCell(row, 1, row, 3);
    TemplateGridText::Write(grid, row, 1, kNoAnswerElement, SearchAnswer::NoAnswerText(), kGrey);
    SetAttribute_AdvancedGridEx(grid, AdvancedGridEx::kAttributeCurrentRow, -1);
    grid.UnlockUpdate();
}

void E::AddHerbRowsFromJson()
{
    AdvancedGridEx& grid = herbLineGrid;
    grid.LockUpdate();
    grid.DeleteItem(-1, 0);
    grid.InsertItem(-1, 1, 0, kHerbRowHeight);
    int32_t row = 0;
    int32_t cell = 0;
    for (const Text& line : herbLineTexts) {
        if (cell == 5) {
            ++row;
            cell = 0;
            grid.InsertItem(-1, 1, 0, kHerbRowHeight);
        }
        const PrescriptionHerb herb = ParsePrescriptionHerb(line);
        ControlSetElementData_EditText(grid, kCellElement, row, cell, 0, 0, 0, 0, herb.tcmname, kBlack);
        ControlSetElementData_EditText(grid, kCellElement, row, cell, 1, 0, 0, 0, herb.qty, kBlack);
        TemplateGridText::Write(grid, row, cell, 2, herb.saleUnit, kBlack);
        ControlSetElementData_Button(grid, kCellElement, row, cell, 3, 0, 0, 0, Text("×"), kGrey);
        TemplateGridText::WriteTisane(grid, row, cell, herb.tisane);
        ++cell;
    }
    if (cell == 5) {
        ++row;
        cell = 0;
        grid.InsertItem(-1, 1, 0, kHerbRowHeight);
    }
    TemplateGridText::WriteEmptyHerbTile(grid, row, cell);
    ControlSetElementData_Button(grid, kCellElement, row, cell, 3, 0, 0, 0, Text("×"), kGrey);
    herbEntryPart = 0;
    herbEntryEdit.SetVisual(false);
    grid.SetItemSelected(row, cell, row, cell, 1);
    grid.SetHeight(grid.GetItemCount() * kHerbRowHeight + 280);
    herbSection.SetHeight(grid.GetHeight() + 99);
    grid.UnlockUpdate();
    usagePanel.SetTop(grid.GetTop() + grid.GetHeight() - 1);
}
