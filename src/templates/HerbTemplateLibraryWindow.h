#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/WindowBoxEx.h"
#include "common/exui/WindowEx.h"
#include "core/ConnectionEvents.h"
#include "core/ListOutcome.h"
#include "shell/api/ListRequest.h"
#include "shell/api/PressGuard.h"
#include "shell/api/RecordLookUp.h"
#include "shell/api/TemplateLibraryWindow.h"
#include "templates/HerbTemplateEditorWindow.h"
#include "templates/TemplateWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class ServerReply;

// The template manager: the library of classical formulas browsed by a bar of top categories, a bar of left
// categories, the list of the chosen pair's formulas and the chosen formula's fields and herbs; it opens the
// editor to add a formula under the chosen pair. The main window owns one for the whole run.
class HerbTemplateLibraryWindow : public TemplateWindow, public TemplateLibraryWindow
{
public:
    static constexpr const char* kLayoutPath = ":/layouts/template_library.json";
    static constexpr int32_t kLayoutResourceId = 515;
    static constexpr int32_t kHoverDelayMs = 300;

    // `readTaskbarThickness` is handed on to the editor, which lays itself out from it.
    explicit HerbTemplateLibraryWindow(std::function<int32_t()> readTaskbarThickness);
    ~HerbTemplateLibraryWindow() override;

    // --- TemplateLibraryWindow ---------------------------------------------------------------------------------
    void OpenLibrary() override;
    bool IsLibraryOpen() const override { return IsWindowOpen(); }

    // --- replies (templates/library_replies.cpp) ----------------------------------------------------------------
    void OnReply_outpatient_9000(const ServerReply& reply);
    void OnReply_outpatient_9001(const ServerReply& reply);
    void OnReply_outpatient_9002(const ServerReply& reply);
    // An answer to 添加方剂 that reaches the library while the editor is closed.
    void OnReply_outpatient_template_1003(const ServerReply& reply);

    // --- navigation and display ---------------------------------------------------------------------------------
    int32_t OnTopCategoryClicked(const ControlEventArgs& args);
    int32_t OnLeftCategoryClicked(const ControlEventArgs& args);
    int32_t OnFormulaListClicked(const ControlEventArgs& args);
    int32_t OnSearchHintClicked(const ControlEventArgs& args);
    int32_t OpenFormulaEditor(const ControlEventArgs& args);
    void ResetFormulaDetailGrid();
    void ResetHerbGrid();
    void FillHerbGridFromIngredients();
    // Shows the note of the hovered top category (the hover timer's tick).
    void ShowCategoryNote();
    bool HoverTimerRunning() const;

    WindowBoxEx libraryWindowBox;         // 窗口EX_1
    WindowEx libraryWindow;               // 窗口EX_方剂模版_客户区
    ToolBarEx topCategoryBar;             // 工具条EX_父级分类
    GroupBoxEx leftPanel;                 // 分组框Ex_左侧框架
    EditBoxEx formulaSearchBox;           // 编辑框Ex_搜索方剂
    LabelEx searchHintLabel;              // 标签Ex_提示_搜索内容
    ButtonEx addCategoryButton;           // 按钮Ex_添加分类
    ScrollLayoutBoxEx leftCategoryScroll; // 滚动布局框Ex_二级分类框架
    ToolBarEx leftCategoryBar;            // 工具条EX_子级分类
    ButtonEx newFormulaButton;            // 按钮Ex_添加方剂
    AdvancedGridEx formulaListGrid;       // 高级表格EX_方剂列表
    GroupBoxEx detailPanel;               // 分组框Ex_1
    ButtonEx useFormulaButton;            // 按钮EX_门诊_处方_操作_完成接诊
    ScrollLayoutBoxEx detailScroll;       // 滚动布局框Ex_1
    LabelEx detailCaptionLabel;           // 标签Ex_2
    AdvancedGridEx formulaDetailGrid;     // 高级表格Ex_中间_方剂信息表
    LabelEx herbCaptionLabel;             // 标签Ex_3
    AdvancedGridEx herbGrid;              // 高级表格EX_门诊_中药处方
    GroupBoxEx categoryNoteBox;           // 分组框EX_说明提示框
    LabelEx categoryNoteLabel;            // 标签Ex_提示说明

    HerbTemplateEditorWindow templateEditor;
    TextArray topCategoryRows;
    TextArray leftCategoryRows;
    int32_t herbGridCellWidth = 0;
    int32_t herbGridNameWidth = 0;
    int32_t herbGridDoseWidth = 0;
    TextArray formulaHerbLines;
    ConnectionEvents librarySubscriber;
    int32_t librarySubscriptionIndex = 0;
    TextArray formulaRows;
    int32_t hoveredCategoryIndex = 0;

protected:
    void onWindowCreated() override;
    void onWindowClosing() override;
    void onBarHover(ExuiControl* bar, int32_t index) override;
    void onBarHoverEnd(ExuiControl* bar) override;
    void onWindowResized() override;

private:
    void registerActions();
    void askTopCategories();
    // The children of top category `parentId`, asked once the top bar's own request has been answered: the two bars
    // share one request on its way, and the newer would take the place of the older.
    void askLeftCategories(const Text& parentId);
    // Whether `reply` answers a request of this opening.
    bool ofThisOpening(const ServerReply& reply) const;
    // A list asked again and not answered either: the window says that it may be out of date.
    void fillBar(ToolBarEx& bar, TextArray& cache, const TextArray& rows, uint32_t colour, int32_t width);
    void sendFormulaListWhenBothChosen();
    // Takes the formulas off the list, and the one shown off the panel.
    void emptyFormulaList();
    // An answer to a 添加方剂 whose result was told unknown, or that went before the editor was closed: the list is
    // asked for again and a notice says what the clinic did; no form changes.
    void lateFormulaReply(const ServerReply& reply);
    // The formula picked was not read (no answer within the look-up bound, or its connection ended): the panel shows
    // nothing of it, the person is told, and a click on its row asks again.
    void formulaNotRead();
    void stopHover();
    void fadeInNote();
    void rememberLayout();
    void fitInside(int32_t width, int32_t height);

    // The top categories, the children of the top category chosen and the formulas of the pair chosen. Each is asked
    // again once when its answer is lost (on the connection made again, or once the dropped one is back).
    ListRequest m_topCategories;
    ListRequest m_leftCategories;
    ListRequest m_formulaList;
    // The top category whose children wait for the top bar's answer; empty when none.
    Text m_leftAfterTop;
    // What the list shows of the 添加方剂 sent last under the categories `m_sentPair`; the pair of the list asked for
    // last, and of the list shown.
    ListLookout m_addLookout;
    Text m_sentPair;
    Text m_askedPair;
    Text m_listedPair;
    // Every request of an earlier opening has an id up to this one: its answer fills nothing of this one.
    uint64_t m_openedAfter = 0;
    // The look-up of the formula last picked in the list, whose answer alone fills the detail panel, and its name.
    RecordLookUp m_formulaLookUp;
    Text m_pickedFormulaName;
    // The layout's size and the rectangles of the controls that follow the window's inside where it differs from
    // the layout, each with what of it follows.
    struct LaidOut
    {
        ExuiControl* control;
        int32_t left;
        int32_t top;
        int32_t width;
        int32_t height;
        unsigned follows;
    };
    int32_t m_layoutWidth = 0;
    int32_t m_layoutHeight = 0;
    std::vector<LaidOut> m_laidOut;
    std::unique_ptr<QTimer> m_hoverTimer;
    std::unique_ptr<QTimer> m_fadeTimer;
    // While the library is open the person works in it: what becomes of a result told unknown is told here.
    std::unique_ptr<PressGuard::Place> m_latePlace;
};
