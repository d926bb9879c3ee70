#include "common/EventTarget.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiEvents.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>
#include <string>

namespace {

using ScreenShots::CountPixels;
using ScreenShots::Dark;
using ScreenShots::Near;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr int kPageTop = 80;

bool white(QRgb pixel)
{
    return Near(pixel, kWhite, 2);
}

// Revenue rows: `buckets` buckets of 100 yuan each.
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
    // Where the log-in panels stand on the screen, by the home page's rules (not read from the widgets).
    QRect loginPanel() const
    {
        const int top = screenH / 5 + ((4 * screenH) / 5 - 450) / 3 - 30;
        return QRect((screenW - 400) / 2, kPageTop + top, 400, 450);
    }
    // The right-hand column's first box: 300 wide, 15 from the screen's right edge, 10 below the page's top.
    QRect clinicInfoBox() const { return QRect(screenW - 315, kPageTop + 10, 300, 190); }
    QRect revenueArea() const { return QRect(15, kPageTop + 325, screenW - 345, 600); }
};

TEST_F(HomeScreen, LogInPageIsDrawnWhole)
{
    start();
    const QImage picture = shot("login");
    const QRect panel = loginPanel();
    // The panel's last rows are drawn, and the product name and version at its foot.
    EXPECT_GT(CountPixels(picture, QRect(panel.left(), panel.bottom() - 4, panel.width(), 4), white),
              panel.width() * 4 * 9 / 10);
    EXPECT_GT(CountPixels(picture, QRect(panel.left() + 30, panel.top() + 400, 250, 24), Dark), 40);
    EXPECT_GT(CountPixels(picture, QRect(panel.left() + 280, panel.top() + 400, 90, 24), Dark), 40);
}

TEST_F(HomeScreen, HomePageIsDrawnWholeAfterLogIn)
{
    start();
    logIn();
    serverSends(revenueReply(30));
    QTest::qWait(2500);
    const QImage picture = shot("home");
    const QRect info = clinicInfoBox();
    EXPECT_GT(CountPixels(picture, info, white), info.width() * info.height() / 2);
    EXPECT_GT(CountPixels(picture, info, Dark), 40);
}

} // namespace
