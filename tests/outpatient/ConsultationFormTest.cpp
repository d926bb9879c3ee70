/*
 * Drives the outpatient consultation form through window events and checks what it then shows,
 * stores and sends. The fixture opens a window connected to a loopback server, lays the page out
 * for a fixed screen size and resets the form. A test then sets fields directly, serves control
 * events or types into boxes, and reads back page state, grid cells, INI entries and the frames
 * the server received. Handlers run inside the served event, so page state can be checked at once,
 * while messages to the server have to be waited for. The reset also supplies the fee grid's empty
 * entry row, which clicks on row 1 rely on.
 */
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/RowCaches.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

namespace {

// Adds the page set-up, a grid click and two readers to the main window fixture, so that a test
// body holds only its own steps and numbers.
class ConsultationFormTest : public MainWindowFixture
{
protected:
    OutpatientPage& page() { return PageOf<OutpatientPage>(*window); }

    // The order matters: the screen size has to be set before the layout that uses it, and the
    // reset comes last so that a test starts from blank fields on a page already laid out. The
    // notice box position checked further down, (1920 - 493 + 40) / 2, depends on this width.
    void openPage()
    {
        openConnected();
        screenWidth = 1920;
        screenHeight = 1080;
        page().LayoutOutpatientPage();
        page().ResetConsultationForm();
    }

    // Serves the click straight to the window instead of moving a mouse, so the handler has
    // finished when this returns. The handler finds the click code in slot 0, then row, column and
    // element; row 0 is the header in the fee grid but the first module in the record grid.
    int32_t clickCell(AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element = 0)
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, column, element, 0, 0, 0, 0};
        return window->ServeControlEvent(ControlEventKind::GridElementClicked, &grid, args);
    }

    // Collects the JSON bodies in the order the server received them. The result is empty when
    // nothing of that type has come, so a caller waits for the count before it reads the first
    // entry.
    std::vector<std::string> sentOfType(const std::string& type)
    {
        std::vector<std::string> bodies;
        for (const LoopbackServer::Frame& frame : server.Frames()) {
            if (TypeOfFrame(frame) == type) {
                bodies.push_back(frame.json);
            }
        }
        return bodies;
    }

    // The default attribute suits edit boxes only; for a combo or a label the caller passes that
    // control's own text constant.
    Text text(const ExuiControl& control, int32_t attribute = EditBoxEx::kText)
    {
        return control.GetAttribute(attribute).ToText();
    }
};

// Each field is first given a value that differs from its reset value, so a field the reset
// forgets shows up as a failed check.
TEST_F(ConsultationFormTest, TheResetLeavesNoTraceOfTheLastVisit)
{
    openPage();
    // The default doctor is read from this entry during the reset, so it has to be written before
    // the call; the doctor combo is expected to show it afterwards.
    IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "诊所成员", "默认成员", "王医生");
    OutpatientPage& p = page();
    p.consultation.currentRecordNumber = Text("MR1");
    p.consultation.currentPatientId = Text("P1");
    p.consultation.herbLines = {Text("{}")};
    p.consultation.prescriptionAmount = 20;
    p.consultation.itemAmount = 5;
    p.form.adviceCombo.SetAttribute(ComboBoxEx::kText, Text("注意休息、减少疲劳，避免剧烈运动"));
    p.prescription.prescriptionTotalLabel.SetAttribute(LabelEx::kText, Text("¥  20.00 元"));
    p.consultationTotalBox.SetAttribute(EditBoxEx::kText, Text("25.00"));
    p.prescription.doseCountEdit.SetAttribute(EditBoxEx::kText, Text("5"));
    p.form.pickupModeCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
    p.form.deliveryGroup.SetVisual(true);
    p.form.recipientBox.SetAttribute(EditBoxEx::kText, Text("张三"));
    // At 800 pixels the column shares come out as whole numbers: 50, 300, 80, 80, 80, 150 and 60
    // add up to 800. The width has to be set before the reset, which sizes the columns from it.
    p.fees.itemGrid.SetWidth(800);

    p.ResetConsultationForm();

    EXPECT_TRUE(p.consultation.currentRecordNumber.IsEmpty());
    EXPECT_TRUE(p.consultation.currentPatientId.IsEmpty());
    EXPECT_TRUE(p.consultation.herbLines.empty());
    EXPECT_EQ(p.consultation.prescriptionAmount, 0);
    EXPECT_EQ(p.consultation.itemAmount, 0);
    EXPECT_EQ(text(p.form.adviceCombo, ComboBoxEx::kText), Text());
    EXPECT_EQ(text(p.prescription.prescriptionTotalLabel, LabelEx::kText), Text("¥  0.00 元"));
    EXPECT_EQ(text(p.consultationTotalBox), Text("0.00"));
    EXPECT_EQ(text(p.prescription.doseCountEdit), Text("1"));
    EXPECT_EQ(text(p.form.decoctionWayBox), Text("煎服"));
    EXPECT_EQ(text(p.form.dosesPerDayCombo, ComboBoxEx::kText), Text("1日1剂"));
    EXPECT_EQ(text(p.form.timesPerDayCombo, ComboBoxEx::kText), Text("1日3次"));
    EXPECT_EQ(text(p.form.amountPerTakeCombo, ComboBoxEx::kText), Text("每次100ml"));
    EXPECT_EQ(text(p.form.whenToTakeCombo, ComboBoxEx::kText), Text("饭前服用"));
    EXPECT_EQ(text(p.form.doctorCombo, ComboBoxEx::kText), Text("王医生"));
    EXPECT_EQ(text(p.form.pickupModeCombo, ComboBoxEx::kText), Text("店内取药"));
    EXPECT_FALSE(p.form.deliveryGroup.GetVisual());
    EXPECT_EQ(text(p.form.recipientBox), Text());
    EXPECT_TRUE(p.outpatientHintLabel.GetVisual());
    EXPECT_FALSE(p.prescription.decoctionPanel.GetVisual());

    // The fee-item grid: its header and an entry row numbered 1, the columns from the grid's width.
    const AdvancedGridEx& items = p.fees.itemGrid;
    // An assertion rather than an expectation, because the cell reads below need row 1 to exist.
    // Two rows of 45 pixels give the height of 90.
    ASSERT_EQ(GridInspector::RowCount(items), 2);
    EXPECT_EQ(items.GetHeight(), 90);
    std::vector<int> widths;
    for (int c = 0; c < GridInspector::ColumnCount(items); ++c) {
        widths.push_back(GridInspector::ColumnWidth(items, c));
    }
    // The first column is 53 wide, three more than its share of 50. The last column is 0 wide: it
    // is there for data, not for display, and holds an item's JSON once one is loaded.
    EXPECT_EQ(widths, (std::vector<int>{53, 300, 80, 80, 80, 150, 60, 0}));
    const char* entry[] = {"1", "", "", "-", "-", "-", "-", ""};
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(GridInspector::ElementText(items, 1, c, 0), Text(entry[c]));
        // Columns 0 to 5 are grey; columns 6 and 7 are red, column 6 being the one that offers the
        // delete action on a filled row.
        EXPECT_EQ(GridInspector::ElementColour(items, 1, c, 0), c < 6 ? 0xFF606060u : 0xFFFF0000u);
    }
    EXPECT_EQ(GridInspector::ElementText(items, 0, 1, 0), Text("项目名称"));
    // The prescription grid: one placeholder tile, 340 pixels.
    EXPECT_EQ(GridInspector::RowCount(p.prescription.prescriptionGrid), 1);
    EXPECT_EQ(p.prescription.prescriptionGrid.GetHeight(), 340);
    // Nothing is saved by the reset itself.
    QTest::qWait(50);
    EXPECT_EQ(CountOfType(server, "outpatient_1009"), 0u);
}

// Uses the plain open without the layout step and sets the tile width to 0. The four tile columns
// must then come out as 0 and not negative, with the last column keeping its 2 pixels.
TEST_F(ConsultationFormTest, TilesOfAPageNeverLaidOutAreZeroWide)
{
    open();
    page().consultation.herbCellWidth = 0;
    page().prescription.ResetPrescriptionGrid();
    std::vector<int> widths;
    for (int c = 0; c < GridInspector::ColumnCount(page().prescription.prescriptionGrid); ++c) {
        widths.push_back(GridInspector::ColumnWidth(page().prescription.prescriptionGrid, c));
    }
    EXPECT_EQ(widths, (std::vector<int>{0, 0, 0, 0, 2}));
}

TEST_F(ConsultationFormTest, LoadedItemsAreRoundedPerLineAndTheGridSumIsNot)
{
    openPage();
    OutpatientPage& p = page();
    p.consultation.prescriptionAmount = 10;
    // The three lines cover three treatments. The first costs 3 × 0.335 = 1.005. The second has
    // the status "消费", already paid through a package, so its 100 is not charged. The third cannot
    // be parsed and still takes up a row, with empty cells.
    p.consultation.itemLines = {Text(R"({"1":"针灸","2":"3","3":"次","4":"0.335","5":"-","6":{"id":"1"}})"),
                                Text(R"({"1":"套餐","2":"1","3":"次","4":"100","5":"消费","6":""})"),
                                Text("not json")};
    p.fees.FillItemGridFromRecord();
    const AdvancedGridEx& items = p.fees.itemGrid;
    // Header, three lines and the entry row make 5 rows, and 5 × 45 = 225 pixels. The entry row is
    // row 4 and carries the number 4.
    EXPECT_EQ(GridInspector::RowCount(items), 5);
    EXPECT_EQ(items.GetHeight(), 225);
    EXPECT_EQ(GridInspector::ElementText(items, 4, 0, 0), Text("4"));
    EXPECT_EQ(GridInspector::ElementColour(items, 2, 5, 0), 0xFF0088FFu);
    EXPECT_EQ(GridInspector::ElementText(items, 3, 5, 0), Text());
    EXPECT_EQ(GridInspector::ElementText(items, 1, 7, 0), Text(R"({"id":"1"})"));
    // Filling the grid rounds each line before adding, so 1.005 counts as 1.01 here. SumItemGrid
    // below adds the plain products and replaces this amount with 1.005.
    EXPECT_DOUBLE_EQ(p.consultation.itemAmount, 1.01);

    // The unrounded 1.005 is written with two decimals only where it is shown.
    EXPECT_EQ(p.fees.SumItemGrid(), Text("1.01"));
    EXPECT_DOUBLE_EQ(p.consultation.itemAmount, 1.005);
    // The prescription's 10 plus 1.005 is 11.005, shown as 11.01.
    EXPECT_EQ(text(p.consultationTotalBox), Text("11.01"));

    // A click on the status switches "消费" to "充值" and charges it.
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("李四"));
    // Column 5 is the status. Once the package line is charged the total is 10 + 1.005 + 100 =
    // 111.005, shown as 111.01.
    clickCell(p.fees.itemGrid, 2, 5);
    EXPECT_EQ(GridInspector::ElementText(items, 2, 5, 0), Text("充值"));
    EXPECT_EQ(GridInspector::ElementColour(items, 2, 5, 0), 0xFF008000u);
    EXPECT_EQ(text(p.consultationTotalBox), Text("111.01"));
    // "删除" removes the row, renumbers the rest and re-sums.
    clickCell(p.fees.itemGrid, 1, 6);
    EXPECT_EQ(GridInspector::RowCount(items), 4);
    EXPECT_EQ(GridInspector::ElementText(items, 1, 1, 0), Text("套餐"));
    EXPECT_EQ(GridInspector::ElementText(items, 3, 0, 0), Text("3"));
    EXPECT_EQ(items.GetHeight(), 180);
    EXPECT_EQ(text(p.consultationTotalBox), Text("110.00"));
}

TEST_F(ConsultationFormTest, FeeItemsWaitForThePatientsName)
{
    openPage();
    OutpatientPage& p = page();
    struct Case
    {
        const char* name;
        const char* age;
        const char* phone;
        const char* told;
    };
    // Each case leaves exactly one field missing so that the message names that field. A
    // placeholder text such as "匿名患者", "年龄" or "手机号" counts as missing, just like an empty name.
    const Case cases[] = {{"", "30", "139", "请先输入患者信息！（患者姓名未填写）"},
                          {"匿名患者", "30", "139", "请先输入患者信息！（患者姓名未填写）"},
                          {"李四", "年龄", "139", "请先输入患者信息！（患者年龄未填写）"},
                          {"李四", "30", "手机号", "请先输入患者信息！（患者手机号未填写）"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text(c.name));
        p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text(c.age));
        p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text(c.phone));
        Text told;
        // Answers the message box in place of a user and keeps its text. The callback holds a
        // reference to this pass's local variable, so it must be replaced before another message
        // box can appear after the loop; the empty answerer set below does that.
        MessageBox::SetTestAnswerer([&](const Text&, const Text& message, const TextArray&) {
            told = message;
            return 0;
        });
        clickCell(p.fees.itemGrid, 1, 1);
        EXPECT_EQ(told, Text(c.told));
        EXPECT_FALSE(p.fees.itemEntryEdit.GetVisual());
    }
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("30"));
    p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text("139"));
    MessageBox::SetTestAnswerer({});
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("李四"));
    clickCell(p.fees.itemGrid, 1, 1);
    EXPECT_TRUE(p.fees.itemEntryEdit.GetVisual());
    const int32_t w = p.fees.itemGrid.GetWidth();
    // The box is laid over the name cell by the same shares of 800 as the columns, multiplying
    // before dividing because these are integers. For a grid 800 wide it would start at 52 and be
    // 301 wide.
    EXPECT_EQ(p.fees.itemEntryEdit.GetLeft(), w * 50 / 800 + 2);
    EXPECT_EQ(p.fees.itemEntryEdit.GetWidth(), w * 300 / 800 + 1);
    ExuiTestDriver::TypeCommitted(p.fees.itemEntryEdit, Text("针"));
    // The pick list is already visible before any reply has come. It starts after the number
    // column, hence 750 of the 800 shares; the search itself is waited for on the next lines.
    EXPECT_TRUE(p.fees.itemPickerGrid.GetVisual());
    EXPECT_EQ(p.fees.itemPickerGrid.GetWidth(), w * 750 / 800 - 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1014") == 1; }, 5000));
}

TEST_F(ConsultationFormTest, TypingAModuleWritesItsDraftWithEveryKindOfLineBreak)
{
    openPage();
    OutpatientPage& p = page();
    // The record number becomes the section name in the draft file, so it has to be set before
    // anything is written.
    p.consultation.currentRecordNumber = Text("MR7");
    AdvancedGridEx& modules = p.form.recordModuleGrid;
    // Builds the module grid by hand, without loading a visit: old columns and rows go first, then
    // a title column of 99 pixels and a text column of 600, then one row of 45 pixels per title.
    modules.LockUpdate();
    modules.DeleteColumn(-1, 0);
    modules.DeleteItem(-1, 0);
    for (int c = 0; c < 2; ++c) {
        modules.InsertColumn(-1, 1, c == 0 ? 99 : 600);
        ControlInsertElement(modules, c, -1, 1);
        ControlSetElementAttribute_Text(modules, c, 0, 0, 0, c == 0 ? 99 : 600, 45, fontYaHei16, 1);
    }
    for (const char* title : {"主诉", "诊断"}) {
        const int32_t r = modules.InsertItem(-1, 1, 0, 45);
        ControlSetElementData_Text(modules, kCellElement, r, 0, 0, 0, 0, 0, Text(title), 0xFF606060u);
    }
    modules.UnlockUpdate();

    clickCell(modules, 1, 1);
    EXPECT_TRUE(p.form.recordModuleEdit.GetVisual());
    // The editor sits one pixel above its row: row 1 starts at 45, so its top is 44.
    EXPECT_EQ(p.form.recordModuleEdit.GetTop(), 44);
    ExuiTestDriver::TypeCommitted(p.form.recordModuleEdit, Text("风寒"));
    EXPECT_FALSE(p.form.symptomPickPanel.GetVisual());
    // Holds all three line breaks. An INI value has to fit on one line, so each break is stored as
    // "//", and "\r\n" counts as one break: the result is a//b//c//d, not a////b.
    p.form.recordModuleEdit.SetAttribute(EditBoxEx::kText, Text("a\r\nb\rc\nd"));
    p.form.WriteModules();
    EXPECT_EQ(IniFile::Read(RecordDraft::Path(), "MR7", "诊断"), Text("a//b//c//d"));
    // The titles are joined in row order with a "-" after each one, the last included.
    EXPECT_EQ(IniFile::Read(RecordDraft::Path(), "MR7", "module_list"), Text("主诉-诊断-"));
    EXPECT_GE(modules.GetItemHeight(1), 45);
    EXPECT_EQ(p.form.recordArea.GetHeight(), modules.GetHeight() + 50);

    // The chief complaint offers its pick panel below its row; a word already there is refused.
    clickCell(modules, 0, 1);
    EXPECT_TRUE(p.form.symptomPickPanel.GetVisual());
    // Fills the pick grid with a single word by hand, so the test does not depend on a word list
    // being loaded.
    const int32_t r = p.form.symptomPickGrid.InsertItem(-1, 1, 0, 40);
    p.form.symptomPickGrid.InsertColumn(-1, 1, 100);
    ControlInsertElement(p.form.symptomPickGrid, 0, -1, 1);
    ControlSetElementData_Text(p.form.symptomPickGrid, kCellElement, r, 0, 0, 0, 0, 0, Text("头痛"), 0xFF000000u);
    clickCell(p.form.symptomPickGrid, r, 0);
    // A pick adds the word and a full-width comma to the editor, and the draft is written in the
    // same step. The second click finds the word there, so both text and draft stay as they are.
    EXPECT_EQ(text(p.form.recordModuleEdit), Text("头痛，"));
    EXPECT_EQ(IniFile::Read(RecordDraft::Path(), "MR7", "主诉"), Text("头痛，"));
    clickCell(p.form.symptomPickGrid, r, 0);
    EXPECT_EQ(Notification::Open().back().text, Text("已存在，无需重复添加！"));
    EXPECT_EQ(text(p.form.recordModuleEdit), Text("头痛，"));
}

TEST_F(ConsultationFormTest, NameAndPhoneSearchOnlyForANewPatient)
{
    openPage();
    OutpatientPage& p = page();
    // TypeCommitted adds to what the box already holds, so 139 followed by 8 makes 1398. Just one
    // search is expected, carrying the whole number and an empty name.
    ExuiTestDriver::TypeCommitted(p.form.patientPhoneBox, Text("139"));
    ExuiTestDriver::TypeCommitted(p.form.patientPhoneBox, Text("8"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1004") == 1; }, 5000));
    JsonObject sent;
    sent.Parse(Text::FromUtf8(sentOfType("outpatient_1004")[0]));
    EXPECT_EQ(sent.GetString("phone_number"), Text("1398"));
    EXPECT_EQ(sent.GetString("name"), Text());

    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text());
    // Typing the anonymous placeholder as a name drops the current patient and must not start a
    // search.
    p.consultation.currentPatientId = Text("P1");
    ExuiTestDriver::TypeCommitted(p.form.patientNameBox, Text("匿名患者"));
    EXPECT_TRUE(p.consultation.currentPatientId.IsEmpty());
    p.consultation.currentPatientId = Text("P1");
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text());
    // Typed while a patient id is set, so no patient search may go out for it.
    ExuiTestDriver::TypeCommitted(p.form.patientNameBox, Text("李"));
    p.consultation.currentPatientId = Text();
    // The address search is sent after the keystrokes above. Once it has reached the server, an
    // earlier patient search would have arrived too, which makes the final count of 1 meaningful.
    ExuiTestDriver::TypeCommitted(p.form.addressSearchEdit, Text("北京"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1015") == 1; }, 5000));
    EXPECT_EQ(CountOfType(server, "outpatient_1004"), 1u);
}

TEST_F(ConsultationFormTest, PickUpModeDoctorAndDefaultAddress)
{
    openPage();
    OutpatientPage& p = page();
    ControlEventArgs chosen;
    // Slot 0 carries the chosen index: 1 shows the delivery group 10 pixels below the pick-up
    // area, and 0 hides it again.
    chosen.values = {1, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::ComboBoxItemSelected, &p.form.pickupModeCombo, chosen);
    EXPECT_TRUE(p.form.deliveryGroup.GetVisual());
    EXPECT_EQ(p.form.deliveryGroup.GetTop(), p.pickupArea.GetTop() + p.pickupArea.GetHeight() + 10);
    chosen.values = {0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::ComboBoxItemSelected, &p.form.pickupModeCombo, chosen);
    EXPECT_FALSE(p.form.deliveryGroup.GetVisual());

    // The doctor combo is filled from these rows when it is clicked, not before. Choosing index 1
    // then writes that name to the INI entry the form reset reads its default doctor from.
    staffRows = {Text(R"({"FullName":"王医生"})"), Text(R"({"FullName":"赵医生"})")};
    window->ServeControlEvent(ControlEventKind::ComboBoxClicked, &p.form.doctorCombo, {});
    ASSERT_EQ(p.form.doctorCombo.ItemCount(), 2);
    chosen.values = {1, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::ComboBoxItemSelected, &p.form.doctorCombo, chosen);
    EXPECT_EQ(IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "诊所成员", "默认成员"), Text("赵医生"));
    staffRows.clear();
    // With no staff the page's message box says where to add doctors, sized to its 29 characters.
    window->ServeControlEvent(ControlEventKind::ComboBoxClicked, &p.form.doctorCombo, {});
    EXPECT_EQ(p.form.doctorCombo.ItemCount(), 0);
    EXPECT_TRUE(p.form.consultNoticeBox.GetVisual());
    EXPECT_TRUE(p.form.outpatientMask.GetVisual());
    EXPECT_EQ(p.form.consultNoticeLabel.GetAttribute(LabelEx::kText).ToText(),
              Text("请先到[管理]—[诊所管理]—[成员管理]中添加接诊医生！"));
    // The text takes 493 pixels, which is 29 × 17, and the box adds 40 to make 533. Its left edge
    // is (1920 - 493 + 40) / 2 = 733 in integer arithmetic.
    EXPECT_EQ(p.form.consultNoticeBox.GetWidth(), 533);
    EXPECT_EQ(p.form.consultNoticeBox.GetHeight(), 150);
    EXPECT_EQ(p.form.consultNoticeBox.GetLeft(), (1920 - 493 + 40) / 2);
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.form.consultNoticeCloseButton, {});
    EXPECT_FALSE(p.form.consultNoticeBox.GetVisual());
    EXPECT_FALSE(p.form.outpatientMask.GetVisual());

    // Without a patient the default-address tick is taken back.
    p.form.defaultAddressCheck.SetAttribute(8, 1);
    ControlEventArgs ticked;
    ticked.values = {1, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::CheckBoxCheckChanged, &p.form.defaultAddressCheck, ticked);
    EXPECT_EQ(p.form.defaultAddressCheck.GetAttribute(8).ToInt(), 0);
    EXPECT_EQ(Notification::Open().back().text, Text("请先确认接诊患者，否则该功能无法生效！"));
    p.consultation.currentPatientId = Text("P1");
    p.form.defaultAddressCheck.SetAttribute(8, 1);
    window->ServeControlEvent(ControlEventKind::CheckBoxCheckChanged, &p.form.defaultAddressCheck, ticked);
    EXPECT_EQ(p.form.defaultAddressCheck.GetAttribute(8).ToInt(), 1);
}

} // namespace

// The gender combo still showing its placeholder refuses fee items like a missing name does.
TEST_F(ConsultationFormTest, FeeItemsWaitForThePatientsGender)
{
    openPage();
    OutpatientPage& p = page();
    // Name, age and phone are all filled in, so the gender is the only thing left to refuse the
    // click.
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("李四"));
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("30"));
    p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text("139"));
    Text told;
    MessageBox::SetTestAnswerer([&](const Text&, const Text& message, const TextArray&) {
        told = message;
        return 0;
    });
    p.form.patientGenderCombo.SetAttribute(ComboBoxEx::kText, Text("性别"));
    clickCell(p.fees.itemGrid, 1, 1);
    EXPECT_EQ(told, Text("请先输入患者信息！（患者性别未选择）"));
    EXPECT_FALSE(p.fees.itemEntryEdit.GetVisual());

    // Cleared so that a still empty text after the second click proves no message box appeared.
    told = Text();
    p.form.patientGenderCombo.SetAttribute(ComboBoxEx::kText, Text("女"));
    clickCell(p.fees.itemGrid, 1, 1);
    EXPECT_EQ(told, Text());
    EXPECT_TRUE(p.fees.itemEntryEdit.GetVisual());
    // The answerer refers to a local variable of this test, so it has to go before the test ends.
    MessageBox::SetTestAnswerer({});
}

// The quantity cell opens its box only on a row that names an item, and a typed quantity re-sums the visit.
TEST_F(ConsultationFormTest, TheQuantityCellEditsOnlyANamedItemAndResums)
{
    openPage();
    OutpatientPage& p = page();
    p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("李四"));
    p.consultation.prescriptionAmount = 10;
    p.consultation.itemLines = {Text(R"({"1":"针灸","2":"2","3":"次","4":"15.5","5":"-","6":""})")};
    p.fees.FillItemGridFromRecord();
    EditBoxEx& entry = p.fees.itemEntryEdit;
    const int32_t w = p.fees.itemGrid.GetWidth();

    // The empty entry row (row 2) has no item: no box, and the pick list closes.
    p.fees.itemPickerGrid.SetVisual(true);
    clickCell(p.fees.itemGrid, 2, 2);
    EXPECT_FALSE(entry.GetVisual());
    EXPECT_FALSE(p.fees.itemPickerGrid.GetVisual());

    clickCell(p.fees.itemGrid, 1, 2);
    ASSERT_TRUE(entry.GetVisual());
    // The quantity column starts after the number and name columns, 50 + 300 = 350 shares of 800.
    // For a grid 800 wide the box would start at 352 and be 81 wide.
    EXPECT_EQ(entry.GetLeft(), w * 350 / 800 + 2);
    EXPECT_EQ(entry.GetTop(), 45 - 1);
    EXPECT_EQ(entry.GetWidth(), w * 80 / 800 + 1);
    EXPECT_EQ(text(entry), Text("2"));

    // Emptied first, because typing adds to the text: the 2 already there would otherwise become
    // 24.
    entry.SetAttribute(EditBoxEx::kText, Text());
    ExuiTestDriver::TypeCommitted(entry, Text("4"));
    EXPECT_EQ(GridInspector::ElementText(p.fees.itemGrid, 1, 2, 0), Text("4"));
    // 4 × 15.50 of items plus the prescription's 10.00; no item search is sent for a quantity.
    EXPECT_EQ(text(p.consultationTotalBox), Text("72.00"));
    EXPECT_FALSE(p.fees.itemPickerGrid.GetVisual());
    EXPECT_EQ(CountOfType(server, "outpatient_1014"), 0);
}

// The patient pick list opens right under the box that is searched, wherever the page lies in the window.
TEST_F(ConsultationFormTest, ThePatientPickListLiesUnderItsBox)
{
    openPage();
    OutpatientPage& p = page();
    for (EditBoxEx* box : {&p.form.patientNameBox, &p.form.patientPhoneBox}) {
        box->SetAttribute(EditBoxEx::kText, Text());
        ExuiTestDriver::TypeCommitted(*box, Text("1380"));
        // Both positions are taken in window coordinates, so the comparison does not depend on
        // which parent each control has. The list keeps a gap of 2 pixels below the box.
        EXPECT_EQ(p.form.patientSearchGrid.GetWindowTop(), box->GetWindowTop() + box->GetHeight() + 2);
        EXPECT_EQ(p.form.patientSearchGrid.GetHeight(), 350);
    }
}
