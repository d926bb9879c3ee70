/*
 * Drives the prescription grid of an open visit: herbs as tiles, their doses, decoction methods,
 * prices and the pick list for new herbs. The herb lines of the consultation are the data; the
 * grid, the total, the charge box and the draft in the ini file are derived from them, and the
 * tests check that these agree after each action. Events are handed to the window or typed into
 * the entry box, which works on the tile named by herbCellRow, herbCellColumn and herbCellElement.
 * Requests arrive at a loopback server, so the tests wait for them.
 */
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

namespace {

// Builds a herb line as the consultation stores it, with "克" as the unit. The tests compare lines
// as text, so expected lines are made here as well and get the same member order and escaping.
std::string herb(const char* id, const char* name, const char* qty, const char* price, const char* tisane = "")
{
    JsonObject line;
    line.SetString("ID", id);
    line.SetString("tcmname", name);
    line.SetString("qty", qty);
    line.SetString("sale_unit", "克");
    line.SetString("price_per_unit", price);
    line.SetString("tisane", tisane);
    return line.ToUtf8();
}

class PrescriptionTest : public MainWindowFixture
{
protected:
    OutpatientPage& page() { return PageOf<OutpatientPage>(*window); }

    // The page laid out at 1920x1080 and a visit open with its draft section.
    void openVisit()
    {
        // A connected window is needed because some tests count the requests that reach the
        // server.
        openConnected();
        // The layout reads the screen's size, so the size is set first. At this width it gives
        // five tiles to a row, which the row and column numbers in these tests rely on.
        screenWidth = 1920;
        screenHeight = 1080;
        page().LayoutOutpatientPage();
        page().ResetConsultationForm();
        page().consultation.currentRecordNumber = Text("MR20240001");
    }

    // Replaces the lines alone. The grid and the prices follow with AddHerbRows and the draft with
    // SaveHerbDraft, which the tests call themselves.
    void setHerbs(std::initializer_list<std::string> lines)
    {
        page().consultation.herbLines.Clear();
        for (const std::string& line : lines) {
            page().consultation.herbLines.Add(Text::FromUtf8(line));
        }
    }

    // Sets the text without typing it; the tests call AddHerbRows afterwards to have it priced.
    void setDoses(const char* doses) { page().prescription.doseCountEdit.SetAttribute(EditBoxEx::kText, Text(doses)); }

    // Reads one part of a tile: element 0 is the herb's name, 1 its dose and 4 its decoction
    // method.
    Text tile(int row, int column, int element)
    {
        return GridInspector::ElementText(page().prescription.prescriptionGrid, row, column, element);
    }

    // Hands the click to the window's event dispatch, so no pixel position is needed. Element 0
    // opens the name for entry, 1 the dose, 3 deletes the herb and 4 opens the decoction panel.
    int32_t clickTile(int32_t row, int32_t column, int32_t element)
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, column, element, 0, 0, 0, 0};
        return window->ServeControlEvent(
            ControlEventKind::GridElementClicked, &page().prescription.prescriptionGrid, args);
    }

    // The default "absent" tells a draft that was never written from one that was emptied, which
    // reads as "".
    Text draft() { return IniFile::Read(RecordDraft::Path(), "MR20240001", "project_2", "absent"); }
    Text totalLabel() { return page().prescription.prescriptionTotalLabel.GetAttribute(LabelEx::kText).ToText(); }
    Text chargeBox() { return page().consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText(); }
};

TEST_F(PrescriptionTest, TilesFiveToARowWithThePlaceholderAfterTheLastHerb)
{
    openVisit();
    struct Case
    {
        int herbs;
        int rows;
        int placeholderRow;
        int placeholderColumn;
    };
    // The placeholder needs a tile of its own, so the rows are herbs / 5 + 1: three herbs fit in
    // one row, but five fill it and push the placeholder to row 1, column 0. Three rows make the
    // grid 3 * 60 + 280 = 460 high.
    for (const Case& c : {Case{0, 1, 0, 0}, Case{3, 1, 0, 3}, Case{5, 2, 1, 0}, Case{10, 3, 2, 0}}) {
        SCOPED_TRACE(c.herbs);
        page().consultation.herbLines.Clear();
        for (int i = 0; i < c.herbs; ++i) {
            page().consultation.herbLines.Add(Text::FromUtf8(herb(std::to_string(i).c_str(), "黄芪", "10", "1")));
        }
        page().prescription.AddHerbRows();
        EXPECT_EQ(GridInspector::RowCount(page().prescription.prescriptionGrid), c.rows);
        EXPECT_EQ(page().prescription.prescriptionGrid.GetHeight(), c.rows * 60 + 280);
        EXPECT_EQ(page().prescription.usageGroup.GetTop(), c.rows * 60 + 280 + 98);
        EXPECT_EQ(tile(c.placeholderRow, c.placeholderColumn, 0), Text("药名"));
        EXPECT_EQ(tile(c.placeholderRow, c.placeholderColumn, 4), Text("煎法"));
        // The placeholder's method has a colour of its own; a method that has been set is shown in
        // another one.
        EXPECT_EQ(GridInspector::ElementColour(
                      page().prescription.prescriptionGrid, c.placeholderRow, c.placeholderColumn, 4),
                  0xFFC0C0C0u);
        // Filling the grid also leaves its cursor on the placeholder, where the next herb goes.
        EXPECT_EQ(GridInspector::CurrentRow(page().prescription.prescriptionGrid), c.placeholderRow);
        EXPECT_EQ(GridInspector::CurrentColumn(page().prescription.prescriptionGrid), c.placeholderColumn);
    }
}

TEST_F(PrescriptionTest, EachLineIsRoundedToCentsAndADoseCountBelowOneCountsAsOne)
{
    openVisit();
    // The fee items' amount goes into the charge box but not into the prescription's label.
    page().consultation.itemAmount = 12.5;
    // Each line is 3 * 3.333 = 9.999, rounded to 10.00, so one dose costs 20.00. Three doses tell
    // the rounding apart: 60.00 by rounded lines, but 59.99 if the exact sum were rounded at the
    // end.
    setHerbs({herb("H1", "当归", "3", "3.333", "先煎"), herb("H2", "川芎", "3", "3.333")});
    struct Case
    {
        const char* doses;
        const char* label;
        const char* charge;
    };
    // The count is cut to a whole number, so "2.9" is priced as two doses: 40.00, and 52.50 with
    // the fee items.
    const Case cases[] = {{"2", "¥  40.00 元", "52.50"},
                          {"2.9", "¥  40.00 元", "52.50"},
                          {"", "¥  20.00 元", "32.50"},
                          {"abc", "¥  20.00 元", "32.50"},
                          {"0", "¥  20.00 元", "32.50"},
                          {"-2", "¥  20.00 元", "32.50"},
                          {"3", "¥  60.00 元", "72.50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doses);
        setDoses(c.doses);
        page().prescription.AddHerbRows();
        EXPECT_EQ(totalLabel(), Text(c.label));
        EXPECT_EQ(chargeBox(), Text(c.charge));
    }
    EXPECT_EQ(tile(0, 0, 4), Text("先煎"));
    EXPECT_EQ(GridInspector::ElementColour(page().prescription.prescriptionGrid, 0, 0, 4), 0xFFFF00FFu);
    EXPECT_EQ(tile(0, 1, 1), Text("3"));

    // Typing the doses re-prices at once.
    setDoses("");
    // Brings the price back to one dose, so that the typed "3" has a visible effect.
    page().prescription.AddHerbRows();
    ExuiTestDriver::TypeCommitted(page().prescription.doseCountEdit, Text("3"));
    EXPECT_EQ(totalLabel(), Text("¥  60.00 元"));
    EXPECT_EQ(chargeBox(), Text("72.50"));
}

TEST_F(PrescriptionTest, TheDraftHoldsEveryLineAndStaysAfterTheLastHerbIsDeleted)
{
    openVisit();
    const std::string a = herb("H1", "当归", "10", "0.5");
    const std::string b = herb("H2", "川芎", "6", "0.8");
    setHerbs({a, b});
    page().prescription.AddHerbRows();
    page().prescription.SaveHerbDraft();
    EXPECT_EQ(draft().ToUtf8(), a + "//" + b + "//");

    // Element 3 deletes the tile's herb. The lines behind it move up, so the second click on the
    // same tile deletes the other herb.
    clickTile(0, 0, 3);
    EXPECT_EQ(draft().ToUtf8(), b + "//");
    EXPECT_EQ(tile(0, 0, 0), Text("川芎"));
    clickTile(0, 0, 3);
    // Deleting the last herb has to write the empty list; otherwise the deleted herb would remain
    // in the draft.
    EXPECT_EQ(draft().ToUtf8(), "");
    EXPECT_TRUE(page().consultation.herbLines.empty());
    // A further delete has nothing to delete and says so.
    clickTile(0, 0, 3);
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("没有药品可以删除"));
    EXPECT_EQ(draft().ToUtf8(), "");
}

TEST_F(PrescriptionTest, ADecoctionMethodIsSetAndRememberedOnlyWhenAsked)
{
    openVisit();
    setHerbs({herb("H1", "当归", "10", "0.5"), herb("H2", "附子", "6", "0.8")});
    page().prescription.AddHerbRows();

    // The click both opens the panel and chooses the tile that the panel's buttons will change.
    clickTile(0, 1, 4);
    EXPECT_TRUE(page().prescription.decoctionPanel.GetVisual());
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page().prescription.decoctionButtons[0], {});
    EXPECT_FALSE(page().prescription.decoctionPanel.GetVisual());
    EXPECT_EQ(tile(0, 1, 4), Text("先煎"));
    // Of the line just the method changes; the dose and the price stay.
    EXPECT_EQ(page().consultation.herbLines[1].ToUtf8(), herb("H2", "附子", "6", "0.8", "先煎"));
    EXPECT_EQ(draft().ToUtf8(), herb("H1", "当归", "10", "0.5") + "//" + herb("H2", "附子", "6", "0.8", "先煎") + "//");
    // A request sent by mistake would arrive with a delay, so the events run for a moment before
    // the count is taken.
    QTest::qWait(50);
    EXPECT_EQ(CountOfType(server, "outpatient_1005"), 0u);

    // With "remember" ticked the server is asked to keep the method, the cancel button's empty one too.
    page().prescription.rememberDecoctionCheck.SetAttribute(8, 1);
    clickTile(0, 1, 4);
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page().prescription.decoctionButtons[10], {});
    clickTile(0, 1, 4);
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page().prescription.decoctionCancelButton, {});
    // Cancel empties the herb's method instead of keeping the old one, so the tile shows the
    // placeholder text again.
    EXPECT_EQ(tile(0, 1, 4), Text("煎法"));
    // Waiting for both requests keeps the list below complete; it also checks their order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1005") == 2; }, 5000));
    std::vector<std::pair<std::string, std::string>> sent;
    // Other messages reach the server too, so the frames are filtered by type.
    for (const LoopbackServer::Frame& frame : server.Frames()) {
        if (TypeOfFrame(frame) == "outpatient_1005") {
            JsonObject message;
            message.Parse(Text::FromUtf8(frame.json));
            sent.emplace_back(message.GetString("herbid").ToUtf8(), message.GetString("tisane").ToUtf8());
        }
    }
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"H2", "自备"}, {"H2", ""}}));
}

TEST_F(PrescriptionTest, ATileBeyondTheHerbLinesChangesNothing)
{
    openVisit();
    setHerbs({herb("H1", "当归", "10", "0.5")});
    page().prescription.AddHerbRows();
    page().prescription.SaveHerbDraft();
    const Text before = draft();
    // Row 1, column 3 is herb index 1 * 5 + 3 = 8, far behind the single line with index 0.
    page().consultation.herbCellRow = 1;
    page().consultation.herbCellColumn = 3;
    page().prescription.ChangeHerbDecoction(Text("先煎"), 1);
    EXPECT_EQ(page().consultation.herbLines.size(), 1u);
    EXPECT_EQ(draft(), before);
    QTest::qWait(50);
    EXPECT_EQ(CountOfType(server, "outpatient_1005"), 0u);
    // A delete there is refused with its notice.
    clickTile(0, 3, 3);
    ASSERT_FALSE(Notification::Open().empty());
    // This notice ends in "！", unlike the one for an empty prescription: here herbs exist, but
    // none in the clicked tile.
    EXPECT_EQ(Notification::Open().back().text, Text("没有药品可以删除！"));
    EXPECT_EQ(page().consultation.herbLines.size(), 1u);
}

TEST_F(PrescriptionTest, ADoseEnteredWalksToTheNextTile)
{
    openVisit();
    // Five herbs fill the first row, so the tile after the last one is the placeholder in row 1.
    // The last herb has no dose yet but a method, which shows what the rebuilt line keeps.
    setHerbs({herb("H0", "甲", "1", "1"),
              herb("H1", "乙", "1", "1"),
              herb("H2", "丙", "1", "1"),
              herb("H3", "丁", "1", "1"),
              herb("H4", "戊", "", "0.005", "先煎")});
    page().prescription.AddHerbRows();
    OutpatientPage& p = page();
    // The position is set by hand in place of a click: the dose of the fifth herb.
    p.consultation.herbCellRow = 0;
    p.consultation.herbCellColumn = 4;
    p.consultation.herbCellElement = 1;
    EditBoxEx& entry = p.prescription.herbEntryEdit;
    entry.SetVisual(true);

    // An empty dose is refused and the cursor stays.
    ExuiTestDriver::PressKey(entry, Qt::Key_Return);
    // The box is still empty because the position was set without loading a dose into it.
    EXPECT_EQ(Notification::Open().back().text, Text("请输入剂量"));
    EXPECT_EQ(p.consultation.herbCellColumn, 4);

    ExuiTestDriver::TypeCommitted(entry, Text("2"));
    ExuiTestDriver::PressKey(entry, Qt::Key_Return);
    // The line is rebuilt: the dose, "克" and no method.
    EXPECT_EQ(p.consultation.herbLines[4].ToUtf8(), herb("H4", "戊", "2", "0.005"));
    EXPECT_EQ(tile(0, 4, 1), Text("2"));
    // Column 4 is the last of the row, so the walk wraps to row 1, column 0 and goes back to
    // element 0, the name.
    EXPECT_EQ(p.consultation.herbCellRow, 1);
    EXPECT_EQ(p.consultation.herbCellColumn, 0);
    EXPECT_EQ(p.consultation.herbCellElement, 0);
    EXPECT_EQ(entry.GetLeft(), 1);
    // One row of 60 pixels and one more pixel.
    EXPECT_EQ(entry.GetTop(), 61);
    EXPECT_EQ(entry.GetWidth(), p.consultation.herbNameWidth);
    // 4 × 1.00 + round(0.01) for one dose.
    EXPECT_EQ(totalLabel(), Text("¥  4.01 元"));

    // When the next tile holds a herb the box is hidden instead.
    p.consultation.herbCellRow = 0;
    // The tile to the right of this one holds a herb already, unlike the placeholder reached
    // above.
    p.consultation.herbCellColumn = 0;
    p.consultation.herbCellElement = 1;
    ExuiTestDriver::TypeCommitted(entry, Text("3"));
    ExuiTestDriver::PressKey(entry, Qt::Key_Return);
    EXPECT_FALSE(entry.GetVisual());
    // The position moves on although the box is hidden.
    EXPECT_EQ(p.consultation.herbCellColumn, 1);
}

TEST_F(PrescriptionTest, APickedHerbIsADuplicateOnlyByItsVeryId)
{
    openVisit();
    OutpatientPage& p = page();
    setHerbs({herb("H12", "当归", "10", "0.5")});
    p.prescription.AddHerbRows();
    AdvancedGridEx& picker = p.prescription.herbPickerGrid;
    // The two rows come after the list's header row 0, so "H1" is row 1 and "H12" is row 2.
    for (const char* row : {"H1", "H12"}) {
        const int32_t r = picker.InsertItem(-1, 1, 0, 45);
        // A pick reads its herb from the row's columns: the id from 0, the name from 1 and the
        // price from 2.
        ControlSetElementData_Text(picker, kCellElement, r, 0, 0, 0, 0, 0, Text(row), 0xFF000000u);
        ControlSetElementData_Text(picker, kCellElement, r, 1, 0, 0, 0, 0, Text("黄芪"), 0xFF000000u);
        ControlSetElementData_Text(picker, kCellElement, r, 2, 0, 0, 0, 0, Text("0.3"), 0xFF000000u);
    }
    // The picked herb goes into the tile behind the only herb.
    p.consultation.herbCellRow = 0;
    p.consultation.herbCellColumn = 1;
    // The list shows the answer to the text searched last.
    p.consultation.herbSearch.Ask([] { Request_outpatient_1002(Text("黄芪")); });
    p.consultation.herbSearch.Shown();

    // "H1" occurs inside the text of the line of "H12" but is another herb.
    ControlEventArgs args;
    // The first value is the picked row and the last one marks the event as a pick.
    args.values = {1, 0, 0, AdvancedGridEx::kItemPickCode};
    window->ServeControlEvent(ControlEventKind::GridItemDoubleClicked, &picker, args);
    ASSERT_EQ(p.consultation.herbLines.size(), 2u);
    EXPECT_EQ(p.consultation.herbLines[1].ToUtf8(), herb("H1", "黄芪", "", "0.3"));
    // After a pick the entry goes on to the dose of the same tile, since the new line has none
    // yet.
    EXPECT_EQ(p.consultation.herbCellElement, 1);
    EXPECT_TRUE(p.prescription.herbEntryEdit.GetVisual());
    // The herb is in the draft at once, with its dose still empty.
    EXPECT_EQ(draft().ToUtf8(), herb("H12", "当归", "10", "0.5") + "//" + herb("H1", "黄芪", "", "0.3") + "//");

    p.consultation.herbCellColumn = 2;
    p.consultation.herbSearch.Ask([] { Request_outpatient_1002(Text("黄芪")); });
    p.consultation.herbSearch.Shown();
    args.values = {2, 0, 0, AdvancedGridEx::kItemPickCode};
    window->ServeControlEvent(ControlEventKind::GridItemDoubleClicked, &picker, args);
    EXPECT_EQ(p.consultation.herbLines.size(), 2u);
    // The second pick has the id "H12", which the first line already holds, so it is refused. The
    // notice names the herb as the pick list does, not as the line does.
    EXPECT_EQ(Notification::Open().back().text, Text("（黄芪）药材重复 !"));
}

TEST_F(PrescriptionTest, TypingInATileSearchesByNameAndPricesByDose)
{
    openVisit();
    OutpatientPage& p = page();
    setHerbs({herb("H1", "当归", "", "0.5")});
    p.prescription.AddHerbRows();
    EditBoxEx& entry = p.prescription.herbEntryEdit;

    // A name typed into the placeholder searches the catalogue and shows the pick list under the tile.
    clickTile(0, 1, 0);
    EXPECT_TRUE(entry.GetVisual());
    // Column 1 starts one tile's width from the left.
    EXPECT_EQ(entry.GetLeft(), p.consultation.herbCellWidth);
    ExuiTestDriver::TypeCommitted(entry, Text("黄"));
    EXPECT_TRUE(p.prescription.herbPickerGrid.GetVisual());
    EXPECT_EQ(p.prescription.herbPickerGrid.GetWidth(), 661);
    // The request goes out asynchronously, so the test waits for it to reach the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1002") == 1; }, 5000));

    // A dose typed into a herb's tile goes into its line, the total and the draft.
    clickTile(0, 0, 1);
    // The dose stands right of the name within the tile, and in column 0 that is the name's width.
    EXPECT_EQ(entry.GetLeft(), p.consultation.herbNameWidth);
    EXPECT_EQ(entry.GetWidth(), p.consultation.herbDoseWidth);
    ExuiTestDriver::TypeCommitted(entry, Text("12"));
    EXPECT_EQ(p.consultation.herbLines[0].ToUtf8(), herb("H1", "当归", "12", "0.5"));
    EXPECT_EQ(tile(0, 0, 1), Text("12"));
    // 12 * 0.5 for one dose; no save is called here, so the typing itself has updated the total
    // and the draft.
    EXPECT_EQ(totalLabel(), Text("¥  6.00 元"));
    EXPECT_EQ(draft().ToUtf8(), herb("H1", "当归", "12", "0.5") + "//");

    // A dose on a tile without a herb is refused with its notice.
    clickTile(0, 2, 1);
    EXPECT_EQ(Notification::Open().back().text, Text("请先输入药品名称！"));

    // Emptying a herb's name empties its line and writes no draft.
    clickTile(0, 0, 0);
    // The "x" is put in without typing, so that the Backspace is the edit that empties the box;
    // End first puts the cursor behind the letter.
    entry.SetAttribute(EditBoxEx::kText, Text("x"));
    ExuiTestDriver::PressKey(entry, Qt::Key_End);
    ExuiTestDriver::PressKey(entry, Qt::Key_Backspace);
    // The line is emptied but keeps its place in the list. The draft still holds the herb as it
    // was before.
    EXPECT_TRUE(p.consultation.herbLines[0].IsEmpty());
    EXPECT_FALSE(p.prescription.herbPickerGrid.GetVisual());
    EXPECT_EQ(draft().ToUtf8(), herb("H1", "当归", "12", "0.5") + "//");
}

} // namespace

// Up and Down in the herb box move the pick list's picked row; the header row 0 is reached only by Down from
// no pick at all, and neither key runs past the list.
TEST_F(PrescriptionTest, UpAndDownInTheHerbBoxWalkThePickListWithinItsRows)
{
    // The pick list is filled by hand, so the keys are tested without a search.
    openVisit();
    AdvancedGridEx& picker = page().prescription.herbPickerGrid;
    // The header row and three herbs.
    picker.InsertItem(-1, 3, 0, 40);
    // Three rows are added and four are counted, because the header row is there from the start.
    ASSERT_EQ(picker.GetItemCount(), 4);
    EditBoxEx& entry = page().prescription.herbEntryEdit;
    entry.SetVisual(true);
    struct Case
    {
        int32_t from;
        int key;
        int32_t to;
    };
    // Down stops at row 3, the last one. Up stops at row 1 and leads there from the header or from
    // no pick, so it does not land on the header. Left does not move the pick.
    for (const Case& c : {Case{-1, Qt::Key_Down, 0},
                          Case{0, Qt::Key_Down, 1},
                          Case{2, Qt::Key_Down, 3},
                          Case{3, Qt::Key_Down, 3},
                          Case{3, Qt::Key_Up, 2},
                          Case{2, Qt::Key_Up, 1},
                          Case{1, Qt::Key_Up, 1},
                          Case{0, Qt::Key_Up, 1},
                          Case{-1, Qt::Key_Up, 1},
                          Case{2, Qt::Key_Left, 2}}) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        // Each case sets its own starting row, so it does not depend on where the one before it
        // ended.
        picker.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, c.from);
        ExuiTestDriver::PressKey(entry, c.key);
        EXPECT_EQ(GridInspector::CurrentRow(picker), c.to);
    }
    // Neither key touches the tile being filled.
    EXPECT_EQ(page().consultation.herbLines.size(), 0u);
}
