#include "templates/HerbTemplateLibraryWindow.h"

#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "core/replies/TemplateReplies.h"
#include "shell/api/ListRequest.h"
#include "shell/api/PressGuard.h"
#include "shell/api/TextHelpers.h"
#include "templates/TemplateGridText.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

using TemplateGridText::kBlack;

// What of a control follows the window's inside where it differs from the layout: its height, its place (it moves
// with the foot) or its width.
constexpr unsigned kFollowsHeight = 1;
constexpr unsigned kAtTheFoot = 2;
constexpr unsigned kFollowsWidth = 4;
// Long enough to be read once the box of the unknown result has been answered, and as long as the notice of a formula
// not read.
constexpr int32_t kNoticeMs = 6000;

} // namespace

HerbTemplateLibraryWindow::HerbTemplateLibraryWindow(std::function<int32_t()> readTaskbarThickness)
    : templateEditor(std::move(readTaskbarThickness))
    , m_topCategories(*this, "outpatient_9000")
    , m_leftCategories(*this, "outpatient_9000")
    , m_formulaList(*this, "outpatient_9001")
    , m_formulaLookUp(*this, "outpatient_9002")
{
    m_formulaLookUp.OnNoAnswer([this] { formulaNotRead(); });
    // The top categories' notice lies over the middle of their bar, right of their buttons; the formulas' over the
    // same bar, above their list. The left categories are asked only once the top category's click has taken them
    // off, and the formulas of another pair go as it is chosen: lost, each list says so over its empty rows.
    m_topCategories.TellOutOfDateOver(topCategoryBar);
    m_leftCategories.ShowsOnePick(leftCategoryScroll, [this] {
        leftCategoryBar.DeleteButton(-1);
        leftCategoryRows.Clear();
    });
    m_formulaList.TellOutOfDateOver(formulaListGrid, Text(), Notification::Placement::Above);
    m_formulaList.ShowsOnePick(formulaListGrid, [this] { emptyFormulaList(); });
    // A formula saved in the editor is filed under the pair chosen here: the list of that pair is asked for
    // again, so that the new formula shows in it.
    templateEditor.onFormulaSaved = [this] {
        if (IsWindowOpen()) {
            sendFormulaListWhenBothChosen();
        }
    };
    // Asked about a formula whose adding is in doubt, the person chose to look first: the list comes in front.
    templateEditor.onShowLibrary = [this] {
        if (IsWindowOpen()) {
            ComeToFront();
            sendFormulaListWhenBothChosen();
        }
    };
    templateEditor.onLateFormulaReply = [this](const ServerReply& reply) { lateFormulaReply(reply); };
    // A new formula shows in the list of its categories as a row the list did not hold: only the list shown of the
    // same categories can say which rows are new.
    templateEditor.onFormulaSent = [this](const TextArray& shown) {
        m_sentPair = templateTopCategoryId + Text("-") + templateLeftCategoryId;
        if (m_listedPair == m_sentPair) {
            std::vector<Text> ids;
            for (const Text& row : formulaRows) {
                ids.push_back(ParseFormulaListEntry(row).id);
            }
            m_addLookout.Addition(shown, std::move(ids));
        } else {
            m_addLookout.Forget();
        }
    };
    templateEditor.onFormulaInDoubt = [this] {
        m_addLookout.ResultUnknown();
        if (IsWindowOpen()) {
            sendFormulaListWhenBothChosen();
        }
    };
    // Escape closes the library, and the editor with it: where the editor stood aside holding a formula not yet
    // added, it asks first.
    AnswerUnsavedTyping(libraryWindowBox,
                        [this] { return templateEditor.IsWindowOpen() && templateEditor.HoldsUnsavedTyping(); });
    AddMember(libraryWindowBox, "窗口EX_1");
    AddMember(libraryWindow, "窗口EX_方剂模版_客户区");
    AddMember(topCategoryBar, "工具条EX_父级分类");
    AddMember(leftPanel, "分组框Ex_左侧框架");
    AddMember(formulaSearchBox, "编辑框Ex_搜索方剂");
    AddMember(searchHintLabel, "标签Ex_提示_搜索内容");
    AddMember(addCategoryButton, "按钮Ex_添加分类");
    AddMember(leftCategoryScroll, "滚动布局框Ex_二级分类框架");
    AddMember(leftCategoryBar, "工具条EX_子级分类");
    AddMember(newFormulaButton, "按钮Ex_添加方剂");
    AddMember(formulaListGrid, "高级表格EX_方剂列表");
    AddMember(detailPanel, "分组框Ex_1");
    AddMember(useFormulaButton, "按钮EX_门诊_处方_操作_完成接诊");
    AddMember(detailScroll, "滚动布局框Ex_1");
    AddMember(detailCaptionLabel, "标签Ex_2");
    AddMember(formulaDetailGrid, "高级表格Ex_中间_方剂信息表");
    AddMember(herbCaptionLabel, "标签Ex_3");
    AddMember(herbGrid, "高级表格EX_门诊_中药处方");
    AddMember(categoryNoteBox, "分组框EX_说明提示框");
    AddMember(categoryNoteLabel, "标签Ex_提示说明");
    registerActions();
    m_replies.Add("outpatient_9000", this, &HerbTemplateLibraryWindow::OnReply_outpatient_9000);
    m_replies.Add("outpatient_9001", this, &HerbTemplateLibraryWindow::OnReply_outpatient_9001);
    m_replies.Add("outpatient_9002", this, &HerbTemplateLibraryWindow::OnReply_outpatient_9002);
    m_replies.Add("outpatient_template_1003", this, &HerbTemplateLibraryWindow::OnReply_outpatient_template_1003);
}

HerbTemplateLibraryWindow::~HerbTemplateLibraryWindow()
{
    templateEditor.CloseWindow();
    CloseWindow();
}

void HerbTemplateLibraryWindow::registerActions()
{
    using M = HerbTemplateLibraryWindow;
    m_actions.Add(ControlEventKind::ToolBarButtonSelected, topCategoryBar, this, &M::OnTopCategoryClicked);
    m_actions.Add(ControlEventKind::ToolBarButtonSelected, leftCategoryBar, this, &M::OnLeftCategoryClicked);
    m_actions.Add(ControlEventKind::GridItemSelected, formulaListGrid, this, &M::OnFormulaListClicked);
    m_actions.Add(ControlEventKind::LabelClicked, searchHintLabel, this, &M::OnSearchHintClicked);
    m_actions.Add(ControlEventKind::ButtonClicked, newFormulaButton, this, &M::OpenFormulaEditor);
}

void HerbTemplateLibraryWindow::OpenLibrary()
{
    openOrRaise(Text(kLayoutPath), Text("方剂模版窗口无法打开"));
}

void HerbTemplateLibraryWindow::onWindowCreated()
{
    subscribe(librarySubscriber, librarySubscriptionIndex);
    m_latePlace = std::make_unique<PressGuard::Place>([this](const Text& text) {
        ExuiControl& anchor = templateEditor.IsInFront()
                                  ? static_cast<ExuiControl&>(templateEditor.categoryCaptionLabel)
                                  : static_cast<ExuiControl&>(formulaListGrid);
        Notification::PopUp(Text("方剂模版"), text, Text(), 1, anchor, kNoticeMs);
    });
    SetAttribute_AdvancedGridEx(formulaListGrid, AdvancedGridEx::kAttributeDisplayStyle, 3);
    SetAttribute_AdvancedGridEx(herbGrid, AdvancedGridEx::kAttributeDisplayStyle, 7);
    SetAttribute_AdvancedGridEx(herbGrid, AdvancedGridEx::kAttributeScrollBars, 1);
    leftCategoryScroll.SetAttribute(19, 1);

    // The formula list: two columns, each with two text elements, and its header row.
    formulaListGrid.LockUpdate();
    formulaListGrid.DeleteColumn(-1, 0);
    formulaListGrid.DeleteItem(-1, 0);
    for (const int32_t width : {150, 250}) {
        const int32_t column = formulaListGrid.InsertColumn(-1, 1, width);
        ControlInsertElement(formulaListGrid, column, -1, 2);
        ControlSetElementAttribute_Text(formulaListGrid, column, 0, 5, 0, 150, 40, fontYaHei14, 1);
        ControlSetElementAttribute_Text(formulaListGrid, column, 1, 5, 0, 245, 40, fontYaHei14, 1);
    }
    formulaListGrid.InsertItem(-1, 1, 0, 40);
    TemplateGridText::Write(formulaListGrid, 0, 0, 0, Text("方剂名称"), kBlack);
    TemplateGridText::Write(formulaListGrid, 0, 1, 1, Text("出处来源"), kBlack);
    formulaListGrid.UnlockUpdate();
    m_formulaLookUp.Done();
    ResetFormulaDetailGrid();
    // Nothing of an earlier opening is shown, nor said.
    m_topCategories.Emptied();
    m_leftCategories.Emptied();
    m_formulaList.Emptied();

    templateTopCategoryName = Text();
    templateLeftCategoryName = Text();

    // The window opens as large as its layout, or maximised where the screen holds less, its inside then the
    // screen's: the contents are fitted first, so that the herb cells share the grid's final width.
    rememberLayout();
    const bool larger = m_layoutWidth > screenWidth || m_layoutHeight > screenHeight;
    const int32_t openWidth = larger ? screenWidth : m_layoutWidth;
    const int32_t openHeight = larger ? screenHeight : m_layoutHeight;
    fitInside(openWidth, openHeight);

    const int32_t width = herbGrid.GetWidth();
    herbGridCellWidth = width / 5;
    herbGridNameWidth = ((herbGridCellWidth - 50) / 10) * 7;
    herbGridDoseWidth = herbGridCellWidth - herbGridNameWidth - 50;
    // The dose box holds "剂量" whole (two 14-pixel characters); the name gives up what it lacks.
    constexpr int32_t kMinimumDoseWidth = 30;
    if (herbGridDoseWidth < kMinimumDoseWidth) {
        herbGridNameWidth -= kMinimumDoseWidth - herbGridDoseWidth;
        herbGridDoseWidth = kMinimumDoseWidth;
    }
    ResetHerbGrid();

    if (larger) {
        libraryWindowBox.SetWidth(openWidth);
        libraryWindowBox.SetHeight(openHeight);
    }
    libraryWindowBox.SetLocation(larger ? 3 : 1);
    // The top categories are asked now, or, where the connection is not up yet, once it is.
    m_openedAfter = RequestsInFlight::OnTheConnection().LastId();
    m_leftAfterTop = Text();
    askTopCategories();
}

// The layout draws the window 1280 by 800. Where the screen the pages are laid out on (the inside of a window
// maximised on the work area) holds less, the window opens maximised and its contents take the difference: the
// two bottom buttons move with the foot, the category list, the formula list and the detail panel (which scrolls)
// take the height, and the detail panel and the category bar the width, so that a screen wider than the layout
// but too low for it is filled to its right edge. The contents follow the window's inside whenever it changes (a
// window manager that maximises it, a person who resizes it).
void HerbTemplateLibraryWindow::rememberLayout()
{
    m_layoutWidth = libraryWindowBox.GetWidth();
    m_layoutHeight = libraryWindowBox.GetHeight();
    m_laidOut.clear();
    const std::pair<ExuiControl*, unsigned> followers[] = {
        {&libraryWindow, kFollowsHeight | kFollowsWidth},
        {&topCategoryBar, kFollowsWidth},
        {&leftPanel, kFollowsHeight},
        {&leftCategoryScroll, kFollowsHeight},
        {&addCategoryButton, kAtTheFoot},
        {&newFormulaButton, kAtTheFoot},
        {&formulaListGrid, kFollowsHeight},
        {&detailPanel, kFollowsHeight | kFollowsWidth},
        {&useFormulaButton, kAtTheFoot | kFollowsWidth},
        {&detailScroll, kFollowsHeight | kFollowsWidth},
        {&formulaDetailGrid, kFollowsWidth},
        {&herbGrid, kFollowsWidth},
    };
    for (const auto& [c, follows] : followers) {
        m_laidOut.push_back({c, c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight(), follows});
    }
}

void HerbTemplateLibraryWindow::fitInside(int32_t width, int32_t height)
{
    // Less than the layout where the window is smaller, more where it is larger.
    const int32_t moreWidth = width - m_layoutWidth;
    const int32_t moreHeight = height - m_layoutHeight;
    for (const LaidOut& r : m_laidOut) {
        r.control->SetRect(r.left,
                           r.top + ((r.follows & kAtTheFoot) != 0 ? moreHeight : 0),
                           r.width + ((r.follows & kFollowsWidth) != 0 ? moreWidth : 0),
                           r.height + ((r.follows & kFollowsHeight) != 0 ? moreHeight : 0));
    }
}

void HerbTemplateLibraryWindow::onWindowResized()
{
    if (!m_laidOut.empty()) {
        fitInside(libraryWindowBox.GetWidth(), libraryWindowBox.GetHeight());
    }
}

// A list whose answer was lost is asked again by itself once the connection is made again: the window asks nothing
// more of a new connection, so that no list goes twice.
void HerbTemplateLibraryWindow::askTopCategories()
{
    m_topCategories.Ask([] { Request_outpatient_9000(Text("-1")); });
}

void HerbTemplateLibraryWindow::askLeftCategories(const Text& parentId)
{
    if (m_topCategories.OnItsWay()) {
        m_leftAfterTop = parentId;
        return;
    }
    m_leftAfterTop = Text();
    m_leftCategories.AskFor(parentId, [parentId] { Request_outpatient_9000(parentId); });
}

bool HerbTemplateLibraryWindow::ofThisOpening(const ServerReply& reply) const
{
    return reply.request && reply.request->id > m_openedAfter;
}

void HerbTemplateLibraryWindow::onWindowClosing()
{
    // The editor is modal over the manager, but a manager closed by other means takes it along, and the editor
    // always leaves the connection first.
    templateEditor.CloseWindow();
    stopHover();
    m_fadeTimer.reset();
    m_latePlace.reset();
    unsubscribe(librarySubscriptionIndex);
}

// --- category note ------------------------------------------------------------------------------------------

void HerbTemplateLibraryWindow::onBarHover(ExuiControl* bar, int32_t index)
{
    if (bar != &topCategoryBar) {
        return;
    }
    hoveredCategoryIndex = index;
    // Each hover restarts the delay.
    if (!m_hoverTimer) {
        m_hoverTimer = std::make_unique<QTimer>();
        m_hoverTimer->setInterval(kHoverDelayMs);
        QObject::connect(m_hoverTimer.get(), &QTimer::timeout, openingContext(), [this] { ShowCategoryNote(); });
    }
    m_hoverTimer->start();
}

void HerbTemplateLibraryWindow::onBarHoverEnd(ExuiControl* bar)
{
    if (bar != &topCategoryBar) {
        return;
    }
    hoveredCategoryIndex = 0;
    stopHover();
    categoryNoteBox.SetVisual(false);
}

void HerbTemplateLibraryWindow::stopHover()
{
    m_hoverTimer.reset();
}

bool HerbTemplateLibraryWindow::HoverTimerRunning() const
{
    return m_hoverTimer && m_hoverTimer->isActive();
}

void HerbTemplateLibraryWindow::ShowCategoryNote()
{
    if (!IsWindowOpen() || categoryNoteBox.GetVisual()) {
        return;
    }
    if (hoveredCategoryIndex < 0 || static_cast<size_t>(hoveredCategoryIndex) >= topCategoryRows.Count()) {
        return;
    }
    Text notes = ParseTemplateCategory(topCategoryRows.Get(static_cast<size_t>(hoveredCategoryIndex))).notes;
    if (notes.IsEmpty()) {
        notes = Text("暂无说明");
    }
    notes = notes.Replaced(Text("//"), Text("\r\n"));
    categoryNoteBox.SetTransparency(0);
    categoryNoteLabel.SetTransparency(0);
    categoryNoteBox.SetVisual(true);
    categoryNoteLabel.SetAttribute(LabelEx::kText, notes);
    const auto height = static_cast<int32_t>(MeasureTextHeight(notes, 400));
    categoryNoteLabel.SetHeight(height + 12);
    categoryNoteBox.SetRect(105 * hoveredCategoryIndex + 5, 86, 420, height + 19);
    fadeInNote();
}

// 255 steps of one unit of opacity, one a millisecond, on the UI thread's clock.
void HerbTemplateLibraryWindow::fadeInNote()
{
    m_fadeTimer = std::make_unique<QTimer>();
    m_fadeTimer->setInterval(1);
    QObject::connect(m_fadeTimer.get(), &QTimer::timeout, openingContext(), [this] {
        const int32_t alpha = std::min(255, categoryNoteBox.GetTransparency() + 1);
        categoryNoteBox.SetTransparency(alpha);
        categoryNoteLabel.SetTransparency(alpha);
        if (alpha >= 255) {
            m_fadeTimer->stop();
        }
    });
    m_fadeTimer->start();
}

// --- answers to 添加方剂 that come late ----------------------------------------------------------------------

void HerbTemplateLibraryWindow::OnReply_outpatient_template_1003(const ServerReply& reply)
{
    // While the editor is open it reads its own answers and hands on the late ones; once it has closed, every
    // answer is late.
    if (!templateEditor.IsWindowOpen()) {
        lateFormulaReply(reply);
    }
}

void HerbTemplateLibraryWindow::lateFormulaReply(const ServerReply& reply)
{
    const FormulaSaved saved = ParseFormulaSaved(reply);
    const bool told = PressGuard::TellLate(reply, saved.succeeded);
    if (told) {
        m_addLookout.Forget();
    }
    // An answer to no press of this desk, or to one still awaited, has nothing to tell.
    if (!IsWindowOpen() || !told) {
        return;
    }
    // The list shows what the clinic stored.
    sendFormulaListWhenBothChosen();
}

void HerbTemplateLibraryWindow::formulaNotRead()
{
    ResetFormulaDetailGrid();
    formulaHerbLines.Clear();
    ResetHerbGrid();
    Notification::PopUp(Text("方剂模版"),
                        Text("没有读到“") + m_pickedFormulaName + Text("”的方剂内容，请再点一次。"),
                        Text(),
                        1,
                        formulaDetailGrid,
                        kNoticeMs);
}

// --- search hint and the editor -----------------------------------------------------------------------------

int32_t HerbTemplateLibraryWindow::OnSearchHintClicked(const ControlEventArgs&)
{
    searchHintLabel.SetVisual(false);
    formulaSearchBox.SetFocus();
    formulaSearchBox.SetInsertCursor(0);
    return 0;
}

int32_t HerbTemplateLibraryWindow::OpenFormulaEditor(const ControlEventArgs&)
{
    if (templateTopCategoryName.IsEmpty()) {
        MessageBox::Show(Text("错误操作提示"), Text("请先选择 [顶部] 导航分类！"), Text("确认"));
        return 0;
    }
    if (templateLeftCategoryName.IsEmpty()) {
        MessageBox::Show(Text("错误操作提示"), Text("请先选择 [左侧] 导航分类！"), Text("确认"));
        return 0;
    }
    templateEditor.OpenEditor();
    return 0;
}
