#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"
#include "shell/MainWindow.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <string>

// A drug of a long name in the catalogue, as a person reads it on this screen size: its start on one line in the
// 40-pixel row (never wrapped and cut at the row's top and foot), and the whole name in a tip while the mouse
// rests on it; a short name shows no tip. The pictures are kept as <size>-...-catalogue-*.png.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::Dark;

constexpr int kNameColumn = 1;
// Forty characters, no break of their own.
const QString kLongName =
    QStringLiteral("长白山野生人参切片特级精选道地药材礼盒装复方丹参滴丸薄膜衣组合装五百克每袋装加量");

std::string drugRow(int id, const QString& name)
{
    return R"({"herbid":")" + std::to_string(id) + R"(","name":")" + name.toStdString()
           + R"(","origin":"吉林","drug_type":"中药饮片","specifications":"1000g/袋","supplier_id":"长白山药业",)"
           + R"("stock_quantity":"500","purchase_price":"0.12","sale_price":"0.3"})";
}

class CatalogueLongNameScreen : public ScreenWindowFixture
{
protected:
    AdvancedGridEx& grid() const { return static_cast<AdvancedGridEx&>(control("高级表格EX_库存_药品管理表")); }

    // The name cell of a row, as drawn on the screen.
    QRect nameCell(int row) const
    {
        AdvancedGridEx& g = grid();
        const std::optional<QPoint> point = GridInspector::CellPoint(g, row, kNameColumn);
        EXPECT_TRUE(point.has_value());
        const QWidget* target = GridInspector::MouseTarget(g);
        const QPoint topLeft = target->mapToGlobal(QPoint(0, 0));
        int left = 0;
        for (int c = 0; c < kNameColumn; ++c) {
            left += GridInspector::ColumnWidth(g, c);
        }
        const int top = point->y() - GridInspector::RowHeight(g, row) / 2;
        return QRect(topLeft.x() + left,
                     topLeft.y() + top,
                     GridInspector::ColumnWidth(g, kNameColumn),
                     GridInspector::RowHeight(g, row));
    }

    // The tip window Qt shows, when one is shown.
    static const QWidget* shownTip()
    {
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->inherits("QTipLabel")) {
                return top;
            }
        }
        return nullptr;
    }

    // The mouse comes to rest on a point of the screen, as the window system reports it.
    void hoverAt(QPoint global)
    {
        QWindow* handle = windowAt(global);
        QTest::mouseMove(handle, handle->mapFromGlobal(global));
    }
};

TEST_F(CatalogueLongNameScreen, ALongNameReadsOnOneLineAndWholeOnHover)
{
    ASSERT_EQ(kLongName.size(), 40);
    start();
    logIn();
    ASSERT_FALSE(HasFatalFailure());
    const size_t before = server.FrameCount();
    clickPage(6);
    ASSERT_TRUE(waitForRequest("outpatient_6001", before).has_value());
    serverSends(R"({"type":"outpatient_6001","state":"1","Page":"2","data":")" + [] {
        std::string rows = drugRow(1, kLongName) + "\r\n" + drugRow(2, QStringLiteral("黄芪"));
        std::string escaped;
        for (char c : rows) {
            escaped += c == '"'    ? std::string("\\\"")
                       : c == '\r' ? std::string("\\r")
                       : c == '\n' ? "\\n"
                                   : std::string(1, c);
        }
        return escaped;
    }() + "\"}");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return grid().GetItemCount() == 3 && grid().LockCount() == 0; }, lookUpPromisedMs()));
    QTest::qWait(100);
    const QImage picture = shot("catalogue-long-name");

    // The long name: dark pixels only in the band of one line through the row's middle, starting at the cell's left.
    const QRect cell = nameCell(1);
    ASSERT_TRUE(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->size()).contains(cell));
    QFont font = GridInspector::MouseTarget(grid())->font();
    font.setPixelSize(16);
    const int line = QFontMetrics(font).height();
    const QRect band(cell.left(), cell.center().y() - line / 2 - 2, cell.width(), line + 4);
    EXPECT_GT(CountPixels(picture, band, Dark), 100);
    EXPECT_EQ(CountPixels(picture, QRect(cell.left(), cell.top(), cell.width(), band.top() - cell.top()), Dark), 0)
        << "drawn above the middle line: wrapped";
    EXPECT_EQ(
        CountPixels(picture, QRect(cell.left(), band.bottom() + 1, cell.width(), cell.bottom() - band.bottom()), Dark),
        0)
        << "drawn below the middle line: wrapped";
    EXPECT_GT(CountPixels(picture, QRect(cell.left(), band.top(), 30, band.height()), Dark), 10)
        << "its start is not shown";

    // Resting on it shows the whole name, on the screen; resting on a short name shows nothing. The window is the
    // one in use, as it is for a person at work in it.
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
    hoverAt(cell.center());
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, lookUpPromisedMs()))
        << "no tip over the long name";
    EXPECT_TRUE(QToolTip::text().contains(kLongName.toHtmlEscaped()));
    const QWidget* tip = shownTip();
    ASSERT_NE(tip, nullptr);
    const QRect tipRect(tip->mapToGlobal(QPoint(0, 0)), tip->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->size()).contains(tipRect));
    EXPECT_GE(tipRect.width(), QFontMetrics(tip->font()).horizontalAdvance(kLongName)) << "the tip cuts the name";
    QImage hovered;
    EXPECT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& p) { return CountPixels(p, tipRect, Dark) > 200; }, 5000, &hovered));
    shot("catalogue-long-name-hover");
    const QRect shortCell = nameCell(2);
    hoverAt(shortCell.center());
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, lookUpPromisedMs()))
        << "a tip over a short name";
}

} // namespace
