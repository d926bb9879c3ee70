#include "common/ByteBuffer.h"
#include "common/JsonObject.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/LoginSession.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "home/HomePage.h"
#include "patients/PatientsPage.h"
#include "support/MoneyFigures.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A patient's pre-paid packages on the patients page: the grid, the edit box, the delete box and the binding
// by SMS code, against the scripted clinic; and the code button's wait, against the loopback server.

namespace {

constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kBlue = 0xFF0088FFu;
constexpr uint32_t kRed = 0xFFFF0000u;

std::string textOf(const ExuiControl& control)
{
    return ExuiInspector::TextOf(control).ToUtf8();
}

std::string cell(const AdvancedGridEx& grid, int row, int column, int element = 0)
{
    return GridInspector::ElementText(grid, row, column, element).ToUtf8();
}

void setText(ExuiControl& box, const std::string& text)
{
    box.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(text)));
}

// A message box as the page showed it: title and text.
struct Shown
{
    std::string title;
    std::string text;
    bool operator==(const Shown&) const = default;
};

class PatientPackages : public ClinicWindowFixture
{
protected:
    PatientPackages()
        : ClinicWindowFixture("packages")
    {}

    void SetUp() override
    {
        ClinicWindowFixture::SetUp();
        MessageBox::SetTestAnswerer([this](const Text& title, const Text& text, const TextArray&) {
            shown.push_back({title.ToUtf8(), text.ToUtf8()});
            return 0;
        });
    }

    void TearDown() override
    {
        MessageBox::SetTestAnswerer(nullptr);
        ClinicWindowFixture::TearDown();
        patientListRows.Clear();
        patientPackageRows.Clear();
        patientPackageFields.Clear();
    }

    void startOnPatientsPage()
    {
        startProgram();
        window->SetNoticeTimingForTesting(10, 10);
        PageOf<HomePage>(*window).FillHomePage();
        logInBySms();
        window->mainNavBar.ChooseButton(4);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(page().patientListGrid) == 20; }));
    }

    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }
    PatientPackagesPart& part() const { return page().packages; }

    // Picks the patient of that name in the list and waits until the package grid holds `rows` rows.
    void openPatient(const char* name, int rows)
    {
        AdvancedGridEx& list = page().patientListGrid;
        int row = -1;
        for (int r = 0; r < GridInspector::RowCount(list); ++r) {
            if (cell(list, r, 0) == name) {
                row = r;
            }
        }
        ASSERT_GE(row, 0) << name;
        list.Own(AdvancedGridEx::kOwnItemSelected)
            .Deliver(&list,
                     &list,
                     ExuiCommonEvent::kCount + AdvancedGridEx::kOwnItemSelected,
                     row,
                     0,
                     0,
                     AdvancedGridEx::kItemPickCode);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(page().profile.nameBox) == name; }));
        ASSERT_TRUE(
            ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(page().patientPackageGrid) == rows; }));
    }

    void press(ExuiControl& control) { window->ServeControlEvent(ControlEventKind::ButtonClicked, &control, {}); }

    // A button of the package grid's row, as a person clicks it.
    void pressPackageButton(int32_t row, int32_t element)
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, 4, element, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridElementClicked, &page().patientPackageGrid, args);
    }

    // The members of the requests of `type` the clinic has received, credentials left out, in order.
    std::vector<Json::Value> requests(const std::string& type) const
    {
        std::vector<Json::Value> found;
        for (const std::string& line : clinic->ConsoleLines()) {
            if (line.rfind("request ", 0) != 0) {
                continue;
            }
            const std::optional<Json::Value> request = ParseJsonObject(line.substr(8));
            if (request && TextMember(*request, "type") == type) {
                found.push_back(*request);
            }
        }
        return found;
    }

    Json::Value package(const std::string& id) const
    {
        Json::Value found;
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& p : state.Data().Root()["packages"]) {
                if (TextMember(p, "ID") == id) {
                    found = p;
                }
            }
        });
        return found;
    }

    std::vector<Shown> shown;
};

} // namespace

TEST_F(PatientPackages, TheGridShowsEachPackageAndItsBalancesAreSavedThenOneIsDeleted)
{
    startOnPatientsPage();
    openPatient("赵丽华", 4);
    const AdvancedGridEx& grid = page().patientPackageGrid;
    const char* rows[][4] = {{"推拿", "10（ + 2 ）", "次", "1000.00"},
                             {"针灸", "2（ + 0 ）", "次", "160.00"},
                             {"针灸", "5（ + 3 ）", "次", "400.00"}};
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(cell(grid, r, c), rows[r - 1][c]);
            EXPECT_EQ(GridInspector::ElementColour(grid, r, c, 0), c == 3 ? kRed : kGrey);
        }
        const char* captions[] = {"编辑", "消费记录", "删除"};
        for (int e = 1; e <= 3; ++e) {
            EXPECT_EQ(cell(grid, r, 4, e), captions[e - 1]);
            EXPECT_EQ(GridInspector::ElementColour(grid, r, 4, e), e == 3 ? kRed : kBlue);
        }
    }
    EXPECT_EQ(patientPackageRows.Count(), 3u);

    // The history has no records; the header row has no buttons.
    pressPackageButton(2, 2);
    EXPECT_EQ(shown, (std::vector<Shown>{{"会员套餐", "暂无该套餐的消费记录"}}));
    pressPackageButton(0, 1);
    EXPECT_FALSE(part().editWindow.GetVisual());

    // The second 针灸 package, edited: 12.5 and a text that is no number, which its box refuses.
    pressPackageButton(3, 1);
    PatientPackagesPart& box = part();
    ASSERT_TRUE(box.editWindow.GetVisual());
    EXPECT_EQ(box.editWindow.GetWidth(), 435);
    EXPECT_EQ(box.editWindow.GetHeight(), 450);
    EXPECT_EQ(textOf(box.memberAccountEdit), "13957183360");
    EXPECT_EQ(textOf(box.packageIdLabel), "K06");
    EXPECT_EQ(textOf(box.packageNameEdit), "针灸");
    EXPECT_EQ(textOf(box.rechargeEdit), "5");
    EXPECT_EQ(textOf(box.giftEdit), "3");
    ASSERT_EQ(box.boundPatientsCombo.ItemCount(), 1);
    EXPECT_EQ(box.boundPatientsCombo.ItemText(0).ToUtf8(), "赵丽华");
    setText(box.rechargeEdit, "12.5");
    setText(box.giftEdit, "abc");
    press(box.saveButton);
    EXPECT_TRUE(box.editWindow.GetVisual());
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text.ToUtf8(), "赠送数量只能填写数字，请重新填写！");
    EXPECT_EQ(Notification::Open().back().anchorName.ToUtf8(), "分组框EX_患者_套餐_修改窗口");
    setText(box.giftEdit, "-1");
    press(box.saveButton);
    EXPECT_EQ(Notification::Open().back().text.ToUtf8(), "赠送数量不能小于0，请重新填写！");
    setText(box.giftEdit, "0");
    press(box.saveButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !box.editWindow.GetVisual(); }));
    EXPECT_EQ(textOf(window->noticeLabelPatients), "恭喜您，套餐数据修改成功！");
    EXPECT_EQ(cell(grid, 3, 1), "12.50（ + 0.00 ）");
    EXPECT_EQ(cell(grid, 1, 1), "10（ + 2 ）");
    const std::vector<Json::Value> saves = requests("outpatient_4006");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(TextMember(saves[0], "ID"), "13957183360");
    // Every cached package goes back, the edited one with its new balances, each followed by "&&&".
    const std::string data = TextMember(saves[0], "data");
    EXPECT_EQ(data.substr(data.size() - 3), "&&&");
    EXPECT_NE(data.find(R"("ID":"K04")"), std::string::npos);
    EXPECT_NE(data.find(R"("ID":"K05")"), std::string::npos);
    EXPECT_NE(data.find(R"("ID":"K06","consumption_amount":"1","gift_amount":"0.00")"), std::string::npos);
    EXPECT_EQ(TextMember(package("K06"), "recharge_amount"), "12.50");
    EXPECT_EQ(TextMember(package("K04"), "recharge_amount"), "10");

    // The first package deleted: cancelled once, then confirmed.
    const std::string first = patientPackageRows.Get(0).ToUtf8();
    pressPackageButton(1, 3);
    ASSERT_TRUE(box.deleteBox.GetVisual());
    EXPECT_EQ(box.deleteBox.GetLeft(), (1920 - 475) / 2);
    press(box.deleteCancelButton);
    EXPECT_FALSE(box.deleteBox.GetVisual());
    pressPackageButton(1, 3);
    press(box.deleteConfirmButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !box.deleteBox.GetVisual(); }));
    EXPECT_EQ(GridInspector::RowCount(grid), 3);
    EXPECT_EQ(cell(grid, 1, 0), "针灸");
    const std::vector<Json::Value> deletions = requests("outpatient_4009");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(TextMember(deletions[0], "packages_id"), "13957183360");
    EXPECT_EQ(TextMember(deletions[0], "data"), first);
    EXPECT_TRUE(package("K04").isNull());
    // Told after the notice before it has had its time.
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(window->noticeLabelPatients) == "套餐删除成功！"; }))
        << textOf(window->noticeLabelPatients);
}

// Both balance boxes of the package editor take only a figure to the cent: a figure refused is named in the
// editor's notice and nothing reaches the clinic; a figure taken goes to the cent.
TEST_F(PatientPackages, EachBalanceOfAPackageTakesOnlyAFigureToTheCent)
{
    startOnPatientsPage();
    openPatient("赵丽华", 4);
    PatientPackagesPart& box = part();
    const std::pair<ExuiControl*, const char*> balances[] = {{&box.rechargeEdit, "充值数量"},
                                                             {&box.giftEdit, "赠送数量"}};
    for (const auto& [edit, name] : balances) {
        const size_t saved = requests("outpatient_4006").size();
        for (const MoneyFigures::Refused& r : MoneyFigures::RefusedFigures()) {
            SCOPED_TRACE(std::string(name) + " " + MoneyFigures::Traced(r.typed));
            pressPackageButton(3, 1);
            ASSERT_TRUE(box.editWindow.GetVisual());
            setText(*edit, r.typed);
            press(box.saveButton);
            EXPECT_TRUE(box.editWindow.GetVisual());
            ASSERT_FALSE(Notification::Open().empty());
            EXPECT_EQ(Notification::Open().back().text.ToUtf8(), name + r.why);
            press(box.editCancelButton);
        }
        EXPECT_EQ(requests("outpatient_4006").size(), saved);
        for (const MoneyFigures::Taken& t : MoneyFigures::TakenFigures()) {
            SCOPED_TRACE(std::string(name) + " " + MoneyFigures::Traced(t.typed));
            const size_t before = requests("outpatient_4006").size();
            pressPackageButton(3, 1);
            ASSERT_TRUE(box.editWindow.GetVisual());
            setText(*edit, t.typed);
            press(box.saveButton);
            ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !box.editWindow.GetVisual(); }));
            ASSERT_EQ(requests("outpatient_4006").size(), before + 1);
            EXPECT_EQ(TextMember(package("K06"), edit == &box.rechargeEdit ? "recharge_amount" : "gift_amount"),
                      t.cents);
        }
    }
}

TEST_F(PatientPackages, BindingAnAccountGoesThroughTheCodeAndEachOfItsAnswers)
{
    startOnPatientsPage();
    PatientPackagesPart& box = part();
    // No patient picked yet.
    press(page().profile.bindPackageButton);
    EXPECT_FALSE(box.bindWindow.GetVisual());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (Shown{"患者管理", "请先选择要操作的患者！（页面左侧列表中选择）"}));

    openPatient("李建国", 1);
    press(page().profile.bindPackageButton);
    ASSERT_TRUE(box.bindWindow.GetVisual());
    EXPECT_EQ(box.bindWindow.GetLeft(), (1920 - 435) / 2);
    EXPECT_EQ(box.bindWindow.GetHeight(), 275);
    EXPECT_EQ(textOf(box.sendCodeButton), "发送验证码");
    EXPECT_EQ(textOf(box.bindAccountEdit), "");

    shown.clear();
    // Confirming without an account, then without a code.
    press(box.bindConfirmButton);
    setText(box.bindAccountEdit, "13957183360");
    press(box.bindConfirmButton);
    // An account that is no mobile number, and one that holds no packages.
    setText(box.bindAccountEdit, "1395718336");
    press(box.sendCodeButton);
    setText(box.bindAccountEdit, "13900000000");
    press(box.sendCodeButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return shown.size() == 4; }));
    EXPECT_EQ(shown,
              (std::vector<Shown>{{"绑定套餐", "请先输入要绑定的套餐账号（手机号）"},
                                  {"绑定套餐", "请先输入短信验证码"},
                                  {"发送短信验证码", "您输入的账号（手机号）有误！"},
                                  {"绑定套餐", "当前套餐账号未查询到，请输入正确的套餐账号！"}}));
    EXPECT_EQ(textOf(box.sendCodeButton), "发送验证码");

    // The code is sent once however often the button is pressed before its answer.
    setText(box.bindAccountEdit, "13957183360");
    press(box.sendCodeButton);
    EXPECT_TRUE(box.sendCodeButton.GetDisabled());
    press(box.sendCodeButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(box.sendCodeButton) == "已发送"; }));
    EXPECT_FALSE(box.sendCodeButton.GetDisabled());
    std::vector<Json::Value> codes = requests("outpatient_4007_code");
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(TextMember(codes[1], "name"), "李建国");
    EXPECT_EQ(TextMember(codes[1], "phone_number"), "13957183360");
    // Asked again while the code is out: the clinic names the wait.
    press(box.sendCodeButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(box.sendCodeButton) == "60 s 后重发"; }));

    std::string code;
    clinic->Inspect([&](const ClinicState& state) {
        code = state.CodeFor(ClinicState::CodePurpose::BindPackage, "13957183360").value_or("");
    });
    ASSERT_EQ(code.size(), 6u);
    shown.clear();
    setText(box.bindCodeEdit, code == "000000" ? "111111" : "000000");
    press(box.bindConfirmButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0], (Shown{"绑定套餐", "验证码错误，绑定套餐失败！\r\n\r\n（1分钟后可再次发送验证码尝试）"}));
    EXPECT_TRUE(box.bindWindow.GetVisual());

    setText(box.bindCodeEdit, code);
    press(box.bindConfirmButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !box.bindWindow.GetVisual(); }));
    EXPECT_EQ(textOf(window->noticeLabelPatients), "恭喜您，套餐绑定成功！");
    const AdvancedGridEx& grid = page().patientPackageGrid;
    ASSERT_EQ(GridInspector::RowCount(grid), 4);
    EXPECT_EQ(cell(grid, 1, 0), "推拿");
    EXPECT_EQ(cell(grid, 3, 1), "5（ + 3 ）");
    EXPECT_EQ(patientPackageRows.Count(), 3u);
    const std::vector<Json::Value> bindings = requests("outpatient_4008");
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(TextMember(bindings[1], "id_1"), "P1002");
    EXPECT_EQ(TextMember(bindings[1], "phone_number"), "13906521874");
    EXPECT_EQ(TextMember(bindings[1], "id_2"), "13957183360");
    EXPECT_EQ(TextMember(bindings[1], "code"), code);
    // The patient had no package account: the profile names the bound one at once, and a bound package can
    // be deleted without picking the patient again.
    EXPECT_EQ(textOf(page().profile.packageIdLabel), "13957183360");
    pressPackageButton(3, 3);
    press(box.deleteConfirmButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !box.deleteBox.GetVisual(); }));
    EXPECT_EQ(GridInspector::RowCount(grid), 3);
    EXPECT_EQ(TextMember(requests("outpatient_4009").back(), "packages_id"), "13957183360");
    // Told after the notice before it has had its time.
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(window->noticeLabelPatients) == "套餐删除成功！"; }))
        << textOf(window->noticeLabelPatients);

    // Opened again, the box starts empty with the button's own caption.
    press(page().profile.bindPackageButton);
    EXPECT_EQ(textOf(box.sendCodeButton), "发送验证码");
    EXPECT_EQ(textOf(box.bindCodeEdit), "");
    // Another patient picked: no box goes on with the packages of the patient before.
    pressPackageButton(1, 1);
    ASSERT_TRUE(box.editWindow.GetVisual());
    openPatient("赵丽华", 4);
    EXPECT_FALSE(box.bindWindow.GetVisual());
    EXPECT_FALSE(box.editWindow.GetVisual());
}

namespace {

class PackagesLoopback : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        MessageBox::SetTestAnswerer(nullptr);
        LoginSession::loggedIn = 0;
        patientPackageRows.Clear();
        MainWindowFixture::TearDown();
    }

    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }

    // Connected, logged in and on the patients page.
    PatientsPage& openPatientsPage()
    {
        openConnected();
        LoginSession::loggedIn = 1;
        window->mainNavBar.ChooseButton(4);
        return page();
    }

    void press(ExuiControl& control) { window->ServeControlEvent(ControlEventKind::ButtonClicked, &control, {}); }

    // A button of the package grid's row, as a person clicks it.
    void pressPackageButton(int32_t row, int32_t element)
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, 4, element, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridElementClicked, &page().patientPackageGrid, args);
    }

    // Presses `control` and waits until the one request it sends has left.
    void pressAndSend(ExuiControl& control)
    {
        const size_t before = server.FrameCount();
        press(control);
        ASSERT_TRUE(server.WaitForFrameCount(before + 1));
    }

    // 赵丽华 (P1), the one patient of the list, picked: her profile and visits are asked for. The list is the answer to
    // the one the page asked for on being entered; a pick while the visits of the pick before are still on their way
    // asks for the new patient's visits once those have come.
    void pickPatient()
    {
        PatientsPage& p = page();
        if (GridInspector::RowCount(p.patientListGrid) == 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4000") == 1; }, 5000));
            p.OnReply_outpatient_4000(read(Text(
                R"({"type":"outpatient_4000","state":"1","data":"{\"patient_id\":\"P1\",\"name\":\"赵丽华\"}"})")));
            ASSERT_EQ(GridInspector::RowCount(p.patientListGrid), 1);
        }
        AdvancedGridEx& list = p.patientListGrid;
        RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
        const uint64_t before = inFlight.LastId();
        const size_t picked = server.FrameCount();
        list.Own(AdvancedGridEx::kOwnItemSelected)
            .Deliver(&list,
                     &list,
                     ExuiCommonEvent::kCount + AdvancedGridEx::kOwnItemSelected,
                     0,
                     0,
                     0,
                     AdvancedGridEx::kItemPickCode);
        ASSERT_TRUE(inFlight.OnItsWay("outpatient_4002", before));
        ASSERT_TRUE(inFlight.OnItsWay("outpatient_4004", before));
        ASSERT_TRUE(server.WaitForFrameCount(picked + 1));
    }

    // The picked patient's profile as its reply shows it, with the package list given.
    void showProfile(const char* packages = "")
    {
        JsonObject profile;
        profile.SetString("patient_id", Text("P1"));
        profile.SetString("name", Text("赵丽华"));
        profile.SetString("phone_number", Text("13957183360"));
        profile.SetString("packages_id", Text("13957183360"));
        profile.SetString("package_description", Text::FromUtf8(packages));
        JsonObject reply;
        reply.SetString("type", Text("outpatient_4002"));
        reply.SetString("state", Text("1"));
        reply.SetString("data", profile.ToText());
        page().OnReply_outpatient_4002(read(reply.ToText()));
    }

    // A reply as the window reads it: paired with the oldest request of its type on its way, if any.
    static ServerReply read(const Text& json)
    {
        ByteBuffer body;
        body.AppendUtf16(json);
        return *ReceivedReply(body);
    }

    static ServerReply codeReply(const char* state, const char* tips)
    {
        JsonObject reply;
        reply.SetString("type", Text("outpatient_4007_code"));
        reply.SetString("state", Text(state));
        reply.SetString("tips", Text(tips));
        return ServerReply::FromText(reply.ToText());
    }

    static ServerReply listReply(const char* type, const char* state, const char* data)
    {
        JsonObject reply;
        reply.SetString("type", Text(type));
        reply.SetString("state", Text(state));
        reply.SetString("data", Text::FromUtf8(data));
        return read(reply.ToText());
    }
};

} // namespace

TEST_F(PackagesLoopback, TheCodeButtonWaitsForTheAnswerOrTheMinute)
{
    PatientsPage& p = openPatientsPage();
    PatientPackagesPart& box = p.packages;
    pickPatient();
    ASSERT_FALSE(HasFatalFailure());
    showProfile();
    press(p.profile.bindPackageButton);
    setText(box.bindAccountEdit, "13957183360");

    // No answer comes: the button stays blocked, and a second press sends nothing (the binding request sent
    // after it arrives with the one code request before it).
    box.SetCodeWaitForTesting(60 * 1000);
    press(box.sendCodeButton);
    EXPECT_TRUE(box.CodeRequestPending());
    EXPECT_TRUE(box.sendCodeButton.GetDisabled());
    press(box.sendCodeButton);
    setText(box.bindCodeEdit, "123456");
    press(box.bindConfirmButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4008") == 1; }, 5000));
    EXPECT_EQ(CountOfType(server, "outpatient_4007_code"), 1u);
    // The answer frees it at once.
    p.packages.OnReply_outpatient_4007_code(codeReply("2", "请 60 秒后重发"));
    EXPECT_FALSE(box.CodeRequestPending());
    EXPECT_EQ(textOf(box.sendCodeButton), "60 s 后重发");

    // Without an answer the wait (shortened here) frees it.
    box.SetCodeWaitForTesting(20);
    press(box.sendCodeButton);
    // Looked at before anything else runs: on a loaded machine the 20 ms can pass while the request travels.
    EXPECT_TRUE(box.sendCodeButton.GetDisabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4007_code") == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.CodeRequestPending(); }, 5000));
    EXPECT_FALSE(box.sendCodeButton.GetDisabled());
    press(box.sendCodeButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4007_code") == 3; }, 5000));
    p.packages.OnReply_outpatient_4007_code(codeReply("1", ""));
    EXPECT_EQ(textOf(box.sendCodeButton), "已发送");
    EXPECT_FALSE(box.CodeRequestPending());
}

// The answer to a code asked from a binding box that has been closed, or opened anew, since: it frees the button and
// says nothing, neither over the page nor on the button of the box opened anew.
TEST_F(PackagesLoopback, ACodeAnsweredAfterItsBoxWasLeftSaysNothing)
{
    PatientsPage& p = openPatientsPage();
    PatientPackagesPart& box = p.packages;
    std::vector<std::string> told;
    MessageBox::SetTestAnswerer([&](const Text&, const Text& text, const TextArray&) {
        told.push_back(text.ToUtf8());
        return 0;
    });
    pickPatient();
    ASSERT_FALSE(HasFatalFailure());
    showProfile();
    box.SetCodeWaitForTesting(60 * 1000);
    const auto askCode = [&] {
        const size_t codes = CountOfType(server, "outpatient_4007_code");
        press(p.profile.bindPackageButton);
        ASSERT_TRUE(box.bindWindow.GetVisual());
        setText(box.bindAccountEdit, "13957183360");
        press(box.sendCodeButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4007_code") == codes + 1; }, 5000));
    };

    // Closed: an unknown account is not told over the page.
    askCode();
    ASSERT_FALSE(HasFatalFailure());
    press(box.bindCancelButton);
    p.packages.OnReply_outpatient_4007_code(codeReply("3", ""));
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(box.CodeRequestPending());
    EXPECT_FALSE(box.sendCodeButton.GetDisabled());

    // Opened anew: the box's button still offers to send its own code.
    askCode();
    ASSERT_FALSE(HasFatalFailure());
    press(box.bindCancelButton);
    press(p.profile.bindPackageButton);
    p.packages.OnReply_outpatient_4007_code(codeReply("1", ""));
    EXPECT_EQ(textOf(box.sendCodeButton), "发送验证码");
    EXPECT_TRUE(told.empty());

    // The box it was asked from, still open, is told.
    press(box.bindCancelButton);
    askCode();
    ASSERT_FALSE(HasFatalFailure());
    p.packages.OnReply_outpatient_4007_code(codeReply("3", ""));
    EXPECT_EQ(told, (std::vector<std::string>{"当前套餐账号未查询到，请输入正确的套餐账号！"}));
    MessageBox::SetTestAnswerer({});
}

// The code and the binding go out under the patient's name and phone, which the profile shows: while the picked
// patient's file is on its way the binding box does not open; with a new file typed over the profile, the code and
// the binding send nothing, never the boxes' placeholders or the new file's name.
TEST_F(PackagesLoopback, NoCodeOrBindingGoesBeforeTheProfileHasCome)
{
    PatientsPage& p = openPatientsPage();
    PatientPackagesPart& box = p.packages;
    std::vector<std::string> boxes;
    MessageBox::SetTestAnswerer([&](const Text& title, const Text& text, const TextArray&) {
        boxes.push_back(title.ToUtf8() + "|" + text.ToUtf8());
        return 0;
    });
    pickPatient();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(textOf(p.profile.nameBox), "姓名");
    press(p.profile.bindPackageButton);
    EXPECT_FALSE(box.bindWindow.GetVisual());
    EXPECT_TRUE(boxes.empty());

    // Her file whole (the profile and the visits), then a new file typed over it.
    showProfile();
    page().OnReply_outpatient_4004(read(Text(R"({"type":"outpatient_4004","state":"1","data":""})")));
    press(p.newFileButton);
    press(p.profile.bindPackageButton);
    ASSERT_TRUE(box.bindWindow.GetVisual());
    setText(box.bindAccountEdit, "13957183360");
    setText(box.bindCodeEdit, "123456");
    press(box.sendCodeButton);
    press(box.bindConfirmButton);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"发送短信验证码|患者信息尚未显示，请稍后再试！",
                                        "绑定套餐|患者信息尚未显示，请稍后再试！"}));
    EXPECT_FALSE(box.CodeRequestPending());

    pickPatient();
    ASSERT_FALSE(HasFatalFailure());
    showProfile();
    press(p.profile.bindPackageButton);
    setText(box.bindAccountEdit, "13957183360");
    const size_t before = server.FrameCount();
    press(box.sendCodeButton);
    // The profile's own request may still be on its way to the server when the count is taken.
    std::string code;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<LoopbackServer::Frame> frames = server.Frames();
            for (size_t i = before; i < frames.size(); ++i) {
                if (frames[i].json.find("outpatient_4007_code") != std::string::npos) {
                    code = frames[i].json;
                    return true;
                }
            }
            return false;
        },
        5000));
    EXPECT_EQ(code, R"({"name":"赵丽华","phone_number":"13957183360","type":"outpatient_4007_code"})");
    EXPECT_EQ(CountOfType(server, "outpatient_4008"), 0u);
}

TEST_F(PackagesLoopback, APackageListRebuildsTheGridAndAMalformedEntryShowsEmptyCells)
{
    PatientsPage& p = openPatientsPage();
    PatientPackagesPart& box = p.packages;
    const AdvancedGridEx& grid = p.patientPackageGrid;
    const char* one = R"({"ID":"K1","project_name":"推拿","recharge_amount":"10","gift_amount":"2","price_unit":"次",)"
                      R"("selling_price":"1000.00"}&&&)";
    pickPatient();
    ASSERT_FALSE(HasFatalFailure());
    showProfile(one);
    ASSERT_EQ(GridInspector::RowCount(grid), 2);

    // The deletion's reply rebuilds the grid from its list, then hides its box.
    const char* list = R"({"ID":"K1","project_name":"推拿","recharge_amount":"10","gift_amount":"2","price_unit":"次",)"
                       R"("selling_price":"1000.00"}&&& not json &&&{"ID":"K3","project_name":"艾灸 & 拔罐"}&&&)";
    pressPackageButton(1, 3);
    ASSERT_TRUE(box.deleteBox.GetVisual());
    pressAndSend(box.deleteConfirmButton);
    box.OnReply_outpatient_4009(listReply("outpatient_4009", "1", list));
    EXPECT_FALSE(box.deleteBox.GetVisual());
    ASSERT_EQ(GridInspector::RowCount(grid), 4);
    EXPECT_EQ(patientPackageRows.Count(), 3u);
    EXPECT_EQ(cell(grid, 1, 1), "10（ + 2 ）");
    // The entry that is no package shows nothing of the one before it.
    EXPECT_EQ(cell(grid, 2, 0), "");
    EXPECT_EQ(cell(grid, 2, 1), "（ +  ）");
    EXPECT_EQ(cell(grid, 2, 3), "");
    EXPECT_EQ(cell(grid, 2, 4, 3), "删除");
    EXPECT_EQ(cell(grid, 3, 0), "艾灸 & 拔罐");

    // Replies that do not succeed leave the boxes open and the grid as it is.
    pressPackageButton(1, 1);
    press(p.profile.bindPackageButton);
    setText(box.bindAccountEdit, "13957183360");
    setText(box.bindCodeEdit, "123456");
    for (const char* state : {"0", " 1", "01", "2"}) {
        SCOPED_TRACE(state);
        pressAndSend(box.saveButton);
        box.OnReply_outpatient_4006(listReply("outpatient_4006", state, ""));
        pressPackageButton(1, 3);
        pressAndSend(box.deleteConfirmButton);
        box.OnReply_outpatient_4009(listReply("outpatient_4009", state, ""));
    }
    pressAndSend(box.bindConfirmButton);
    box.OnReply_outpatient_4008(listReply("outpatient_4008", "0", ""));
    EXPECT_TRUE(box.editWindow.GetVisual());
    EXPECT_TRUE(box.bindWindow.GetVisual());
    EXPECT_TRUE(box.deleteBox.GetVisual());
    EXPECT_EQ(GridInspector::RowCount(grid), 4);
    // A successful list without packages leaves the header alone.
    pressAndSend(box.saveButton);
    box.OnReply_outpatient_4006(listReply("outpatient_4006", "1", ""));
    EXPECT_FALSE(box.editWindow.GetVisual());
    EXPECT_EQ(GridInspector::RowCount(grid), 1);
    EXPECT_TRUE(patientPackageRows.empty());
    EXPECT_EQ(cell(grid, 0, 0), "项目名称");
}
