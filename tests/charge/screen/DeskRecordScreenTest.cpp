#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/JsonObject.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The charge desk and the pharmacy show a visit whole or not at all, and a reply acts only on the visit its request
// named, worked by clicks and keys on the real screen: a sheet on its way shows the picked row's header and takes no
// press; the late reply of a settlement or a dispensing told unknown changes no sheet opened since. Pictures:
// <size>-DeskRecord...-<state>.png.

namespace {

// The modal box open now, if any.
QMessageBox* openBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == QLatin1String(MessageBox::kObjectName)) {
            return qobject_cast<QMessageBox*>(top);
        }
    }
    return nullptr;
}

class DeskRecordScreen : public DeskScreenFixture
{
protected:
    void TearDown() override
    {
        m_boxWatch.stop();
        PressGuard::SetReplyBound(m_bound);
        DeskScreenFixture::TearDown();
    }

    // Logged in, the page of that navigation item chosen and the visit of that queue row opened by a click.
    void openVisit(int page, AdvancedGridEx& queue, AdvancedGridEx& sheet, int row)
    {
        showWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, 10000));
        clickPage(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return queue.GetItemCount() == 8; }, 10000));
        pickAndWait(queue, sheet, row);
    }

    // The visit of that queue row clicked, and its sheet shown whole.
    void pickAndWait(AdvancedGridEx& queue, AdvancedGridEx& sheet, int row)
    {
        clickRow(queue, row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.GetItemCount() > 1 && sheet.LockCount() == 0; }, 10000));
    }

    // 收费 clicked where it is drawn; waits for the checkout and its package lookup's answer.
    void openCheckout()
    {
        const size_t lookups = clinic->Received("outpatient_2003").size();
        clickAt(onScreen("按钮EX_收费_收费").center());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return charge().checkout.checkoutPopup.GetVisual()
                       && clinic->Received("outpatient_2003").size() > lookups;
            },
            5000));
    }

    // Clicks an element of a grid where it is drawn, the sheet scrolled by the wheel first where it lies below
    // what the screen shows.
    void clickElement(AdvancedGridEx& grid, int row, int column, int element, const char* scrollBox = nullptr)
    {
        for (int turns = 0; turns < 20; ++turns) {
            const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
            ASSERT_TRUE(at.has_value());
            const QPoint global = GridInspector::MouseTarget(grid)->mapToGlobal(*at);
            const bool inView = scrollBox == nullptr || onScreen(scrollBox).adjusted(0, 0, 0, -10).contains(global);
            if (inView && workArea().contains(global)) {
                clickAt(global);
                return;
            }
            wheelAt(onScreen(scrollBox).center(), 1);
        }
        FAIL() << "row " << row << " never came into view";
    }

    void clickMethod(int column)
    {
        AdvancedGridEx& grid = charge().checkoutGrid;
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, 0, column, 0);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
    }

    void typeInto(const char* layoutName, const char* keys)
    {
        clickAt(onScreen(layoutName).center());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(keys);
    }

    // 吴俊杰's visit (84.10) in the checkout, 微信支付 chosen and `received` typed as received.
    void checkoutByWeChat(const char* received)
    {
        ChargePage& c = charge();
        openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 6);
        ASSERT_FALSE(HasFatalFailure());
        openCheckout();
        ASSERT_FALSE(HasFatalFailure());
        clickMethod(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == "微信支付"; }, 2000));
        typeInto("编辑框EX_收费_实收金额", received);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_实收金额") == received; }, 2000));
    }

    // Every request sent so far has reached the clinic: one connection keeps their order, so one sent now arrives
    // after them.
    void allArrived()
    {
        const size_t before = clinic->Received("outpatient_6003").size();
        Request_outpatient_6003(Text("甘草"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_6003").size() > before; }, 5000));
    }

    // From now on each modal box is read, pictured once as `what` and answered by a click on its first button.
    void answerBoxes(const std::string& what)
    {
        m_boxWatch.setInterval(20);
        QObject::connect(&m_boxWatch, &QTimer::timeout, &m_boxWatch, [this, what] {
            QMessageBox* box = openBox();
            if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
                return;
            }
            m_boxTitles.push_back(box->windowTitle().toStdString());
            m_boxTexts.push_back(box->text().toStdString());
            if (m_boxTitles.size() == 1) {
                picture(what);
            }
            const QAbstractButton* ok = box->buttons().front();
            clickAt(ok->mapToGlobal(ok->rect().center()));
        });
        m_boxWatch.start();
    }

    // Where the texts of a sheet grid's first two lines are drawn (the grid as it lay with them).
    static std::vector<QRect> lineBands(const QRect& grid)
    {
        constexpr int kRow = 45;
        return {QRect(grid.left() + 10, grid.top() + kRow + 8, grid.width() - 20, kRow - 16),
                QRect(grid.left() + 10, grid.top() + 2 * kRow + 8, grid.width() - 20, kRow - 16)};
    }
    // How many pixels of those bands a person reads as text.
    static int textIn(const QImage& screen, const std::vector<QRect>& bands)
    {
        int dark = 0;
        for (const QRect& band : bands) {
            dark += ScreenShots::CountPixels(screen, band, ScreenShots::Dark);
        }
        return dark;
    }

    // The screen as drawn now, kept as <size>-<test>-<what>.png; a case of a table keeps its name in the file's.
    void picture(const std::string& what)
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-" + name + "-" + what);
    }

    bool printWindowOpen() const { return window->printWindow && window->printWindow->IsOpen(); }

    std::vector<std::string> m_boxTitles;
    std::vector<std::string> m_boxTexts;
    QTimer m_boxWatch;
    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
};

} // namespace

// 吴俊杰 pays 100 by 微信支付 and closes the checkout by Escape: opened again on his sheet, it holds what was chosen
// and typed, and settles that; another visit's checkout starts empty.
TEST_F(DeskRecordScreen, EscapeInTheCheckoutKeepsTheAmountTyped)
{
    checkoutByWeChat("100");
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& c = charge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_找回金额") == "15.90"; }, 2000));
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual(); }, 2000));
    EXPECT_FALSE(c.checkout.checkoutFilter.GetVisual());
    EXPECT_TRUE(clinic->Received("outpatient_2002").empty());

    clickAt(onScreen("按钮EX_收费_收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, 5000));
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "100");
    EXPECT_EQ(shown("按钮EX_收费_提示方式"), "微信支付");
    EXPECT_EQ(shown("编辑框EX_收费_找回金额"), "15.90");
    shot("checkout-kept-after-escape");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual(); }, 5000));
    const std::vector<Json::Value> sent = clinic->Received("outpatient_2002");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent.front()["actual_received_amount"].asString(), "100");
    EXPECT_EQ(sent.front()["medical_record_number"].asString(), "MZ20261217007");

    // 赵丽华's checkout asks for her bill, with nothing typed in it.
    pickAndWait(c.chargeQueueGrid, c.chargeDetailGrid, 7);
    ASSERT_FALSE(HasFatalFailure());
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_收费_实收金额"), "");
    EXPECT_EQ(shown("编辑框EX_收费_应收金额"), "186.80");
}

// 赵丽华's sheet: a click on a line's tick box toggles it as a click elsewhere on the line does; 甘草, which she brings
// herself, is never ticked, wherever its line is clicked, and the notice says why.
TEST_F(DeskRecordScreen, EveryClickTogglesALineAndASelfSuppliedHerbIsNeverTicked)
{
    ChargePage& c = charge();
    openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 7);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = c.chargeDetailGrid;
    ASSERT_EQ(GridInspector::ElementText(grid, 8, 7, 0), Text("自备"));
    const struct
    {
        int row;
        int column;
        int ticked;
    } clicks[] = {{3, 0, 0}, {3, 0, 1}, {3, 2, 0}, {3, 0, 1}, {1, 0, 0}, {1, 4, 1}, {8, 0, 0}, {8, 2, 0}, {8, 0, 0}};
    for (const auto& click : clicks) {
        SCOPED_TRACE("row " + std::to_string(click.row) + ", column " + std::to_string(click.column));
        clickElement(grid, click.row, click.column, 0, "滚动布局框EX_收费_中间布局");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(GridInspector::ElementState(grid, click.row, 0, 0), click.ticked);
        if (click.row == 8) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return !noticesOver("需要患者自备的药品，无法选中进行收费！", "高级表格EX_收费_收费明细").empty();
                },
                2000));
        }
    }
    shot("charge-ticks");
}
