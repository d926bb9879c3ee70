#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/RowCaches.h"
#include "core/replies/RecordLines.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "shell/MainWindow.h"
#include "support/RecordLinesSample.h"
#include "support/RsaTestKeys.h"
#include "support/clinic/ClinicData.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <json/value.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// The outpatient page against the scripted clinic: the day's waiting list, opening, saving, finishing, sending
// back and deleting visits. The clinic's day (tests/support/clinic/clinic_data.json, 2026-12-17) has twelve
// visits, MZ20261217001 to 012: rows 0 to 7 are charged, owing or dispensed, row 8 in consultation, rows 9 to 11
// waiting.

namespace {

constexpr uint32_t kGreen = 0xFF008000;
constexpr uint32_t kOrange = 0xFFFF8000;
constexpr uint32_t kGrey = 0xFF606060;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The template a new installation starts with.
const char* const kDefaultTemplate =
    "[发病日期]\r\nstate=1\r\n[主诉]\r\nstate=1\r\n[望闻问切]\r\nstate=1\r\n"
    "[既往史]\r\nstate=0\r\n[现病史]\r\nstate=0\r\n[过敏史]\r\nstate=0\r\n"
    "[辨证]\r\nstate=1\r\n[诊断]\r\nstate=1\r\n[治法]\r\nstate=0\r\n[方药]\r\nstate=0\r\n";

class OutpatientAgainstClinic : public testing::Test
{
protected:
    void SetUp() override
    {
        LoginSession::loggedIn = 0;
        MainWindow::SetInstanceNameForTesting("vantiro-test-outpatient-" + std::to_string(::getpid()));
        ProgramFolder::SetForTesting(Text::FromUtf8(keys.Folder().string() + "/"));
        SetPasswordKeyFolder(keys.Folder());
        std::filesystem::create_directories(keys.Folder() / "config");
        std::filesystem::create_directories(keys.Folder() / "data");
        std::ofstream(keys.Folder() / "config" / "Template_medical_record.ini", std::ios::binary)
            << Text(kDefaultTemplate).ToAnsi();
        // The WeChat log-in was chosen last time: the clinic's phone scans the code and the program logs in.
        ASSERT_TRUE(IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", "2"));
    }

    void TearDown() override
    {
        MessageBox::SetTestAnswerer({});
        if (window != nullptr && window->TopWidget() != nullptr) {
            delete window->TopWidget();
        }
        client.reset();
        clinic.reset();
        window = nullptr;
        LoginSession::loggedIn = 0;
        ProgramFolder::SetForTesting(Text());
    }

    // The clinic's day with `record` stored for MZ20261217010 (row 9, waiting), two doses' amounts with it.
    std::string dayWithRecord(const Text& record)
    {
        std::ifstream in(ClinicData::DefaultPath(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Json::Value data = ParseJsonObject(text).value_or(Json::Value(Json::objectValue));
        for (Json::Value& visit : data["visits"]) {
            if (visit["medical_record_number"].asString() == "MZ20261217010") {
                visit["record"] = record.ToUtf8();
                visit["amount_details"] =
                    R"({"charge_amount":"97.40","item_amount":"55.00","prescription_amount":"42.40"})";
                visit["amount"] = "97.40";
            }
        }
        const std::string path = (keys.Folder() / "clinic_data.json").string();
        std::ofstream(path, std::ios::binary) << CompactJson(data);
        return path;
    }

    // Logged in on a 1920 by 1080 screen, the outpatient page chosen and its list shown.
    void openOutpatientPage(const std::string& dataFile = std::string())
    {
        ClinicOptions options;
        options.dataFile = dataFile;
        options.weChatScanDelay = std::chrono::milliseconds(0);
        std::string error;
        clinic = ClinicServer::Start(options, &error);
        ASSERT_NE(clinic, nullptr) << error;
        client = std::make_unique<LoopbackClientApp>(clinic->Address(), clinic->Port());
        window = client->Window();
        screenWidth = 1920;
        screenHeight = 1080;
        Text buildError;
        ASSERT_TRUE(window->BuildFromLayout(&buildError)) << buildError.ToUtf8();
        window->mainWindowBox.RaiseCreated();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
        ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return LoginSession::loggedIn == 1; }, 10000));
        ControlEventArgs args;
        args.values[0] = 1;
        window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &window->mainNavBar, args);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows() == 12; }));
    }

    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }
    int32_t rows() const { return GridInspector::RowCount(page().waitingListGrid); }
    Text cell(int32_t row, int32_t element) const
    {
        return GridInspector::ElementText(page().waitingListGrid, row, 0, element);
    }
    uint32_t colour(int32_t row, int32_t element) const
    {
        return GridInspector::ElementColour(page().waitingListGrid, row, 0, element);
    }

    // The clinic's view of a visit (its status, or "" when it has none).
    std::string clinicStatus(const std::string& number) const
    {
        std::string status = "gone";
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& visit : state.Data().Root()["visits"]) {
                if (visit["medical_record_number"].asString() == number) {
                    status = visit["reception_status_data"].asString();
                }
            }
        });
        return status;
    }
    std::string clinicRecord(const std::string& number, const char* member = "record") const
    {
        std::string record;
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& visit : state.Data().Root()["visits"]) {
                if (visit["medical_record_number"].asString() == number) {
                    record = visit.get(member, "").asString();
                }
            }
        });
        return record;
    }
    // The patient text of the last save the clinic received for the visit.
    std::optional<Json::Value> savedPatient(const std::string& number) const
    {
        std::optional<Json::Value> patient;
        for (const Json::Value& save : clinic->Received("outpatient_1009")) {
            if (TextMember(save, "medical_record_number") == number) {
                patient = ParseJsonObject(TextMember(save, "data_patient"));
            }
        }
        return patient;
    }
    int consoleCount(const std::string& piece) const
    {
        int count = 0;
        for (const std::string& line : clinic->ConsoleLines()) {
            count += line.find(piece) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    void pick(int32_t row)
    {
        ControlEventArgs args;
        args.values = {row, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridItemSelected, &page().waitingListGrid, args);
    }
    void press(ButtonEx& button) { window->ServeControlEvent(ControlEventKind::ButtonClicked, &button, {}); }

    // Picks the row and waits until its record is in the editor (the open visit is saved with what it shows).
    void open(int32_t row)
    {
        pick(row);
        const ConsultationState& visit = page().consultation;
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] {
            return !visit.currentRecordNumber.IsEmpty() && visit.loadedRecordNumber == visit.currentRecordNumber
                   && GridInspector::RowCount(page().form.recordModuleGrid) > 0;
        }));
    }

    // Types the text into the module row the way the doctor does: a click on its text cell, then typing.
    void writeModule(const char* caption, const char* text)
    {
        AdvancedGridEx& grid = page().form.recordModuleGrid;
        for (int32_t row = 0; row < GridInspector::RowCount(grid); ++row) {
            if (GridInspector::ElementText(grid, row, 0, 0) == Text(caption)) {
                ControlEventArgs args;
                args.values = {AdvancedGridEx::kElementClickCode, row, 1, 0, 0, 0, 0, 0};
                window->ServeControlEvent(ControlEventKind::GridElementClicked, &grid, args);
                page().form.recordModuleEdit.SetAttribute(EditBoxEx::kText, Text());
                ExuiTestDriver::TypeCommitted(page().form.recordModuleEdit, Text(text));
                return;
            }
        }
        ADD_FAILURE() << "no module " << caption;
    }

    // Fills the patient and the two modules a finish needs, finishes and waits for the list that follows.
    void finishOpenVisit(const char* name)
    {
        OutpatientPage& p = page();
        p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text(name));
        p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("40"));
        p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text("13900000000"));
        p.form.patientGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
        p.form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text("沈济仁"));
        writeModule("主诉", "头痛三天");
        writeModule("诊断", "感冒");
        press(p.finishConsultationButton);
        ASSERT_TRUE(p.finishConfirmBox.GetVisual());
        press(p.finishConfirmButton);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.awaitingPaymentStamp.GetVisual(); }));
    }

    RsaTestKeys keys;
    std::unique_ptr<ClinicServer> clinic;
    std::unique_ptr<LoopbackClientApp> client;
    MainWindow* window = nullptr;
};

} // namespace

TEST_F(OutpatientAgainstClinic, TheWaitingListShowsTheDayWithItsStatusColours)
{
    openOutpatientPage();
    EXPECT_EQ(visitRows.size(), 12u);
    struct Row
    {
        int32_t row;
        const char* name;
        const char* gender;
        const char* doctor;
        const char* status;
        uint32_t statusColour;
    };
    for (const Row& r : {Row{0, "张秀英", "女", "王若兰", "已发药", kGrey},
                         Row{2, "李建国", "男", "沈济仁", "已收", kGrey},
                         Row{3, "黄文斌", "男", "王若兰", "欠费", kRed},
                         Row{6, "吴俊杰", "男", "王若兰", "待收", kOrange},
                         Row{8, "孙海涛", "男", "沈济仁", "正在接诊", kGreen},
                         Row{9, "何秀珍", "女", "王若兰", "待诊", kOrange}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(cell(r.row, 0), Text(r.name));
        EXPECT_EQ(colour(r.row, 0), kBlack);
        EXPECT_EQ(cell(r.row, 1), Text(r.gender));
        EXPECT_EQ(colour(r.row, 1), kGrey);
        EXPECT_EQ(cell(r.row, 2), Text(r.doctor));
        EXPECT_EQ(cell(r.row, 3), Text(r.status));
        EXPECT_EQ(colour(r.row, 3), r.statusColour);
    }
    // The visit the server has in consultation is the list's current row.
    EXPECT_EQ(GridInspector::CurrentRow(page().waitingListGrid), 8);
}

TEST_F(OutpatientAgainstClinic, PickingAVisitSavesTheOpenOneAndLoadsTheTemplateModules)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    open(9);
    EXPECT_EQ(p.consultation.currentRecordNumber, Text("MZ20261217010"));
    EXPECT_EQ(p.form.patientNameBox.GetAttribute(EditBoxEx::kText).ToText(), Text("何秀珍"));
    // No stored record: the five modules of the template, each one plain row.
    const AdvancedGridEx& modules = p.form.recordModuleGrid;
    ASSERT_EQ(GridInspector::RowCount(modules), 5);
    EXPECT_EQ(GridInspector::ElementText(modules, 1, 0, 0), Text("主诉"));
    EXPECT_EQ(modules.GetHeight(), 225);
    EXPECT_EQ(p.form.recordArea.GetHeight(), 275);
    EXPECT_EQ(RecordDraft::Read(Text("MZ20261217010"), Text("module_list")), Text("发病日期-主诉-望闻问切-辨证-诊断-"));
    // The picked row is in consultation, drawn white; the action bar offers finishing, saving and deleting.
    EXPECT_EQ(cell(9, 3), Text("正在接诊"));
    EXPECT_EQ(colour(9, 0), kWhite);
    EXPECT_EQ(cell(8, 3), Text("待诊"));
    EXPECT_EQ(colour(8, 3), kOrange);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.inConsultationStamp.GetVisual(); }));
    EXPECT_TRUE(p.finishConsultationButton.GetVisual());
    EXPECT_FALSE(p.backToWaitingButton.GetVisual());
    EXPECT_FALSE(p.scrollRelayPanel.GetVisual());
    const int32_t w = p.consultationActionBar.GetWidth();
    EXPECT_EQ(p.deleteVisitButton.GetLeft(), w - p.deleteVisitButton.GetWidth() - 20);
    EXPECT_EQ(p.finishConsultationButton.GetLeft(),
              p.deleteVisitButton.GetLeft() - p.finishConsultationButton.GetWidth() - 10);

    writeModule("主诉", "头痛三天");
    // Another pick saves this visit with its full record before the next one loads.
    open(10);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("saved MZ20261217010") == 1; }));
    EXPECT_NE(clinicRecord("MZ20261217010").find(R"("chief_complaint":"头痛三天")"), std::string::npos);
    EXPECT_EQ(p.consultation.currentRecordNumber, Text("MZ20261217011"));

    // Back on the saved visit its stored record is loaded, and the draft follows what the editor shows.
    RecordDraft::Write(Text("MZ20261217010"), Text("主诉"), Text("old draft"));
    pick(9);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] {
        return GridInspector::RowCount(p.form.recordModuleGrid) == 5
               && GridInspector::ElementText(p.form.recordModuleGrid, 1, 1, 0) == Text("头痛三天");
    }));
    EXPECT_EQ(RecordDraft::Read(Text("MZ20261217010"), Text("主诉")), Text("头痛三天"));
}

// A visit the clinic has no record of, opened and left for the next without a key typed: what this computer's draft
// brought back into it (a 主诉, herbs) is a change the next pick saves; with nothing brought back, the form is as its
// record laid it out, and the pick sends nothing for it.
TEST_F(OutpatientAgainstClinic, APickSavesTheOpenVisitOnlyWhenItHoldsWhatItsRecordDoesNot)
{
    struct Case
    {
        const char* name;
        const char* complaint;
        const char* herbs;
    };
    const char* herb = R"({"ID":"H1","price_per_unit":"1","qty":"3","sale_unit":"克","tcmname":"黄芪","tisane":""}//)";
    const Case cases[] = {{"nothing drafted", "", ""}, {"a drafted 主诉", "头痛三天", ""}, {"drafted herbs", "", herb}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        openOutpatientPage();
        RecordDraft::Write(Text("MZ20261217011"), Text("主诉"), Text(c.complaint));
        RecordDraft::Write(Text("MZ20261217011"), Text("project_2"), Text(c.herbs));
        open(10);
        open(11);
        const bool drafted = *c.complaint != '\0' || *c.herbs != '\0';
        if (drafted) {
            ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("saved MZ20261217011") == 1; }));
            EXPECT_NE(clinicRecord("MZ20261217011").find(*c.complaint != '\0' ? c.complaint : "黄芪"),
                      std::string::npos)
                << clinicRecord("MZ20261217011");
        } else {
            // The clinic answers in order: the record of the visit opened now came after any save of the one left.
            EXPECT_EQ(consoleCount("saved MZ20261217011"), 0);
            EXPECT_EQ(clinicRecord("MZ20261217011"), "");
        }
    }
}

// One patient's data never goes into another's: the next visit opens with none of the fields of the last.
TEST_F(OutpatientAgainstClinic, TheNextVisitIsSavedWithNoneOfTheLastPatientsFields)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    open(9);
    const std::pair<EditBoxEx*, const char*> typed[] = {{&p.form.patientWeightBox, "63kg"},
                                                        {&p.form.patientOccupationBox, "退休"},
                                                        {&p.form.patientNationalityBox, "汉族"},
                                                        {&p.form.patientBloodTypeBox, "A"},
                                                        {&p.form.patientEmergencyPhoneBox, "杭州丝绸厂"},
                                                        {&p.form.patientIdCardBox, "330106195801011234"},
                                                        {&p.form.patientAddressBox, "杭州市西湖区"}};
    for (const auto& [box, text] : typed) {
        ExuiTestDriver::TypeCommitted(*box, Text(text));
    }
    open(10);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("saved MZ20261217010") == 1; }));
    const std::optional<Json::Value> first = savedPatient("MZ20261217010");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(TextMember(*first, "weight"), "63kg");
    EXPECT_EQ(TextMember(*first, "emergency_contact_phone"), "杭州丝绸厂");

    // Her visit, changed, is saved as the next one opens: with her own name and none of the last patient's fields.
    writeModule("主诉", "咳嗽");
    open(11);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("saved MZ20261217011") == 1; }));
    const std::optional<Json::Value> second = savedPatient("MZ20261217011");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(TextMember(*second, "name"), "林婉清");
    for (const char* member : {"weight",
                               "occupation",
                               "nationality",
                               "blood_type",
                               "emergency_contact_phone",
                               "id_card_number",
                               "address"}) {
        EXPECT_EQ(TextMember(*second, member), "") << member;
    }
}

TEST_F(OutpatientAgainstClinic, FinishingChecksConfirmsOnceAndBackToWaitingRestoresTheBar)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    open(10);
    // Without 主诉 text the finish is refused with its message.
    p.form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text("沈济仁"));
    press(p.finishConsultationButton);
    EXPECT_TRUE(p.form.consultNoticeBox.GetVisual());
    EXPECT_EQ(p.form.consultNoticeLabel.GetAttribute(LabelEx::kText).ToText(),
              Text("主诉内容不能为空，请先补充病历信息！"));
    press(p.form.consultNoticeCloseButton);
    // An age of blanks only is no age: the record would go without one.
    const Text age = p.form.patientAgeBox.GetAttribute(EditBoxEx::kText).ToText();
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("  "));
    press(p.finishConsultationButton);
    EXPECT_TRUE(p.form.consultNoticeBox.GetVisual());
    EXPECT_EQ(p.form.consultNoticeLabel.GetAttribute(LabelEx::kText).ToText(),
              Text("患者信息不全，请核实患者信息(姓名、性别、年龄、手机号)"));
    EXPECT_FALSE(p.finishConfirmBox.GetVisual());
    press(p.form.consultNoticeCloseButton);
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, age);

    finishOpenVisit("林婉清");
    EXPECT_EQ(clinicStatus("MZ20261217011"), "待收");
    EXPECT_FALSE(p.finishConsultationButton.GetVisual());
    EXPECT_FALSE(p.consultationOpenButton.GetVisual());
    EXPECT_TRUE(p.deleteVisitButton.GetVisual());
    EXPECT_TRUE(p.backToWaitingButton.GetVisual());
    // The finished visit under the cover, which lies exactly over the scrolling body, 2 pixels shorter.
    const ScrollLayoutBoxEx& form = p.outpatientScrollBox;
    EXPECT_TRUE(p.scrollRelayPanel.GetVisual());
    EXPECT_EQ(p.scrollRelayPanel.GetLeft(), form.GetLeft());
    EXPECT_EQ(p.scrollRelayPanel.GetTop(), form.GetTop());
    EXPECT_EQ(p.scrollRelayPanel.GetWidth(), form.GetWidth());
    EXPECT_EQ(p.scrollRelayPanel.GetHeight(), form.GetHeight() - 2);
    // Right-aligned in the bar, 20 pixels apart, after the awaiting-payment stamp.
    const int32_t bar = p.consultationActionBar.GetWidth();
    const int32_t deleteLeft = bar - p.deleteVisitButton.GetWidth() - 20;
    const int32_t backLeft = deleteLeft - p.backToWaitingButton.GetWidth() - 20;
    EXPECT_EQ(p.deleteVisitButton.GetLeft(), deleteLeft);
    EXPECT_EQ(p.backToWaitingButton.GetLeft(), backLeft);
    EXPECT_EQ(p.consultationTotalBox.GetLeft(), backLeft - p.consultationTotalBox.GetWidth() - 20);
    EXPECT_TRUE(p.awaitingPaymentStamp.GetVisual());
    EXPECT_EQ(p.awaitingPaymentStamp.GetLeft(), form.GetLeft() + 10);
    EXPECT_EQ(p.awaitingPaymentStamp.GetTop(), p.consultationActionBar.GetTop() + 5);
    EXPECT_EQ(p.awaitingPaymentStamp.GetWidth(), 80);
    EXPECT_EQ(p.awaitingPaymentStamp.GetHeight(), 40);
    for (const PictureBoxEx* stamp : {&p.inConsultationStamp, &p.paidStamp, &p.arrearsStamp, &p.dispensedStamp}) {
        EXPECT_FALSE(stamp->GetVisual());
    }

    // Reopened once the list shows it to be charged, the visit is read-only with "修 改" and "删除".
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return cell(10, 3) == Text("待收"); }));
    open(10);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.awaitingPaymentStamp.GetVisual(); }));
    EXPECT_TRUE(p.scrollRelayPanel.GetVisual());
    EXPECT_TRUE(p.backToWaitingButton.GetVisual());
    EXPECT_FALSE(p.consultationOpenButton.GetVisual());

    // A box closed without a button sends nothing.
    MessageBox::SetTestAnswerer([](const Text&, const Text&, const TextArray&) { return -1; });
    press(p.backToWaitingButton);
    MessageBox::SetTestAnswerer([](const Text&, const Text&, const TextArray&) { return 0; });
    press(p.backToWaitingButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.finishConsultationButton.GetVisual(); }));
    EXPECT_EQ(clinicStatus("MZ20261217011"), "待诊");
    EXPECT_FALSE(p.backToWaitingButton.GetVisual());
    EXPECT_FALSE(p.scrollRelayPanel.GetVisual());
    const int32_t w = p.consultationActionBar.GetWidth();
    EXPECT_EQ(p.deleteVisitButton.GetLeft(), w - p.deleteVisitButton.GetWidth() - 20);
    EXPECT_EQ(p.consultationTotalBox.GetLeft(),
              p.consultationOpenButton.GetLeft() - p.consultationTotalBox.GetWidth() - 10);
}

TEST_F(OutpatientAgainstClinic, AFinishedVisitKeepsTheHighlightWhileTheFormShowsIt)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    open(10);
    finishOpenVisit("林婉清");
    // The list that follows the finish still has another doctor's visit in consultation (row 8); the form shows
    // the finished visit, and so does the highlight.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return cell(10, 3) == Text("待收"); }));
    EXPECT_EQ(cell(8, 3), Text("正在接诊"));
    EXPECT_EQ(p.consultation.currentRecordNumber, Text("MZ20261217011"));
    EXPECT_EQ(GridInspector::CurrentRow(p.waitingListGrid), 10);
    EXPECT_EQ(p.selectedRowIndex, 10);
}

TEST_F(OutpatientAgainstClinic, AModuleEditorWritesOnlyIntoTheModuleItLiesOver)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    open(9);
    AdvancedGridEx& grid = p.form.recordModuleGrid;
    const auto rowOf = [&](const char* caption) {
        for (int32_t row = 0; row < GridInspector::RowCount(grid); ++row) {
            if (GridInspector::ElementText(grid, row, 0, 0) == Text(caption)) {
                return row;
            }
        }
        return -1;
    };
    const int32_t complaint = rowOf("主诉");
    const int32_t diagnosis = rowOf("诊断");
    ASSERT_GE(complaint, 0);
    ASSERT_GE(diagnosis, 0);
    const auto text = [&](int32_t row) { return GridInspector::ElementText(grid, row, 1, 0).ToUtf8(); };
    const auto clickCell = [&](int32_t row, int32_t column) {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, column, 0, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridElementClicked, &grid, args);
    };
    writeModule("诊断", "感冒");
    writeModule("主诉", "头痛");
    ASSERT_TRUE(p.form.symptomPickPanel.GetVisual());

    // A click on 诊断's caption leaves the editor over 主诉: what is picked or typed next goes to 主诉.
    clickCell(diagnosis, 0);
    ControlEventArgs pick;
    pick.values = {AdvancedGridEx::kElementClickCode, 0, 1, 0, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridElementClicked, &p.form.symptomPickGrid, pick);
    ExuiTestDriver::TypeCommitted(p.form.recordModuleEdit, Text("三天"));
    const std::string complaintText = text(complaint);
    EXPECT_NE(complaintText.find("头痛"), std::string::npos) << complaintText;
    EXPECT_NE(complaintText.find("咳嗽，"), std::string::npos) << complaintText;
    EXPECT_NE(complaintText.find("三天"), std::string::npos) << complaintText;
    EXPECT_EQ(text(diagnosis), "感冒");
    EXPECT_EQ(RecordDraft::Read(p.consultation.currentRecordNumber, Text("诊断")), Text("感冒"));

    // A click on 诊断's text moves the editor there, with 诊断's own text.
    clickCell(diagnosis, 1);
    EXPECT_EQ(p.form.recordModuleEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("感冒"));
    ExuiTestDriver::TypeCommitted(p.form.recordModuleEdit, Text("风寒"));
    EXPECT_NE(text(diagnosis).find("风寒"), std::string::npos);
    EXPECT_NE(text(diagnosis).find("感冒"), std::string::npos);
    EXPECT_EQ(text(complaint), complaintText);
}

TEST_F(OutpatientAgainstClinic, FinishSaveAndDeleteAreSentOnceWhileTheirReplyIsPending)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    MessageBox::SetTestAnswerer([](const Text&, const Text&, const TextArray&) { return 0; });
    open(11);
    // Two presses before any reply: one deletion reaches the clinic.
    const Text number = p.consultation.currentRecordNumber;
    press(p.deleteVisitButton);
    p.consultation.currentRecordNumber = number;
    press(p.deleteVisitButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows() == 11; }));
    EXPECT_EQ(clinicStatus("MZ20261217012"), "gone");

    open(9);
    p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("40"));
    writeModule("主诉", "咳嗽");
    writeModule("诊断", "咳嗽");
    p.form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text("沈济仁"));
    press(p.finishConsultationButton);
    press(p.finishConfirmButton);
    p.finishConfirmBox.SetVisual(true);
    press(p.finishConfirmButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinicStatus("MZ20261217010") == "待收"; }));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.awaitingPaymentStamp.GetVisual(); }));
    EXPECT_EQ(consoleCount("finished MZ20261217010"), 1);
}

TEST_F(OutpatientAgainstClinic, ADayOfThreeNewPatientsReceivedFinishedAndOneSentBack)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    MessageBox::SetTestAnswerer([](const Text&, const Text&, const TextArray&) { return 0; });
    const char* names[] = {"周一", "吴二", "郑三"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        // Each walk-in is a press of its own, longer after the last than a double click's two clicks.
        if (i > 0) {
            QTest::qWait(static_cast<int>(ButtonEx::DoubleClickInterval().count()) + 50);
        }
        p.form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text("沈济仁"));
        press(p.receiveButton);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return rows() == 13 + i; }));
        EXPECT_EQ(cell(12 + i, 0), Text("匿名"));
        EXPECT_EQ(colour(12 + i, 0), kGrey);
        open(12 + i);
        finishOpenVisit(names[i]);
    }
    for (const char* number : {"MZ20261217013", "MZ20261217014", "MZ20261217015"}) {
        EXPECT_EQ(clinicStatus(number), "待收") << number;
    }
    open(13);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.backToWaitingButton.GetVisual(); }));
    press(p.backToWaitingButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinicStatus("MZ20261217014") == "待诊"; }));
    EXPECT_EQ(clinicStatus("MZ20261217013"), "待收");
    EXPECT_EQ(clinicStatus("MZ20261217015"), "待收");
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return cell(13, 0) == Text("吴二"); }));
    EXPECT_EQ(cell(12, 3), Text("待收"));
}

TEST_F(OutpatientAgainstClinic, TheRecordFormatPanelWritesTheTemplateAndRebuildsTheModules)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    open(9);
    window->ServeControlEvent(ControlEventKind::PictureBoxClicked, &p.form.recordSettingsPicture, {});
    ASSERT_TRUE(p.recordFormatPanel.GetVisual());
    EXPECT_EQ(p.recordFormatPanel.GetWidth(), 345);
    EXPECT_EQ(p.form.formatComplaintCheck.GetAttribute(CheckBoxEx::kStateRead).ToInt(), 1);
    EXPECT_EQ(p.form.formatPatternCheck.GetAttribute(CheckBoxEx::kStateRead).ToInt(), 1);
    EXPECT_EQ(p.form.formatPastCheck.GetAttribute(CheckBoxEx::kStateRead).ToInt(), 0);

    // Clearing 主诉 stores it and the grid loses that row; the box captioned "辩证" writes "辨证".
    p.form.formatComplaintCheck.SetAttribute(8, 0);
    window->ServeControlEvent(ControlEventKind::CheckBoxClicked, &p.form.formatComplaintCheck, {});
    const Text path = ProgramFolder::Path() + "config/Template_medical_record.ini";
    EXPECT_EQ(IniFile::Read(path, Text("主诉"), Text("state")), Text("0"));
    EXPECT_EQ(GridInspector::RowCount(p.form.recordModuleGrid), 4);
    EXPECT_EQ(RecordDraft::Read(Text("MZ20261217010"), Text("module_list")), Text("发病日期-望闻问切-辨证-诊断-"));
    p.form.formatPatternCheck.SetAttribute(8, 0);
    window->ServeControlEvent(ControlEventKind::CheckBoxClicked, &p.form.formatPatternCheck, {});
    EXPECT_EQ(IniFile::Read(path, Text("辨证"), Text("state")), Text("0"));
    p.form.formatComplaintCheck.SetAttribute(8, 1);
    window->ServeControlEvent(ControlEventKind::CheckBoxClicked, &p.form.formatComplaintCheck, {});
    EXPECT_EQ(GridInspector::ElementText(p.form.recordModuleGrid, 1, 0, 0), Text("主诉"));

    // The icon closes the panel again.
    window->ServeControlEvent(ControlEventKind::PictureBoxClicked, &p.form.recordSettingsPicture, {});
    EXPECT_EQ(p.recordFormatPanel.GetWidth(), 0);
    EXPECT_FALSE(p.recordFormatPanel.GetVisual());
}

// A stored visit reopened and saved unchanged by 保存退出: the clinic gets back the herb and fee lines it sent, with
// their "/", "//", "|", "&&", "]", CR LF and quotes, and the amounts of its two doses; the editor showed those amounts.
TEST_F(OutpatientAgainstClinic, AReopenedVisitIsSavedWithItsLinesAndTheTotalOfItsDoses)
{
    const Text stored = RecordLinesSample::RecordText();
    openOutpatientPage(dayWithRecord(stored));
    OutpatientPage& p = page();
    open(9);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return p.inConsultationStamp.GetVisual(); }));
    EXPECT_EQ(p.prescription.prescriptionTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("¥  42.40 元"));
    EXPECT_EQ(p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText(), Text("97.40"));

    // 保存退出 saves it as the editor holds it, changed or not.
    MessageBox::SetTestAnswerer([](const Text&, const Text&, const TextArray&) { return 0; });
    press(p.consultationOpenButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("saved MZ20261217010") == 1; }));
    JsonObject sent;
    ASSERT_TRUE(sent.Parse(clinicRecord("MZ20261217010")));
    JsonObject original;
    ASSERT_TRUE(original.Parse(stored));
    EXPECT_EQ(sent.GetString("project_2"), original.GetString("project_2"));
    // Each fee line comes back whole; only its time stamp "7" is the save's own.
    const auto withoutStamps = [](const Text& feeItems) {
        std::vector<Json::Value> lines;
        for (const Text& line : RecordLines::FeeLines(feeItems)) {
            JsonObject item;
            EXPECT_TRUE(item.Parse(line)) << line.ToUtf8();
            Json::Value value = item.Root();
            value.removeMember("7");
            lines.push_back(value);
        }
        return lines;
    };
    EXPECT_EQ(withoutStamps(sent.GetString("project_1")), withoutStamps(original.GetString("project_1")));
    EXPECT_EQ(RecordLines::FeeLines(sent.GetString("project_1")).size(), 2u);
    EXPECT_EQ(sent.GetString("project_2_number"), Text("2"));
    JsonObject amounts;
    ASSERT_TRUE(amounts.Parse(clinicRecord("MZ20261217010", "amount_details")));
    EXPECT_EQ(amounts.GetString("charge_amount"), Text("97.40"));
    EXPECT_EQ(amounts.GetString("prescription_amount"), Text("42.40"));
}

// The age is the text typed; the number of doses takes a whole number only: what makes it anything else is told
// and taken back, and so are the digits typed straight on after a refused point (a letter is refused alone), so the
// save that follows when the next visit is picked carries what the boxes show, never a figure nobody typed.
TEST_F(OutpatientAgainstClinic, TheAgeGoesAsTypedAndTheDosesOnlyAsAWholeNumber)
{
    openOutpatientPage();
    OutpatientPage& p = page();
    open(9);
    EditBoxEx& age = p.form.patientAgeBox;
    EditBoxEx& doses = p.prescription.doseCountEdit;
    const auto shown = [](const EditBoxEx& box) { return box.GetAttribute(EditBoxEx::kText).ToText().ToUtf8(); };
    const auto lastNotice = [] {
        return Notification::Open().empty() ? std::string() : Notification::Open().back().text.ToUtf8();
    };

    ExuiTestDriver::Click(age);
    age.SetAttribute(EditBoxEx::kText, Text());
    ExuiTestDriver::Click(age);
    ExuiTestDriver::TypeCommitted(age, Text("4"));
    ExuiTestDriver::TypeCommitted(age, Text(".5岁"));
    EXPECT_EQ(shown(age), "4.5岁");
    EXPECT_EQ(lastNotice(), "");

    // Letters refuse only themselves: the digit after them is taken. A figure of another kind is refused whole, the
    // digits that go on with it too.
    const struct
    {
        bool afresh; // the doctor has been in another box since the last try
        const char* typed;
        const char* notice;
        const char* box;
    } typings[] = {
        {true, "ab", "剂数只能填写数字，请重新填写！", "1"},
        {false, "5", "剂数只能填写数字，请重新填写！", "15"},
        {true, ".5", "剂数只能填写整数，请重新填写！", "15"},
        {false, "2", "剂数只能填写整数，请重新填写！", "15"},
    };
    for (const auto& t : typings) {
        SCOPED_TRACE(t.typed);
        if (t.afresh) {
            ExuiTestDriver::Click(age);
            ExuiTestDriver::Click(doses);
            doses.SetInsertCursor(-1);
        }
        ExuiTestDriver::TypeCommitted(doses, Text(t.typed));
        EXPECT_EQ(lastNotice(), t.notice);
        EXPECT_EQ(shown(doses), t.box);
    }
    // A whole number stands and counts.
    ExuiTestDriver::Click(age);
    ExuiTestDriver::Click(doses);
    doses.SetInsertCursor(-1);
    ExuiTestDriver::TypeCommitted(doses, Text("2"));
    EXPECT_EQ(shown(doses), "152");

    open(10);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleCount("saved MZ20261217010") == 1; }));
    const std::optional<Json::Value> patient = savedPatient("MZ20261217010");
    ASSERT_TRUE(patient.has_value());
    EXPECT_EQ(TextMember(*patient, "age"), "4.5岁");
    JsonObject record;
    ASSERT_TRUE(record.Parse(clinicRecord("MZ20261217010")));
    EXPECT_EQ(record.GetString("project_2_number"), Text("152"));
}
