#include "patients/PatientsPage.h"

#include "common/ByteBuffer.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/KeyHold.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/LateReplyText.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The patients page in the real window against the loopback server: what its replies show, what its controls
// send, and the form's modes.

namespace {

const char* const kPatientOne =
    R"({"patient_id":"P1","name":"张三","gender":"1","age":"40","created_at":"2025-03-07 09:05:00"})";
const char* const kPatientTwo =
    R"({"patient_id":"P2","name":"李四","gender":"0","age":"63","created_at":"1962-11-30 10:00:00"})";

// A reply as the window reads it: paired with the request of its type on its way, if any.
ServerReply replyOf(const char* type, const Text& data, const char* state = "1")
{
    JsonObject reply;
    reply.SetString("type", Text(type));
    reply.SetString("state", Text(state));
    reply.SetString("data", data);
    ByteBuffer body;
    body.AppendUtf16(reply.ToText());
    return *ReceivedReply(body);
}

Text profileText(std::initializer_list<std::pair<const char*, const char*>> members)
{
    JsonObject profile;
    for (const auto& [key, value] : members) {
        profile.SetString(key, Text(value));
    }
    return profile.ToText();
}

Text textOf(const ExuiControl& control)
{
    return ExuiInspector::TextOf(control);
}

class PatientsPageTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        LoginSession::loggedIn = 0;
        patientListRows.Clear();
        patientPackageRows.Clear();
        patientPackageFields.Clear();
        MainWindowFixture::TearDown();
    }

    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }

    // Logged in and on the patients page, its list filled with two patients.
    void openWithList()
    {
        openConnected();
        LoginSession::loggedIn = 1;
        window->mainNavBar.ChooseButton(4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4000") == 1; }, 5000));
        page().OnReply_outpatient_4000(replyOf("outpatient_4000", Text(kPatientOne) + Text("|") + Text(kPatientTwo)));
    }

    static void raise(AdvancedGridEx& grid, int own, int32_t row, int32_t code = AdvancedGridEx::kItemPickCode)
    {
        grid.Own(own).Deliver(&grid, &grid, ExuiCommonEvent::kCount + own, row, 0, 0, code);
    }

    static void click(ExuiControl& control)
    {
        control.Common(ExuiCommonEvent::kClick).Deliver(&control, &control, ExuiCommonEvent::kClick, 1, 1, 0, 0);
    }

    static void setText(ExuiControl& box, const char* text) { box.SetAttribute(EditBoxEx::kText, Text(text)); }

    // The requests of `type` the server has received, as JSON objects.
    std::vector<JsonObject> requestsOf(const std::string& type) const
    {
        std::vector<JsonObject> found;
        for (const LoopbackServer::Frame& frame : server.Frames()) {
            if (TypeOfFrame(frame) == type) {
                JsonObject message;
                message.Parse(Text::FromUtf8(frame.json));
                found.push_back(message);
            }
        }
        return found;
    }

    std::vector<std::string> typesSince(size_t from) const
    {
        std::vector<std::string> types;
        const std::vector<LoopbackServer::Frame> frames = server.Frames();
        for (size_t i = from; i < frames.size(); ++i) {
            types.push_back(TypeOfFrame(frames[i]));
        }
        return types;
    }

    // The list asked for again by the page's own builder, as a layout of the page does: its reply is the answer.
    void askList()
    {
        const size_t lists = CountOfType(server, "outpatient_4000");
        page().FillPatientsPage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4000") == lists + 1; }, 5000));
    }

    // A list row picked: its profile and visits are asked for. Of each kind one is on its way at a time, so a pick
    // whose kind is still awaited for the pick before waits for that answer; the others leave at once.
    void pick(int32_t row)
    {
        RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
        size_t leaving = 0;
        for (const char* type : {"outpatient_4002", "outpatient_4004"}) {
            leaving += inFlight.OnItsWay(type, 0) ? 0 : 1;
        }
        const uint64_t taken = inFlight.LastId();
        const size_t before = server.FrameCount();
        raise(page().patientListGrid, AdvancedGridEx::kOwnItemSelected, row);
        ASSERT_TRUE(inFlight.OnItsWay("outpatient_4002", taken));
        ASSERT_TRUE(inFlight.OnItsWay("outpatient_4004", taken));
        ASSERT_TRUE(server.WaitForFrameCount(before + leaving));
    }
};

} // namespace

TEST_F(PatientsPageTest, TheListShowsEachPatientWithItsDateAndNoRowSelected)
{
    openWithList();
    const AdvancedGridEx& grid = page().patientListGrid;
    ASSERT_EQ(GridInspector::RowCount(grid), 2);
    const char* expected[2][4] = {{"张三", "女", "40", "2025年3月7日"}, {"李四", "男", "63", "1962年11月30日"}};
    for (int row = 0; row < 2; ++row) {
        for (int element = 0; element < 4; ++element) {
            EXPECT_EQ(GridInspector::ElementText(grid, row, 0, element).ToUtf8(), expected[row][element]);
            EXPECT_EQ(GridInspector::ElementColour(grid, row, 0, element), 0xFF606060u);
        }
        EXPECT_EQ(GridInspector::RowHeight(grid, row), 45);
    }
    EXPECT_EQ(GridInspector::CurrentRow(grid), -1);
    EXPECT_EQ(patientListRows, (TextArray{Text(kPatientOne), Text(kPatientTwo)}));

    // A list the page did not ask for changes nothing; a refused one neither; an empty one empties grid and cache.
    page().OnReply_outpatient_4000(replyOf("outpatient_4000", Text("|")));
    EXPECT_EQ(GridInspector::RowCount(grid), 2);
    askList();
    page().OnReply_outpatient_4000(replyOf("outpatient_4000", Text(), "0"));
    EXPECT_EQ(GridInspector::RowCount(grid), 2);
    askList();
    page().OnReply_outpatient_4000(replyOf("outpatient_4000", Text("|")));
    EXPECT_EQ(GridInspector::RowCount(grid), 0);
    EXPECT_TRUE(patientListRows.empty());
}

TEST_F(PatientsPageTest, TheMemberSubPageAsksForNoList)
{
    openConnected();
    LoginSession::loggedIn = 1;
    page().patientsSubNavBar.ChooseButton(1);
    EXPECT_EQ(ExuiInspector::Current(page().patientsSubPages), 1);
    window->mainNavBar.ChooseButton(4);
    // Every request sent so far has arrived once a version request sent after them has.
    Request_version();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "version") == 2; }, 5000));
    EXPECT_EQ(CountOfType(server, "outpatient_4000"), 0u);
    page().patientsSubNavBar.ChooseButton(0);
    EXPECT_EQ(ExuiInspector::Current(page().patientsSubPages), 0);
    page().FillPatientsPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4000") == 1; }, 5000));
}

TEST_F(PatientsPageTest, PickingAPatientClearsTheFormAndAsksForProfileThenVisits)
{
    openWithList();
    PatientsPage& p = page();
    PatientProfileForm& form = p.profile;
    // The first patient's profile, with a package, open for editing.
    pick(0);
    JsonObject first;
    first.SetString("patient_id", "P1");
    first.SetString("name", "张三");
    first.SetString("marital_status", "1");
    first.SetString("packages_id", "138");
    first.SetString("package_description", R"({"ID":"K01","project_name":"推拿十次卡"}&&&)");
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", first.ToText()));
    ASSERT_EQ(patientPackageRows.size(), 1u);
    click(form.editPicture);
    ASSERT_FALSE(form.nameBox.GetDisabled());
    // Her visits come too: nothing of the first pick is on its way when the second patient is picked.
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", Text()));

    const size_t before = server.FrameCount();
    pick(1);
    EXPECT_EQ(typesSince(before), (std::vector<std::string>{"outpatient_4002", "outpatient_4004"}));
    EXPECT_EQ(requestsOf("outpatient_4002").back().GetString("ID"), Text("P2"));
    EXPECT_EQ(requestsOf("outpatient_4004").back().GetString("ID"), Text("P2"));
    EXPECT_EQ(p.selectedPatientId, Text("P2"));
    EXPECT_EQ(p.selectedRow, 1);
    // The form is back to its placeholders and read-only; the packages of the patient before are gone.
    EXPECT_EQ(textOf(form.nameBox), Text("姓名"));
    EXPECT_EQ(textOf(form.genderCombo), Text("性别"));
    EXPECT_EQ(textOf(form.maritalCombo), Text());
    EXPECT_TRUE(form.nameBox.GetDisabled());
    EXPECT_TRUE(form.editPicture.GetVisual());
    EXPECT_FALSE(form.saveButton.GetVisual());
    EXPECT_TRUE(patientPackageRows.empty());
    EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1);
    EXPECT_EQ(ExuiInspector::Current(p.patientDetailPages), 0);
    EXPECT_TRUE(window->noticePanelPatients.GetVisual());
    EXPECT_EQ(textOf(window->noticeLabelPatients), Text("正在加载患者信息，请稍后......"));

    // Until that patient's profile has come, the form cannot be edited: a failed profile, or the late profile of
    // a patient picked before (the first patient picked again, then the second once more, before any reply: the
    // second's profile waits for the first's answer), leaves it so.
    click(form.editPicture);
    EXPECT_TRUE(form.nameBox.GetDisabled());
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"name", "王"}}), "0"));
    pick(0);
    pick(1);
    const size_t profiles = CountOfType(server, "outpatient_4002");
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"patient_id", "P1"}, {"name", "张三"}})));
    EXPECT_EQ(textOf(form.nameBox), Text("姓名"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4002") == profiles + 1; }, 5000));
    EXPECT_EQ(requestsOf("outpatient_4002").back().GetString("ID"), Text("P2"));
    click(form.editPicture);
    EXPECT_TRUE(form.nameBox.GetDisabled());
    const size_t sent = server.FrameCount();
    click(form.saveButton);
    EXPECT_EQ(server.FrameCount(), sent);
    // A reply the desk did not ask for fills nothing either, whoever's it says it is.
    p.OnReply_outpatient_4002(ServerReply::FromText(
        Text(R"({"type":"outpatient_4002","state":"1","data":"{\"patient_id\":\"P2\",\"name\":\"李四\"}"})")));
    EXPECT_EQ(textOf(form.nameBox), Text("姓名"));

    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"patient_id", "P2"}, {"name", "李四"}})));
    EXPECT_EQ(textOf(form.nameBox), Text("李四"));
    click(form.editPicture);
    EXPECT_FALSE(form.nameBox.GetDisabled());
    EXPECT_FALSE(form.editPicture.GetVisual());
    EXPECT_EQ(form.Mode(), Text("保存"));

    // A grid event other than a pick does nothing.
    const size_t frames = server.FrameCount();
    raise(p.patientListGrid, AdvancedGridEx::kOwnItemSelected, 0, 1);
    EXPECT_EQ(p.selectedPatientId, Text("P2"));
    EXPECT_EQ(server.FrameCount(), frames);
}

TEST_F(PatientsPageTest, TheProfileShowsDashesWordsAndPackages)
{
    openWithList();
    PatientsPage& p = page();
    PatientProfileForm& form = p.profile;
    pick(0);
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"gender", "1"}, {"marital_status", "2"}})));
    for (const ExuiControl* box :
         {&form.idCardBox, &form.weightBox, &form.addressBox, &form.allergiesBox, &form.historyBox, &form.notesBox}) {
        EXPECT_EQ(textOf(*box), Text("-")) << box->LayoutName().ToUtf8();
    }
    for (const ExuiControl* box : {&form.nameBox, &form.ageBox, &form.phoneBox}) {
        EXPECT_EQ(textOf(*box), Text()) << box->LayoutName().ToUtf8();
    }
    EXPECT_EQ(textOf(form.genderCombo), Text("女"));
    EXPECT_EQ(textOf(form.maritalCombo), Text("离异"));
    EXPECT_EQ(textOf(form.packageIdLabel), Text("暂无套餐"));
    EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1);

    // A status outside the table clears the box instead of keeping the patient before's.
    pick(0);
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"marital_status", "-1"}, {"gender", "-1"}})));
    EXPECT_EQ(textOf(form.maritalCombo), Text());
    EXPECT_EQ(ExuiInspector::Current(form.maritalCombo), -1);
    EXPECT_EQ(ExuiInspector::Current(form.genderCombo), -1);

    JsonObject data;
    data.SetString("name", "王芳");
    data.SetString("packages_id", "15857129930");
    data.SetString(
        "package_description",
        R"({"ID":"K02","project_name":"储值卡","recharge_amount":"10","gift_amount":"2","price_unit":"元","selling_price":"2000.00"}&&&)");
    data.SetString("patient_name_data", "王芳&&张三");
    pick(0);
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", data.ToText()));
    EXPECT_EQ(textOf(form.packageIdLabel), Text("15857129930"));
    const AdvancedGridEx& grid = p.patientPackageGrid;
    ASSERT_EQ(GridInspector::RowCount(grid), 2);
    EXPECT_EQ(GridInspector::ElementText(grid, 0, 1, 0), Text("套餐余额"));
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 0, 0), Text("储值卡"));
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 1, 0), Text("10（ + 2 ）"));
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 3, 0), Text("2000.00"));
    EXPECT_EQ(GridInspector::ElementColour(grid, 1, 3, 0), 0xFFFF0000u);
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 4, 2), Text("消费记录"));
    EXPECT_EQ(GridInspector::ElementColour(grid, 1, 4, 3), 0xFFFF0000u);
    EXPECT_EQ(patientPackageRows.size(), 1u);
    EXPECT_EQ(patientPackageFields, (TextArray{Text("王芳"), Text("张三")}));
}

TEST_F(PatientsPageTest, ANewFileIsCheckedThenSentWithoutPlaceholders)
{
    openWithList();
    PatientsPage& p = page();
    PatientProfileForm& form = p.profile;
    p.selectedPatientId = Text("P1");
    p.patientDetailNavBar.ChooseButton(2);
    click(p.newFileButton);
    EXPECT_EQ(ExuiInspector::Current(p.patientDetailPages), 0);
    EXPECT_EQ(form.Mode(), Text("新增"));
    EXPECT_TRUE(form.saveButton.GetVisual());
    EXPECT_FALSE(form.editPicture.GetVisual());
    EXPECT_FALSE(form.notesBox.GetDisabled());
    EXPECT_EQ(textOf(form.idCardBox), Text("身份证"));

    // Each of the four fields missing in turn: the notice, and nothing sent.
    struct Case
    {
        const char* name;
        int gender;
        const char* age;
        const char* phone;
    };
    const Case refused[] = {{"姓名", 0, "40", "138"},
                            {"", 0, "40", "138"},
                            {"张三", -1, "40", "138"},
                            {"张三", 0, "年龄", "138"},
                            {"张三", 1, "40", "手机号"},
                            {"张三", 1, "40", ""}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.name) + c.age + c.phone);
        for (const Notification::Shown& shown : Notification::Open()) {
            Notification::Close(shown.handle);
        }
        setText(form.nameBox, c.name);
        form.genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, c.gender);
        if (c.gender < 0) {
            form.genderCombo.SetAttribute(ComboBoxEx::kText, Text("性别"));
        }
        setText(form.ageBox, c.age);
        setText(form.phoneBox, c.phone);
        const size_t before = server.FrameCount();
        click(form.saveButton);
        const auto open = Notification::Open();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0].text, Text("患者信息未填写完善，无法新增！"));
        EXPECT_EQ(open[0].anchorName, Text("分组框EX_患者_信息主区域"));
        EXPECT_EQ(server.FrameCount(), before);
    }

    setText(form.nameBox, "张三");
    form.genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
    setText(form.ageBox, "40");
    setText(form.phoneBox, "13800000000");
    form.maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
    const size_t before = server.FrameCount();
    click(form.saveButton);
    ASSERT_TRUE(server.WaitForFrameCount(before + 1));
    const JsonObject sent = requestsOf("outpatient_4001").back();
    EXPECT_EQ(sent.GetString("data"),
              Text(R"({"address":"","age":"40","allergies":"","gender":"1","id_card_number":"","marital_status":"1",)"
                   R"("medical_history":"","name":"张三","notes":"","phone_number":"13800000000","weight":""})"));

    // A refused add leaves the form as typed; a good one, to the press after it, resets it and asks for the list
    // again.
    p.OnReply_outpatient_4001(replyOf("outpatient_4001", Text(), "0"));
    EXPECT_EQ(textOf(form.nameBox), Text("张三"));
    EXPECT_EQ(form.Mode(), Text("新增"));
    const size_t again = server.FrameCount();
    click(form.saveButton);
    ASSERT_TRUE(server.WaitForFrameCount(again + 1));
    const size_t lists = CountOfType(server, "outpatient_4000");
    p.OnReply_outpatient_4001(replyOf("outpatient_4001", Text()));
    EXPECT_EQ(textOf(form.nameBox), Text("姓名"));
    EXPECT_EQ(form.Mode(), Text());
    EXPECT_TRUE(form.nameBox.GetDisabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4000") == lists + 1; }, 5000));
}

TEST_F(PatientsPageTest, SaveModeSendsThePatientAndTheStatusShown)
{
    openWithList();
    PatientsPage& p = page();
    PatientProfileForm& form = p.profile;
    pick(0);
    p.OnReply_outpatient_4002(replyOf("outpatient_4002",
                                      profileText({{"patient_id", "P1"},
                                                   {"name", "张三"},
                                                   {"gender", "1"},
                                                   {"age", "40"},
                                                   {"phone_number", "138"},
                                                   {"marital_status", "4"},
                                                   {"weight", "60"}})));
    click(form.editPicture);
    setText(form.addressBox, "文三路 1 号");
    const size_t before = server.FrameCount();
    click(form.saveButton);
    ASSERT_TRUE(server.WaitForFrameCount(before + 1));
    EXPECT_EQ(requestsOf("outpatient_4003").back().GetString("data"),
              Text(R"({"address":"文三路 1 号","age":"40","allergies":"","gender":"1","id_card_number":"",)"
                   R"("marital_status":"4","medical_history":"","name":"张三","notes":"","patient_id":"P1",)"
                   R"("phone_number":"138","weight":"60"})"));

    // A refused change leaves the form editing; a good one ends the edit with the values kept.
    p.OnReply_outpatient_4003(replyOf("outpatient_4003", Text(), "0"));
    EXPECT_FALSE(form.nameBox.GetDisabled());
    const size_t again = server.FrameCount();
    click(form.saveButton);
    ASSERT_TRUE(server.WaitForFrameCount(again + 1));
    p.OnReply_outpatient_4003(replyOf("outpatient_4003", Text()));
    for (ExuiControl* input : form.Inputs()) {
        EXPECT_TRUE(input->GetDisabled()) << input->LayoutName().ToUtf8();
    }
    EXPECT_TRUE(form.editPicture.GetVisual());
    EXPECT_FALSE(form.saveButton.GetVisual());
    EXPECT_FALSE(form.cancelButton.GetVisual());
    EXPECT_EQ(textOf(form.addressBox), Text("文三路 1 号"));

    // Cancel: read-only again, what was typed stays.
    click(form.editPicture);
    setText(form.notesBox, "复诊");
    click(form.cancelButton);
    EXPECT_TRUE(form.notesBox.GetDisabled());
    EXPECT_TRUE(form.editPicture.GetVisual());
    EXPECT_EQ(textOf(form.notesBox), Text("复诊"));
}

TEST_F(PatientsPageTest, VisitsFillTheirGridAndWithTheProfileEndTheLoadingNotice)
{
    openWithList();
    PatientsPage& p = page();
    window->SetNoticeTimingForTesting(10, 10);
    pick(0);
    const AdvancedGridEx& grid = p.patientVisitGrid;
    ASSERT_EQ(GridInspector::RowCount(grid), 1);
    EXPECT_EQ(GridInspector::ElementText(grid, 0, 4, 0), Text("门店（门店地址/网诊等）"));
    EXPECT_EQ(GridInspector::ColumnWidth(grid, 5), 0);

    p.OnReply_outpatient_4004(replyOf(
        "outpatient_4004",
        R"({"time_appointment":"2026-11-05 09:40:00","doctor":"沈济仁","diagnosis":"眩晕","medical_record_number":"MZ1"}|)"
        R"({"time_appointment":"","doctor":"王若兰","medical_record_number":"MZ2"})"));
    ASSERT_EQ(GridInspector::RowCount(grid), 3);
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 0, 0), Text("2026-11-05 09:40:00"));
    EXPECT_EQ(GridInspector::ElementColour(grid, 1, 0, 0), 0xFF0088FFu);
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 1, 0), Text("中医科"));
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 3, 0), Text("眩晕"));
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 5, 0), Text("MZ1"));
    EXPECT_EQ(GridInspector::ElementText(grid, 2, 0, 0), Text());
    // The loading ends once the whole file is in: the visits and the profile, in either order.
    EXPECT_EQ(textOf(window->noticeLabelPatients), Text("正在加载患者信息，请稍后......"));
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"patient_id", "P1"}, {"name", "张三"}})));
    EXPECT_EQ(textOf(window->noticeLabelPatients), Text("患者资料加载完毕！"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->noticePanelPatients.GetVisual(); }, 5000));

    // Another patient picked: the visits shown go at once, and that patient's replace them; a refused reply changes
    // nothing.
    pick(1);
    EXPECT_EQ(GridInspector::RowCount(grid), 1);
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", R"({"medical_record_number":"MZ3"})"));
    ASSERT_EQ(GridInspector::RowCount(grid), 2);
    EXPECT_EQ(GridInspector::ElementText(grid, 1, 5, 0), Text("MZ3"));
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", Text(), "0"));
    EXPECT_EQ(GridInspector::RowCount(grid), 2);
    // The visits of a patient picked before the one picked now fill nothing, nor does the loading end with them.
    pick(0);
    pick(1);
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", R"({"medical_record_number":"MZ1"})"));
    EXPECT_EQ(GridInspector::RowCount(grid), 1);
    EXPECT_EQ(textOf(window->noticeLabelPatients), Text("正在加载患者信息，请稍后......"));
}

TEST_F(PatientsPageTest, ADoubleClickOnAVisitOpensTheRecordView)
{
    openWithList();
    PatientsPage& p = page();
    pick(0);
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", R"({"medical_record_number":"MZ20261105003"})"));
    // The header row opens nothing.
    const size_t before = server.FrameCount();
    raise(p.patientVisitGrid, AdvancedGridEx::kOwnItemDoubleClicked, 0);
    EXPECT_FALSE(p.recordViewBox.GetVisual());
    raise(p.patientVisitGrid, AdvancedGridEx::kOwnItemDoubleClicked, 1);
    ASSERT_TRUE(server.WaitForFrameCount(before + 1));
    EXPECT_EQ(requestsOf("outpatient_4005").back().GetString("medical_record_number"), Text("MZ20261105003"));
    EXPECT_TRUE(p.recordViewBox.GetVisual());
    EXPECT_TRUE(p.recordViewMask.GetVisual());
    const int32_t height = screenHeight / 5 * 4;
    EXPECT_EQ(p.recordViewBox.GetWidth(), 1000);
    EXPECT_EQ(p.recordViewBox.GetHeight(), height);
    EXPECT_EQ(p.recordViewBox.GetLeft(), (screenWidth - 1000) / 2);
    EXPECT_EQ(p.recordViewBox.GetTop(), (screenHeight - height) / 6);
    EXPECT_EQ(p.recordViewMask.GetHeight(), screenHeight - 50);
    EXPECT_EQ(p.recordViewCloseButton.GetTop(), height - p.recordViewCloseButton.GetHeight() - 15);

    JsonObject record;
    record.SetString("module_list", "主诉-诊断-");
    record.SetString("chief_complaint", "头晕//乏力");
    record.SetString("diagnosis", "眩晕");
    record.SetString("name", "张秀英");
    record.SetString("gender", "1");
    record.SetString("age", "58");
    record.SetString("doctor", "沈济仁");
    record.SetString("project_1",
                     R"({"1":"挂号费","2":"1","3":"次","4":"30","5":"已收","6":"x"}|{"1":"针灸"}|{"1":"推拿"})");
    std::string herbs;
    for (int i = 0; i < 7; ++i) {
        herbs += R"({"tcmname":"药)" + std::to_string(i) + R"(","qty":"9","sale_unit":"克","tisane":")"
                 + (i == 6 ? "后下" : "") + R"("}//)";
    }
    record.SetString("project_2", Text::FromUtf8(herbs));
    record.SetString("project_2_number", "7");
    record.SetString("project_2_med_instr",
                     R"({"1":"1日1剂","2":"1日3次","3":"每次100ml","4":"饭前服用","5":"忌辛辣"})");
    p.OnReply_outpatient_4005(replyOf("outpatient_4005", record.ToText()));

    const AdvancedGridEx& modules = p.recordViewGrid;
    ASSERT_EQ(GridInspector::RowCount(modules), 2);
    EXPECT_EQ(GridInspector::ElementText(modules, 0, 0, 0), Text("主诉"));
    EXPECT_EQ(GridInspector::ElementText(modules, 0, 1, 0), Text("头晕\r\n乏力"));
    EXPECT_EQ(GridInspector::RowHeight(modules, 0), 150);
    EXPECT_EQ(GridInspector::RowHeight(modules, 1), 40);
    EXPECT_EQ(modules.GetHeight(), 191);
    const AdvancedGridEx& items = p.recordViewItemGrid;
    ASSERT_EQ(GridInspector::RowCount(items), 4);
    EXPECT_EQ(items.GetHeight(), 161);
    EXPECT_EQ(GridInspector::ElementText(items, 0, 1, 0), Text("项目名称"));
    EXPECT_EQ(GridInspector::ElementText(items, 3, 0, 0), Text("3"));
    EXPECT_EQ(GridInspector::ElementText(items, 1, 5, 0), Text("已收"));
    EXPECT_EQ(GridInspector::ElementText(items, 1, 6, 0), Text("-"));
    EXPECT_EQ(GridInspector::ElementColour(items, 1, 7, 0), 0xFFFF0000u);
    const AdvancedGridEx& herbGrid = p.recordViewHerbGrid;
    ASSERT_EQ(GridInspector::RowCount(herbGrid), 2);
    EXPECT_EQ(herbGrid.GetHeight(), 121);
    EXPECT_EQ(GridInspector::ElementText(herbGrid, 0, 4, 0), Text("药4"));
    EXPECT_EQ(GridInspector::ElementText(herbGrid, 1, 1, 0), Text("药6"));
    EXPECT_EQ(GridInspector::ElementColour(herbGrid, 0, 0, 0), 0xFF000000u);
    EXPECT_EQ(GridInspector::ElementText(herbGrid, 0, 0, 4), Text("煎法"));
    EXPECT_EQ(GridInspector::ElementColour(herbGrid, 0, 0, 4), 0xFFC0C0C0u);
    EXPECT_EQ(GridInspector::ElementText(herbGrid, 1, 1, 4), Text("后下"));
    EXPECT_EQ(GridInspector::ElementColour(herbGrid, 1, 1, 4), 0xFFFF00FFu);
    EXPECT_EQ(GridInspector::ElementText(herbGrid, 1, 1, 3), Text("×"));
    EXPECT_EQ(textOf(p.recordViewGenderCombo), Text("女"));
    EXPECT_EQ(textOf(p.recordViewNameBox), Text("张秀英"));
    EXPECT_EQ(textOf(p.recordViewDoctorBox), Text("接诊医生：沈济仁"));
    EXPECT_EQ(textOf(p.recordViewUsageBox), Text("服药说明：1日1剂   1日3次   每次100ml   饭前服用"));
    EXPECT_EQ(textOf(p.recordViewAdviceBox), Text("医嘱事项：忌辛辣"));
    EXPECT_EQ(p.recordViewDosesLabel.GetAttribute(LabelEx::kText).ToText(), Text("剂数：7 剂"));
    // The parts stand one below the other.
    EXPECT_EQ(items.GetTop(), modules.GetTop() + modules.GetHeight() + 10);
    EXPECT_EQ(herbGrid.GetTop(), items.GetTop() + items.GetHeight() + 10);

    // A refused record leaves the view as it is; the close button hides it with its mask.
    p.OnReply_outpatient_4005(replyOf("outpatient_4005", Text(), "0"));
    EXPECT_EQ(GridInspector::RowCount(herbGrid), 2);
    click(p.recordViewCloseButton);
    EXPECT_FALSE(p.recordViewBox.GetVisual());
    EXPECT_FALSE(p.recordViewMask.GetVisual());

    // Opened again, the view shows nothing of the record read before until its own comes; the reply to a view
    // closed before it came fills nothing.
    raise(p.patientVisitGrid, AdvancedGridEx::kOwnItemDoubleClicked, 1);
    EXPECT_TRUE(p.recordViewBox.GetVisual());
    EXPECT_EQ(GridInspector::RowCount(modules), 0);
    EXPECT_EQ(GridInspector::RowCount(herbGrid), 0);
    EXPECT_EQ(textOf(p.recordViewNameBox), Text());
    click(p.recordViewCloseButton);
    p.OnReply_outpatient_4005(replyOf("outpatient_4005", record.ToText()));
    EXPECT_EQ(GridInspector::RowCount(herbGrid), 0);
}

// What the file lacks shows as a grey "-": entering such a box empties it for typing, leaving it empty puts the
// "-" back, and a box still showing it is saved as empty.
TEST_F(PatientsPageTest, TheDashOfAnEmptyFieldIsNeverSaved)
{
    openWithList();
    PatientsPage& p = page();
    PatientProfileForm& form = p.profile;
    pick(0);
    p.OnReply_outpatient_4002(replyOf(
        "outpatient_4002",
        profileText(
            {{"patient_id", "P1"}, {"name", "张三"}, {"gender", "1"}, {"age", "40"}, {"phone_number", "138"}})));
    // The file whole: what is typed from now on is taken at once.
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", R"({"medical_record_number":"MZ3"})"));
    for (const EditBoxEx* box :
         {&form.idCardBox, &form.weightBox, &form.addressBox, &form.allergiesBox, &form.historyBox, &form.notesBox}) {
        EXPECT_EQ(textOf(*box), Text("-")) << box->LayoutName().ToUtf8();
    }
    click(form.editPicture);
    const auto focus = [](EditBoxEx& box, int state) {
        box.Common(ExuiCommonEvent::kFocus).Deliver(&box, &box, ExuiCommonEvent::kFocus, state, 0, 0, 0);
    };
    focus(form.weightBox, ExuiCommonEvent::kFocusReceived);
    EXPECT_EQ(textOf(form.weightBox), Text());
    ExuiTestDriver::TypeCommitted(form.weightBox, Text("70kg"));
    focus(form.weightBox, ExuiCommonEvent::kFocusLost);
    focus(form.addressBox, ExuiCommonEvent::kFocusReceived);
    EXPECT_EQ(textOf(form.addressBox), Text());
    focus(form.addressBox, ExuiCommonEvent::kFocusLost);
    EXPECT_EQ(textOf(form.addressBox), Text("-"));
    const size_t before = server.FrameCount();
    click(form.saveButton);
    ASSERT_TRUE(server.WaitForFrameCount(before + 1));
    EXPECT_EQ(requestsOf("outpatient_4003").back().GetString("data"),
              Text(R"({"address":"","age":"40","allergies":"","gender":"1","id_card_number":"","marital_status":"-1",)"
                   R"("medical_history":"","name":"张三","notes":"","patient_id":"P1","phone_number":"138",)"
                   R"("weight":"70kg"})"));
}

// A new file shows the new patient, not the one picked: saving it over the picked patient, or sending a binding
// code under its name, must wait until a patient's own profile is shown again.
TEST_F(PatientsPageTest, ANewFileIsNeverSavedOverThePickedPatient)
{
    openWithList();
    PatientsPage& p = page();
    PatientProfileForm& form = p.profile;
    pick(0);
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"patient_id", "P1"}, {"name", "张三"}})));
    click(p.newFileButton);
    setText(form.nameBox, "王五");
    setText(form.ageBox, "30");
    setText(form.phoneBox, "13900000000");
    form.genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
    click(form.cancelButton);
    // The edit picture no longer turns the new file's boxes into a change of 张三's file.
    click(form.editPicture);
    EXPECT_TRUE(form.editPicture.GetVisual());
    EXPECT_FALSE(form.saveButton.GetVisual());
    EXPECT_NE(form.Mode(), Text("保存"));
    // Picked again, the patient's own profile may be changed.
    pick(0);
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"patient_id", "P1"}, {"name", "张三"}})));
    click(form.editPicture);
    EXPECT_EQ(form.Mode(), Text("保存"));
}

// A file left for a new one before it is whole (its profile come, its visits not): nothing of it stays shown, its
// patient is no longer picked, and its visits coming late fill nothing.
TEST_F(PatientsPageTest, ANewFileStartedBeforeAFileIsWholeLeavesNoneOfIt)
{
    openWithList();
    PatientsPage& p = page();
    pick(0);
    p.OnReply_outpatient_4002(
        replyOf("outpatient_4002",
                profileText({{"patient_id", "P1"},
                             {"name", "张三"},
                             {"packages_id", "138"},
                             {"package_description", R"({"ID":"K01","project_name":"推拿十次卡"}&&&)"}})));
    ASSERT_EQ(GridInspector::RowCount(p.patientPackageGrid), 2);
    click(p.newFileButton);
    EXPECT_EQ(p.profile.Mode(), Text("新增"));
    EXPECT_EQ(GridInspector::RowCount(p.patientPackageGrid), 1);
    EXPECT_TRUE(patientPackageRows.empty());
    EXPECT_TRUE(p.selectedPatientId.IsEmpty());
    EXPECT_EQ(GridInspector::CurrentRow(p.patientListGrid), -1);
    p.OnReply_outpatient_4004(
        replyOf("outpatient_4004",
                Text(R"({"time_appointment":"2026-01-02 09:00:00","doctor":"沈济仁","medical_record_number":"MZ1"})")));
    EXPECT_EQ(GridInspector::RowCount(p.patientVisitGrid), 1);
    EXPECT_EQ(RequestsInFlight::OnTheConnection().Count(), 0U);
}

TEST_F(PatientsPageTest, TheSearchHintLiesOverTheEmptyBoxOnly)
{
    openWithList();
    PatientsPage& p = page();
    LabelEx& hint = p.patientSearchHint;
    EditBoxEx& box = p.patientSearchBox;
    click(hint);
    EXPECT_FALSE(hint.GetVisual());
    const auto focus = [&](int state) {
        box.Common(ExuiCommonEvent::kFocus).Deliver(&box, &box, ExuiCommonEvent::kFocus, state, 0, 0, 0);
    };
    focus(ExuiCommonEvent::kFocusLost);
    EXPECT_TRUE(hint.GetVisual());
    focus(ExuiCommonEvent::kFocusReceived);
    EXPECT_FALSE(hint.GetVisual());
    setText(box, "张");
    focus(ExuiCommonEvent::kFocusLost);
    EXPECT_FALSE(hint.GetVisual());

    // The visit-date picture opens and closes its filter; the filter's cancel button closes it.
    click(p.visitDatePicture);
    EXPECT_TRUE(p.visitDatePopup.GetVisual());
    click(p.visitDatePicture);
    EXPECT_FALSE(p.visitDatePopup.GetVisual());
    click(p.visitDatePicture);
    click(p.visitDateCloseButton);
    EXPECT_FALSE(p.visitDatePopup.GetVisual());
}

TEST_F(PatientsPageTest, TheBuilderLaysThePageOutFromTheScreen)
{
    openWithList();
    PatientsPage& p = page();
    // The pages under the sub-navigation bar reach the foot of the screen below the navigation bar.
    const int32_t panelHeight = screenHeight - window->NavigationBarHeight() - p.patientsSubPages.GetTop();
    EXPECT_EQ(p.patientsSubPages.GetWidth(), screenWidth);
    EXPECT_EQ(p.patientsSubPages.GetHeight(), panelHeight);
    EXPECT_EQ(p.leftColumn.GetWidth(), 310);
    EXPECT_EQ(p.patientDetailPages.GetLeft(), 309);
    EXPECT_EQ(p.patientDetailPages.GetWidth(), screenWidth - 309);
    EXPECT_EQ(p.patientSearchBox.GetWidth(), 299);
    EXPECT_EQ(p.newFileButton.GetLeft(), 299 - p.newFileButton.GetWidth() - 5);
    // The list ends five pixels above its column's lower edge, so that its last row can be scrolled into view.
    EXPECT_EQ(p.patientListGrid.GetTop() + p.patientListGrid.GetHeight(), panelHeight - 5);
    EXPECT_EQ(p.patientVisitGrid.GetWidth(), p.patientDetailPages.GetWidth());
    // The identity-card box is 300 wide where its form holds that, else it ends 15 pixels inside the form.
    const int32_t formWidth = p.profile.formArea.GetWidth();
    EXPECT_EQ(p.profile.idCardBox.GetWidth(), std::clamp(formWidth - 485 - 15, 150, 300)) << formWidth;
    EXPECT_EQ(p.profile.notesBox.GetWidth(), p.profile.formArea.GetWidth() - 140);
    const int32_t w = p.patientVisitGrid.GetWidth();
    EXPECT_EQ(GridInspector::ColumnWidth(p.patientVisitGrid, 0), w * 200 / 1030 + 1);
    // The amount's heading keeps its seven characters whole; the package's name gives up the room, and the
    // columns together are as wide as the formula makes them.
    EXPECT_GE(GridInspector::ColumnWidth(p.patientPackageGrid, 3), 7 * 16 + 12);
    int packageColumns = 0;
    for (int c = 0; c < 5; ++c) {
        packageColumns += GridInspector::ColumnWidth(p.patientPackageGrid, c);
    }
    EXPECT_EQ(packageColumns, w * 480 / 1030 + w * 150 / 1030 + 2 * (w * 100 / 1030) + w * 200 / 1030);
    EXPECT_EQ(GridInspector::ElementCount(p.patientPackageGrid, 4), 4);
    EXPECT_EQ(GridInspector::ColumnCount(p.recordViewItemGrid), 8);
    EXPECT_EQ(GridInspector::ElementText(p.recordViewHerbGrid, 0, 0, 4), Text("煎法"));

    // A layout while editing keeps the two buttons, so that what is typed can still be saved or left; the inputs
    // stay as they were. Read-only, the form shows neither.
    click(p.newFileButton);
    p.FillPatientsPage();
    EXPECT_TRUE(p.profile.saveButton.GetVisual());
    EXPECT_TRUE(p.profile.cancelButton.GetVisual());
    EXPECT_FALSE(p.profile.nameBox.GetDisabled());
    click(p.profile.cancelButton);
    p.FillPatientsPage();
    EXPECT_FALSE(p.profile.saveButton.GetVisual());
    EXPECT_FALSE(p.profile.cancelButton.GetVisual());
    // The visit and package grids keep their rows.
    pick(0);
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", R"({"medical_record_number":"MZ3"})"));
    p.FillPatientsPage();
    EXPECT_EQ(GridInspector::RowCount(p.patientVisitGrid), 2);
}

TEST_F(PatientsPageTest, TheSearchFoldsTheOtherRowsAndTheKeysWalkTheShownOnes)
{
    openWithList();
    PatientsPage& p = page();
    AdvancedGridEx& grid = p.patientListGrid;
    ExuiTestDriver::TypeCommitted(p.patientSearchBox, Text("李"));
    EXPECT_EQ(GridInspector::RowHeight(grid, 0), 0);
    EXPECT_EQ(GridInspector::RowHeight(grid, 1), 45);
    // Down from no row goes to the first row shown; Enter opens it as a click does.
    ExuiTestDriver::PressKey(grid, Qt::Key_Down);
    EXPECT_EQ(GridInspector::CurrentRow(grid), 1);
    const size_t before = server.FrameCount();
    ExuiTestDriver::PressKey(grid, Qt::Key_Return);
    ASSERT_TRUE(server.WaitForFrameCount(before + 2));
    EXPECT_EQ(typesSince(before), (std::vector<std::string>{"outpatient_4002", "outpatient_4004"}));
    EXPECT_EQ(p.selectedPatientId, Text("P2"));
    // The keys after it wait for the file, and are served once it has come whole.
    p.OnReply_outpatient_4002(replyOf("outpatient_4002", profileText({{"patient_id", "P2"}, {"name", "李四"}})));
    p.OnReply_outpatient_4004(replyOf("outpatient_4004", R"({"medical_record_number":"MZ3"})"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return !KeyHold::KeysWait(); }));
    ExuiTestDriver::PressKey(grid, Qt::Key_Up);
    EXPECT_EQ(GridInspector::CurrentRow(grid), 1);

    // Emptied, the search shows every row again, and a list reply keeps what the search shows.
    p.patientSearchBox.SetAttribute(EditBoxEx::kText, Text());
    ExuiTestDriver::TypeCommitted(p.patientSearchBox, Text("张"));
    askList();
    p.OnReply_outpatient_4000(replyOf("outpatient_4000", Text(kPatientOne) + Text("|") + Text(kPatientTwo)));
    EXPECT_EQ(GridInspector::RowHeight(grid, 0), 45);
    EXPECT_EQ(GridInspector::RowHeight(grid, 1), 0);
    ExuiTestDriver::PressKey(p.patientSearchBox, Qt::Key_Backspace);
    EXPECT_EQ(GridInspector::RowHeight(grid, 1), 45);
    for (const auto& [key, row] : std::vector<std::pair<int, int>>{
             {Qt::Key_End, 1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, 1}, {Qt::Key_PageUp, 0}, {Qt::Key_Down, 1}}) {
        SCOPED_TRACE(key);
        ExuiTestDriver::PressKey(grid, key);
        EXPECT_EQ(GridInspector::CurrentRow(grid), row);
    }
}

// A reply that tells late what the clinic did with a file told unknown: the form is left as it is, the list is asked
// for again, and the notice says it in the desk's one wording, on the screen as long as a late notice stays anywhere
// in the desk, not the second and a half of the panel's own notices.
TEST_F(PatientsPageTest, ALateReplyIsToldAsLongAsEveryLateNotice)
{
    openWithList();
    PatientsPage& p = page();
    click(p.newFileButton);
    setText(p.profile.nameBox, "张三");
    ServerReply late = replyOf("outpatient_4001", Text());
    late.request = RequestOnItsWay{};
    late.request->type = "outpatient_4001";
    late.request->resultUnknown = true;
    const size_t lists = CountOfType(server, "outpatient_4000");
    const auto told = std::chrono::steady_clock::now();
    p.OnReply_outpatient_4001(late);
    EXPECT_EQ(textOf(window->noticeLabelPatients), Text("先前结果未知的新增患者，诊所已经办理，患者列表已刷新。"));
    EXPECT_EQ(textOf(p.profile.nameBox), Text("张三"));
    EXPECT_EQ(p.profile.Mode(), Text("新增"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4000") == lists + 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->noticePanelPatients.GetVisual(); }, 20000));
    EXPECT_GE(std::chrono::steady_clock::now() - told, std::chrono::milliseconds(kLateReplyNoticeMs - 300));
}
