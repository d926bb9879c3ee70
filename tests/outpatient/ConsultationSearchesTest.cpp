/*
 * Plays the consultation form's searches end to end against a scripted clinic, from typed text to
 * request, reply, pick list and filled form. Each test logs in, opens the outpatient page and
 * types; the clinic's console lines show what was asked, and the row caches and grids show what
 * came back. Replies arrive through the event loop, so tests wait for them, while state before a
 * reply is checked straight after the key press. A few replies are built by hand and given to the
 * window's own handler. Later searches serve as sentinels: once one is answered, everything sent
 * before it has been handled.
 */
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "outpatient/OutpatientPage.h"
#include "shell/api/ReplyTable.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The consultation form's searches against the scripted clinic: what each search asks, how its reply fills
// its pick list, and how keys and double clicks take a row into the form.

namespace {

constexpr uint32_t kGrey = 0xFF606060;
// Raw key codes for events put together by hand; real key presses in these tests go through the Qt
// key names instead.
constexpr int32_t kDown = 40;
constexpr int32_t kEnter = 13;

// Sets the computer's time zone for the test's duration.
class TimeZone
{
public:
    // Copies the old value before overwriting it, because the pointer from getenv may no longer be
    // valid after setenv. The tzset call makes the C library's local time functions take up the
    // new zone.
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the earlier state exactly: the old value if there was one, otherwise no variable
    // at all. The tzset call is needed here as well, or later tests would go on using the zone set
    // for this one.
    ~TimeZone()
    {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Not copyable, since a copy would restore the environment a second time when it is destroyed.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Empty when TZ was not set, which is different from having been set to an empty text.
    std::optional<std::string> m_old;
};

// Brings a logged-in desk to the outpatient page before each test, and gives the tests short ways
// to type, to serve events and to read grids and the clinic's console.
class ConsultationSearches : public ClinicWindowFixture
{
protected:
    ConsultationSearches()
        : ClinicWindowFixture("consultation-searches")
    {}

    // The row caches are cleared first because many waits below look for a cache to fill, and rows
    // from an earlier test would end such a wait too soon. The page counts as ready when the
    // waiting list has 12 rows, header included, so no late reply from opening it mixes with a
    // test's own searches.
    void SetUp() override
    {
        ClinicWindowFixture::SetUp();
        patientSearchRows.Clear();
        chargeItemRows.Clear();
        addressRows.Clear();
        startProgram();
        logInBySms();
        ControlEventArgs args;
        args.values[0] = 1;
        window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &window->mainNavBar, args);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(page().waitingListGrid) == 12; }));
    }

    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }

    // Compares whole lines, so the text has to match exactly. Lines add up over a test: a search
    // repeated in a loop is checked against a count taken earlier, not against 1.
    int consoleCount(const std::string& line) const
    {
        int count = 0;
        for (const std::string& seen : clinic->ConsoleLines()) {
            count += seen == line ? 1 : 0;
        }
        return count;
    }
    // Counts the header row in the pick lists and the fee grid, so a list without matches has 1
    // row.
    static int rows(const AdvancedGridEx& grid) { return GridInspector::RowCount(grid); }
    static std::string cell(const AdvancedGridEx& grid, int row, int column)
    {
        return GridInspector::ElementText(grid, row, column, 0).ToUtf8();
    }
    static std::string textOf(const EditBoxEx& box) { return box.GetAttribute(EditBoxEx::kText).ToText().ToUtf8(); }

    // The herb box on the first tile, taking a name, with `text` typed.
    void typeHerb(const char* text)
    {
        // Sets the cell position the page would have stored on a click: element 0 takes the name
        // and element 1 the dose. The typed text is added to what the box holds, so a caller that
        // starts a new search empties the box first.
        OutpatientPage& p = page();
        p.consultation.herbCellRow = 0;
        p.consultation.herbCellColumn = 0;
        p.consultation.herbCellElement = 0;
        p.prescription.herbEntryEdit.SetVisual(true);
        ExuiTestDriver::TypeCommitted(p.prescription.herbEntryEdit, Text(text));
    }
    // The fee-item box on the name cell of the item grid's entry row, with `text` typed.
    void typeItem(const char* text)
    {
        // Always aims at row 1, the entry row after a reset. A test that fills a further row has
        // to set the cell itself.
        OutpatientPage& p = page();
        p.consultation.itemCellRow = 1;
        p.consultation.itemCellColumn = 1;
        p.fees.itemEntryEdit.SetVisual(true);
        ExuiTestDriver::TypeCommitted(p.fees.itemEntryEdit, Text(text));
    }
    // Builds the event without a real key or mouse action: row in slot 0, key in slot 2 and code
    // in slot 3. No key is physically down at that moment, which the herb key test makes use of.
    void serve(ControlEventKind kind, ExuiControl& control, int32_t row, int32_t key, int32_t code = 0)
    {
        ControlEventArgs args;
        args.values = {row, 0, key, code, 0, 0, 0, 0};
        window->ServeControlEvent(kind, &control, args);
    }
    void doubleClick(AdvancedGridEx& grid, int32_t row)
    {
        serve(ControlEventKind::GridItemDoubleClicked, grid, row, 0, AdvancedGridEx::kItemPickCode);
    }
    // A reply as the window's dispatcher hands it over, paired with the request `id` the desk sent for `record` (the
    // record a look-up named, the text a search asked for).
    void reply(const char* text, const char* record, uint64_t id)
    {
        // The reply carries the request it answers, because handlers can compare the id and the
        // text with what the form is waiting for. A type without a handler fails the test and
        // returns before the null pointer is used.
        ServerReply parsed = ServerReply::FromText(Text::FromUtf8(text));
        parsed.request = RequestOnItsWay{id, parsed.type.ToUtf8(), Text(record), false, {}};
        const ReplyTable::Handler* handler = window->Replies().Find(parsed.type);
        ASSERT_NE(handler, nullptr);
        (*handler)(parsed);
    }
};

} // namespace

TEST_F(ConsultationSearches, HerbSearchListsStockAndTheLocalExpiryDate)
{
    struct Case
    {
        const char* zone;
        const char* expiry;
    };
    // 麻黄 expires at midnight UTC of 1 January 2040: that day in China, the day before in New York.
    const Case cases[] = {{"CST-8", "2040年1月1日"}, {"EST5", "2039年12月31日"}};
    AdvancedGridEx& list = page().prescription.herbPickerGrid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Has to be a named object, so that it lives until the end of the pass. The date is worked
        // out when the reply fills the list, which happens during the wait below and not at this
        // line.
        const TimeZone zone(c.zone);
        // Box and list are emptied down to the header, so the second pass searches for the name
        // alone and its wait cannot be met by rows of the first pass.
        page().prescription.herbEntryEdit.SetAttribute(EditBoxEx::kText, Text());
        list.DeleteItem(1, rows(list) - 1);
        // Both passes search for the same herb, so the check is for one line more than before.
        const int asked = consoleCount("herb search: 麻黄");
        typeHerb("麻黄");
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(list) > 1; }));
        EXPECT_EQ(consoleCount("herb search: 麻黄"), asked + 1);
        EXPECT_TRUE(list.GetVisual());
        ASSERT_EQ(rows(list), 2);
        const char* expected[] = {"H0019", "麻黄", "0.10", "g", "453", "内蒙古", c.expiry};
        for (int column = 0; column < 7; ++column) {
            EXPECT_EQ(cell(list, 1, column), expected[column]) << column;
            EXPECT_EQ(GridInspector::ElementColour(list, 1, column, 0), kGrey);
        }
        EXPECT_EQ(cell(list, 0, 6), "有效期至");
        EXPECT_EQ(GridInspector::RowHeight(list, 1), 41);
        EXPECT_EQ(GridInspector::CurrentRow(list), 1);
    }
}

TEST_F(ConsultationSearches, HerbKeysMoveTheRowAndEnterIsPassedOnToTheListQueued)
{
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.prescription.herbPickerGrid;
    EditBoxEx& entry = p.prescription.herbEntryEdit;
    typeHerb("黄");
    // More than 4 rows means at least four herbs below the header, enough for the steps to reach
    // row 3 without meeting the end of the list.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(list) > 4; }));
    // Key presses go to the active window, so it has to be shown and activated before the first
    // one.
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    const int last = rows(list) - 1;
    struct Step
    {
        int key;
        int row;
    };
    // Up never reaches the header row; Down stops at the last row.
    const Step steps[] = {{Qt::Key_Up, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}};
    // Starting from row 1: Up stays on 1, Down goes to 2 and then 3, and Up returns to 2.
    for (const Step& step : steps) {
        ExuiTestDriver::PressKey(entry, step.key);
        EXPECT_EQ(GridInspector::CurrentRow(list), step.row);
    }
    // Jumps to the last row to test the lower end without depending on how many herbs the clinic
    // returns.
    list.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, last);
    ExuiTestDriver::PressKey(entry, Qt::Key_Down);
    EXPECT_EQ(GridInspector::CurrentRow(list), last);
    list.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, 2);
    // The ID is noted before the pick, so that the stored line can be compared with the row that
    // was really current.
    const std::string picked = cell(list, 2, 0);

    // A key event whose key is not down (a replayed one) moves nothing and takes nothing.
    serve(ControlEventKind::EditBoxKeyDown, entry, 0, kDown);
    serve(ControlEventKind::EditBoxKeyDown, entry, 0, kEnter);
    EXPECT_EQ(GridInspector::CurrentRow(list), 2);
    EXPECT_TRUE(p.consultation.herbLines.empty());

    // Enter in the box goes on to the list as a queued key: nothing is taken while the box's handler runs.
    ExuiTestDriver::PressKey(entry, Qt::Key_Return);
    EXPECT_TRUE(p.consultation.herbLines.empty());
    // The queued key is served only when the event loop runs, which is why the line is absent
    // straight after the press and is waited for here.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.consultation.herbLines.size() == 1; }));
    JsonObject line;
    line.Parse(p.consultation.herbLines[0]);
    EXPECT_EQ(line.GetString("ID").ToUtf8(), picked);
    // The stored line has the unit as "克", although the pick list shows "g" for a herb.
    EXPECT_EQ(line.GetString("sale_unit").ToUtf8(), "克");
    // The entry box has moved from the name, element 0, to the dose, element 1, of the same tile.
    EXPECT_EQ(p.consultation.herbCellElement, 1);
    EXPECT_FALSE(list.GetVisual());
}

TEST_F(ConsultationSearches, PatientSearchFillsTheListAndEnterInTheBoxTakesThePatient)
{
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.form.patientSearchGrid;
    ExuiTestDriver::TypeCommitted(p.form.patientNameBox, Text("张"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(list) > 1; }));
    // The whole line is compared, so this also proves that the phone part of the request was
    // empty.
    EXPECT_EQ(consoleCount("patient search: name=张 phone="), 1);
    ASSERT_EQ(rows(list), 2);
    // The "|" in the address stays in its row.
    const char* expected[] = {"P1001",
                              "张秀英",
                              "女",
                              "58",
                              "13805710321",
                              "浙江省杭州市西湖区文三路 138 号|3 幢 2 单元 501 室",
                              "推拿十次卡"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(cell(list, 1, column), expected[column]) << column;
    }
    EXPECT_EQ(GridInspector::RowHeight(list, 1), 45);
    EXPECT_EQ(GridInspector::CurrentRow(list), 1);
    EXPECT_TRUE(list.GetVisual());
    ASSERT_EQ(patientSearchRows.size(), 1u);

    // Unlike the herb box, this box takes the patient within the key press itself, so the fields
    // can be checked without waiting.
    ExuiTestDriver::PressKey(p.form.patientNameBox, Qt::Key_Return);
    EXPECT_EQ(p.consultation.currentPatientId, Text("P1001"));
    EXPECT_EQ(p.consultation.currentPatientPackages, Text("推拿十次卡"));
    EXPECT_EQ(textOf(p.form.patientNameBox), "张秀英");
    // Index 1 stands for "女" and index 0 for "男" in this combo; the clinic sends the word, and the
    // form has to turn it into a position.
    EXPECT_EQ(p.form.patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    EXPECT_EQ(textOf(p.form.patientAgeBox), "58");
    EXPECT_EQ(textOf(p.form.patientPhoneBox), "13805710321");
    EXPECT_FALSE(list.GetVisual());
    // The stored address fills the delivery panel, and the visit history is asked for.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(p.form.recipientBox) == "张秀英"; }));
    EXPECT_EQ(textOf(p.form.recipientPhoneBox), "13805710321");
    EXPECT_EQ(textOf(p.form.deliveryAddressBox), "浙江省杭州市西湖区文三路 138 号|3 幢 2 单元 501 室");
    EXPECT_EQ(p.consultation.currentAddressId, Text("AP1001"));
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("收到 outpatient_1012") == 1; }));
}

TEST_F(ConsultationSearches, PatientListEnterFillsTheFormOnlyAndADoubleClickAlsoAsksForAddressAndHistory)
{
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.form.patientSearchGrid;
    struct Case
    {
        bool doubleClick;
        // How many more visit history requests the clinic must have seen once the patient is
        // taken.
        int requests;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.doubleClick);
        // The reset removes the patient taken in the first pass; the form searches by phone only
        // while no patient is set.
        p.ResetConsultationForm();
        patientSearchRows.Clear();
        p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text());
        ExuiTestDriver::TypeCommitted(p.form.patientPhoneBox, Text("1390"));
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("patient search: name= phone=1390") > 0; }));
        // In the second pass the console line above is already there from the first. The cache was
        // cleared at the start of the pass, so it is this wait that shows the new reply has come.
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return patientSearchRows.size() == 1; }));
        EXPECT_EQ(cell(list, 1, 1), "李建国");
        // The matches of a number are shown under it: Enter takes a patient only from a list the doctor sees.
        EXPECT_TRUE(list.GetVisual());
        // Taken before the pick, so the check at the end counts only the requests this pick
        // caused.
        const int history = consoleCount("收到 outpatient_1012");
        if (c.doubleClick) {
            doubleClick(list, 1);
        } else {
            ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
            ExuiTestDriver::PressKey(list, Qt::Key_Return);
        }
        EXPECT_EQ(p.consultation.currentPatientId, Text("P1002"));
        EXPECT_EQ(textOf(p.form.patientNameBox), "李建国");
        EXPECT_EQ(p.form.patientGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 0);
        // A sentinel search shows when the clinic has seen everything sent before it.
        p.form.addressSearchEdit.SetAttribute(EditBoxEx::kText, Text());
        // One line is expected after the first pass and two after the second, since the console
        // keeps the earlier one. Requests reach the clinic in order, so a history request made by
        // the pick would already be on the console.
        ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("李建国"));
        ASSERT_TRUE(
            ExuiTestDriver::WaitFor([&] { return consoleCount("address search: 李建国") == (c.doubleClick ? 2 : 1); }));
        // Enter on the list leaves the count unchanged, while a double click raises it by one.
        EXPECT_EQ(consoleCount("收到 outpatient_1012"), history + c.requests);
    }
}

TEST_F(ConsultationSearches, FeeItemPicksFollowTheServiceTypeAndThePatientsPackages)
{
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.fees.itemPickerGrid;
    AdvancedGridEx& items = p.fees.itemGrid;
    struct Case
    {
        const char* packages;
        int row;
        const char* quantity;
        const char* status;
    };
    // The status follows from the kind of item and the patient's packages: a plain fee gets "-", a
    // package the patient does not hold is sold as "充值", and one already held is used up as "消费".
    // The held name is found even with "&&&" after it.
    const Case cases[] = {
        {"", 1, "1", "-"},                 // 推拿, a therapy fee
        {"储值卡", 2, "1", "充值"},        // 推拿十次卡, not held
        {"推拿十次卡&&&", 2, "1", "消费"}, // held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packages);
        // Grid, cache, pick list and box are all put back, so that each pass fills entry row 1 and
        // waits for a reply of its own.
        p.fees.ResetItemGrid();
        chargeItemRows.Clear();
        list.DeleteItem(1, rows(list) - 1);
        p.consultation.currentPatientPackages = Text(c.packages);
        p.fees.itemEntryEdit.SetAttribute(EditBoxEx::kText, Text());
        typeItem("推拿");
        // Waits for the cache and the grid together, because a pick reads the cached row that
        // belongs to the list row: the two matches plus the header make 3 rows.
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return chargeItemRows.size() == 2 && rows(list) == 3; }));
        EXPECT_GE(consoleCount("fee-item search: 推拿"), 1);
        // The amounts as the server wrote them; a plain fee has none.
        const char* columns[2][6] = {{"推拿", "120.00", "次", "", "", ""},
                                     {"推拿十次卡", "1000.00", "次", "10", "2", "1"}};
        for (int row = 1; row <= 2; ++row) {
            for (int column = 0; column < 6; ++column) {
                EXPECT_EQ(cell(list, row, column), columns[row - 1][column]) << row << "," << column;
            }
        }
        EXPECT_EQ(GridInspector::RowHeight(list, 2), 45);
        EXPECT_EQ(GridInspector::CurrentRow(list), 1);
        doubleClick(list, c.row);
        EXPECT_EQ(cell(items, 1, 1), c.row == 1 ? "推拿" : "推拿十次卡");
        EXPECT_EQ(cell(items, 1, 2), c.quantity);
        EXPECT_EQ(cell(items, 1, 5), c.status);
        EXPECT_EQ(cell(items, 1, 6), "删除");
        // The whole cached JSON goes into hidden column 7. List row 1 belongs to cache entry 0,
        // because the header has no entry.
        EXPECT_EQ(GridInspector::ElementText(items, 1, 7, 0), chargeItemRows[static_cast<size_t>(c.row - 1)]);
        // A new empty row follows for the next item.
        ASSERT_EQ(rows(items), 3);
        EXPECT_EQ(cell(items, 2, 0), "2");
        // The area around the grid has to grow with it and keeps 50 pixels beyond the grid's
        // height.
        EXPECT_EQ(p.fees.itemArea.GetHeight(), items.GetHeight() + 50);
        EXPECT_FALSE(list.GetVisual());
    }
}

// Enter pressed on a new text before its list has come takes nothing of the last text's list: it takes the new text's
// first item once that list has come.
TEST_F(ConsultationSearches, AnEnterBeforeTheNewTextsListTakesItsFirstItemWhenItComes)
{
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.fees.itemPickerGrid;
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    typeItem("挂号");
    // A current row of 1 shows that the reply has been fully handled, not only that rows are being
    // added.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(list) == 3 && GridInspector::CurrentRow(list) == 1; }));
    EXPECT_EQ(cell(list, 1, 0), "医生挂号费");

    // Emptied so that the next search is for the new text alone. The list still holds the rows for
    // the old text at this point.
    p.fees.itemEntryEdit.SetAttribute(EditBoxEx::kText, Text());
    ExuiTestDriver::TypeCommitted(p.fees.itemEntryEdit, Text("针灸"));
    // Pressed before the reply can be waited for, so the list on hand does not match the box.
    ExuiTestDriver::PressKey(p.fees.itemEntryEdit, Qt::Key_Return);
    // Column 4 is the price, and the entry row shows "-" there until an item is taken.
    EXPECT_EQ(cell(p.fees.itemGrid, 1, 4), "-") << "an item was taken";
    EXPECT_EQ(rows(p.fees.itemGrid), 2);
    // No second Enter is pressed: the earlier one is remembered and carried out when the matching
    // list arrives.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return cell(p.fees.itemGrid, 1, 1) == "针灸"; }))
        << cell(p.fees.itemGrid, 1, 1);
    EXPECT_EQ(cell(p.fees.itemGrid, 1, 4), "80.00");
}

// Once a row is taken its list is hidden: Enter again in the box (or on the hidden list) takes nothing more, and an
// Enter in a box left empty takes nothing at all.
TEST_F(ConsultationSearches, AStrayEnterAfterAPickTakesNothingAgain)
{
    OutpatientPage& p = page();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));

    // The patient: the form's fields changed after the pick stay as the doctor left them.
    AdvancedGridEx& patients = p.form.patientSearchGrid;
    ExuiTestDriver::TypeCommitted(p.form.patientNameBox, Text("张"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return patients.GetVisual() && rows(patients) > 1; }));
    ExuiTestDriver::PressKey(p.form.patientNameBox, Qt::Key_Return);
    ASSERT_EQ(p.consultation.currentPatientId, Text("P1001"));
    ASSERT_FALSE(patients.GetVisual());
    // A value the clinic does not have: taking the patient again would write 58 back over it.
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("59"));
    // Enter is tried by each way that leads to the list: the name box, the phone box and the
    // hidden list itself.
    ExuiTestDriver::PressKey(p.form.patientNameBox, Qt::Key_Return);
    ExuiTestDriver::PressKey(p.form.patientPhoneBox, Qt::Key_Return);
    ExuiTestDriver::PressKey(patients, Qt::Key_Return);
    EXPECT_EQ(textOf(p.form.patientAgeBox), "59") << "the hidden list's patient was taken again";

    // The address: the box is emptied by the pick.
    AdvancedGridEx& addresses = p.form.addressPickerGrid;
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return addresses.GetVisual() && rows(addresses) > 1; }));
    ExuiTestDriver::PressKey(p.form.addressSearchEdit, Qt::Key_Return);
    ASSERT_FALSE(addresses.GetVisual());
    ASSERT_EQ(textOf(p.form.addressSearchEdit), "");
    // Marks the field in the same way, since a second pick would overwrite it with the recipient
    // of the address.
    p.form.recipientBox.SetAttribute(EditBoxEx::kText, Text("王芳"));
    ExuiTestDriver::PressKey(p.form.addressSearchEdit, Qt::Key_Return);
    ExuiTestDriver::PressKey(addresses, Qt::Key_Return);
    EXPECT_EQ(textOf(p.form.recipientBox), "王芳") << "the hidden list's address was taken again";

    // A fee item: the next empty row takes the keys.
    AdvancedGridEx& items = p.fees.itemGrid;
    typeItem("挂号");
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(p.fees.itemPickerGrid) == 3; }));
    ExuiTestDriver::PressKey(p.fees.itemEntryEdit, Qt::Key_Return);
    ASSERT_EQ(cell(items, 1, 1), "医生挂号费");
    ASSERT_EQ(rows(items), 3);
    // The pick has already moved the entry cell on to row 2, so a second pick would land there and
    // not in row 1.
    ASSERT_EQ(p.consultation.itemCellRow, 2);
    // The total is kept because an item taken twice would also change the sum, even if the rows
    // looked right.
    const std::string total = textOf(p.consultationTotalBox);
    ExuiTestDriver::PressKey(p.fees.itemEntryEdit, Qt::Key_Return);
    ExuiTestDriver::PressKey(p.fees.itemPickerGrid, Qt::Key_Return);
    EXPECT_EQ(rows(items), 3);
    EXPECT_EQ(cell(items, 2, 1), "");
    EXPECT_EQ(textOf(p.consultationTotalBox), total);

    // A herb: once its dose is stored the box waits empty on the next tile.
    typeHerb("黄芪");
    AdvancedGridEx& herbs = p.prescription.herbPickerGrid;
    ASSERT_TRUE(
        ExuiTestDriver::WaitFor([&] { return cell(herbs, 1, 1) == "黄芪" && GridInspector::CurrentRow(herbs) == 1; }));
    ExuiTestDriver::PressKey(p.prescription.herbEntryEdit, Qt::Key_Return);
    // The herb is taken from a queued key, so the move to the dose is waited for. Setting the dose
    // earlier would put it in the box while that still takes a name.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.consultation.herbCellElement == 1; }));
    p.prescription.herbEntryEdit.SetAttribute(EditBoxEx::kText, Text("30"));
    ExuiTestDriver::PressKey(p.prescription.herbEntryEdit, Qt::Key_Return);
    // Storing the dose completes the tile and puts the box back to taking a name, for the next
    // tile.
    ASSERT_EQ(p.consultation.herbCellElement, 0);
    ASSERT_EQ(p.consultation.herbLines.size(), 1u);
    const Text line = p.consultation.herbLines[0];
    // Counts notices before and after, because a second pick of the same herb can show as a
    // duplicate notice while the stored lines stay the same.
    const auto duplicates = [] { return ExuiTestDriver::NoticesContaining(Text("药材重复")); };
    const int duplicatesBefore = duplicates();
    ExuiTestDriver::PressKey(p.prescription.herbEntryEdit, Qt::Key_Return);
    ExuiTestDriver::PressKey(herbs, Qt::Key_Return);
    // The list's handler would run from the queued key: a sentinel search shows when the queue has been served.
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("李建国"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("address search: 李建国") == 1; }));
    EXPECT_EQ(p.consultation.herbLines.size(), 1u);
    EXPECT_EQ(p.consultation.herbLines[0], line);
    EXPECT_EQ(p.consultation.herbCellElement, 0);
    EXPECT_EQ(duplicates(), duplicatesBefore) << "the hidden list's herb was taken again";
}

// The herb and address lists stay shown while a text grows; until the new text's answer has come, Enter takes
// none of the rows the text before found.
TEST_F(ConsultationSearches, AnEnterBeforeTheNewHerbOrAddressListTakesNothing)
{
    OutpatientPage& p = page();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));

    AdvancedGridEx& herbs = p.prescription.herbPickerGrid;
    typeHerb("黄");
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(herbs) > 2 && GridInspector::CurrentRow(herbs) == 1; }));
    // Added to the text in the box, which makes the search "黄芩". The list stays open with the rows
    // for "黄".
    ExuiTestDriver::TypeCommitted(p.prescription.herbEntryEdit, Text("芩"));
    ASSERT_TRUE(herbs.GetVisual());
    // Pressed on the list itself, which takes a row at once and not through the queue, so the
    // empty result can be checked straight away.
    ExuiTestDriver::PressKey(herbs, Qt::Key_Return);
    EXPECT_TRUE(p.consultation.herbLines.empty()) << "a herb of the text before was taken";
    // Both conditions are needed: the first match must be the new one, and the current row must be
    // set, before Enter may take it.
    ASSERT_TRUE(
        ExuiTestDriver::WaitFor([&] { return cell(herbs, 1, 1) == "黄芩" && GridInspector::CurrentRow(herbs) == 1; }));
    ExuiTestDriver::PressKey(herbs, Qt::Key_Return);
    ASSERT_EQ(p.consultation.herbLines.size(), 1u);
    JsonObject line;
    line.Parse(p.consultation.herbLines[0]);
    EXPECT_EQ(line.GetString("tcmname").ToUtf8(), "黄芩");

    AdvancedGridEx& addresses = p.form.addressPickerGrid;
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return addresses.GetVisual() && rows(addresses) > 1; }));
    // The box now asks for "西湖区" while the rows shown still belong to "西湖".
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("区"));
    ASSERT_TRUE(addresses.GetVisual());
    ExuiTestDriver::PressKey(p.form.addressSearchEdit, Qt::Key_Return);
    // An early Enter must leave both the visible recipient and the stored address id untouched.
    EXPECT_EQ(textOf(p.form.recipientBox), "") << "an address of the text before was taken";
    EXPECT_TRUE(p.consultation.currentAddressId.IsEmpty());
}

TEST_F(ConsultationSearches, EachPickedFeeItemPushesThePanelsBelowDown)
{
    OutpatientPage& p = page();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    p.fees.ResetItemGrid();
    AdvancedGridEx& items = p.fees.itemGrid;
    for (int picked = 1; picked <= 2; ++picked) {
        SCOPED_TRACE(picked);
        chargeItemRows.Clear();
        // Set by hand because the second pass fills row 2: the first item holds row 1, and the
        // entry row has moved down.
        p.consultation.itemCellRow = picked;
        p.consultation.itemCellColumn = 1;
        p.fees.itemEntryEdit.SetVisual(true);
        p.fees.itemEntryEdit.SetAttribute(EditBoxEx::kText, Text());
        ExuiTestDriver::TypeCommitted(p.fees.itemEntryEdit, Text("推拿"));
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return chargeItemRows.size() == 2; }));
        doubleClick(p.fees.itemPickerGrid, 1);
        // The header and the entry row add 2 to the number of items picked: 3 rows after the first
        // pass and 4 after the second.
        ASSERT_EQ(rows(items), picked + 2);
        // The prescription starts below the grown item area, so the new entry row is not under its bar.
        const int itemBottom = p.fees.itemArea.GetTop() + p.fees.itemArea.GetHeight();
        // The panels form a chain in which each starts 10 pixels below the bottom of the one
        // before it, so a taller item area has to move the prescription and the advice alike.
        EXPECT_EQ(p.prescription.prescriptionArea.GetTop(), itemBottom + 10);
        // The grid's top is relative to its area, so the area's top is added before comparing with
        // the prescription.
        EXPECT_LE(p.fees.itemArea.GetTop() + items.GetTop() + items.GetHeight(),
                  p.prescription.prescriptionArea.GetTop());
        EXPECT_EQ(p.form.adviceArea.GetTop(),
                  p.prescription.prescriptionArea.GetTop() + p.prescription.prescriptionArea.GetHeight() + 10);
    }
}

TEST_F(ConsultationSearches, AddressSearchNumbersItsRowsAndAPickFillsTheRecipient)
{
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.form.addressPickerGrid;
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(list) > 2; }));
    EXPECT_EQ(consoleCount("address search: 西湖"), 1);
    EXPECT_TRUE(list.GetVisual());
    EXPECT_EQ(list.GetWidth(), p.outpatientScrollBox.GetWidth() - 60);
    EXPECT_EQ(list.GetHeight(), 285);
    EXPECT_EQ(GridInspector::CurrentRow(list), 1);
    // A pick uses the list row to find its cache entry, so the two must have the same length once
    // the header is left out.
    ASSERT_EQ(addressRows.size(), static_cast<size_t>(rows(list) - 1));
    EXPECT_EQ(cell(list, 1, 0), "1");
    EXPECT_EQ(cell(list, 2, 0), "2");
    // Looks the row up by name, so the test does not depend on the order of the matches. Row 0 is
    // the header, which lets 0 mean not found.
    int found = 0;
    for (int row = 1; row < rows(list); ++row) {
        if (cell(list, row, 1) == "张秀英") {
            found = row;
        }
    }
    ASSERT_GT(found, 0);
    EXPECT_EQ(cell(list, found, 2), "13805710321");
    EXPECT_EQ(cell(list, found, 3), "浙江省杭州市西湖区文三路 138 号|3 幢 2 单元 501 室");
    EXPECT_EQ(cell(list, found, 4), "AP1001");
    EXPECT_EQ(GridInspector::ElementColour(list, found, 3, 0), kGrey);
    // Row 2 is noted before the pick, to be compared with the form afterwards.
    const std::string name = cell(list, 2, 1);
    const std::string id = cell(list, 2, 4);
    const std::string address = cell(list, 2, 3);

    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    // One step down from row 1, so Enter has to take row 2 and not simply the first match.
    ExuiTestDriver::PressKey(p.form.addressSearchEdit, Qt::Key_Down);
    ExuiTestDriver::PressKey(p.form.addressSearchEdit, Qt::Key_Return);
    EXPECT_EQ(textOf(p.form.recipientBox), name);
    EXPECT_EQ(textOf(p.form.deliveryAddressBox), address);
    EXPECT_EQ(p.consultation.currentAddressId.ToUtf8(), id);
    EXPECT_EQ(textOf(p.form.addressSearchEdit), "");
    EXPECT_FALSE(list.GetVisual());
}

TEST_F(ConsultationSearches, APickOnNoRowTheHeaderOrBeyondTheCacheChangesNothing)
{
    OutpatientPage& p = page();
    ExuiTestDriver::TypeCommitted(p.form.patientNameBox, Text("张"));
    typeItem("推拿");
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖"));
    // All three caches have to be filled first; otherwise the picks below would change nothing
    // merely because there was nothing to take.
    ASSERT_TRUE(ExuiTestDriver::WaitFor(
        [&] { return !patientSearchRows.empty() && chargeItemRows.size() == 2 && !addressRows.empty(); }));
    const int addressCount = static_cast<int>(addressRows.size());
    struct Case
    {
        AdvancedGridEx* list;
        int row;
    };
    // Covers no row, the header and the first row past the end. One patient was found, so row 2 is
    // past the end; two fee items make it row 3; for addresses it is the count plus one.
    const Case cases[] = {{&p.form.patientSearchGrid, -1},
                          {&p.form.patientSearchGrid, 0},
                          {&p.form.patientSearchGrid, 2},
                          {&p.fees.itemPickerGrid, -1},
                          {&p.fees.itemPickerGrid, 0},
                          {&p.fees.itemPickerGrid, 3},
                          {&p.form.addressPickerGrid, 0},
                          {&p.form.addressPickerGrid, addressCount + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        doubleClick(*c.list, c.row);
        // Enter with the header row or no row current.
        c.list->SetAttribute(AdvancedGridEx::kAttributeCurrentRow, c.row <= 0 ? c.row : 0);
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
        ExuiTestDriver::PressKey(*c.list, Qt::Key_Return);
        EXPECT_TRUE(p.consultation.currentPatientId.IsEmpty());
        // The typed search text must still be there, since a pick would have replaced it with the
        // patient's full name.
        EXPECT_EQ(textOf(p.form.patientNameBox), "张");
        // The search stays in its box; the row holds no item.
        EXPECT_EQ(textOf(p.fees.itemEntryEdit), "推拿");
        EXPECT_EQ(cell(p.fees.itemGrid, 1, 1), "");
        EXPECT_EQ(rows(p.fees.itemGrid), 2);
        EXPECT_EQ(textOf(p.form.recipientBox), "");
        EXPECT_TRUE(p.consultation.currentAddressId.IsEmpty());
        EXPECT_EQ(textOf(p.form.addressSearchEdit), "西湖");
    }
}

TEST_F(ConsultationSearches, AReplyToATextNoLongerInItsBoxRefillsNothing)
{
    OutpatientPage& p = page();
    AdvancedGridEx& herbs = p.prescription.herbPickerGrid;
    AdvancedGridEx& addresses = p.form.addressPickerGrid;
    struct Case
    {
        const char* name;
        // Kept as a function so that the search is sent inside the loop, after the lists and the
        // box have been emptied.
        std::function<void()> search;
        EditBoxEx* box;
        AdvancedGridEx* list;
    };
    const Case cases[] = {
        {"herb", [&] { typeHerb("黄"); }, &p.prescription.herbEntryEdit, &herbs},
        {"patient",
         [&] { ExuiTestDriver::TypeCommitted(p.form.patientNameBox, Text("张")); },
         &p.form.patientNameBox,
         &p.form.patientSearchGrid},
        {"fee item", [&] { typeItem("推拿"); }, &p.fees.itemEntryEdit, &p.fees.itemPickerGrid},
        {"address",
         [&] { ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖")); },
         &p.form.addressSearchEdit,
         &addresses},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The herb and address lists are emptied in each pass as well, because one of them shows
        // the arrival of the sentinel's reply.
        for (AdvancedGridEx* list : {&herbs, &addresses, c.list}) {
            list->DeleteItem(1, rows(*list) - 1);
            list->SetVisual(false);
        }
        addressRows.Clear();
        c.box->SetAttribute(EditBoxEx::kText, Text());
        // The request goes out here, but its reply is handled only when the event loop runs, so
        // the text set next is in the box before the reply.
        c.search();
        // The box shows another text before the reply comes.
        c.box->SetAttribute(EditBoxEx::kText, Text("另"));
        // A later search of another kind: once its reply is in, the first reply has been handled too.
        if (c.list == &herbs) {
            ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖"));
            ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !addressRows.empty(); }));
        } else {
            p.prescription.herbEntryEdit.SetAttribute(EditBoxEx::kText, Text());
            typeHerb("黄");
            ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(herbs) > 1; }));
        }
        EXPECT_EQ(rows(*c.list), 1);
        // Only the address list is required to stay hidden; for the others the row count is what
        // matters.
        EXPECT_FALSE(c.list->GetVisual() && c.list == &addresses);
        // Neither cache may fill in any pass. The address cache is left out because the sentinel
        // of the herb pass fills it.
        EXPECT_TRUE(patientSearchRows.empty());
        EXPECT_TRUE(chargeItemRows.empty());
        c.box->SetAttribute(EditBoxEx::kText, Text());
    }
}

TEST_F(ConsultationSearches, FailedAndEmptyRepliesAsTheirListsExpect)
{
    OutpatientPage& p = page();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    AdvancedGridEx& herbs = p.prescription.herbPickerGrid;
    typeHerb("黄");
    // Read straight after typing, while the herb search is still the newest request. A handmade
    // reply with this id passes for the answer to that search.
    const uint64_t herbSearch = inFlight.LastId();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows(herbs) > 2; }));
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖"));
    const uint64_t addressSearch = inFlight.LastId();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !addressRows.empty(); }));
    const size_t addresses = addressRows.size();

    // A failed herb search empties the list down to its header.
    reply(R"({"type":"outpatient_1002","state":"0"})", "黄", herbSearch);
    EXPECT_EQ(rows(herbs), 1);
    // A failed address search changes nothing; an empty one empties the list and leaves no current row.
    reply(R"({"type":"outpatient_1015","state":"0","data":""})", "西湖", addressSearch);
    EXPECT_EQ(addressRows.size(), addresses);
    reply(R"({"type":"outpatient_1015","state":"1","data":""})", "西湖", addressSearch);
    EXPECT_TRUE(addressRows.empty());
    EXPECT_EQ(rows(p.form.addressPickerGrid), 1);
    EXPECT_EQ(GridInspector::CurrentRow(p.form.addressPickerGrid), -1);
    EXPECT_TRUE(p.form.addressPickerGrid.GetVisual());

    // A walk-in searched by a phone number that finds nothing, the name still anonymous: the placeholders come back.
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("匿名患者"));
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("33"));
    ExuiTestDriver::TypeCommitted(p.form.patientPhoneBox, Text("9999"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(p.form.patientAgeBox) == "年龄"; }));
    EXPECT_EQ(ConsultationForm::Chosen(p.form.patientGenderCombo), Text("性别"));
    EXPECT_FALSE(p.form.patientSearchGrid.GetVisual());

    // A stored address that is no object, as the answer to the look-up of the patient taken: it empties the
    // recipient; a refusal after it changes nothing more.
    p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text());
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text());
    // An old recipient, so that its removal by the unreadable address can be observed.
    p.form.recipientBox.SetAttribute(EditBoxEx::kText, Text("旧"));
    // Holds back the clinic's own answer to the address look-up, which would otherwise come in
    // beside the handmade one.
    clinic->HoldReplies("outpatient_1016");
    ExuiTestDriver::TypeCommitted(p.form.patientNameBox, Text("张"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.form.patientSearchGrid.GetVisual(); }));
    ExuiTestDriver::PressKey(p.form.patientNameBox, Qt::Key_Return);
    // The address id is set by the pick itself, before any address reply; the reply below is
    // matched with it.
    ASSERT_EQ(p.consultation.currentAddressId, Text("AP1001"));
    reply(R"({"type":"outpatient_1016","state":"1","data":"x"})", "AP1001", inFlight.LastId());
    EXPECT_EQ(textOf(p.form.recipientBox), "");
    EXPECT_TRUE(p.consultation.currentAddressId.IsEmpty());
    // The data holds a usable ID, yet state 0 means it must not be taken over.
    reply(R"({"type":"outpatient_1016","state":"0","data":"{\"ID\":\"9\"}"})", "", inFlight.LastId());
    EXPECT_TRUE(p.consultation.currentAddressId.IsEmpty());
}

TEST_F(ConsultationSearches, PatientSettingsPanelOpensFromTheFormOrTheServerAndCloses)
{
    OutpatientPage& p = page();
    ConsultationPickers& pickers = p.pickers;
    // Serves a click on a picture directly; the same call opens and closes the settings panel.
    auto click = [&](PictureBoxEx& picture) {
        window->ServeControlEvent(ControlEventKind::PictureBoxClicked, &picture, {});
    };

    // An unsaved patient: the panel takes the form's fields and nothing is asked.
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("新患者"));
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("30"));
    p.form.patientGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
    click(pickers.patientSettingsPicture);
    EXPECT_TRUE(p.patientEditPanel.GetVisual());
    EXPECT_EQ(p.patientEditPanel.GetWidth(), 345);
    EXPECT_EQ(textOf(pickers.profileNameBox), "新患者");
    EXPECT_EQ(textOf(pickers.profileAgeBox), "30");
    EXPECT_EQ(p.form.profileGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    // The second click closes the panel, which means hiding it and also bringing its width down to
    // 0.
    click(pickers.patientSettingsPicture);
    EXPECT_FALSE(p.patientEditPanel.GetVisual());
    EXPECT_EQ(p.patientEditPanel.GetWidth(), 0);
    // A count of 0 proves that the unsaved patient was never looked up.
    EXPECT_EQ(consoleCount("收到 outpatient_1006"), 0);

    // A known patient: the panel is filled from the server.
    p.consultation.currentPatientId = Text("P1001");
    click(pickers.patientSettingsPicture);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(pickers.profileNameBox) == "张秀英"; }));
    EXPECT_EQ(consoleCount("收到 outpatient_1006"), 1);
    EXPECT_EQ(textOf(p.form.patientOccupationBox), "退休教师");
    EXPECT_EQ(textOf(p.form.patientIdCardBox), "330106196802081131");
    EXPECT_EQ(p.form.patientMaritalCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    EXPECT_EQ(p.form.profileGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);

    // The pick lists' close pictures.
    p.form.addressPickerGrid.SetVisual(true);
    click(pickers.addressPickerCloseButton);
    EXPECT_FALSE(p.form.addressPickerGrid.GetVisual());
    p.prescription.herbEntryEdit.SetVisual(true);
    p.prescription.herbPickerGrid.SetVisual(true);
    click(pickers.herbPickerCloseButton);
    EXPECT_FALSE(p.prescription.herbEntryEdit.GetVisual() || p.prescription.herbPickerGrid.GetVisual());
    p.fees.itemEntryEdit.SetVisual(true);
    p.fees.itemPickerGrid.SetVisual(true);
    click(p.fees.itemPickerCloseButton);
    EXPECT_FALSE(p.fees.itemEntryEdit.GetVisual() || p.fees.itemPickerGrid.GetVisual());
}

// Needs no window, because the JSON is built by a static function from its arguments alone.
TEST(ConsultationPatient, PlaceholdersAreNeverSentAsAgeOrGender)
{
    const Text sent = OutpatientPage::BuildPatientJson(Text(),
                                                       Text("匿名患者"),
                                                       Text("性别"),
                                                       Text("年龄"),
                                                       Text("手机号"),
                                                       Text(),
                                                       Text(),
                                                       Text("0"),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text("沈济仁"));
    JsonObject patient;
    ASSERT_TRUE(patient.Parse(sent));
    // The placeholder "年龄" is sent as an empty age, and "性别" as -1 for a gender not chosen.
    EXPECT_EQ(patient.GetString("age").ToUtf8(), "");
    EXPECT_EQ(patient.GetString("gender").ToUtf8(), "-1");
    // The counterpart: a real age of 45 and gender of 1 must pass through unchanged.
    const Text real = OutpatientPage::BuildPatientJson(Text(),
                                                       Text("王"),
                                                       Text("1"),
                                                       Text("45"),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text(),
                                                       Text());
    patient.Parse(real);
    EXPECT_EQ(patient.GetString("age").ToUtf8(), "45");
    EXPECT_EQ(patient.GetString("gender").ToUtf8(), "1");
}

// A list or panel of picks belongs to the visit it was opened for: another patient's visit opens without any of them.
TEST_F(ConsultationSearches, AnotherVisitOpensWithNoPickListOfTheLastLeftOpen)
{
    OutpatientPage& p = page();
    // Opens the visit in the given waiting list row. The module grid is emptied first, so that
    // rows appearing in it show the new visit has been loaded and not the last one.
    const auto open = [&](int32_t row) {
        p.form.recordModuleGrid.DeleteItem(-1, 0);
        ControlEventArgs args;
        args.values = {row, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridItemSelected, &p.waitingListGrid, args);
        return ExuiTestDriver::WaitFor([&] { return rows(p.form.recordModuleGrid) > 0; });
    };
    ASSERT_TRUE(open(9));
    // Two lists are left open on purpose, the address matches here and the symptom panel below, so
    // that the next visit has something to close.
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("西湖"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor(
        [&] { return p.form.addressPickerGrid.GetVisual() && rows(p.form.addressPickerGrid) > 2; }));
    // Finds the chief complaint by its title, since the order of the modules is up to the visit;
    // -1 means there is none.
    int complaint = -1;
    for (int row = 0; row < rows(p.form.recordModuleGrid); ++row) {
        complaint = cell(p.form.recordModuleGrid, row, 0) == "主诉" ? row : complaint;
    }
    ASSERT_GE(complaint, 0);
    ControlEventArgs click;
    click.values = {AdvancedGridEx::kElementClickCode, complaint, 1, 0, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridElementClicked, &p.form.recordModuleGrid, click);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.form.symptomPickPanel.GetVisual(); }));

    // Another row is another patient's visit. The fee-item and herb lists are checked too,
    // although this test did not open them.
    ASSERT_TRUE(open(10));
    EXPECT_FALSE(p.form.addressPickerGrid.GetVisual());
    EXPECT_FALSE(p.form.symptomPickPanel.GetVisual());
    EXPECT_FALSE(p.fees.itemPickerGrid.GetVisual());
    EXPECT_FALSE(p.prescription.herbPickerGrid.GetVisual());
}
