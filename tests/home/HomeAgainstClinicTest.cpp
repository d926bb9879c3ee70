#include "common/IniFile.h"
#include "common/exui/ElementHost.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "home/HomePage.h"
#include "shell/MainWindow.h"
#include "support/RsaTestKeys.h"
#include "support/clinic/ClinicServer.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

// The program as it starts, in-process against the scripted clinic: a person logs in and sees the clinic's day.
// The expected figures are worked out by hand from the clinic's data set (tests/support/clinic/clinic_data.json),
// whose "today" is 2026-12-17.

namespace {

// The twelve visits of the day: 3 waiting and 1 in consultation (no payment status yet), 2 to be charged, 1 owing
// 38.50, 2 charged, 3 given their medicine.
const char* const kTiles[2][5] = {{"4", "3", "5", "12", "0"}, {"8", "5", "3", "12", "38.5"}};

// The day's payments by hour: 09:15 186.50 + 09:35 30.00, 10:55 235.40, 11:15 96.80 + 11:35 299.60, 12:55 152.00;
// the axis reaches 1.2 times the highest hour.
const std::map<int, int> kTodayBars = {{9, 216}, {10, 235}, {11, 396}, {12, 152}};
constexpr int kTodayAxis = 475;

class HomeAgainstClinic : public ClinicWindowFixture
{
protected:
    HomeAgainstClinic()
        : ClinicWindowFixture("clinic")
    {}

    // The clinic, whose phone scans every log-in code the moment it is drawn; then the program as its entry starts
    // it on a 1920 by 1080 screen: built, created (connected, the version asked for) and shown.
    void start()
    {
        startProgram(std::chrono::milliseconds(0));
        home().FillHomePage();
    }

    HomePage& home() const { return PageOf<HomePage>(*window); }

    bool consoleHas(const std::string& piece) const
    {
        for (const std::string& line : clinic->ConsoleLines()) {
            if (line.find(piece) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static Text labelText(const LabelEx& label) { return label.GetAttribute(LabelEx::kText).ToText(); }
    static void type(EditBoxEx& box, const std::string& text)
    {
        box.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(text)));
    }

    std::string tile(int row, int column) const
    {
        return home().homeVisitGrid.GetElementContent(row, column, 2, ElementProperty::kText).ToUtf8();
    }

    void expectTheDaysTiles() const
    {
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 5; ++column) {
                EXPECT_EQ(tile(row, column), kTiles[row][column]) << row << "," << column;
            }
        }
    }
};

} // namespace

TEST_F(HomeAgainstClinic, SmsLogInShowsTheDaysFiguresAndTakings)
{
    start();
    // The version reply draws the log-in code behind the account panel and the clinic's phone scans it at once;
    // nobody was shown that code, so the scan logs nobody in.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return consoleHas("微信扫码登录"); }));
    EXPECT_EQ(labelText(home().login.clientVersionLabel), clientVersion);

    type(home().login.loginAccountBox, kOwner);
    ExuiTestDriver::Click(home().login.loginModeLabel);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return labelText(window->promptText) == Text("登录验证码发送成功！"); }));
    // The scan went out before this reply on the same connection, so the client has handled it by now.
    EXPECT_EQ(LoginSession::loggedIn, 0);
    EXPECT_TRUE(home().login.accountLoginPanel.GetVisual());
    ExuiTestDriver::Click(window->promptCloseButton);

    const std::optional<std::string> code = clinic->LogOnCode(kOwner);
    ASSERT_TRUE(code.has_value());
    type(home().login.loginPasswordBox, *code);
    ExuiTestDriver::Click(home().login.loginButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return LoginSession::loggedIn == 1; }));
    EXPECT_EQ(LoginSession::account, Text(kOwner));
    EXPECT_EQ(labelText(home().homeClinicNameLabel), Text("杏林堂中医诊所"));
    EXPECT_EQ(labelText(home().wechatNicknameLabel), Text("杏林堂沈大夫"));
    EXPECT_EQ(IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "account", "ClinicID", Text()),
              Text("C20261001"));
    EXPECT_FALSE(home().login.accountLoginPanel.GetVisual());
    EXPECT_FALSE(home().updateNotesButton.Widget()->isVisibleTo(window->TopWidget()));

    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return tile(0, 3) == "12"; }));
    expectTheDaysTiles();
    BarChartEx& chart = home().revenueChart;
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return chart.BarCount() == 24 && chart.AxisMaximum() == kTodayAxis; }));
    for (int hour = 0; hour < 24; ++hour) {
        const auto bar = kTodayBars.find(hour);
        EXPECT_EQ(chart.GraphValue(0, hour), bar == kTodayBars.end() ? 0 : bar->second) << hour;
    }
    EXPECT_EQ(chart.BarLabel(9), Text("9点"));

    // The year's takings by month: March holds 62 payments, 9000.20 in all.
    ExuiTestDriver::Click(home().revenueYearButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return chart.BarCount() == 12; }));
    EXPECT_EQ(chart.GraphValue(0, 2), 9000);
    EXPECT_EQ(chart.BarLabel(2), Text("3月"));
}

TEST_F(HomeAgainstClinic, EnterClosesThePromptAndInTheCodeBoxLogsIn)
{
    start();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    type(home().login.loginAccountBox, kOwner);
    ExuiTestDriver::Click(home().login.loginModeLabel);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return window->promptBox.GetVisual(); }));
    // The prompt that the code was sent takes the keyboard when it opens: Enter, pressed where the focus is, is
    // its button.
    QWidget* focused = window->TopWidget()->focusWidget();
    ASSERT_EQ(focused, window->promptBox.Widget());
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_FALSE(window->promptBox.GetVisual());
    EXPECT_EQ(LoginSession::loggedIn, 0);

    const std::optional<std::string> code = clinic->LogOnCode(kOwner);
    ASSERT_TRUE(code.has_value());
    type(home().login.loginPasswordBox, *code);
    // Enter in the code box logs in as the button does.
    ExuiTestDriver::PressKey(home().login.loginPasswordBox, Qt::Key_Return);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return LoginSession::loggedIn == 1; }));
    EXPECT_EQ(LoginSession::account, Text(kOwner));
}

TEST_F(HomeAgainstClinic, WeChatScanLogsInFromTheQrPanel)
{
    // The QR log-in was chosen last time, so the program starts with its panel and the scan counts.
    std::filesystem::create_directories(keys.Folder() / "config");
    ASSERT_TRUE(IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", "2"));
    start();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return LoginSession::loggedIn == 1; }));
    EXPECT_EQ(LoginSession::account, Text(kOwner));
    EXPECT_EQ(LoginSession::openId, Text("o6_bmjrPTlm6_2sgVt7hMZOPfL2M"));
    EXPECT_TRUE(home().wechatInfoBox.GetVisual());
    EXPECT_FALSE(home().login.qrLoginPanel.GetVisual());
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return tile(0, 3) == "12"; }));
    expectTheDaysTiles();
}
