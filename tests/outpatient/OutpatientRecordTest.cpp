/*
 * Pins down the text the consultation page sends as a visit's record and as a patient's data. The
 * record tests put values straight into the page's line lists, boxes and combos, or load a stored
 * record, and then compare what BuildRecordJson returns. The visit's drafts live in an ini file
 * under its record number, apart from the form, so the tests also check when a draft is written
 * and that a foreign one stays out. The patient test calls a static function and needs no window.
 */
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/LabelEx.h"
#include "core/replies/OutpatientVisits.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "support/RecordLinesSample.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

namespace {

// The window is opened by the first call of page(), so a test that loops over cases keeps one
// window and resets the form for each case.
class OutpatientRecordTest : public MainWindowFixture
{
protected:
    // Opens the window on the first call and hands out its outpatient page on each one. The fixed
    // clock is what makes the fee items' member "7" comparable: it comes out as 1700000000.
    OutpatientPage& page()
    {
        if (!m_opened) {
            open();
            m_opened = true;
            PageOf<OutpatientPage>(*window).SetClockForTesting([] { return int64_t{1700000000}; });
        }
        return PageOf<OutpatientPage>(*window);
    }

    void setEdit(EditBoxEx& box, const char* text) { box.SetAttribute(EditBoxEx::kText, Text(text)); }
    void setCombo(ComboBoxEx& combo, const char* text) { combo.SetAttribute(ComboBoxEx::kText, Text(text)); }

    // A visit with two record modules and one of ours, a herb, two fee items, usage and advice, all in the form;
    // the draft holds other texts, which are not sent.
    void fillVisit(const char* recordNumber)
    {
        OutpatientPage& p = page();
        // The reset comes before the number and the fields, so that it clears what an earlier case
        // left and not what this visit fills in.
        p.ResetConsultationForm();
        p.consultation.currentRecordNumber = Text(recordNumber);
        const Text number(recordNumber);
        JsonObject shown;
        // The blanks around the dashes are deliberate: the record is expected to list the modules
        // as "主诉-诊断-自定义-". The past medical history below is not in this list and so stays out of
        // the record.
        shown.SetString("module_list", Text("主诉 - 诊断 -  自定义 -"));
        shown.SetString("chief_complaint", Text("头痛//三天"));
        shown.SetString("diagnosis", Text("感冒"));
        shown.SetString("自定义", Text("备注"));
        shown.SetString("past_medical_history", Text("not listed, not sent"));
        p.form.LoadRecordModules(ParseLoadedRecord(shown.ToText()));
        // Both drafts differ from the form's values, so a record built from the ini file instead
        // of the form would fail the comparison.
        RecordDraft::Write(number, "主诉", "an older draft");
        RecordDraft::Write(number, "project_2", "an older draft//");
        p.consultation.herbLines = {
            Text(R"({"ID":"H1","price_per_unit":"0.5","qty":"10","sale_unit":"克","tcmname":"当归","tisane":""})")};
        // The two items cover the conversions on the way out: the price "12.5" becomes "12.50" and
        // "abc" becomes "0.00"; the object in "6" is kept, while an empty text there becomes null.
        p.consultation.itemLines = {
            Text(R"({"1":"挂号费","2":"1","3":"次","4":"12.5","5":"-","6":{"id":"7"}})"),
            Text(R"({"1":"针灸","2":"2","3":"次","4":"abc","5":"充值","6":""})"),
        };
        // The grid is filled from itemLines, so the lines have to be in place before this call.
        p.fees.FillItemGridFromRecord();
        // The unit is typed along with the count; the record carries the bare number "7".
        setEdit(p.prescription.doseCountEdit, "7剂");
        setCombo(p.form.dosesPerDayCombo, "1日2剂");
        setCombo(p.form.timesPerDayCombo, "1日3次");
        setCombo(p.form.amountPerTakeCombo, "每次100ml");
        setCombo(p.form.whenToTakeCombo, "饭后服用");
        setCombo(p.form.adviceCombo, "注意休息、减少疲劳，避免剧烈运动");
        // Index 1 is delivery and index 0 is pick-up in the clinic; the address is sent for
        // delivery.
        p.form.pickupModeCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
        setEdit(p.form.recipientBox, "张三");
        setEdit(p.form.recipientPhoneBox, "13800000000");
        setEdit(p.form.deliveryAddressBox, "北京市海淀区");
        // This id goes out together with the address. It stays set when a case empties a box,
        // which shows that the record drops it by itself.
        p.consultation.currentAddressId = Text("A9");
        // This tick gives the record's default_address of "1".
        p.form.defaultAddressCheck.SetAttribute(8, 1);
    }

private:
    // The test framework makes a new fixture object for each test, so the flag starts false every
    // time.
    bool m_opened = false;
};

// The list is one string inside the record, hence the escaped quotes. A "|" follows each item, the
// last one too, and "7" holds the test clock's time.
constexpr const char* kFeeItems =
    R"({\"1\":\"挂号费\",\"2\":\"1\",\"3\":\"次\",\"4\":\"12.50\",\"5\":\"-\",\"6\":{\"id\":\"7\"},\"7\":\"1700000000\"}|)"
    R"({\"1\":\"针灸\",\"2\":\"2\",\"3\":\"次\",\"4\":\"0.00\",\"5\":\"充值\",\"6\":null,\"7\":\"1700000000\"}|)";
// Members "1" to "4" are the four usage combos in the order fillVisit sets them, and "5" is the
// advice.
constexpr const char* kUsage =
    R"({\"1\":\"1日2剂\",\"2\":\"1日3次\",\"3\":\"每次100ml\",\"4\":\"饭后服用\",\"5\":\"注意休息、减少疲劳，避免剧烈运动\"})";
// Herb lines end with "//", the last one too. The chief complaint contains the same two characters
// and must come through unchanged.
constexpr const char* kHerbs =
    R"({\"ID\":\"H1\",\"price_per_unit\":\"0.5\",\"qty\":\"10\",\"sale_unit\":\"克\",\"tcmname\":\"当归\",\"tisane\":\"\"}//)";

// Takes the address as finished JSON, because it is an object when sent and an empty string
// otherwise; the id is put in quotes here. The members stand in the order the record is written
// in, since the tests compare whole texts.
std::string record(const std::string& address, const std::string& addressId)
{
    return R"({"address_data":)" + address + R"(,"address_id":")" + addressId
           + R"(","chief_complaint":"头痛//三天","default_address":"1","diagnosis":"感冒","module_list":"主诉-诊断-自定义-","project_1":")"
           + kFeeItems + R"(","project_2":")" + kHerbs + R"(","project_2_med_instr":")" + kUsage
           + R"(","project_2_number":"7","project_3":"","自定义":"备注"})";
}

TEST_F(OutpatientRecordTest, AFilledVisitGivesTheWholeRecord)
{
    fillVisit("MR20240001");
    EXPECT_EQ(page().BuildRecordJson().ToUtf8(),
              record(R"({"address":"北京市海淀区","name":"张三","phone_number":"13800000000"})", "A9"));
}

// Each case starts from the complete delivery and breaks one condition. Address and id then both
// go out empty, while default_address keeps its "1".
TEST_F(OutpatientRecordTest, TheAddressIsSentOnlyForADeliveryWithAllThreeBoxes)
{
    struct Case
    {
        const char* name;
        int32_t pickup;
        const char* emptied;
    };
    const Case cases[] = {{"picked up in the clinic", 0, nullptr},
                          {"no recipient", 1, "recipient"},
                          {"no phone", 1, "phone"},
                          {"no address", 1, "address"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillVisit("MR20240001");
        OutpatientPage& p = page();
        p.form.pickupModeCombo.SetAttribute(ComboBoxEx::kChosenIndex, c.pickup);
        if (c.emptied != nullptr) {
            // The casts give all three branches the same type, so the reference binds to the box
            // itself.
            EditBoxEx& box = std::string(c.emptied) == "recipient" ? static_cast<EditBoxEx&>(p.form.recipientBox)
                             : std::string(c.emptied) == "phone"   ? static_cast<EditBoxEx&>(p.form.recipientPhoneBox)
                                                                   : static_cast<EditBoxEx&>(p.form.deliveryAddressBox);
            setEdit(box, "");
        }
        EXPECT_EQ(p.BuildRecordJson().ToUtf8(), record(R"("")", ""));
    }
}

// The module members are left out altogether when no module is listed, while the project members
// are sent empty. The usage still carries the combos' values after a reset; the advice is empty
// because the test empties it.
TEST_F(OutpatientRecordTest, ANewVisitWithoutDraftSendsEmptyMembersAndOneDose)
{
    struct Case
    {
        const char* doses;
        const char* number;
    };
    // A count below one is one dose, as the prices count it.
    const Case cases[] = {{"", "1"}, {"0", "1"}, {"abc", "1"}, {" 7 剂", "7"}, {"-2", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doses);
        OutpatientPage& p = page();
        p.ResetConsultationForm();
        p.consultation.currentRecordNumber = Text("MR-none");
        // Leading blanks and a trailing unit are tolerated, so " 7 剂" gives "7"; text without a
        // number and values below one give "1".
        setEdit(p.prescription.doseCountEdit, c.doses);
        setCombo(p.form.adviceCombo, "");
        EXPECT_EQ(
            p.BuildRecordJson().ToUtf8(),
            std::string(
                R"({"address_data":"","address_id":"","default_address":"0","module_list":"","project_1":"","project_2":"","project_2_med_instr":"{\"1\":\"1日1剂\",\"2\":\"1日3次\",\"3\":\"每次100ml\",\"4\":\"饭前服用\",\"5\":\"\"}","project_2_number":")")
                + c.number + R"(","project_3":""})");
    }
}

// A stored record whose herbs and items hold "/", "//", "|", "&&", "&&&", "]", CR LF and quotes, loaded into
// the editor and saved unchanged, sends the lines it received; the prescription's label, the visit's charge box
// and the dose count of the next save agree (two doses of 21.20).
TEST_F(OutpatientRecordTest, ARecordLoadedAndSavedUnchangedSendsTheLinesItReceived)
{
    OutpatientPage& p = page();
    p.ResetConsultationForm();
    p.consultation.currentRecordNumber = Text("MR20240002");
    JsonObject stored;
    ASSERT_TRUE(stored.Parse(RecordLinesSample::RecordText()));
    p.LoadRecordIntoEditor(ParseLoadedRecord(RecordLinesSample::RecordText()));

    // Loading also writes the visit's draft, with the herb lines exactly as stored.
    EXPECT_EQ(RecordDraft::Read(Text("MR20240002"), Text("project_2")), stored.GetString("project_2"));
    JsonObject sent;
    ASSERT_TRUE(sent.Parse(p.BuildRecordJson()));
    EXPECT_EQ(sent.GetString("project_2"), stored.GetString("project_2"));
    EXPECT_EQ(sent.GetString("project_1"), stored.GetString("project_1"));
    EXPECT_EQ(sent.GetString("project_2_number"), Text("2"));
    EXPECT_EQ(p.prescription.prescriptionTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("¥  42.40 元"));
    // The charge is 55.00 above the prescription's 42.40: it includes the fee items, which the
    // prescription's label leaves out.
    EXPECT_EQ(p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText(), Text("97.40"));
}

// A "]" closes a section's name in an ini file and a line break ends its line, so "MR]1" could be
// taken for section "MR". Such a number must neither write a draft nor read one.
TEST_F(OutpatientRecordTest, ARecordNumberThatCannotNameASectionReadsNoDraft)
{
    for (const char* number : {"MR]1", "MR\r1", "MR\n1"}) {
        SCOPED_TRACE(number);
        OutpatientPage& p = page();
        p.ResetConsultationForm();
        // What another visit's section holds must not leak into this one.
        IniFile::Write(RecordDraft::Path(), "MR", "module_list", "主诉-");
        p.consultation.currentRecordNumber = Text(number);
        // The refusal is reported by the return value, and the record built afterwards shows that
        // nothing was read from "MR" either.
        EXPECT_FALSE(RecordDraft::Write(Text(number), "module_list", "主诉-"));
        JsonObject built;
        ASSERT_TRUE(built.Parse(p.BuildRecordJson()));
        EXPECT_EQ(built.GetString("module_list").ToUtf8(), "");
    }
}

TEST(OutpatientPatientJson, TheFormsFieldsAsThePatientRecord)
{
    struct Case
    {
        const char* name;
        const char* nameBox;
        const char* phoneBox;
        const char* sentName;
        const char* sentPhone;
    };
    // The form's placeholder texts count as empty boxes when they match exactly. One leading blank
    // makes the name an ordinary one, sent with its blank, and a short phone number is sent as
    // typed.
    const Case cases[] = {{"named", "李四", "13900000000", "李四", "13900000000"},
                          {"anonymous", "匿名患者", "手机号", "", ""},
                          {"blank before the anonymous name", " 匿名患者", "1390", " 匿名患者", "1390"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are all texts told apart by position alone, so distinct values show where
        // each one lands: "1" is the gender, "30" the age and "4" the marital status.
        const Text built = OutpatientPage::BuildPatientJson(Text(""),
                                                            Text(c.nameBox),
                                                            Text("1"),
                                                            Text("30"),
                                                            Text(c.phoneBox),
                                                            Text("60kg"),
                                                            Text("教师"),
                                                            Text("4"),
                                                            Text("汉族"),
                                                            Text("A"),
                                                            Text("某公司"),
                                                            Text("110101"),
                                                            Text("北京"),
                                                            Text("王医生"));
        EXPECT_EQ(
            built.ToUtf8(),
            std::string(
                R"({"address":"北京","age":"30","blood_type":"A","doctor":"王医生","emergency_contact_phone":"某公司","gender":"1","id_card_number":"110101","marital_status":"4","name":")")
                + c.sentName + R"(","nationality":"汉族","occupation":"教师","patient_id":"","phone_number":")"
                + c.sentPhone + R"(","weight":"60kg"})");
    }
}

} // namespace
