/*
 * Checks the drawn result of a sample window's controls by grabbing them into images and counting
 * pixels, or by reading the positions and fonts they report. The fixture builds and shows a new
 * window for each test, and closes notices left open afterwards. Where one test runs several
 * cases, they share that window, so a later case also shows that nothing of the earlier one
 * remains.
 */
#include "SampleWindow.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiLayout.h"
#include "common/exui/Notification.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/TestImages.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// How the kit draws what a person looks at: every bar of a chart, a picture fitted into its box, a group
// box's border, a notice sized to its text.

namespace {

// Given to the chart as its first series' colour and then searched for by barsDrawn(), so both
// sides must use this one value.
constexpr QRgb kBarColour = 0xFF00C050;

class KitLook : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can rely on a
    // window that is built and shown.
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
    }
    void TearDown() override
    {
        // Open notices are listed globally, not per window; a test that stops at a fatal check
        // before its own Close() would otherwise leave its notice to the next test.
        for (const Notification::Shown& shown : Notification::Open()) {
            Notification::Close(shown.handle);
        }
    }

    // Bars of the first series as drawn: runs of its colour along a row just above the axis.
    int barsDrawn()
    {
        const QImage picture = ExuiInspector::Grab(window.chart);
        int best = 0;
        // Samples every fourth row of the lower half and keeps the best count, so the exact height
        // of the axis need not be known: rows below the bars count 0 and do not lower the result.
        for (int y = picture.height() / 2; y < picture.height(); y += 4) {
            int runs = 0;
            bool inRun = false;
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Each channel may differ by up to 23, which lets slightly blended pixels still
                // count as bar.
                const bool hit = std::abs(c.red() - qRed(kBarColour)) < 24
                                 && std::abs(c.green() - qGreen(kBarColour)) < 24
                                 && std::abs(c.blue() - qBlue(kBarColour)) < 24;
                // A run is counted only at its first pixel: miss, hit, hit, miss, hit gives 2.
                // Bars drawn without a gap between them would count as one.
                runs += hit && !inRun ? 1 : 0;
                inRun = hit;
            }
            best = std::max(best, runs);
        }
        return best;
    }

    SampleWindow window;
};

TEST_F(KitLook, ChartDrawsEveryBarItIsGiven)
{
    struct Case
    {
        const char* name;
        const char* labels;
        int bars;
        // What the last bar must be called; empty when there are fewer labels than bars, as with 2
        // labels for 9 bars.
        const char* lastLabel;
    };
    // Named buckets, buckets without labels (a 30-day month), fewer labels than bars, then fewer bars again.
    const Case cases[] = {{"hours", "0点&&1点&&2点&&3点&&4点&&5点&&", 6, "5点"},
                          {"unnamed", "", 30, ""},
                          {"fewer labels", "1号&&2号&&", 9, ""},
                          {"week after month", "星期1&&星期2&&星期3&&星期4&&星期5&&星期6&&星期7&&", 7, "星期7"}};
    window.chart.SetGraphAttr(0, 0, kBarColour);
    window.chart.SetAttribute(BarChartEx::kAxisMaximum, ExuiValue(120));
    // The order of the cases matters: 9 bars after 30 shows that the surplus bars are gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the values. The loop below writes only bars 0 to c.bars - 1, so it
        // never tells the chart that the 30 bars of the case before are now 9.
        window.chart.SetAttribute(BarChartEx::kLabels, ExuiValue(Text(c.labels)));
        for (int bar = 0; bar < c.bars; ++bar) {
            window.chart.SetGraphValue(0, bar, 100);
            // The second series stays at zero, so that only the first has bars to show.
            window.chart.SetGraphValue(1, bar, 0);
        }
        EXPECT_EQ(window.chart.BarCount(), c.bars);
        EXPECT_EQ(barsDrawn(), c.bars);
        EXPECT_EQ(window.chart.GraphValue(0, c.bars - 1), 100);
        EXPECT_EQ(window.chart.BarLabel(c.bars - 1), Text(c.lastLabel));
    }
    window.chart.SetAttribute(BarChartEx::kLabels, ExuiValue(Text("1月&&2月&&")));
    EXPECT_EQ(window.chart.BarLabel(1), Text("2月"));
    // The text reads back as it was set, with its closing separator.
    EXPECT_EQ(window.chart.GetAttribute(BarChartEx::kLabels).ToText(), Text("1月&&2月&&"));
}

TEST_F(KitLook, ChartLabelsAreWholeAtEveryWidth)
{
    // A month of named days on charts from wide to narrow: at 1400 pixels every label in the axis font; at 900 a
    // smaller font; narrower, every second (fourth ...) label, each whole, in order, apart from the next.
    Text joined;
    // The same names as in the joined text but without separators; a shown label's index here is
    // its day, counted from 0.
    QStringList days;
    for (int day = 1; day <= 31; ++day) {
        days.append(QString::number(day) + QStringLiteral("号"));
        joined += Text::FromInt(day) + Text("号&&");
    }
    window.chart.SetBars(joined, {std::vector<int32_t>(31, 50)});
    const struct
    {
        int width;
        bool all;
    } cases[] = {{1400, true}, {900, true}, {700, false}, {260, false}};
    // The font size at the first and widest case, which every later case must stay below; the 1400
    // case therefore has to stay first.
    int basePixels = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        window.chart.SetWidth(c.width);
        // The chart lays itself out a turn of the event loop later.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<BarChartEx::ShownLabel> shown = window.chart.ShownLabels();
                // Tells the new layout from the old one: at 900 the last label must end between
                // 675 and 900, while the layout for 1400 ended beyond 1050.
                return !shown.empty() && shown.back().rect.right() < c.width
                       && shown.back().rect.right() > c.width * 3 / 4;
            },
            5000));
        const std::vector<BarChartEx::ShownLabel> shown = window.chart.ShownLabels();
        EXPECT_EQ(shown.size() == 31, c.all) << shown.size() << " shown";
        // At least every fourth day is named: 8 labels pass, as 8 * 4 is 32, and 7 do not.
        EXPECT_GE(shown.size() * 4, 31u);
        int previous = -1;
        for (size_t i = 0; i < shown.size(); ++i) {
            const QString text = QString::fromStdString(shown[i].text.ToUtf8());
            const auto at = static_cast<int>(days.indexOf(text));
            // An unknown or cut label has index -1, which fails even for the first label because
            // previous starts at -1; a repeated day fails too.
            ASSERT_GT(at, previous) << text.toStdString() << " is no day, or out of order";
            previous = at;
            EXPECT_GE(shown[i].pixelSize, BarChartEx::kSmallestLabelPixels);
            EXPECT_GE(shown[i].rect.left(), 0);
            if (i + 1 < shown.size()) {
                EXPECT_LT(shown[i].rect.right(), shown[i + 1].rect.left()) << text.toStdString();
            }
        }
        if (c.width == cases[0].width) {
            basePixels = shown.front().pixelSize;
        } else {
            EXPECT_LT(shown.front().pixelSize, basePixels);
        }
    }
    // A year of buckets names none.
    window.chart.SetBars(Text(), {std::vector<int32_t>(366, 50)});
    EXPECT_EQ(window.chart.BarCount(), 366);
    EXPECT_TRUE(window.chart.ShownLabels().empty());
}

TEST_F(KitLook, PictureFillsItsBoxKeepingItsShape)
{
    // Artwork at twice the box's size is scaled down; a small picture is scaled up; both fill the 40-pixel box.
    for (int side : {80, 10}) {
        SCOPED_TRACE(side);
        SetAttribute_PictureBoxEx(window.icon, PictureBoxEx::kImage, ExuiValue(SolidPng(side, QColor(200, 30, 30))));
        EXPECT_TRUE(window.icon.HasPicture());
        const QImage drawn = ExuiInspector::Grab(window.icon);
        int red = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                // Counts pixels that are near the picture's red, not equal to it, so small
                // rounding from scaling does no harm.
                red += drawn.pixelColor(x, y).red() > 180 && drawn.pixelColor(x, y).green() < 60 ? 1 : 0;
            }
        }
        // Every pixel of the grabbed box has to be red, so a margin of even one pixel on any side
        // fails.
        EXPECT_EQ(red, drawn.width() * drawn.height());
    }
    // An empty buffer takes the picture away again.
    SetAttribute_PictureBoxEx(window.icon, PictureBoxEx::kImage, ExuiValue(ByteBuffer()));
    EXPECT_FALSE(window.icon.HasPicture());
}

TEST_F(KitLook, GroupBoxBorderIsDrawnAndNotPassedToItsLabels)
{
    ExuiLayoutEntry entry;
    entry.type = ControlType::GroupBoxEx;
    entry.name = Text("分组框EX_面板");
    entry.left = 540;
    entry.top = 10;
    entry.width = 340;
    entry.height = 300;
    entry.background = 0xFFF5F5F5u;
    entry.options["border"] = Text("#FF3366CC");
    window.panel.ApplyLayout(entry);
    EXPECT_EQ(window.panel.BorderArgb(), 0xFF3366CCu);
    const QImage drawn = ExuiInspector::Grab(window.panel);
    // The middle of each outer edge, left, right, top and bottom, for a panel 340 wide and 300
    // high. A border drawn one pixel further in would miss these points.
    for (const QPoint at :
         {QPoint(0, 150), QPoint(drawn.width() - 1, 150), QPoint(170, 0), QPoint(170, drawn.height() - 1)}) {
        SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
        // The mask drops the alpha byte, so only red, green and blue are compared.
        EXPECT_EQ(drawn.pixel(at) & 0xFFFFFFu, 0x3366CCu);
    }
    // Qt hands a parent's palette down to its children, so a border colour set as the panel's text
    // colour could show up here.
    EXPECT_NE(window.defaultCheck.Widget()->palette().color(QPalette::WindowText), QColor(0x33, 0x66, 0xCC));
}

TEST_F(KitLook, NoticeIsAsWideAsItsTextAndWrapsOnlyWhenLonger)
{
    struct Case
    {
        const char* text;
        bool oneLine;
    };
    const Case cases[] = {
        {"请先输入正确的登录密码", true},
        {"患者信息未填写完善，无法新增！", true},
        {"这是一条很长的提示：当前病历未能保存到服务器，本机草稿已保留。请在网络恢复后重新打开该患者并保存。", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int64_t handle = Notification::PopUp(window.nameEdit, Text(), Text(c.text), Text("确定&&取消"), 1, 60000);
        QLabel* text = nullptr;
        for (QLabel* label : window.TopWidget()->findChildren<QLabel*>(QStringLiteral("exuiNotificationText"))) {
            // Labels of notices closed in earlier cases may still exist as hidden children, so
            // only a visible one is taken.
            if (label->isVisible()) {
                text = label;
            }
        }
        ASSERT_NE(text, nullptr);
        const int lineHeight = text->fontMetrics().height();
        // The width the whole text would need on a single line; a label at least this wide has no
        // need to wrap.
        const int natural = text->fontMetrics().horizontalAdvance(text->text());
        if (c.oneLine) {
            EXPECT_LT(text->height(), 2 * lineHeight);
            EXPECT_GE(text->width(), natural);
        } else {
            EXPECT_GE(text->height(), 2 * lineHeight);
            EXPECT_LT(text->width(), natural);
            // A long notice wraps instead of growing wider than the window it lies over.
            EXPECT_LE(text->parentWidget()->width(), window.TopWidget()->width());
        }
        Notification::Close(handle);
        // Lets events posted by the closing run before the next case looks for its label.
        QCoreApplication::processEvents();
    }
}

} // namespace
