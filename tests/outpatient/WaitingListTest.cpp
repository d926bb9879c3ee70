/*
 * Drives the outpatient page with hand-written clinic replies and control events, then reads back
 * its grids, boxes, stamps and buttons. Each test opens the page first, which connects, fixes the
 * screen size, lays the page out and resets the form. List replies go through the window's
 * dispatcher after the page has asked for them, while loaded records are handed to the page
 * directly. The raw rows of the last list are kept in the shared visitRows, and the record being
 * edited is also mirrored in a draft on disk.
 */
#include "common/ByteBuffer.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/replies/OutpatientVisits.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

namespace {

class WaitingListTest : public MainWindowFixture
{
protected:
    OutpatientPage& page() { return PageOf<OutpatientPage>(*window); }

    // The screen size is written before the layout, so that the page is laid out for the size the
    // test names and not for the real screen.
    void openPage(int32_t width = 1920, int32_t height = 1080)
    {
        openConnected();
        screenWidth = width;
        screenHeight = height;
        page().LayoutOutpatientPage();
        page().ResetConsultationForm();
    }

    static ServerReply reply(const std::string& json) { return ServerReply::FromText(Text::FromUtf8(json)); }
    // The page asks for the day's list, as it does when it is entered, and the clinic's reply comes.
    void listComes(const std::string& json)
    {
        // Entering makes the request that the reply below answers, so it has to come before the
        // dispatch.
        page().Enter();
        ByteBuffer body;
        body.AppendUtf16(Text::FromUtf8(json));
        window->DispatchServerReply(body);
    }
    // The reply to the look-up of `record` the desk sent.
    static ServerReply replyFor(const std::string& json, const char* record)
    {
        ServerReply answer = reply(json);
        // This reply is given straight to its handler, so the request it answers is filled in by
        // hand. The visit is told by the record number in it, which matters when the data is only
        // "{}" and names none.
        answer.request = RequestOnItsWay{1, answer.type.ToUtf8(), Text(record), false, {}};
        return answer;
    }
    // Elements of a waiting list row, all in column 0: 0 is the name, 1 the gender, 2 the doctor
    // and 3 the status.
    Text cell(int32_t row, int32_t element)
    {
        return GridInspector::ElementText(page().waitingListGrid, row, 0, element);
    }
    uint32_t colour(int32_t row, int32_t element)
    {
        return GridInspector::ElementColour(page().waitingListGrid, row, 0, element);
    }
};

TEST_F(WaitingListTest, ListRowsMapGenderDoctorAnonymityAndTheOpenVisit)
{
    openPage();
    OutpatientPage& p = page();
    // Set before the list comes, because the rows are compared with the open visit while they are
    // filled.
    p.consultation.currentRecordNumber = Text("A2");
    const std::string a1 =
        R"({"medical_record_number":"A1","name":"匿名患者","gender":"2","doctor":"","reception_status_data":"已发"})";
    const std::string a2 =
        R"({"medical_record_number":"A2","name":"匿名","gender":"-1","doctor":"王","reception_status_data":"待诊"})";
    // Repeats number A2 on purpose: the number matches the open visit, but the status 待收 must win
    // over 正在接诊.
    const std::string a3 =
        R"({"medical_record_number":"A2","name":"李","gender":"0","doctor":"王","reception_status_data":"待收"})";
    JsonObject list;
    list.SetString("type", Text("outpatient_1001"));
    list.SetString("state", Text("1"));
    // Rows are joined by "|". The blanks around them are trimmed, and the blank piece after the
    // last separator makes no row, so four pieces give three rows.
    list.SetString("data", Text::FromUtf8(" " + a1 + " | " + a2 + "|" + a3 + "|  "));
    listComes(list.ToText().ToUtf8());

    ASSERT_EQ(GridInspector::RowCount(p.waitingListGrid), 3);
    ASSERT_EQ(visitRows.size(), 3u);
    // The cache keeps the row as the clinic sent it, without the leading blank and with the name
    // not yet shortened for display.
    EXPECT_EQ(visitRows[0], Text::FromUtf8(a1));
    // "匿名患者" shows as a grey "匿名"; a patient really called "匿名" stays black.
    EXPECT_EQ(cell(0, 0), Text("匿名"));
    EXPECT_EQ(colour(0, 0), 0xFF606060u);
    EXPECT_EQ(cell(1, 0), Text("匿名"));
    EXPECT_EQ(colour(1, 0), 0xFF000000u);
    // Gender "0" is shown as 男 and "-1" as 未知, while "2" has no word of its own here and is shown
    // as it came.
    EXPECT_EQ(cell(0, 1), Text("2"));
    EXPECT_EQ(cell(1, 1), Text("未知"));
    EXPECT_EQ(cell(2, 1), Text("男"));
    EXPECT_EQ(cell(0, 2), Text("-"));
    // A status the list does not know leaves the element empty.
    EXPECT_FALSE(GridInspector::IsWritten(p.waitingListGrid, 0, 0, 3));
    // The open visit shows in consultation and is the current row; one the charge desk has keeps its status.
    EXPECT_EQ(cell(1, 3), Text("正在接诊"));
    EXPECT_EQ(colour(1, 3), 0xFF008000u);
    // Row 2 carries the same number but does not take over as the current row.
    EXPECT_EQ(GridInspector::CurrentRow(p.waitingListGrid), 1);
    EXPECT_EQ(cell(2, 3), Text("待收"));
    EXPECT_EQ(colour(2, 3), 0xFFFF8000u);

    // A failed reply changes nothing.
    listComes(R"({"type":"outpatient_1001","state":"0","data":""})");
    // State "0" comes with empty data, which must not be taken for a list without visits: that
    // would clear the grid and the cache.
    EXPECT_EQ(GridInspector::RowCount(p.waitingListGrid), 3);
    EXPECT_EQ(visitRows.size(), 3u);
}

// The pick grid of "主诉" at the widths clinics use: every word gets a cell of its own, none outside the
// grid's columns, and the layout of a wide screen is the one of the full list.
TEST_F(WaitingListTest, SymptomWordsFitTheirColumnsOnEveryScreen)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        // -1 keeps the column count the layout chose; 0 and 1 replace it with counts too small to
        // hold a heading and a word side by side.
        int32_t forcedColumns;
    };
    // The window is opened and connected once; later cases only change the screen size and lay the
    // page out again.
    bool opened = false;
    for (const Case& c :
         {Case{1920, 1080, -1}, Case{1366, 768, -1}, Case{800, 600, -1}, Case{1920, 1080, 0}, Case{1920, 1080, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " columns " << c.forcedColumns);
        if (!opened) {
            openPage(c.width, c.height);
            opened = true;
        } else {
            screenWidth = c.width;
            screenHeight = c.height;
            page().LayoutOutpatientPage();
        }
        OutpatientPage& p = page();
        if (c.forcedColumns >= 0) {
            // Written after the layout, so that the forced count is the one the fill below finds.
            p.consultation.pickColumnCount = c.forcedColumns;
        }
        p.form.FillSymptomPickLists(Text("主诉"));
        const AdvancedGridEx& grid = p.form.symptomPickGrid;
        const int columns = GridInspector::ColumnCount(grid);
        // Even a forced count of 0 or 1 has to end in two columns or more, one for the heading and
        // one for words.
        ASSERT_GE(columns, 2);
        int written = 0;
        for (int row = 0; row < GridInspector::RowCount(grid); ++row) {
            for (int column = 0; column < columns; ++column) {
                written += GridInspector::IsWritten(grid, row, column, 0) ? 1 : 0;
            }
        }
        // The sum is 126 at every width. A word left out, or two words put into one cell, would
        // make it smaller.
        EXPECT_EQ(written, 24 + 24 + 26 + 24 + 13 + 15);
        EXPECT_EQ(GridInspector::ElementText(grid, 0, 0, 0), Text("【上部】"));
        // Headings are green and the words beside them black.
        EXPECT_EQ(GridInspector::ElementColour(grid, 0, 0, 0), 0xFF008000u);
        EXPECT_EQ(GridInspector::ElementColour(grid, 0, 1, 0), 0xFF000000u);
    }
    // Ten columns: the full-width layout.
    OutpatientPage& p = page();
    // With the heading in column 0, nine words fit in columns 1 to 9. The first group's 24 cells
    // are its heading and 23 words, laid out as 9, 9 and 5, so it ends at row 2, column 5. Row 3
    // is the separator, 20 high, and row 4 starts the next group.
    p.consultation.pickColumnCount = 10;
    p.form.FillSymptomPickLists(Text("主诉"));
    const AdvancedGridEx& grid = p.form.symptomPickGrid;
    EXPECT_EQ(GridInspector::ElementText(grid, 0, 9, 0), Text("痰中带血"));
    EXPECT_EQ(GridInspector::ElementText(grid, 2, 5, 0), Text("易出汗"));
    EXPECT_EQ(GridInspector::RowHeight(grid, 3), 20);
    EXPECT_EQ(GridInspector::ElementText(grid, 4, 0, 0), Text("【中部】"));
    p.form.FillSymptomPickLists(Text("望闻问切"));
    // "【舌形】" fills its first row exactly: a free row, then the separator.
    int start = -1;
    // The heading is searched for, since its row depends on the length of the groups above it; -1
    // means it was not found and stops the test.
    for (int row = 0; row < GridInspector::RowCount(grid); ++row) {
        if (GridInspector::ElementText(grid, row, 0, 0) == Text("【舌形】")) {
            start = row;
        }
    }
    ASSERT_GE(start, 0);
    EXPECT_EQ(GridInspector::ElementText(grid, start, 9, 0), Text("舌嫩"));
    EXPECT_FALSE(GridInspector::IsWritten(grid, start + 1, 1, 0));
    EXPECT_EQ(GridInspector::RowHeight(grid, start + 2), 20);
    p.form.FillSymptomPickLists(Text("诊断"));
    // A module without pick words empties the grid, columns included, so that the words of the
    // module before do not stay on offer.
    EXPECT_EQ(GridInspector::ColumnCount(grid), 0);
    EXPECT_EQ(GridInspector::RowCount(grid), 0);
}

TEST_F(WaitingListTest, ALoadedRecordFillsTheEditorAndItsDraftAndTheResetForgetsItsAddress)
{
    openPage();
    OutpatientPage& p = page();
    p.consultation.currentRecordNumber = Text("MR1");
    // An old draft of the same record, which loading has to overwrite; the reads further down
    // would otherwise still find "stale//".
    RecordDraft::Write(Text("MR1"), Text("project_2"), Text("stale//"));
    JsonObject record;
    record.SetString("module_list", Text("主诉-备注-诊断-"));
    // "//" stands for a line break in stored text: the editor shows it as a real one, and the
    // draft keeps the stored form.
    record.SetString("chief_complaint", Text("头痛//发热"));
    record.SetString("diagnosis", Text("感冒"));
    record.SetString("备注", Text("三日后复诊"));
    record.SetString("address_id", Text("AD1"));
    JsonObject address;
    address.SetString("name", Text("张三"));
    address.SetString("phone_number", Text("139"));
    address.SetString("address", Text("杭州"));
    record.SetValue("address_data", address);
    // Fee items each end with "|" and herbs each with "//", so the end mark after a single entry
    // must not produce a second, empty line.
    record.SetString("project_1", Text(R"({"1":"针灸","2":"2","3":"次","4":"10","5":"-","6":""}|)"));
    record.SetString(
        "project_2",
        Text(R"({"ID":"H1","price_per_unit":"1","qty":"3","sale_unit":"克","tcmname":"黄芪","tisane":""}//)"));
    record.SetString("project_2_number", Text("3"));
    record.SetString("images", Text("u1|u2"));
    // The amounts are JSON text inside a string member, so they have to be parsed a second time to
    // reach the total box.
    record.SetString("amount_details", Text(R"({"charge_amount":"29.00"})"));
    p.LoadRecordIntoEditor(ParseLoadedRecord(record.ToText()));

    const AdvancedGridEx& modules = p.form.recordModuleGrid;
    ASSERT_EQ(GridInspector::RowCount(modules), 3);
    EXPECT_EQ(GridInspector::ElementText(modules, 0, 1, 0), Text("头痛\r\n发热"));
    // 45 is the height of a row with little text. The two lines of row 0 need more, while the one
    // line of row 2 stays at 45.
    EXPECT_GT(GridInspector::RowHeight(modules, 0), 45);
    // A caption outside the module table has the text stored under the caption, as the record sends it.
    EXPECT_EQ(GridInspector::ElementText(modules, 1, 1, 0), Text("三日后复诊"));
    EXPECT_EQ(GridInspector::RowHeight(modules, 2), 45);
    // The area around the grid follows the grid's height, so it has to be sized after the rows
    // have grown.
    EXPECT_EQ(p.form.recordArea.GetHeight(), modules.GetHeight() + 50);
    // The draft holds what the editor shows.
    EXPECT_EQ(RecordDraft::Read(Text("MR1"), Text("module_list")), Text("主诉-备注-诊断-"));
    EXPECT_EQ(RecordDraft::Read(Text("MR1"), Text("主诉")), Text("头痛//发热"));
    EXPECT_EQ(RecordDraft::Read(Text("MR1"), Text("project_2")),
              Text(R"({"ID":"H1","price_per_unit":"1","qty":"3","sale_unit":"克","tcmname":"黄芪","tisane":""}//)"));
    EXPECT_EQ(p.consultation.herbLines.size(), 1u);
    EXPECT_EQ(p.consultation.itemLines.size(), 1u);
    EXPECT_EQ(p.consultation.recordImageUrls.size(), 2u);
    EXPECT_EQ(p.prescription.doseCountEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("3"));
    EXPECT_EQ(p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText(), Text("29.00"));
    // Missing usage instructions empty their boxes.
    EXPECT_EQ(p.form.dosesPerDayCombo.GetAttribute(ComboBoxEx::kText).ToText(), Text());
    // The delivery address and its id come with the record.
    EXPECT_EQ(p.consultation.currentAddressId, Text("AD1"));
    EXPECT_EQ(p.form.recipientBox.GetAttribute(EditBoxEx::kText).ToText(), Text("张三"));
    EXPECT_EQ(p.form.pickupModeCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    EXPECT_TRUE(p.form.deliveryGroup.GetVisual());
    // The next save sends the loaded record's address.
    EXPECT_NE(p.BuildRecordJson().ToUtf8().find(R"("address_id":"AD1")"), std::string::npos);

    p.ResetConsultationForm();
    // If the id survived the reset, the next patient's save would carry this patient's address.
    EXPECT_EQ(p.consultation.currentAddressId, Text());
}

// A record stored with an address that names no address record (a walk-in's, typed by hand) shows it under 快递到家,
// and the next save sends it again as it came, still naming none.
TEST_F(WaitingListTest, ARecordsAddressWithoutAnIdIsShownAndSentAgain)
{
    openPage();
    OutpatientPage& p = page();
    p.consultation.currentRecordNumber = Text("MR2");
    JsonObject record;
    record.SetString("module_list", Text("主诉-诊断-"));
    // With the id empty, only the address itself can tell the page to show the delivery group.
    record.SetString("address_id", Text());
    JsonObject address;
    address.SetString("name", Text("张三"));
    address.SetString("phone_number", Text("139"));
    address.SetString("address", Text("杭州"));
    record.SetValue("address_data", address);
    p.LoadRecordIntoEditor(ParseLoadedRecord(record.ToText()));

    EXPECT_EQ(p.form.recipientBox.GetAttribute(EditBoxEx::kText).ToText(), Text("张三"));
    EXPECT_EQ(p.form.recipientPhoneBox.GetAttribute(EditBoxEx::kText).ToText(), Text("139"));
    EXPECT_EQ(p.form.deliveryAddressBox.GetAttribute(EditBoxEx::kText).ToText(), Text("杭州"));
    EXPECT_EQ(p.form.pickupModeCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    EXPECT_TRUE(p.form.deliveryGroup.GetVisual());
    EXPECT_EQ(p.consultation.currentAddressId, Text());
    JsonObject sent;
    // Parsed twice: the record first, then its address_data, which is read here as text holding
    // JSON of its own.
    ASSERT_TRUE(sent.Parse(p.BuildRecordJson()));
    EXPECT_EQ(sent.GetString("address_id"), Text());
    JsonObject sentAddress;
    ASSERT_TRUE(sentAddress.Parse(sent.GetString("address_data"))) << sent.GetString("address_data").ToUtf8();
    EXPECT_EQ(sentAddress.GetString("name"), Text("张三"));
    EXPECT_EQ(sentAddress.GetString("address"), Text("杭州"));
}

TEST_F(WaitingListTest, TheActionBarFollowsThePickedStatusNotALaterListReply)
{
    openPage();
    OutpatientPage& p = page();
    listComes(
        R"({"type":"outpatient_1001","state":"1","data":"{\"medical_record_number\":\"B1\",\"name\":\"甲\",\"reception_status_data\":\"待收\"}"})");
    ControlEventArgs args;
    // Value 0 is the row picked and value 3 the code that marks the event as an item being picked.
    args.values = {0, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridItemSelected, &p.waitingListGrid, args);
    // The status is remembered at the pick, so the page no longer depends on what row 0 holds
    // later.
    EXPECT_EQ(p.pickedVisitStatus, Text("待收"));
    // A list reply that arrives before the record rewrites row 0 with another visit.
    listComes(
        R"({"type":"outpatient_1001","state":"1","data":"{\"medical_record_number\":\"B9\",\"name\":\"乙\",\"reception_status_data\":\"已收\"}"})");
    // The reply answers B1, while row 0 now shows B9 as 已收. Reading the status from the row would
    // put up the paid stamp for a visit still to be paid.
    p.OnReply_outpatient_1008(replyFor(R"({"type":"outpatient_1008","state":"1","data":"{}"})", "B1"));
    EXPECT_TRUE(p.awaitingPaymentStamp.GetVisual());
    EXPECT_FALSE(p.paidStamp.GetVisual());
    EXPECT_TRUE(p.backToWaitingButton.GetVisual());
    EXPECT_TRUE(p.deleteVisitButton.GetVisual());
    EXPECT_TRUE(p.scrollRelayPanel.GetVisual());
    EXPECT_EQ(p.awaitingPaymentStamp.GetLeft(), p.outpatientScrollBox.GetLeft() + 10);
    EXPECT_EQ(p.awaitingPaymentStamp.GetTop(), p.consultationActionBar.GetTop() + 5);
    const int32_t w = p.consultationActionBar.GetWidth();
    // The buttons are placed from the right edge inwards with gaps of 20. In a bar 1000 wide with
    // both buttons 100 wide, delete starts at 1000 - 100 - 20 = 880 and the other at 880 - 100 -
    // 20 = 760.
    EXPECT_EQ(p.deleteVisitButton.GetLeft(), w - p.deleteVisitButton.GetWidth() - 20);
    EXPECT_EQ(p.backToWaitingButton.GetLeft(), p.deleteVisitButton.GetLeft() - p.backToWaitingButton.GetWidth() - 20);

    // "欠费": only the amount box, at the right edge, with the arrears stamp.
    p.ArrangeActionBar(Text("欠费"));
    EXPECT_TRUE(p.arrearsStamp.GetVisual());
    EXPECT_FALSE(p.awaitingPaymentStamp.GetVisual());
    EXPECT_FALSE(p.deleteVisitButton.GetVisual());
    EXPECT_FALSE(p.backToWaitingButton.GetVisual());
    EXPECT_EQ(p.consultationTotalBox.GetLeft(), w - p.consultationTotalBox.GetWidth() - 20);
    // Any other status changes nothing.
    p.ArrangeActionBar(Text("待诊"));
    // The stamp of the call before is still up, which shows that this status returns without
    // hiding or moving anything.
    EXPECT_TRUE(p.arrearsStamp.GetVisual());
}

} // namespace

namespace {

TEST_F(WaitingListTest, TheSubNavigationSwitchesTheRightColumnAlone)
{
    openPage();
    OutpatientPage& p = page();
    // Page 0 comes last, after two others, so that reaching it takes a real switch.
    for (int32_t index : {3, 1, 0}) {
        ControlEventArgs args;
        args.values[0] = index;
        window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &p.outpatientSubNavBar, args);
        EXPECT_EQ(p.outpatientSubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), index);
        // Checks all four buttons, since the one selected before has to be released as well.
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(p.outpatientSubNavBar.GetButtonSelected(i), i == index) << index << " " << i;
        }
    }
}

TEST_F(WaitingListTest, PatientBoxesKeepTheirPlaceholdersAndFloatingBoxesCloseTheOthers)
{
    openPage();
    OutpatientPage& p = page();
    // Sends only the focus event, with the new state in value 0; the real keyboard focus does not
    // move, so a test can give the focus to one box without the loss from another.
    auto focus = [&](EditBoxEx& box, int32_t state) {
        ControlEventArgs args;
        args.values[0] = state;
        window->ServeControlEvent(ControlEventKind::EditBoxFocusChanged, &box, args);
    };
    EditBoxEx& age = p.form.patientAgeBox;
    // The age hint is real text in the box: it is put in when the box is left empty and has to go
    // again on focus, or the doctor would type behind it.
    age.SetAttribute(EditBoxEx::kText, Text());
    focus(age, ExuiCommonEvent::kFocusLost);
    EXPECT_EQ(age.GetAttribute(EditBoxEx::kText).ToText(), Text("年龄"));
    focus(age, ExuiCommonEvent::kFocusReceived);
    EXPECT_EQ(age.GetAttribute(EditBoxEx::kText).ToText(), Text());
    EditBoxEx& name = p.form.patientNameBox;
    // The blank at the end makes this differ from 匿名患者, and focus must leave it to the letter,
    // neither clearing nor trimming it.
    name.SetAttribute(EditBoxEx::kText, Text("匿名患者 "));
    focus(name, ExuiCommonEvent::kFocusReceived);
    EXPECT_EQ(name.GetAttribute(EditBoxEx::kText).ToText(), Text("匿名患者 "));

    // The herb box closes the fee-item box and its list and clears the module row; the module box does not.
    p.fees.itemEntryEdit.SetVisual(true);
    p.fees.itemPickerGrid.SetVisual(true);
    p.form.recordModuleGrid.InsertItem(-1, 2, 0, 45);
    // Needs the rows inserted above. The row marked here is what tells the two boxes apart: the
    // module box keeps it, and the herb box sets it to -1, no row.
    p.form.recordModuleGrid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, 1);
    focus(p.form.recordModuleEdit, ExuiCommonEvent::kFocusReceived);
    EXPECT_FALSE(p.fees.itemEntryEdit.GetVisual());
    EXPECT_EQ(GridInspector::CurrentRow(p.form.recordModuleGrid), 1);
    // Shown again because the focus event before may already have closed it, and the next check
    // would then prove nothing about the herb box.
    p.fees.itemPickerGrid.SetVisual(true);
    focus(p.prescription.herbEntryEdit, ExuiCommonEvent::kFocusReceived);
    EXPECT_FALSE(p.fees.itemPickerGrid.GetVisual());
    EXPECT_EQ(GridInspector::CurrentRow(p.form.recordModuleGrid), -1);

    // The waiting list's search hint: hidden while the box has the focus, back when it is left empty.
    focus(p.waitingSearchBox, ExuiCommonEvent::kFocusReceived);
    // Here the hint is a control of its own, so it is shown and hidden, and the text of the search
    // box is not touched.
    EXPECT_FALSE(p.waitingSearchHint.GetVisual());
    focus(p.waitingSearchBox, ExuiCommonEvent::kFocusLost);
    EXPECT_TRUE(p.waitingSearchHint.GetVisual());
}

} // namespace
