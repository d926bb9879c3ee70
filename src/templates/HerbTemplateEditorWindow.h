#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "common/exui/WindowBoxEx.h"
#include "common/exui/WindowEx.h"
#include "core/ConnectionEvents.h"
#include "core/replies/TemplateReplies.h"
#include "shell/api/PressGuard.h"
#include "shell/api/SearchAnswer.h"
#include "shell/api/SendingForm.h"
#include "templates/TemplateWindow.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class ServerReply;

// The template editor: adds one formula (its five fields, its herbs with their quantities and its usage) to
// the library under the top and left categories chosen in the manager. Herbs are typed into the cells of a
// grid five to a row, looked up on the server as they are typed and taken from the pop-up list.
class HerbTemplateEditorWindow : public TemplateWindow
{
public:
    static constexpr const char* kLayoutPath = ":/layouts/template_editor.json";
    static constexpr int32_t kLayoutResourceId = 504;

    explicit HerbTemplateEditorWindow(std::function<int32_t()> readTaskbarThickness);
    ~HerbTemplateEditorWindow() override;

    // Opens the editor modal over the manager and returns at once; an editor that stepped aside comes back in front
    // as it was left, under the categories chosen now.
    void OpenEditor();
    // Open and drawn, in front of the library: not stepped aside.
    bool IsInFront() const;
    // Closes the editor for good, whatever it holds (the library closing takes it along).
    void CloseWindow();

    // --- layout and grids (templates/editor_layout.cpp) -----------------------------------------------------
    void InitGrids();
    void BuildFormulaFieldGrid();
    void BuildHerbLineGrid();
    void BuildHerbSearchGrid();
    void AddHerbRowsFromJson();
    // The five field values as the grid shows them.
    std::array<Text, 5> FormulaFieldTexts() const;

    // --- events (templates/editor_events.cpp) ---------------------------------------------------------------
    int32_t OnSearchTextChanged(const ControlEventArgs& args);
    int32_t OnFieldTextChanged(const ControlEventArgs& args);
    int32_t OnGridElementClicked(const ControlEventArgs& args);
    int32_t OnFieldGridElementClicked(const ControlEventArgs& args);
    int32_t OnGridKeyDown(const ControlEventArgs& args);
    int32_t OnGridItemDoubleClicked(const ControlEventArgs& args);
    int32_t OnEditBoxKeyDown(const ControlEventArgs& args);
    int32_t OnHerbSearchCloseClicked(const ControlEventArgs& args);
    int32_t OnAddFormulaClicked(const ControlEventArgs& args);
    int32_t OnContinueAddingClicked(const ControlEventArgs& args);
    int32_t OnStopAddingClicked(const ControlEventArgs& args);
    int32_t OnUsageTextChanged(const ControlEventArgs& args);
    void OnReply_outpatient_template_1002(const ServerReply& reply);
    void OnReply_outpatient_template_1003(const ServerReply& reply);
    // Asks again for the list of formulas of the chosen categories, where a new formula lands: after the server
    // took one, and when whether it did is unknown.
    std::function<void()> onFormulaSaved;
    // Holding a formula whose adding is in doubt, the editor was closed, or the person asked about it chose to look in
    // the library first: the editor has stepped aside as typed, and the library's list is to come in front and be
    // asked for again.
    std::function<void()> onShowLibrary;
    // An answer to 添加方剂 that is not the one on its way (told unknown, or sent before the editor was last closed):
    // it changes nothing of the editor, and is the library's to tell.
    std::function<void(const ServerReply&)> onLateFormulaReply;
    // A 添加方剂 leaves with the formula's name and source (`shown`), and its result becomes unknown: the library looks
    // in its list for what became of it.
    std::function<void(const TextArray& shown)> onFormulaSent;
    std::function<void()> onFormulaInDoubt;
    // The library's list shows what became of the 添加方剂 in doubt: told in its box (or, its editor gone, where the
    // person is), and a form that still holds the formula as sent follows.
    void FormulaFound(bool done);
    // The form holds something typed that the clinic has not taken: Escape asks before it closes the editor.
    bool HoldsUnsavedTyping() const { return m_changes != m_changesSaved; }
    // Takes row `row` of the search list as the herb of the current cell.
    void TakeSearchRow(int32_t row);

    WindowBoxEx editorWindowBox;
    WindowEx editorClientArea;
    GroupBoxEx editorLeftPanel;
    GroupBoxEx editorMiddlePanel;
    GroupBoxEx categoryCaptionBar;
    LabelEx categoryCaptionLabel;
    ScrollLayoutBoxEx editorScrollArea;
    AdvancedGridEx formulaFieldGrid;
    EditBoxEx formulaFieldEdit;
    GroupBoxEx herbSection;
    GroupBoxEx herbSectionTitleBar;
    LabelEx herbSectionTitle;
    ButtonEx addHerbButton;
    AdvancedGridEx herbLineGrid;
    EditBoxEx herbEntryEdit;
    GroupBoxEx usagePanel;
    EditBoxEx decoctionMethodEdit;
    ComboBoxEx dosesPerDayCombo;
    ComboBoxEx doseFrequencyCombo;
    ComboBoxEx doseVolumeCombo;
    ComboBoxEx doseTimingCombo;
    GroupBoxEx editorRightPanel;
    GroupBoxEx tisanePanel;
    std::array<ButtonEx, 11> tisaneButtons;
    CheckBoxEx rememberTisaneCheck;
    PictureBoxEx tisanePanelClose;
    ButtonEx tisaneCancelButton;
    AdvancedGridEx herbSearchGrid;
    PictureBoxEx herbSearchClose;
    ButtonEx addFormulaButton;
    GroupBoxEx savedNoticePanel;
    LabelEx savedNoticeTitle;
    ButtonEx continueAddingButton;
    LabelEx savedNoticeMessage;
    ButtonEx stopAddingButton;
    LabelEx savedNoticeSpareLabelA;
    LabelEx savedNoticeSpareLabelB;

    int32_t editorTaskbarThickness = 0;
    TextArray formulaFieldValues;
    TextArray herbLineTexts;
    int32_t currentFieldRow = 0;
    int32_t fieldEditMaxHeight = 0;
    int32_t currentHerbRow = 0;
    int32_t currentHerbCell = 0;
    int32_t herbEntryPart = 0;
    int32_t herbCellWidth = 0;
    int32_t herbNameWidth = 0;
    int32_t herbQtyWidth = 0;
    Text pickedHerbName;
    Text pickedHerbId;
    int32_t pickedSearchRow = 0;
    ConnectionEvents editorSubscriber;
    int32_t editorSubscriptionIndex = 0;

protected:
    void onWindowCreated() override;
    void onWindowClosing() override;
    void onWindowResized() override;

private:
    void registerActions();
    void moveInSearchList(int32_t key);
    void storeQuantity();
    // The place in the herb lines of the herb cell being entered (it may lie past the last line).
    size_t enteredHerbIndex() const;
    // What the herb box shows that no herb line carries, told as the reason 添加方剂 sends nothing: a name typed and
    // not taken from the list, a quantity over a cell without a herb. Nothing when the box shows what the lines hold.
    std::optional<Text> untakenEntry() const;
    void placeEntryOverName(int32_t row, int32_t cell);
    void placeSearchList();
    // The herbs the search list shows (its rows below the header), and the list filled with `herbs`.
    std::vector<TemplateHerbRow> searchListRows() const;
    void fillSearchList(const std::vector<TemplateHerbRow>& herbs);
    // The search for the letters in the herb box got no answer: its list says so, and offers nothing to take.
    void showSearchUnanswered();
    // Shows the herb entry again over part `part` (0 the name, 1 the quantity) of the current herb cell.
    void reopenHerbEntry(int32_t part);
    void notice(const Text& title, const Text& text, const Text& buttons, ExuiControl& anchor, int32_t ms);
    void fitFieldGridAndSection();
    void showCategoryCaption();
    // The list to look at after an unknown 添加方剂: the library in front.
    void showLibraryAfterUnknown();
    // Back in front after an unknown 添加方剂, the form asks over the formula it kept whether to keep it, empty the
    // form or put it aside again.
    void askAboutKeptFormula();
    // The person changed what the form holds: a new entry, which 添加方剂 may send again.
    void formChanged();
    // From the press of 添加方剂 until its answer or its unknown result, the form takes no typing and no new herb, and
    // its button says the formula is being added; then everything typed is there to edit again.
    void holdForm();
    void letFormGo();
    // The editor goes behind the library as typed, and the library's list comes in front, asked for again.
    void stepAside();

    std::function<int32_t()> m_taskbarThickness;
    // One 添加方剂, one formula: the guard of this opening, and the hold of its form.
    std::unique_ptr<PressGuard> m_addGuard;
    std::unique_ptr<SendingForm> m_formHold;
    // Every request sent before the 添加方剂 on its way has an id up to this one.
    uint64_t m_addSentAfter = 0;
    // The herb search of the letters now in the herb box.
    SearchAnswer m_herbSearch{"outpatient_template_1002"};
    // Changes the person made to the form in this opening, those the request on its way holds and those the clinic
    // took.
    uint64_t m_changes = 0;
    uint64_t m_changesSent = 0;
    uint64_t m_changesSaved = 0;
    // The formula the form holds was sent by a 添加方剂 whose result is unknown, and has not been sent again since.
    bool m_keptInDoubt = false;
    // Closed by the code for good: not stepped aside, whatever the form holds.
    bool m_closingForGood = false;
    // Turns the person's close of an editor holding a formula in doubt into a step aside.
    std::unique_ptr<QObject> m_closeWatch;
};
