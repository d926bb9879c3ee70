#include "common/JsonObject.h"
#include "common/exui/BarChartEx.h"
#include "common/exui/ExuiControl.h"
#include "core/RequestsInFlight.h"
#include "support/LoopbackServer.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The revenue chart's periods as a person reads them on this screen size: the period button clicked where it is
// drawn, the clinic's buckets drawn as bars, and every bucket label that is shown drawn whole (never "1…"), in
// order, apart from its neighbours and inside the chart. The pictures are kept as <size>-...-chart-<period>.png.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::CountRuns;
using ScreenShots::Dark;
using ScreenShots::Near;

constexpr QRgb kRevenueGreen = 0xFF00C050;

// A text the chart shows below its bars, where it stands on the screen.
struct DrawnLabel
{
    QString text;
    QRect rect;
};

class RevenueChartScreen : public ScreenWindowFixture
{
protected:
    BarChartEx& chart() const { return static_cast<BarChartEx&>(control("柱状图EX_首页_营业数据")); }

    // How many requests of `type` the server has received.
    size_t received(const char* type) const
    {
        size_t count = 0;
        for (const LoopbackServer::Frame& frame : server.Frames()) {
            JsonObject message;
            count += message.Parse(Text::FromUtf8(frame.json)) && message.GetString("type") == Text(type) ? 1 : 0;
        }
        return count;
    }

    // The dashboard's own requests of the log-in answered with nothing: one request of a kind is on its way at a
    // time, so the periods the test asks for go only once these are answered.
    void answerDashboard()
    {
        const RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
        for (const char* type : {"outpatient_100", "outpatient_101"}) {
            size_t answered = 0;
            while (inFlight.OnItsWay(type, 0)) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return received(type) > answered; }, lookUpPromisedMs())) << type;
                serverSends(std::string(R"({"type":")") + type + R"(","state":"1","data":""})");
                ++answered;
                ASSERT_TRUE(QTest::qWaitFor([&] { return !inFlight.OnItsWay(type, 0) || received(type) > answered; },
                                            lookUpPromisedMs()))
                    << type;
            }
        }
    }

    // Asks for a period with its button, as a person does, and answers with `labels.size()` buckets of takings.
    void showPeriod(const char* button, const char* time, const std::vector<std::string>& labels)
    {
        const size_t before = server.FrameCount();
        clickAt(onScreen(button).center());
        const std::optional<JsonObject> request = waitForRequest("outpatient_101", before);
        ASSERT_TRUE(request.has_value());
        ASSERT_EQ(request->GetString("time"), Text(time));
        std::string data = "[";
        for (size_t i = 0; i < labels.size(); ++i) {
            data += std::string(i ? "," : "") + R"("{\"amount\":\")" + std::to_string(100 + 10 * (i % 7)) + R"(\"}")";
        }
        serverSends(R"({"type":"outpatient_101","state":"1","data":)" + data + "]}");
        const QRect area = onScreen("柱状图EX_首页_营业数据");
        ASSERT_TRUE(ScreenShots::WaitUntilShown([&](const QImage& p) {
            return CountRuns(p,
                             area.center().y() + area.height() / 4,
                             area.left(),
                             area.right(),
                             [](QRgb px) { return Near(px, kRevenueGreen, 24); })
                   == static_cast<int>(labels.size());
        })) << ScreenShots::Save(ScreenShots::Grab(), "chart-bars-missing");
    }

    // The texts drawn in the chart below its plot: the bucket labels as they are on the screen.
    std::vector<DrawnLabel> bucketLabels() const
    {
        const auto* view = qobject_cast<const QChartView*>(chart().Widget());
        std::vector<DrawnLabel> found;
        if (view == nullptr || view->scene() == nullptr) {
            return found;
        }
        const QRectF plot = view->chart()->mapRectToScene(view->chart()->plotArea());
        for (const QGraphicsItem* item : view->scene()->items()) {
            QString text;
            if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) {
                text = simple->text();
            } else if (const auto* rich = dynamic_cast<const QGraphicsTextItem*>(item)) {
                text = rich->toPlainText();
            } else {
                continue;
            }
            if (!item->isVisible() || text.isEmpty()) {
                continue;
            }
            // The value axis's labels stand at the left, beside the plot; the bucket labels below it.
            if (item->sceneBoundingRect().top() < plot.bottom()) {
                continue;
            }
            const QRect inView = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
            found.push_back({text, QRect(view->viewport()->mapToGlobal(inView.topLeft()), inView.size())});
        }
        std::sort(found.begin(), found.end(), [](const DrawnLabel& a, const DrawnLabel& b) {
            return a.rect.left() < b.rect.left();
        });
        return found;
    }

    // Every shown label is a whole bucket label, in the buckets' order, at least every other one is shown, none
    // touches the next, each lies inside the chart and is drawn (dark pixels in its place on the screen).
    void expectWholeLabels(const std::vector<std::string>& labels, const QImage& picture)
    {
        const std::vector<DrawnLabel> shown = bucketLabels();
        const QRect area = onScreen("柱状图EX_首页_营业数据");
        ASSERT_GE(shown.size() * 2, labels.size());
        size_t next = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i].text.toStdString());
            EXPECT_FALSE(shown[i].text.contains(QChar(0x2026)));
            const auto at =
                std::find(labels.begin() + static_cast<long>(next), labels.end(), shown[i].text.toStdString());
            ASSERT_NE(at, labels.end()) << "not a bucket label, or out of order";
            // No more than one label is left out between two shown ones.
            EXPECT_LE(at - (labels.begin() + static_cast<long>(next)), i == 0 ? 0 : 1);
            next = static_cast<size_t>(at - labels.begin()) + 1;
            EXPECT_TRUE(area.contains(shown[i].rect)) << "outside the chart";
            if (i + 1 < shown.size()) {
                EXPECT_LT(shown[i].rect.right(), shown[i + 1].rect.left()) << "touches the next label";
            }
            EXPECT_GT(CountPixels(picture, shown[i].rect, Dark), 4) << "nothing drawn there";
        }
        EXPECT_GE(next + 1, labels.size()) << "the last labels are missing";
    }
};

std::vector<std::string> numbered(int count, int first, const char* unit)
{
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
        labels.push_back(std::to_string(first + i) + unit);
    }
    return labels;
}

TEST_F(RevenueChartScreen, MonthAndTodayLabelsReadWhole)
{
    start();
    logIn();
    ASSERT_FALSE(HasFatalFailure());
    answerDashboard();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        const char* name;
        const char* button;
        const char* time;
        std::vector<std::string> labels;
    } periods[] = {{"month", "按钮EX_首页_营业数据_本月", "月", numbered(31, 1, "号")},
                   {"today", "按钮EX_首页_营业数据_今日", "今日", numbered(24, 0, "点")},
                   {"year", "按钮EX_首页_营业数据_本年", "年", numbered(12, 1, "月")},
                   {"week", "按钮EX_首页_营业数据_本周", "周", numbered(7, 1, "")}};
    for (const auto& period : periods) {
        SCOPED_TRACE(period.name);
        std::vector<std::string> labels = period.labels;
        if (std::string(period.time) == "周") {
            for (std::string& label : labels) {
                label = "星期" + label;
            }
        }
        showPeriod(period.button, period.time, labels);
        ASSERT_FALSE(HasFatalFailure());
        const QImage picture = shot(std::string("chart-") + period.name);
        expectWholeLabels(labels, picture);
    }
}

} // namespace
