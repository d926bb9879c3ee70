#include "common/exui/BarChartEx.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiOperations.h"
#include "core/LoginSession.h"
#include "core/RequestsInFlight.h"
#include "home/HomePage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/BoundsShortened.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The real program on the real screen against the scripted clinic: a person logs in by SMS code, typing the code
// the clinic prints, and looks at the clinic's day. The picture is kept as <size>-...-clinic-home.png.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::CountRuns;
using ScreenShots::Near;

constexpr int kPageTop = 80;
constexpr QRgb kRevenueGreen = 0xFF00C050;
constexpr const char* kOwner = "13800138000";

class HomeAgainstClinicScreen : public ScreenClinicFixture
{
protected:
    HomePage& home() const { return PageOf<HomePage>(*window); }

    // The revenue chart on the screen, down to the foot of the page (the right-hand column is 300 wide).
    QRect revenueChart() const
    {
        const int top = kPageTop + 325 + 50;
        return QRect(30, top, screenW - 345 - 30, screenH - 15 - 20 - top).translated(inside().topLeft());
    }
};

} // namespace

TEST_F(HomeAgainstClinicScreen, SmsLogInShowsTheClinicsDay)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !home().login.clientVersionLabel.GetAttribute(LabelEx::kText).ToText().IsEmpty(); },
        lookUpPromisedMs()));

    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());

    // The day's figures as the data set gives them, and the four hours with takings as four bars.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return home().homeVisitGrid.GetElementContent(0, 3, 2, ElementProperty::kText) == Text("12")
                   && home().homeVisitGrid.GetElementContent(1, 4, 2, ElementProperty::kText) == Text("38.5");
        },
        lookUpPromisedMs()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return control("窗口EX_1").Widget()->pos() == QPoint(0, 0); }, lookUpPromisedMs()));
    const QRect chart = revenueChart();
    const auto barsDrawn = [&](const QImage& p) {
        return CountRuns(p,
                         chart.bottom() - 40,
                         chart.left(),
                         chart.right(),
                         [](QRgb px) { return Near(px, kRevenueGreen, 24); })
               == 4;
    };
    QImage picture;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(barsDrawn, 10000, &picture))
        << ScreenShots::Save(picture, "clinic-bars-missing");
    picture = shot("clinic-home");
    EXPECT_TRUE(barsDrawn(picture));

    // The update-notes button went with its browser: nothing of it shows between the page's top and the tiles.
    const QPoint origin = inside().topLeft();
    const QRgb page = picture.pixel(origin + QPoint(5, kPageTop + 5));
    EXPECT_EQ(CountPixels(picture,
                          QRect((screenW - 200) / 2, kPageTop + 5, 200, 5).translated(origin),
                          [page](QRgb px) { return !Near(px, page, 2); }),
              0);
}

// The revenue of a period asked by its button is lost on the network (the connection kept): at the look-up bound the
// desk makes its connection again and asks for it once more, and the chart shows the period asked. Another period lost
// twice: at no moment are the bars of the period before drawn under it; the chart is empty and says, over itself and
// clear of every box and button, that it was not read, and nothing more is asked. The period shown, asked again and
// lost twice, keeps its bars and is told out of date across the band of the area's title, clear of the chart and its
// buttons.
TEST_F(HomeAgainstClinicScreen, ALostRevenueIsAskedAgainOnceThenToldNotReadOrOutOfDate)
{
    showWindow();
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());
    const BarChartEx& chart = home().revenueChart;
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.BarCount() == 24; }, lookUpPromisedMs())) << chart.BarCount();
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));
    const char* outOfDate = "列表可能不是最新的，请稍后再进入本页";
    const char* notRead = "没有收到诊所的答复，没有读到这个列表，请稍后再选一次";
    const char* area = "分组框EX_工作汇总区_营业数据";
    const char* chartName = "柱状图EX_首页_营业数据";

    size_t asked = clinic->Received("outpatient_101").size();
    clinic->DropOneReply("outpatient_101");
    clickBox("按钮EX_首页_营业数据_本年");
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.BarCount() == 12; }, lookUpPromisedMs())) << chart.BarCount();
    EXPECT_EQ(clinic->Received("outpatient_101").size(), asked + 2);
    EXPECT_EQ(TextMember(clinic->Received("outpatient_101").back(), "time"), "年");
    EXPECT_TRUE(noticesOver(outOfDate, area).empty());
    shot("revenue-asked-again");

    asked = clinic->Received("outpatient_101").size();
    clinic->DropOneReply("outpatient_101");
    clickBox("按钮EX_首页_营业数据_本月");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_101").size() == asked + 1; }, lookUpPromisedMs()));
    clinic->DropOneReply("outpatient_101");
    int barsBefore = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            barsBefore = std::max(barsBefore, chart.BarCount());
            return !noticesOver(notRead, chartName).empty();
        },
        20000))
        << "the revenue of another period lost twice was not told";
    EXPECT_EQ(barsBefore, 0) << "the year's bars were drawn under 本月";
    EXPECT_FALSE(QTest::qWaitFor([&] { return clinic->Received("outpatient_101").size() > asked + 2; }, 3000))
        << "the revenue was asked a third time";
    EXPECT_EQ(chart.BarCount(), 0);
    EXPECT_TRUE(noticesOver(outOfDate, area).empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(notRead).isEmpty(); }, lookUpPromisedMs()));
    EXPECT_EQ(NoticeCover::Covered(notRead), "") << "the words cover what a person reads";
    shot("revenue-not-read");

    // The month asked again, and shown; asked once more and lost twice, its bars stay, told out of date.
    clickBox("按钮EX_首页_营业数据_本月");
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.BarCount() >= 28 && noticesOver(notRead, chartName).empty(); },
                                lookUpPromisedMs()))
        << chart.BarCount();
    const int monthBars = chart.BarCount();
    ASSERT_TRUE(QTest::qWaitFor([] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_101", 0); },
                                lookUpPromisedMs()));
    asked = clinic->Received("outpatient_101").size();
    clinic->DropOneReply("outpatient_101");
    clickBox("按钮EX_首页_营业数据_本月");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_101").size() == asked + 1; }, lookUpPromisedMs()));
    clinic->DropOneReply("outpatient_101");
    bool barsWent = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            barsWent = barsWent || chart.BarCount() != monthBars;
            return !noticesOver(outOfDate, area).empty();
        },
        20000))
        << "the revenue shown, lost twice, was not told out of date";
    EXPECT_FALSE(barsWent) << "the bars of the month shown went";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(outOfDate).isEmpty(); }, lookUpPromisedMs()));
    EXPECT_EQ(NoticeCover::Covered(outOfDate), "") << "the notice covers what a person reads";
    EXPECT_FALSE(NoticeCover::Drawn(outOfDate).intersects(
        QRect(chart.Widget()->mapToGlobal(QPoint(0, 0)), chart.Widget()->size())))
        << "the notice covers the chart";
    shot("revenue-out-of-date");
}
