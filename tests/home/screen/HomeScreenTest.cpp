#include "common/IniFile.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <string>

// The log-in page and the home page as a person sees them on screens of 1920x1080, 1366x768 and 1280x800
// (one run per size), in the window a window manager has maximised above the panel. Where to look comes from the home
// page's own rules, not from the widgets' geometry; what is there comes from the screen. The pictures are kept in
// screenshots/<size>/.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::CountRuns;
using ScreenShots::Dark;
using ScreenShots::Near;

constexpr int kPageTop = 80;
constexpr QRgb kRevenueGreen = 0xFF00C050;

bool white(QRgb pixel)
{
    return Near(pixel, 0xFFFFFFFF, 2);
}

bool coloured(QRgb pixel)
{
    return QColor::fromRgb(pixel).hsvSaturation() > 80;
}

bool red(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// `buckets` buckets of 100 yuan each.
std::string revenueReply(int buckets)
{
    std::string data = "[";
    for (int i = 0; i < buckets; ++i) {
        data += std::string(i ? "," : "") + R"("{\"amount\":\"100\"}")";
    }
    return R"({"type":"outpatient_101","state":"1","data":)" + data + "]}";
}

class HomeScreen : public ScreenWindowFixture
{
protected:
    // Where the log-in panels stand on the screen.
    QRect loginPanel() const
    {
        const int top = screenH / 5 + ((4 * screenH) / 5 - 450) / 3 - 30;
        return onWindow(QRect((screenW - 400) / 2, kPageTop + top, 400, 450));
    }
    // The right-hand column's first box: 300 wide, 15 from the screen's right edge, 10 below the page's top.
    QRect clinicInfoBox() const { return onWindow(QRect(screenW - 315, kPageTop + 10, 300, 190)); }
    QRect customerServiceBox() const { return onWindow(QRect(screenW - 315, kPageTop + 330, 300, 300)); }
    int summaryWidth() const { return screenW - 300 - 45; }
    // The fifth tile column of the day's figures: the grid is 20 narrower than its area, in five columns.
    QRect lastTileColumn() const
    {
        const int column = (summaryWidth() - 20) / 5 - 2;
        return onWindow(QRect(15 + 10 + 4 * column, kPageTop + 10 + 50, column, 200));
    }
    // The "本年" period button, the right-most of the five.
    QRect yearButton() const { return onWindow(QRect(15 + summaryWidth() - 85, kPageTop + 325 + 10, 64, 30)); }
    // The revenue chart, down to the foot of the page.
    QRect revenueChart() const
    {
        const int top = kPageTop + 325 + 50;
        return onWindow(QRect(30, top, summaryWidth() - 30, screenH - 15 - 20 - top));
    }
    // From the window's inside, where the pages are laid out, to the screen (below the title bar).
    QRect onWindow(const QRect& r) const { return r.translated(inside().topLeft()); }

    // The log-in method kept for the next start.
    static Text storedMethod()
    {
        return IniFile::Read(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", Text("<none>"));
    }
    bool visible(const char* layoutName) const { return ControlGetVisual(control(layoutName)) != 0; }
};

TEST_F(HomeScreen, LogInPageIsDrawnWhole)
{
    start();
    const QImage picture = shot("login");
    const QRect panel = loginPanel();
    // The panel's foot is drawn, with the product name and the version in it, and nothing of it below.
    EXPECT_GT(CountPixels(picture, QRect(panel.left() + 2, panel.bottom() - 4, panel.width() - 4, 4), white),
              (panel.width() - 4) * 4 * 9 / 10);
    EXPECT_EQ(CountPixels(picture, QRect(panel.left() + 2, panel.bottom() + 3, panel.width() - 4, 2), white), 0);
    EXPECT_GT(CountPixels(picture, QRect(panel.left() + 30, panel.top() + 400, 250, 24), Dark), 40);
    EXPECT_GT(CountPixels(picture, QRect(panel.left() + 280, panel.top() + 400, 90, 24), Dark), 40);
    // The switch to the QR log-in in the panel's corner shows its picture; a click there switches the panels
    // and keeps the choice.
    const QRect corner(panel.left() + 346, panel.top() + 8, 46, 46);
    EXPECT_GT(CountPixels(picture, corner, coloured), 46 * 46 / 5);
    clickAt(corner.center() + QPoint(12, -12));
    EXPECT_TRUE(visible("分组框EX_登录区域_扫码"));
    EXPECT_FALSE(visible("分组框EX_登录区域_账号"));
    EXPECT_EQ(storedMethod(), Text("2"));
}

TEST_F(HomeScreen, QrLogInAndSignUpSwitchPicturesAreDrawnAndTakeClicks)
{
    start();
    const QRect panel = loginPanel();
    const QRect corner(panel.left() + 346, panel.top() + 8, 46, 46);
    const struct
    {
        const char* panelName;
        const char* pictureName;
    } cases[] = {{"分组框EX_登录区域_扫码", "图片框EX_首页_选择账号登录"},
                 {"分组框EX_注册区域_注册", "图片框EX_返回登录"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictureName);
        ControlSetVisual(control("分组框EX_登录区域_账号"), 0);
        ControlSetVisual(control("分组框EX_登录区域_扫码"), 0);
        ControlSetVisual(control("分组框EX_注册区域_注册"), 0);
        ControlSetVisual(control(c.panelName), 1);
        QImage picture;
        EXPECT_TRUE(ScreenShots::WaitUntilShown(
            [&](const QImage& p) { return CountPixels(p, corner, coloured) > 46 * 46 / 5; }, 5000, &picture));
        shot(std::string("switch-") + (c.panelName == cases[0].panelName ? "qr" : "signup"));
        // Both lead back to the account panel.
        clickAt(corner.center() + QPoint(12, -12));
        EXPECT_TRUE(visible("分组框EX_登录区域_账号"));
        EXPECT_FALSE(visible(c.panelName));
    }
    // The switch from the QR panel chose the account log-in for the next start.
    EXPECT_EQ(storedMethod(), Text("1"));
}

TEST_F(HomeScreen, HomePageIsDrawnWholeAfterLogIn)
{
    start();
    logIn();
    serverSends(revenueReply(30));
    QImage picture;
    const QRect chart = revenueChart();
    // Every one of the 30 buckets is a bar, and the log-in's nudge of the frame is over.
    const auto barsDrawn = [&](const QImage& p) {
        return CountRuns(p,
                         chart.bottom() - 40,
                         chart.left(),
                         chart.right(),
                         [](QRgb px) { return Near(px, kRevenueGreen, 24); })
               == 30;
    };
    ASSERT_TRUE(ScreenShots::WaitUntilShown(barsDrawn, 10000, &picture)) << ScreenShots::Save(picture, "bars-missing");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return control("窗口EX_1").Widget()->pos() == QPoint(0, 0); }, lookUpPromisedMs()));
    QTest::qWait(1200);
    picture = shot("home");
    EXPECT_TRUE(barsDrawn(picture));

    // The navigation bar spans the screen: white up to its right edge, above the page's grey.
    for (int x : {screenW * 3 / 4, screenW - 2}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(white(picture.pixel(inside().topLeft() + QPoint(x, 70))));
    }
    // The right-hand column: the clinic's box with its name, the customer-service box with its picture.
    const QRect info = clinicInfoBox();
    EXPECT_GT(CountPixels(picture, info, white), info.width() * info.height() / 2);
    EXPECT_GT(CountPixels(picture, QRect(info.left() + 20, info.top() + 16, 260, 32), Dark), 60);
    const QRect service = customerServiceBox();
    EXPECT_GT(CountPixels(picture,
                          QRect(service.left() + 75, service.top() + 60, 150, 150),
                          [](QRgb px) { return !white(px); }),
              1000);
    // Tile column 4 shows its red captions.
    EXPECT_GT(CountPixels(picture, lastTileColumn(), red), 100);
    // The value axis is labelled down to "0元" at the chart's foot.
    EXPECT_GT(CountPixels(picture, QRect(chart.left(), chart.bottom() - 30, 50, 30), Dark), 20);

    // The year button, beyond x = 1280 on wide screens, is drawn and asks for the year's revenue.
    const QRect year = yearButton();
    EXPECT_GT(CountPixels(picture, year, Dark), 20);
    const size_t before = server.FrameCount();
    clickAt(year.center());
    const std::optional<JsonObject> request = waitForRequest("outpatient_101", before);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->GetString("time"), Text("年"));
}

TEST_F(HomeScreen, PromptAndTimedNoticeLookFinished)
{
    start();
    // A wrong phone number for the SMS log-in: the prompt with its failure icon, framed on the white panel.
    type("编辑框EX_登录账号", "12345");
    const QRect mode = onScreen("标签EX_忘记密码");
    clickAt(mode.center() + QPoint(mode.width() / 4, 0));
    const QRect prompt = onWindow(QRect((screenW - 310) / 2, kPageTop + (screenH - 240) / 2 - 100, 310, 240));
    QImage picture;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& p) {
            return CountPixels(p, QRect(prompt.left() + 125, prompt.top() + 30, 60, 60), red) > 500;
        },
        5000,
        &picture));
    picture = shot("prompt");
    const auto frameColour = [](QRgb px) { return !white(px) && qGray(px) > 120 && qGray(px) < 235; };
    EXPECT_GT(CountPixels(picture, QRect(prompt.left(), prompt.top() + 20, 1, 200), frameColour), 190);
    EXPECT_GT(CountPixels(picture, QRect(prompt.right(), prompt.top() + 20, 1, 200), frameColour), 190);
    EXPECT_GT(CountPixels(picture, QRect(prompt.left() + 20, prompt.top() + 100, 270, 60), Dark), 80);
    clickAt(onScreen("按钮EX_首页_关闭提示信息框").center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ControlGetVisual(control("信息框_首页_提示框")) == 0; }, lookUpPromisedMs()));

    // A refused log-in: the timed notice holds its text on one line, inside a framed box.
    type("编辑框EX_登录账号", "13800000000");
    clickAt(onScreen("按钮EX_登录账号").center());
    ASSERT_TRUE(QTest::qWaitFor([] { return !Notification::Open().empty(); }, lookUpPromisedMs()));
    const auto* text = control("分组框EX_登录区域_账号")
                           .Widget()
                           ->window()
                           ->findChild<QLabel*>(QStringLiteral("exuiNotificationText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("请先输入正确的登录密码"));
    EXPECT_LT(text->height(), 2 * text->fontMetrics().height());
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
    shot("notice");
}

} // namespace
