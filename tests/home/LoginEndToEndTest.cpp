/*
 * Drives log-in, sign-up, QR log-in and WeChat binding through the client's window, with a
 * loopback server in the same process giving the answers. A test types and clicks, reads the
 * request that went out with nextRequest, replies with serverSends, then checks the panels,
 * LoginSession and config/basic.ini. Requests are read strictly in the order sent, and each must
 * be read before expectNothingMoreSent can hold. The session, the screen size, the program folder
 * and the key folder are shared by the whole process, so SetUp sets them again for each test
 * before the window is built.
 */
#include "common/IniFile.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/Notification.h"
#include "common/exui/QrCode.h"
#include "common/exui/WindowAnimation.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/Requests.h"
#include "home/HomePage.h"
#include "shell/MainWindow.h"
#include "shell/api/ControlActionTable.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackServer.h"
#include "support/RsaTestKeys.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"
#include "support/ui/QrReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The client in-process against the loopback server: the start-up object, its main window built from the
// layout package and subscribed to the connection, a 1920 by 1080 screen and a program folder of its own.
class LoginEndToEnd : public testing::Test
{
protected:
    // The order matters: the shared state is set first, then the window is built from the layout,
    // and the connection is opened last. A failed ASSERT here makes GoogleTest skip the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        LoginSession::account = Text();
        LoginSession::password = Text();
        LoginSession::openId = Text();
        LoginSession::clinicId = Text();
        LoginSession::loggedIn = 0;
        // The pixel positions and heights the tests expect belong to this screen size, such as the
        // browser height of 1080 - 100 in the update notes test.
        screenWidth = 1920;
        screenHeight = 1080;
        // The slash at the end is needed because file names are joined straight onto Path(), as in
        // basicIni.
        ProgramFolder::SetForTesting(Text::FromUtf8(keys.Folder().string() + "/"));
        SetPasswordKeyFolder(keys.Folder());

        client = std::make_unique<LoopbackClientApp>(server);
        window = client->Window();
        ASSERT_NE(window, nullptr);
        Text error;
        ASSERT_TRUE(window->BuildFromLayout(&error)) << error.ToUtf8();
        window->PrepareWorkingFiles();
        PageOf<HomePage>(*window).FillHomePage();

        // The window subscribes before the connection is opened, so it is already listening when
        // the first message can arrive.
        client->SubscribeWindow();
        client->App().ConnectServer();
        // Without this wait a test could send its first message before the server has a client to
        // send it to.
        ASSERT_TRUE(server.WaitForConnections(1));
    }

    void TearDown() override
    {
        // Destroys the client, and its window with it, while the server and the program folder it
        // uses still exist. The window pointer must not be used after this.
        client.reset();
        ProgramFolder::SetForTesting(Text());
        LoginSession::loggedIn = 0;
    }

    // Sends one message from the server and waits until the window has handled it.
    void serverSends(const std::string& json)
    {
        // The count is taken before sending, so a message handled very quickly is still noticed.
        // The wait runs the event loop, which the client needs to receive anything, and gives up
        // after 5 seconds. A failed ASSERT leaves just this helper, and the test goes on.
        const int before = client->FramesHandled();
        ASSERT_TRUE(server.SendJson(json));
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->FramesHandled() > before; }, 5000));
    }

    // The next request the client sent, parsed.
    JsonObject nextRequest()
    {
        JsonObject message;
        // The index moves on even when no frame arrives. The test then fails but continues with an
        // empty message; EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        const auto frame = server.WaitForFrame(nextFrame++);
        EXPECT_TRUE(frame.has_value());
        if (frame) {
            EXPECT_TRUE(message.Parse(frame->json));
        }
        return message;
    }

    // Makes sure nothing more was sent, after the event loop has had its turn.
    void expectNothingMoreSent()
    {
        QTest::qWait(50);
        // nextFrame is also the number of requests read so far. After two calls of nextRequest it
        // is 2, so a third frame at the server makes the counts differ. A request the test has not
        // read therefore fails here as well, even when it was expected.
        EXPECT_EQ(server.FrameCount(), nextFrame);
    }

    // Sets the text attribute directly instead of pressing keys.
    void type(EditBoxEx& box, const char* text) { box.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(text))); }

    Text labelText(const LabelEx& label) { return label.GetAttribute(LabelEx::kText).ToText(); }

    Text basicIni(const char* key)
    {
        // The default tells a key that is absent from one stored with an empty value; the tests of
        // the stored password rely on that difference.
        return IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "account", key, Text("<missing>"));
    }

    Text tile(int row, int column)
    {
        // Rows run from 0 to 1 and columns from 0 to 4; the figure is the text of element 2 within
        // the cell.
        return PageOf<HomePage>(*window).homeVisitGrid.GetElementContent(row, column, 2, ElementProperty::kText);
    }

    RsaTestKeys keys;
    LoopbackServer server;
    LoopbackHttpServer http;
    // Declared after the server and the key folder, so it would be destroyed before them even
    // without the reset in TearDown.
    std::unique_ptr<LoopbackClientApp> client;
    // Not owned here: it is what client->Window() returned and is valid only as long as client is.
    MainWindow* window = nullptr;
    // Index of the next frame to read. GoogleTest makes a new fixture object for each test, so it
    // starts at 0 every time.
    size_t nextFrame = 0;
};

} // namespace

// Pins the state the other tests start from: the account panel is in front, and the visit grid has
// the 2 rows of 5 tiles that tile() reads.
TEST_F(LoginEndToEnd, WindowBuildsWithTheHomePage)
{
    EXPECT_TRUE(PageOf<HomePage>(*window).login.accountLoginPanel.GetVisual());
    EXPECT_EQ(PageOf<HomePage>(*window).login.accountLoginPanel.GetLeft(), 760);
    EXPECT_EQ(PageOf<HomePage>(*window).login.accountLoginPanel.GetTop(), 324);
    EXPECT_EQ(PageOf<HomePage>(*window).homeBottomNotice.GetLeft(), 560);
    EXPECT_EQ(PageOf<HomePage>(*window).homeBottomNotice.GetTop(), 860);
    EXPECT_EQ(PageOf<HomePage>(*window).homeVisitGrid.GetColumnCount(), 5);
    EXPECT_EQ(PageOf<HomePage>(*window).homeVisitGrid.GetItemCount(), 2);
}

// Follows one password log-in from the click to the filled page: the request, the session, the
// settings file, the four requests that follow, the panels, and at last the figures and the chart.
// The steps build on each other, as the requests are read in order.
TEST_F(LoginEndToEnd, PasswordLogInFillsTheSessionTheFileAndTheHomePage)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    http.Serve("/head.png", [] {
        LoopbackHttpResponse picture;
        // Each ToBitmap result is a temporary that lives until the end of this statement, long
        // enough for the string to copy its bytes. The pointer and the size come from two calls,
        // so both must give a picture of the same size.
        picture.body = std::string(reinterpret_cast<const char*>(QrCode::ToBitmap("avatar").Data()),
                                   QrCode::ToBitmap("avatar").Size());
        return picture;
    }());
    type(PageOf<HomePage>(*window).login.loginAccountBox, "13800000000");
    type(PageOf<HomePage>(*window).login.loginPasswordBox, "secret");
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginButton);

    const Text credential = EncryptWithPrivateKey("secret");
    // Guards the comparisons below: without a usable key the expected and the sent credential
    // could both be empty and still match.
    ASSERT_EQ(credential.Length(), 256u);
    JsonObject logon = nextRequest();
    EXPECT_EQ(logon.GetString("type"), Text("logon"));
    EXPECT_EQ(logon.GetString("method"), Text("1"));
    EXPECT_EQ(logon.GetString("account"), Text("13800000000"));
    EXPECT_EQ(logon.GetString("password"), credential);
    const Text random = logon.GetString("password_1");
    EXPECT_FALSE(random.IsEmpty());
    // A second click before any reply sends a second request. The credential is the same for the
    // same password, while password_1 has to change from one request to the next.
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginButton);
    logon = nextRequest();
    EXPECT_EQ(logon.GetString("password"), credential);
    EXPECT_NE(logon.GetString("password_1"), random);

    // What the boxes hold when the reply comes does not matter: the request's values log in.
    type(PageOf<HomePage>(*window).login.loginAccountBox, "13999999999");
    // Both boxes now differ from what was sent, so a session filled from the boxes would show up
    // in the checks below.
    type(PageOf<HomePage>(*window).login.loginPasswordBox, "other");
    // The raw literal keeps the backslashes, so \r\n in the clinic name becomes a real line break
    // when the JSON is parsed. Written to the settings file unchanged, the name would open a
    // section [evil] with a key x.
    serverSends(R"({"type":"logon","state":"1","Clinic_ID":"77","ClinicName":"仁心堂\r\n[evil]\r\nx=1",)"
                R"("openid":"","nickname":"<b>张</b>","headimgurl":")"
                + http.Url("/head.png") + R"("})");

    EXPECT_EQ(LoginSession::loggedIn, 1);
    EXPECT_EQ(LoginSession::account, Text("13800000000"));
    EXPECT_EQ(LoginSession::password, credential);
    EXPECT_EQ(LoginSession::clinicId, Text("77"));
    EXPECT_TRUE(LoginSession::openId.IsEmpty());

    EXPECT_EQ(basicIni("ClinicID"), Text("77"));
    EXPECT_EQ(basicIni("phone"), Text("13800000000"));
    // An empty value, not <missing>: the key is written, but the credential is not stored in it.
    EXPECT_EQ(basicIni("password"), Text());
    const Text storedName = basicIni("ClinicName");
    EXPECT_TRUE(storedName.StartsWith("仁心堂")) << storedName.ToUtf8();
    // The name is kept on one line, so its tail x=1 stays part of the value and no section evil
    // comes into being. The label on the page, checked further down, keeps the line breaks.
    EXPECT_FALSE(storedName.Contains("\r") || storedName.Contains("\n"));
    EXPECT_TRUE(storedName.EndsWith("x=1"));
    EXPECT_EQ(IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "evil", "x", Text("<none>")), Text("<none>"));

    // A log-in is followed by exactly these requests in this order; the loop reads them one by
    // one, so a change of order in the client fails here.
    const char* const followUps[] = {"outpatient_100", "outpatient_101", "outpatient_8001", "outpatient_8005"};
    for (const char* type : followUps) {
        SCOPED_TRACE(type);
        const JsonObject request = nextRequest();
        EXPECT_EQ(request.GetString("type").ToUtf8(), type);
        EXPECT_EQ(request.GetString("account"), Text("13800000000"));
        EXPECT_EQ(request.GetString("password"), credential);
        // The std::string is needed for comparing the characters; two plain char pointers would
        // compare addresses.
        if (std::string(type) == "outpatient_101") {
            EXPECT_EQ(request.GetString("time"), Text("今日"));
        }
    }
    expectNothingMoreSent();

    EXPECT_EQ(labelText(PageOf<HomePage>(*window).homeClinicNameLabel), Text("仁心堂\r\n[evil]\r\nx=1"));
    EXPECT_EQ(labelText(PageOf<HomePage>(*window).wechatNicknameLabel), Text("<b>张</b>"));
    EXPECT_EQ(WindowAnimationCount(window->mainFrame), 2);
    EXPECT_TRUE(window->mainNavBar.GetVisual());
    EXPECT_FALSE(PageOf<HomePage>(*window).login.accountLoginPanel.GetVisual());
    EXPECT_TRUE(PageOf<HomePage>(*window).todaySummaryArea.GetVisual());
    EXPECT_TRUE(PageOf<HomePage>(*window).revenueArea.GetVisual());
    // The reply had an empty openid, so the page offers to bind WeChat.
    EXPECT_TRUE(PageOf<HomePage>(*window).wechatBindStatusLabel.GetVisual());
    EXPECT_EQ(labelText(PageOf<HomePage>(*window).wechatBindStatusLabel), Text("点击绑定微信"));
    EXPECT_EQ(PageOf<HomePage>(*window).wechatBindStatusLabel.GetAttribute(LabelEx::kTextColor).ToInt(), 0xFF0088FF);
    // The avatar is fetched over HTTP after the reply has been handled, so it has to be waited
    // for, unlike the labels checked above.
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] {
        return !PageOf<HomePage>(*window).wechatAvatarPicture.GetAttribute(PictureBoxEx::kImage).ToBin().IsEmpty();
    }));

    // The day's figures and the chart.
    serverSends(R"({"type":"outpatient_100","state":"1","data":")"
                R"({\"payment_status\":\"欠费\",\"unpaid_amount\":\"12.5\"}|)"
                R"({\"payment_status\":\"已发药\"}|{\"payment_status\":\"\"}"})");
    // The reply holds three visits separated by a bar: one owing 12.5, one given its medicine and
    // one with an empty status. So the fourth column shows 3 in both rows, and the last tile of
    // the lower row shows the 12.5 owed.
    const char* const expected[2][5] = {{"1", "1", "1", "3", "0"}, {"2", "1", "1", "3", "12.5"}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(tile(row, column).ToUtf8(), expected[row][column]) << row << "," << column;
        }
    }
    std::string buckets = "[";
    // Builds 24 hourly entries in three forms: a JSON object packed into a string for hour 10,
    // null for hour 11 and an empty string for the rest. The last two must count as 0 without
    // shifting the hours after them.
    for (int i = 0; i < 24; ++i) {
        buckets += i ? "," : "";
        buckets += i == 10 ? R"("{\"amount\":\"300.6\"}")" : (i == 11 ? "null" : R"("")");
    }
    serverSends(R"({"type":"outpatient_101","state":"1","data":)" + buckets + "]}");
    EXPECT_EQ(PageOf<HomePage>(*window).revenueChart.BarCount(), 24);
    // 300.6 is cut to 300, not rounded to 301, and the axis of 360 below is 1.2 times that bar.
    EXPECT_EQ(PageOf<HomePage>(*window).revenueChart.GraphValue(0, 10), 300);
    EXPECT_EQ(PageOf<HomePage>(*window).revenueChart.GraphValue(0, 11), 0);
    EXPECT_EQ(PageOf<HomePage>(*window).revenueChart.AxisMaximum(), 360);
    EXPECT_EQ(PageOf<HomePage>(*window).revenueChart.BarLabel(0), Text("0点"));

    // The logged-in home page at 1920 by 1080, for a person to look at.
    QWidget* top = window->TopWidget();
    // The sizes are set by hand so that the picture shows a full screen: a bar of 80 above a page
    // of 1000 makes 1080.
    top->resize(1920, 1080);
    window->mainFrame.SetRect(0, 0, 1920, 1080);
    window->mainNavBar.SetRect(0, 0, 1920, 80);
    window->pageContainer.SetRect(0, 80, 1920, 1000);
    // Fills the page again for the new sizes. As the session is logged in, this also asks for the
    // figures again; those requests may stay unread because nothing after this point counts them.
    PageOf<HomePage>(*window).FillHomePage();
    serverSends(
        R"({"type":"outpatient_100","state":"1","data":"{\"payment_status\":\"待收\"}|{\"payment_status\":\"已收\"}"})");
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QString path = QDir(QString::fromStdString(testing::TempDir())).filePath("home_logged_in.png");
    EXPECT_TRUE(top->grab().save(path));
    std::printf("home page picture: %s\n", path.toStdString().c_str());
}

// A desk without its key pair sends no password log-in (it would leave with an empty password) and says that
// password log-in is not set up here; the SMS log-in is still sent.
TEST_F(LoginEndToEnd, WithoutTheKeyPairAPasswordLogInSendsNothing)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    const std::filesystem::path bare = keys.Folder() / "bare";
    std::filesystem::create_directories(bare / "config");
    // Just the key folder moves to the empty one; the program folder stays. SetUp points the keys
    // back for the next test.
    SetPasswordKeyFolder(bare);
    type(PageOf<HomePage>(*window).login.loginAccountBox, "13800000000");
    type(PageOf<HomePage>(*window).login.loginPasswordBox, "secret");
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginButton);
    EXPECT_TRUE(window->promptBox.GetVisual());
    EXPECT_EQ(labelText(window->promptText), Text("本机未设置密码登录，请使用短信或微信登录"));
    expectNothingMoreSent();

    // Method 2 sends the code as it was typed, so it needs no key and has to work on the same
    // desk.
    PageOf<HomePage>(*window).login.SendLogon("2", "13800000000", "123456");
    const JsonObject logon = nextRequest();
    EXPECT_EQ(logon.GetString("method"), Text("2"));
    EXPECT_EQ(logon.GetString("password"), Text("123456"));
}

TEST_F(LoginEndToEnd, SmsLogInAndThePhoneChecks)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    // Bad numbers are refused by the mode switch with the home message box, and nothing is sent.
    for (const char* account : {"12800000000", "138000000000", " 13800000000", ""}) {
        // Each number breaks the rule in its own way: a second digit of 2, twelve digits instead
        // of eleven, a leading space, and nothing at all.
        SCOPED_TRACE(account);
        type(PageOf<HomePage>(*window).login.loginAccountBox, account);
        ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginModeLabel);
        EXPECT_TRUE(window->promptBox.GetVisual());
        EXPECT_TRUE(window->promptErrorIcon.GetVisual());
        EXPECT_EQ(labelText(window->promptText), Text("手机号格式错误，请重新输入！"));
        EXPECT_EQ(window->promptBox.GetLeft(), 805);
        EXPECT_EQ(window->promptBox.GetTop(), 320);
        // The label names the mode a click would switch to. It still offers the SMS log-in, so the
        // refused click left the form in password mode.
        EXPECT_EQ(labelText(PageOf<HomePage>(*window).login.loginModeLabel), Text("短信登录"));
        // Closed in each round, so that the next round sees a prompt its own click has opened.
        ExuiTestDriver::Click(window->promptCloseButton);
        EXPECT_FALSE(window->promptBox.GetVisual());
    }
    // The log-in button refuses an empty account or password with a notice.
    type(PageOf<HomePage>(*window).login.loginAccountBox, "请输入账号/手机号");
    // The box holds its own prompt text here, which must count as no account and not be sent as
    // one.
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginButton);
    // An ASSERT, because calling back() on an empty list is undefined.
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("请先输入账号"));
    expectNothingMoreSent();

    type(PageOf<HomePage>(*window).login.loginAccountBox, "13800000000");
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginModeLabel);
    JsonObject request = nextRequest();
    EXPECT_EQ(request.GetString("type"), Text("logon_code"));
    EXPECT_TRUE(PageOf<HomePage>(*window).login.loginCodeHint.GetVisual());
    // The switch has happened: the label now offers the way back to the password log-in.
    EXPECT_EQ(labelText(PageOf<HomePage>(*window).login.loginModeLabel), Text("密码登录"));
    type(PageOf<HomePage>(*window).login.loginPasswordBox, "");
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginButton);
    EXPECT_EQ(Notification::Open().back().text, Text("请先输入正确的登录密码"));
    expectNothingMoreSent();
    type(PageOf<HomePage>(*window).login.loginPasswordBox, "654321");
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.loginButton);
    request = nextRequest();
    EXPECT_EQ(request.GetString("type"), Text("logon"));
    EXPECT_EQ(request.GetString("method"), Text("2"));
    // The code travels as typed, while method 1 sends the encrypted form of the password.
    EXPECT_EQ(request.GetString("password"), Text("654321"));
}

// A log-in by code answered as a success without a credential: the desk logs in, and what it sends from then on
// carries the private-key form of the code as typed, as a password log-in carries its password's. No credential is
// written to the settings file.
TEST_F(LoginEndToEnd, ACodeLogInAnsweredWithoutACredentialSendsThePrivateKeyFormOfTheCode)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    LoginPart& login = PageOf<HomePage>(*window).login;
    type(login.loginAccountBox, "13800000000");
    ExuiTestDriver::Click(login.loginModeLabel);
    // Takes the request for the code off the queue; otherwise the next nextRequest would return it
    // in place of the log-in.
    EXPECT_EQ(nextRequest().GetString("type"), Text("logon_code"));
    type(login.loginPasswordBox, "654321");
    ExuiTestDriver::Click(login.loginButton);
    const JsonObject logon = nextRequest();
    ASSERT_EQ(logon.GetString("method"), Text("2"));
    // What the box holds when the reply comes does not matter: the code sent logs in.
    type(login.loginPasswordBox, "other");
    // The reply succeeds but has no password member, which is what makes the client derive the
    // credential from the code it sent.
    serverSends(R"({"type":"logon","state":"1","Clinic_ID":"77","ClinicName":"仁心堂","openid":"o1",)"
                R"("nickname":"张","headimgurl":""})");

    // Computed from the code that was sent, not from the "other" now in the box, so a session
    // built from the box would differ.
    const Text credential = EncryptWithPrivateKey("654321");
    ASSERT_EQ(credential.Length(), 256u);
    EXPECT_EQ(LoginSession::loggedIn, 1);
    EXPECT_EQ(LoginSession::account, Text("13800000000"));
    EXPECT_EQ(LoginSession::password, credential);
    EXPECT_EQ(basicIni("password"), Text());
    EXPECT_EQ(basicIni("phone"), Text("13800000000"));
    EXPECT_FALSE(window->promptBox.GetVisual());
    for (const char* type : {"outpatient_100", "outpatient_101", "outpatient_8001", "outpatient_8005"}) {
        SCOPED_TRACE(type);
        const JsonObject request = nextRequest();
        EXPECT_EQ(request.GetString("type").ToUtf8(), type);
        EXPECT_EQ(request.GetString("password"), credential);
    }
}

TEST_F(LoginEndToEnd, UnaskedLogOnRepliesLogNobodyInAndWriteNothing)
{
    const std::string success = R"({"type":"logon","state":"1","Clinic_ID":"77","ClinicName":"别家诊所",)"
                                R"("openid":"o1","nickname":"x","headimgurl":""})";
    // Many copies of a valid success are sent with no log-in asked for: none may log in, write a
    // file or cause a request.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(server.SendJson(success));
    }
    // A refusal nobody asked for is ignored too; as the answer to a real log-in the same reply
    // would open the prompt.
    serverSends(R"({"type":"logon","state":"2"})");
    EXPECT_EQ(LoginSession::loggedIn, 0);
    EXPECT_TRUE(LoginSession::account.IsEmpty());
    EXPECT_FALSE(window->promptBox.GetVisual());
    // Checks the file itself and not one key, as ignoring the replies means the settings file is
    // not even created.
    EXPECT_FALSE(std::filesystem::exists(keys.Folder() / "config" / "basic.ini"));
    expectNothingMoreSent();

    // The answer to a log-in that was asked counts once; a second copy of it is unasked again.
    PageOf<HomePage>(*window).login.SendLogon("1", "13800000000", "secret");
    EXPECT_EQ(nextRequest().GetString("type"), Text("logon"));
    serverSends(success);
    EXPECT_EQ(LoginSession::loggedIn, 1);
    EXPECT_EQ(basicIni("ClinicName"), Text("别家诊所"));
    // Cleared by hand so that the second copy would be seen if it logged in; left at 1, the check
    // below could not tell.
    LoginSession::loggedIn = 0;
    serverSends(success);
    EXPECT_EQ(LoginSession::loggedIn, 0);
}

TEST_F(LoginEndToEnd, EveryAccountOutcomeShowsItsText)
{
    // One reply and what the prompt must then show. The success flag says which of the two icons
    // appears; it and the text are not looked at when shown is false.
    struct Case
    {
        const char* reply;
        bool shown;
        bool success;
        const char* text;
    };
    // The rows with tips expect the server's own words unchanged, markup included. A register
    // reply with the unknown state 9 shows nothing, while a logon reply without any state counts
    // as a failed log-in.
    const Case cases[] = {
        {R"({"type":"register","state":"1"})", true, true, "恭喜您，注册成功！"},
        {R"({"type":"register","state":"2"})", true, false, "机构名称已被占用，请重新输入！"},
        {R"({"type":"register","state":"3"})", true, false, "该手机号已被注册！"},
        {R"({"type":"register","state":"4"})", true, false, "短信验证码错误！"},
        {R"({"type":"register","state":"5"})", true, false, "两次密码不一致，请重新确认密码！"},
        {R"({"type":"register","state":"9"})", false, false, ""},
        {R"({"type":"register_code","state":"1"})", true, true, "请注意查收短信验证码！"},
        {R"({"type":"register_code","state":"2"})", true, false, "手机号已被注册，有疑问请联系客服"},
        {R"({"type":"register_code","state":"3","tips":"<i>稍后</i>"})", true, false, "<i>稍后</i>"},
        {R"({"type":"logon_code","state":"1"})", true, true, "登录验证码发送成功！"},
        {R"({"type":"logon_code","state":"2"})", true, false, "发送失败，请重试！"},
        {R"({"type":"logon_code","state":"3"})", true, false, "该手机号未注册！"},
        {R"({"type":"logon_code","state":"4","tips":"太频繁"})", true, false, "太频繁"},
        {R"({"type":"logon","state":"2","Clinic_ID":"5"})", true, false, "账号密码错误，请重新输入"},
        {R"({"type":"logon","state":"3"})", true, false, "登录失败，请稍后重新登录"},
        {R"({"type":"logon"})", true, false, "登录失败，请稍后重新登录"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Puts the prompt back to a neutral state, so that a text or an icon left by the case
        // before cannot satisfy this one.
        SetAttribute_LabelEx(window->promptText, LabelEx::kText, ExuiValue(Text("-")));
        window->promptBox.SetVisual(false);
        window->promptOkIcon.SetVisual(false);
        window->promptErrorIcon.SetVisual(false);
        // A "logon" reply counts only as the answer to a log-in the user began, a "register" reply only as the answer
        // to a sign-up sent.
        if (std::string(c.reply).find(R"("type":"logon")") != std::string::npos) {
            // The searched text includes the closing quote, so logon_code replies do not match and
            // are sent without a log-in before them.
            PageOf<HomePage>(*window).login.SendLogon("1", "13800000000", "secret");
            // Reading the request here keeps nextFrame in step for the check at the end that
            // nothing more was sent.
            EXPECT_EQ(nextRequest().GetString("type"), Text("logon"));
        }
        if (std::string(c.reply).find(R"("type":"register")") != std::string::npos) {
            Request_register(Text("诊所"), Text("13800000000"), Text("secret"), Text("secret"), Text("123456"));
            // The sign-up request is sent directly, without filling the form, since the reply is
            // what is tested.
            EXPECT_EQ(nextRequest().GetString("type"), Text("register"));
        }
        serverSends(c.reply);
        EXPECT_EQ(window->promptBox.GetVisual(), c.shown);
        if (c.shown) {
            EXPECT_EQ(labelText(window->promptText).ToUtf8(), c.text);
            EXPECT_EQ(window->promptOkIcon.GetVisual(), c.success);
            EXPECT_EQ(window->promptErrorIcon.GetVisual(), !c.success);
        }
    }
    // Only a success logs in; the failed ones sent nothing and played nothing.
    EXPECT_EQ(LoginSession::loggedIn, 0);
    // A successful log-in leaves two animations on the main frame, as the password test shows, so
    // 0 means that none was begun.
    EXPECT_EQ(WindowAnimationCount(window->mainFrame), 0);
    EXPECT_EQ(PageOf<HomePage>(*window).login.signUpSendCodeButton.GetAttribute(ButtonEx::kCaption).ToText(),
              Text("已发送"));
    expectNothingMoreSent();
}

// Walks through the states of the QR log-in in order: no code yet, a code drawn but hidden, a code
// on show, and logged in. The same WeChat reply is sent in the second and third states and must
// count only in the third.
TEST_F(LoginEndToEnd, QrLogInDrawsTheLinkAndOnlyAPendingWeChatLogInCounts)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    // Before any code is shown a WeChat log-in and a binding result are ignored.
    serverSends(R"({"type":"outpatient_wx_1003","state":"1","account":"a","password":"p","openid":"o"})");
    // Neither reply may do anything yet, as no code for logging in or for binding has been asked
    // for.
    serverSends(R"({"type":"outpatient_wx_1001","state":"1","nickname":"n"})");
    EXPECT_EQ(LoginSession::loggedIn, 0);
    EXPECT_FALSE(window->promptBox.GetVisual());
    expectNothingMoreSent();

    serverSends(R"({"type":"version","version":")" + clientVersion.ToUtf8()
                + R"(","name":"Vantiro 诊所版","link":"x"})");
    EXPECT_EQ(labelText(PageOf<HomePage>(*window).login.productNameLabel), Text("Vantiro 诊所版"));
    EXPECT_EQ(labelText(PageOf<HomePage>(*window).login.clientVersionLabel), clientVersion);
    // The version reply makes the client ask for a log-in code because the picture is still empty.
    EXPECT_EQ(nextRequest().GetString("type"), Text("outpatient_wx_1002"));

    const std::string url = "https://open.weixin.example/connect/qrcode/AbCdEf0123";
    serverSends(R"({"type":"outpatient_wx_1002","state":"1","url":")" + url + R"("})");
    // Takes the bitmap out of the picture box and decodes it, so the test proves that the drawn
    // code carries the link and not merely that some picture is there.
    const auto picture =
        ReadBmp24(PageOf<HomePage>(*window).login.loginQrPicture.GetAttribute(PictureBoxEx::kImage).ToBin());
    // An ASSERT, since the next line dereferences the picture.
    ASSERT_TRUE(picture);
    EXPECT_EQ(DecodeQr(*picture), url);
    // A second version reply finds the picture filled and asks for no code.
    serverSends(R"({"type":"version","version":")" + clientVersion.ToUtf8() + R"(","name":"n"})");
    expectNothingMoreSent();

    // The code was drawn behind the account panel: nobody was offered it, so a scan of it logs nobody in.
    const std::string weChatLogOn =
        R"({"type":"outpatient_wx_1003","state":"1","ClinicName":"杏林堂","account":"13700000000",)"
        R"("password":"ISSUED","openid":"wx-o","nickname":"李","headimgurl":""})";
    // These two conditions give the next step its meaning: the code exists, but its panel is
    // hidden.
    ASSERT_TRUE(PageOf<HomePage>(*window).login.accountLoginPanel.GetVisual());
    ASSERT_FALSE(PageOf<HomePage>(*window).login.qrLoginPanel.GetVisual());
    serverSends(weChatLogOn);
    EXPECT_EQ(LoginSession::loggedIn, 0);
    EXPECT_FALSE(PageOf<HomePage>(*window).login.QrLoginPending());
    // The switch shows the code already drawn and asks for no other.
    ExuiTestDriver::Click(PageOf<HomePage>(*window).login.qrLoginSwitchPicture);
    EXPECT_TRUE(PageOf<HomePage>(*window).login.qrLoginPanel.GetVisual());
    // Showing the panel is what makes the log-in pending; the code itself was already there.
    EXPECT_TRUE(PageOf<HomePage>(*window).login.QrLoginPending());
    expectNothingMoreSent();

    // The same reply as before, now accepted because the code is on show.
    serverSends(weChatLogOn);
    EXPECT_EQ(LoginSession::loggedIn, 1);
    EXPECT_EQ(LoginSession::account, Text("13700000000"));
    // The credential issued by the server is used as it came and is not encrypted again.
    EXPECT_EQ(LoginSession::password, Text("ISSUED"));
    EXPECT_EQ(LoginSession::openId, Text("wx-o"));
    EXPECT_EQ(basicIni("ClinicName"), Text("杏林堂"));
    // Here the password key is not written at all, while a password log-in writes it empty.
    EXPECT_EQ(basicIni("password"), Text("<missing>"));
    for (const char* type : {"outpatient_100", "outpatient_101", "outpatient_8001", "outpatient_8005"}) {
        SCOPED_TRACE(type);
        const JsonObject request = nextRequest();
        EXPECT_EQ(request.GetString("type").ToUtf8(), type);
        EXPECT_EQ(request.GetString("password"), Text("ISSUED"));
    }
    // The reply brought an openid, so the page shows the WeChat details in place of the offer to
    // bind.
    EXPECT_TRUE(PageOf<HomePage>(*window).wechatInfoBox.GetVisual());
    EXPECT_FALSE(PageOf<HomePage>(*window).wechatBindStatusLabel.GetVisual());
    // Logged in, a further WeChat log-in is no longer pending.
    serverSends(R"({"type":"outpatient_wx_1003","state":"0"})");
    // While a log-in is pending a failure would matter; now it must neither open the prompt nor
    // send anything.
    EXPECT_FALSE(window->promptBox.GetVisual());
    expectNothingMoreSent();
}

TEST_F(LoginEndToEnd, BindingResultOnlyWhileThePanelShowsItsCode)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    // Sets the session by hand instead of logging in. FillHomePage then shows the logged-in page
    // and sends the two requests for figures, which have to be read before the one for the binding
    // code.
    LoginSession::loggedIn = 1;
    PageOf<HomePage>(*window).FillHomePage();
    EXPECT_EQ(nextRequest().GetString("type"), Text("outpatient_100"));
    EXPECT_EQ(nextRequest().GetString("type"), Text("outpatient_101"));
    ExuiTestDriver::Click(PageOf<HomePage>(*window).wechatBindStatusLabel);
    EXPECT_TRUE(PageOf<HomePage>(*window).wechatBindArea.GetVisual());
    EXPECT_EQ(PageOf<HomePage>(*window).wechatBindArea.GetLeft(), 705);
    ExuiTestDriver::Click(PageOf<HomePage>(*window).wechatBindQrLabel);
    EXPECT_EQ(nextRequest().GetString("type"), Text("outpatient_wx_1000"));
    // A result before the code is shown is ignored.
    serverSends(R"({"type":"outpatient_wx_1001","state":"0"})");
    // The code has been asked for but has not come, so this failure cannot belong to it and the
    // label must not report one.
    EXPECT_NE(labelText(PageOf<HomePage>(*window).wechatBindQrLabel), Text("绑定失败，点击刷新"));
    serverSends(R"({"type":"outpatient_wx_1000","state":"1","url":"https://bind.example/x"})");
    // With the code drawn, the label over it goes away; from now on a result counts.
    EXPECT_FALSE(PageOf<HomePage>(*window).wechatBindQrLabel.GetVisual());
    // The same failure as before now takes effect: the label returns in red with its text, and the
    // used code is removed from the picture box.
    serverSends(R"({"type":"outpatient_wx_1001","state":"0"})");
    EXPECT_EQ(labelText(PageOf<HomePage>(*window).wechatBindQrLabel), Text("绑定失败，点击刷新"));
    EXPECT_EQ(PageOf<HomePage>(*window).wechatBindQrLabel.GetAttribute(LabelEx::kTextColor).ToInt(), 0xFFFF0000);
    EXPECT_TRUE(PageOf<HomePage>(*window).wechatBindQrPicture.GetAttribute(PictureBoxEx::kImage).ToBin().IsEmpty());
}

TEST_F(LoginEndToEnd, CornerPicturesSwitchThePanelsAndKeepTheMethod)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    HomePage& home = PageOf<HomePage>(*window);
    using Panels = std::array<bool, 3>;
    const auto panels = [&] {
        // In the order account, QR, sign-up. Comparing all three at once also shows that no second
        // panel stayed open.
        return Panels{home.login.accountLoginPanel.GetVisual(),
                      home.login.qrLoginPanel.GetVisual(),
                      home.login.registrationPanel.GetVisual()};
    };
    const Panels account{true, false, false};
    const Panels qr{false, true, false};

    // While the QR picture is empty every switch to it asks for a code.
    for (int round = 0; round < 2; ++round) {
        // Two rounds, as the server leaves the request unanswered: the picture is still empty the
        // second time, so a new code is asked for again.
        SCOPED_TRACE(round);
        ExuiTestDriver::Click(home.login.qrLoginSwitchPicture);
        EXPECT_EQ(panels(), qr);
        // The choice is stored at the moment of the switch, 2 for the QR panel and 1 for the
        // account panel, not at log-in.
        EXPECT_EQ(basicIni("登录方式"), Text("2"));
        EXPECT_EQ(nextRequest().GetString("type"), Text("outpatient_wx_1002"));
        ExuiTestDriver::Click(home.login.accountLoginSwitchPicture);
        EXPECT_EQ(panels(), account);
        EXPECT_EQ(basicIni("登录方式"), Text("1"));
        expectNothingMoreSent();
    }
    // Once drawn, the code is shown again without a request.
    serverSends(R"({"type":"outpatient_wx_1002","state":"1","url":"https://open.weixin.example/q"})");
    ExuiTestDriver::Click(home.login.qrLoginSwitchPicture);
    EXPECT_EQ(panels(), qr);
    expectNothingMoreSent();

    // Back from the sign-up form is always the account panel; the stored method stays.
    ExuiTestDriver::Click(home.login.accountLoginSwitchPicture);
    // The last switch stored 1, which would fit the account panel anyway. With 2 in the file, the
    // return from the sign-up form shows that it does not follow the stored method.
    ASSERT_TRUE(IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", "2"));
    ExuiTestDriver::Click(home.login.signUpLinkLabel);
    // The extra parentheses keep the commas in the braces from being read as further arguments of
    // the macro.
    EXPECT_EQ(panels(), (Panels{false, false, true}));
    ExuiTestDriver::Click(home.login.backToLoginPicture);
    EXPECT_EQ(panels(), account);
    EXPECT_EQ(basicIni("登录方式"), Text("2"));
    expectNothingMoreSent();
}

TEST_F(LoginEndToEnd, BindingPanelClosesByItsPictureAndALateResultIsIgnored)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    HomePage& home = PageOf<HomePage>(*window);
    LoginSession::loggedIn = 1;
    home.FillHomePage();
    ExuiTestDriver::Click(home.wechatBindStatusLabel);
    ExuiTestDriver::Click(home.wechatBindQrLabel);
    serverSends(R"({"type":"outpatient_wx_1000","state":"1","url":"https://bind.example/x"})");
    // Makes sure a binding really is pending before the panel is closed; otherwise ignoring the
    // late result would prove nothing.
    ASSERT_TRUE(home.BindingPending());

    ExuiTestDriver::Click(home.wechatBindClosePicture);
    EXPECT_FALSE(home.wechatBindDimPanel.GetVisual());
    EXPECT_FALSE(home.wechatBindArea.GetVisual());
    EXPECT_FALSE(home.BindingPending());
    // A success with a nickname, so that a result wrongly accepted would show in both labels
    // checked below.
    serverSends(R"({"type":"outpatient_wx_1001","state":"1","nickname":"迟到","headimgurl":""})");
    EXPECT_NE(labelText(home.wechatBindQrLabel), Text("绑定成功"));
    EXPECT_NE(labelText(home.wechatNicknameLabel), Text("迟到"));
}

TEST_F(LoginEndToEnd, HintsLieOverTheEmptyBoxesOfTheirForm)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    HomePage& home = PageOf<HomePage>(*window);
    const auto focusEvent = [&](EditBoxEx& box, int32_t state) {
        // Looks up the action registered for the box and calls it directly, so the test can pass
        // states that moving the real focus would not produce. If there is none, the ASSERT leaves
        // just this lambda and the test goes on.
        const ControlActionTable::Action* action =
            window->controlActions.Find(ControlEventKind::EditBoxFocusChanged, &box);
        ASSERT_NE(action, nullptr);
        ControlEventArgs args;
        args.eventNumber = ExuiCommonEvent::kFocus;
        args.values[0] = state;
        (*action)(args);
    };

    // The log-in form. A click on a hint hides it, puts the caret into its box and gives the other, empty box
    // its hint back.
    home.login.loginAccountHint.SetVisual(true);
    // Starts from the opposite of what the click should leave, so both hints have to change.
    home.login.loginPasswordHint.SetVisual(false);
    ExuiTestDriver::Click(home.login.loginAccountHint);
    EXPECT_FALSE(home.login.loginAccountHint.GetVisual());
    EXPECT_TRUE(home.login.loginPasswordHint.GetVisual());
    // The keyboard focus arrives through the event loop, so it is waited for, while the hints are
    // checked at once.
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return home.login.loginAccountBox.Widget()->hasFocus(); }));
    // The focus itself, moved by the window system, does the same for the other box.
    type(home.login.loginAccountBox, "");
    home.login.loginPasswordBox.SetFocus();
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return !home.login.loginPasswordHint.GetVisual(); }));
    EXPECT_TRUE(home.login.loginAccountHint.GetVisual());
    // A filled box keeps its hint hidden; losing the focus, or a state other than entering, changes nothing.
    home.login.loginAccountHint.SetVisual(false);
    type(home.login.loginAccountBox, "13800000000");
    focusEvent(home.login.loginPasswordBox, ExuiCommonEvent::kFocusReceived);
    EXPECT_FALSE(home.login.loginAccountHint.GetVisual());
    // With this box empty again its hint would come back if one of the events below were taken for
    // entering the other box.
    type(home.login.loginAccountBox, "");
    for (const int32_t state : {ExuiCommonEvent::kFocusLost, 1, 3}) {
        SCOPED_TRACE(state);
        focusEvent(home.login.loginAccountBox, state);
        focusEvent(home.login.loginPasswordBox, state);
        EXPECT_FALSE(home.login.loginAccountHint.GetVisual());
        EXPECT_FALSE(home.login.loginPasswordHint.GetVisual());
    }

    // The sign-up form: entering one box gives each other empty box its hint and leaves a filled box's alone.
    ExuiTestDriver::Click(home.login.signUpLinkLabel);
    // Pairs each box with its hint. The positions are the ones used in all the arrays below:
    // clinic name, phone, code, password, confirmation.
    const std::array<std::pair<EditBoxEx*, LabelEx*>, 5> signUp = {{
        {&home.login.signUpClinicNameBox, &home.login.signUpClinicNameHint},
        {&home.login.signUpPhoneBox, &home.login.signUpPhoneHint},
        {&home.login.signUpCodeBox, &home.login.signUpCodeHint},
        {&home.login.signUpPasswordBox, &home.login.signUpPasswordHint},
        {&home.login.signUpConfirmBox, &home.login.signUpConfirmHint},
    }};
    const auto hints = [&] {
        std::array<bool, 5> shown{};
        for (size_t i = 0; i < signUp.size(); ++i) {
            shown[i] = signUp[i].second->GetVisual();
        }
        return shown;
    };
    // Sets the hints as given and empties every box, then fills in the clinic name, so the first
    // box is the only one that can hold text afterwards.
    const auto reset = [&](std::array<bool, 5> shown, const char* clinicName) {
        for (size_t i = 0; i < signUp.size(); ++i) {
            signUp[i].second->SetVisual(shown[i]);
            type(*signUp[i].first, "");
        }
        type(home.login.signUpClinicNameBox, clinicName);
    };
    reset({false, true, false, false, false}, "杏林堂");
    ExuiTestDriver::Click(home.login.signUpPhoneHint);
    // The phone hint was clicked and goes; code, password and confirmation are empty and get
    // theirs. The clinic name is filled, so its hint stays hidden.
    EXPECT_EQ(hints(), (std::array<bool, 5>{false, false, true, true, true}));
    EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return home.login.signUpPhoneBox.Widget()->hasFocus(); }));

    // With the other boxes filled a clicked hint hides only itself.
    reset({true, true, true, true, true}, "杏林堂");
    // Together with the clinic name set by reset, this fills every box except the one for the
    // code.
    for (EditBoxEx* box : {&home.login.signUpPhoneBox, &home.login.signUpPasswordBox, &home.login.signUpConfirmBox}) {
        type(*box, "x");
    }
    ExuiTestDriver::Click(home.login.signUpCodeHint);
    // The hints over the filled boxes stay visible: entering a box gives hints to empty ones but
    // does not take them from the others.
    EXPECT_EQ(hints(), (std::array<bool, 5>{true, true, false, true, true}));

    reset({false, false, false, false, false}, "");
    type(home.login.signUpPasswordBox, "pw");
    focusEvent(home.login.signUpConfirmBox, ExuiCommonEvent::kFocusReceived);
    // The first three boxes are empty and get their hints. The password box holds pw and the
    // confirmation box is the one entered, so those two stay without.
    EXPECT_EQ(hints(), (std::array<bool, 5>{true, true, true, false, false}));
    reset({false, false, false, false, false}, "");
    for (const int32_t state : {ExuiCommonEvent::kFocusLost, 1}) {
        focusEvent(home.login.signUpCodeBox, state);
        // The empty braces give five times false: no hint appeared although every box is empty.
        EXPECT_EQ(hints(), (std::array<bool, 5>{}));
    }
}

TEST_F(LoginEndToEnd, UpdateNotesToggleWidensTheBrowserAndGoesWithIt)
{
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    HomePage& home = PageOf<HomePage>(*window);
    const auto caption = [&] { return home.updateNotesButton.GetAttribute(ButtonEx::kCaption).ToText(); };
    // Opens the sign-up form first, so that closing the notes can be seen to lead back to the
    // account panel and not to the form that was open before.
    ExuiTestDriver::Click(home.login.signUpLinkLabel);
    ExuiTestDriver::Click(home.updateNotesButton);
    EXPECT_EQ(caption(), Text("收缩更新记录"));
    // Opened, the browser is 980 high, the screen less 100; closed, it returns to a strip of 45.
    EXPECT_EQ(home.homeBrowser.GetHeight(), 1080 - 100);
    EXPECT_FALSE(home.login.accountLoginPanel.GetVisual());
    EXPECT_FALSE(home.login.registrationPanel.GetVisual());
    ExuiTestDriver::Click(home.updateNotesButton);
    EXPECT_EQ(caption(), Text("查看更新记录"));
    EXPECT_EQ(home.homeBrowser.GetHeight(), 45);
    EXPECT_TRUE(home.login.accountLoginPanel.GetVisual());
    EXPECT_FALSE(home.login.qrLoginPanel.GetVisual());

    // After a log-in the browser is hidden, and the button with it.
    QWidget* top = window->TopWidget();
    // isVisibleTo also takes hidden parents below the top window into account, so it notices a
    // button that vanishes because what contains it was hidden. This check before the log-in shows
    // that the later change comes from logging in.
    EXPECT_TRUE(home.updateNotesButton.Widget()->isVisibleTo(top));
    LoginSession::loggedIn = 1;
    home.FillHomePage();
    EXPECT_FALSE(home.updateNotesButton.Widget()->isVisibleTo(top));
}
