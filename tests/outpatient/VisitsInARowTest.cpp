#include "common/ByteBuffer.h"
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/Requests.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/RecordDraft.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A year and more of a clinic's visits, one after another: each visit picked in the day's list and its record laid
// out from the template as its record-load reply comes, its chief complaint and diagnosis typed, 完成接诊 and 确认完诊
// pressed and the clinic's answer taken. Every finish the loopback peer receives carries what was typed, and the
// record draft stays small.
// The replies go through the window's dispatcher as received frames do; the event loop is not turned, so that the
// page is not drawn two thousand times over.

namespace {

class VisitsInARowTest : public MainWindowFixture
{
protected:
    OutpatientPage& page() { return PageOf<OutpatientPage>(*window); }

    void receive(const char* type, const std::string& data, const char* state = "1")
    {
        JsonObject message;
        message.SetString("type", Text(type));
        message.SetString("state", Text(state));
        message.SetString("data", Text::FromUtf8(data));
        ByteBuffer body;
        body.AppendUtf16(message.ToText());
        window->DispatchServerReply(body);
    }

    // The visit picked in the list, the only row of the day's list the page asked for: it is asked for and its record
    // comes.
    void recordComes(const Text& number)
    {
        JsonObject visit;
        for (const auto& [member, value] : {std::pair<const char*, const char*>{"patient_id", "P1017"},
                                            {"name", "何秀珍"},
                                            {"gender", "1"},
                                            {"age", "68"},
                                            {"phone_number", "13516816655"},
                                            {"doctor", "王若兰"},
                                            {"reception_status_data", "待诊"}}) {
            visit.SetString(member, Text(value));
        }
        visit.SetString("medical_record_number", number);
        receive("outpatient_1001", visit.ToText().ToUtf8());
        ControlEventArgs pick;
        pick.values = {0, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridItemSelected, &page().waitingListGrid, pick);
        receive("outpatient_1008", "{}");
    }

    // The next request of that type the peer receives; the requests of other types before it are passed over.
    JsonObject nextRequest(const std::string& type)
    {
        for (;;) {
            const std::optional<LoopbackServer::Frame> frame = server.WaitForFrame(m_next++);
            if (!frame) {
                ADD_FAILURE() << "no " << type << " came";
                return JsonObject();
            }
            if (TypeOfFrame(*frame) == type) {
                JsonObject request;
                request.Parse(Text::FromUtf8(frame->json));
                return request;
            }
        }
    }

    // A click on the module's text cell and the text typed, as a person does.
    void writeModule(const char* caption, const Text& text)
    {
        OutpatientPage& p = page();
        AdvancedGridEx& grid = p.form.recordModuleGrid;
        for (int32_t row = 0; row < GridInspector::RowCount(grid); ++row) {
            if (GridInspector::ElementText(grid, row, 0, 0) == Text(caption)) {
                ControlEventArgs args;
                args.values = {AdvancedGridEx::kElementClickCode, row, 1, 0, 0, 0, 0, 0};
                window->ServeControlEvent(ControlEventKind::GridElementClicked, &grid, args);
                ExuiTestDriver::TypeCommitted(p.form.recordModuleEdit, text);
                return;
            }
        }
        ADD_FAILURE() << "no module " << caption;
    }

    // The page with a patient whose fields a finish accepts, and a doctor.
    void openPage()
    {
        openConnected();
        OutpatientPage& p = page();
        p.LayoutOutpatientPage();
        p.ResetConsultationForm();
        p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("何秀珍"));
        p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("68"));
        p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text("13516816655"));
        p.form.patientGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
        p.form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text("王若兰"));
        // The page asks for the day's list as it is entered: the first visit's list answers it, and each later one
        // the list the finish before it asks for.
        p.Enter();
    }

    size_t m_next = 0;
};

TEST_F(VisitsInARowTest, TwoThousandFinishedVisitsEachWholeAndTheDraftStaysSmall)
{
    // The record template of a clinic that keeps the two modules a finish needs.
    std::filesystem::create_directories(folder.Path() / "config");
    folder.WriteBytes("config/Template_medical_record.ini",
                      Text("[发病日期]\r\nstate=0\r\n[主诉]\r\nstate=1\r\n[诊断]\r\nstate=1\r\n").ToAnsi());
    openPage();
    OutpatientPage& p = page();
    const std::filesystem::path draft = ProgramFolder::ToNative(ProgramFolder::Path() + "data/waiting_list_chart.ini");
    constexpr int kVisits = 2000;
    for (int i = 0; i < kVisits; ++i) {
        SCOPED_TRACE(i);
        const std::string number = "MZ" + std::to_string(20250000000 + i);
        recordComes(Text::FromUtf8(number));
        ASSERT_EQ(GridInspector::RowCount(p.form.recordModuleGrid), 2);

        const Text complaint = Text::FromUtf8("头痛三天恶寒，第" + std::to_string(i) + "诊");
        const Text diagnosis = Text::FromUtf8("感冒风寒 " + number);
        writeModule("主诉", complaint);
        writeModule("诊断", diagnosis);
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.finishConsultationButton, {});
        ASSERT_TRUE(p.finishConfirmBox.GetVisual());
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.finishConfirmButton, {});
        const JsonObject finish = nextRequest("outpatient_1007");
        ASSERT_EQ(finish.GetString("medical_record_number").ToUtf8(), number);
        JsonObject record;
        ASSERT_TRUE(record.Parse(finish.GetString("data")));
        EXPECT_EQ(record.GetString("module_list"), Text("主诉-诊断-"));
        EXPECT_EQ(record.GetString("chief_complaint"), complaint);
        EXPECT_EQ(record.GetString("diagnosis"), diagnosis);
        receive("outpatient_1007", "");
        ASSERT_TRUE(p.awaitingPaymentStamp.GetVisual());
        // Small after every visit, not only at the end: a draft that grows slows every keystroke on the way.
        ASSERT_LT(std::filesystem::file_size(draft), 64u * 1024u);
        if (HasFailure()) {
            return;
        }
    }
}

// A finish the clinic refuses leaves the draft of the visit; a deletion it accepts takes it away.
TEST_F(VisitsInARowTest, TheDraftStaysUntilTheClinicHasTheFinishOrTheDeletion)
{
    openPage();
    OutpatientPage& p = page();
    const Text number("MZ20261217010");
    recordComes(number);
    writeModule("主诉", Text("头痛三天恶寒"));
    writeModule("诊断", Text("感冒风寒"));
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.finishConsultationButton, {});
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.finishConfirmButton, {});
    ASSERT_EQ(nextRequest("outpatient_1007").GetString("medical_record_number"), number);
    receive("outpatient_1007", "", "0");
    EXPECT_EQ(RecordDraft::Read(number, Text("主诉")), Text("头痛三天恶寒"));

    MessageBox::SetTestAnswerer([](const Text&, const Text&, const TextArray&) { return 0; });
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.deleteVisitButton, {});
    ASSERT_EQ(nextRequest("outpatient_1003").GetString("medical_record_number"), number);
    EXPECT_EQ(RecordDraft::Read(number, Text("主诉")), Text("头痛三天恶寒"));
    receive("outpatient_1003", "");
    EXPECT_EQ(IniFile::Sections(RecordDraft::Path()), std::vector<Text>());
}

// What this computer kept of a visit the clinic has no record of yet (the client stopped before a save) comes back
// into the form, herbs included, and is sent from there.
TEST_F(VisitsInARowTest, ADraftWrittenBeforeComesBackIntoTheFormAndIsSent)
{
    const Text number("MZ20261217010");
    const Text herb(
        R"({"ID":"H0001","price_per_unit":"0.12","qty":"15","sale_unit":"克","tcmname":"黄芪","tisane":""})");
    std::filesystem::create_directories(folder.Path() / "data");
    ASSERT_TRUE(RecordDraft::Write(number, Text("module_list"), Text("发病日期-主诉-望闻问切-辨证-诊断-")));
    ASSERT_TRUE(RecordDraft::Write(number, Text("主诉"), Text("头痛//三天")));
    ASSERT_TRUE(RecordDraft::Write(number, Text("诊断"), Text("感冒")));
    ASSERT_TRUE(RecordDraft::Write(number, Text("project_2"), herb + "//"));
    openPage();
    OutpatientPage& p = page();
    recordComes(number);
    EXPECT_EQ(GridInspector::ElementText(p.form.recordModuleGrid, 1, 1, 0), Text("头痛\r\n三天"));
    ASSERT_EQ(p.consultation.herbLines.size(), 1u);
    EXPECT_EQ(GridInspector::ElementText(p.prescription.prescriptionGrid, 0, 0, 0), Text("黄芪"));

    window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.finishConsultationButton, {});
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &p.finishConfirmButton, {});
    JsonObject record;
    ASSERT_TRUE(record.Parse(nextRequest("outpatient_1007").GetString("data")));
    EXPECT_EQ(record.GetString("chief_complaint"), Text("头痛//三天"));
    EXPECT_EQ(record.GetString("diagnosis"), Text("感冒"));
    EXPECT_EQ(record.GetString("project_2"), herb + "//");
}

} // namespace
