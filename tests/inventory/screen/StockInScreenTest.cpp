/*
 * Drives the main window from login to a filled stock-in receipt and checks the total, the
 * window's place and the drawn rows. The fixture supplies the window and the clinic; the class
 * adds a way to hand a key to an edit box and a way to enter one receipt line. Each stage waits
 * for its grid to fill before the next begins, since the answers arrive while the event loop runs.
 */
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "inventory/InventoryPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// The real program on the real screen against the scripted clinic: a person logs in, opens the inventory page's
// stock-in window and enters three drugs with their quantities and prices. The picture is kept as
// <size>-...-stock-in.png.

namespace {

constexpr const char* kOwner = "13800138000";

class StockInScreen : public ScreenClinicFixture
{
protected:
    InventoryPage& page() const { return PageOf<InventoryPage>(*window); }

    // Hands the key event straight to the window's dispatcher, so no Qt key event is sent; the key
    // code travels as the third value.
    void press(ExuiControl& box, int32_t virtualKey)
    {
        ControlEventArgs args;
        args.values = {0, 0, virtualKey, 0, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::EditBoxKeyDown, &box, args);
    }

    void enterLine(const char* searched, const char* quantity, const char* price)
    {
        StockInPart& s = page().stockIn;
        // The count includes the header row, so an empty receipt gives 1 and the first line makes
        // it 2.
        const int32_t before = s.stockInGrid.GetItemCount();
        s.stockInSearchEdit.SetFocus();
        ExuiTestDriver::TypeCommitted(s.stockInSearchEdit, Text(searched));
        // At least 2 means the header and one drug found. SearchAnswered is asked as well, because
        // rows of an earlier search could satisfy the count alone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered() && s.stockInSearchGrid.GetItemCount() >= 2; },
                                    lookUpPromisedMs()));
        press(s.stockInSearchEdit, 13);
        ASSERT_EQ(s.stockInGrid.GetItemCount(), before + 1);
        // One edit box serves both cells: Enter after the quantity moves on to the price, so the
        // order of these steps matters.
        ExuiTestDriver::TypeCommitted(s.receiptCellEdit, Text(quantity));
        press(s.receiptCellEdit, 13);
        ExuiTestDriver::TypeCommitted(s.receiptCellEdit, Text(price));
        press(s.receiptCellEdit, 13);
    }
};

} // namespace

TEST_F(StockInScreen, ThreeLinesWithTheirAmountsAndTotals)
{
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("按钮EX_登录账号")) != 0; }, lookUpPromisedMs()));
    logInBySms(kOwner);
    // An ASSERT that fails inside a helper leaves only that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());

    window->mainNavBar.ChooseButton(6);
    // 51 rows are the header and fifty drugs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page().drugCatalogueGrid.GetItemCount() == 51 && !page().drugCatalogueGrid.GetDisabled(); },
        lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_库存_药品_操作_建档").center());
    shot("catalogue");
    clickAt(onScreen("按钮EX_库存_药品_操作_建档").center());
    page().inventorySubNavBar.ChooseButton(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().receiptListGrid.GetItemCount() == 4; }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_库存_入库_操作_采购入库").center());
    ASSERT_TRUE(page().stockIn.stockInWindow.GetVisual());

    enterLine("HQ", "1000", "30");
    enterLine("DG", "200", "12.5");
    enterLine("GC", "100", "12");
    page().stockIn.receivingClerkCombo.SetAttribute(ComboBoxEx::kText, Text("陈立新"));
    page().stockIn.checkingClerkCombo.SetAttribute(ComboBoxEx::kText, Text("沈济仁"));
    page().stockIn.deliveryNoteEdit.SetAttribute(EditBoxEx::kText, Text("SH20261217001"));
    page().stockIn.orderRemarkEdit.SetAttribute(EditBoxEx::kText, Text("月度补货"));
    // Quantities are in grams and prices per kilogram: 1000 × 30 / 1000 = 30.00, 200 × 12.5 / 1000
    // = 2.50 and 100 × 12 / 1000 = 1.20, together 33.70.
    EXPECT_EQ(page().stockIn.receiptTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("入库单总金额：33.70 元"));

    // Centred on the screen the pages are laid out from.
    EXPECT_EQ(page().stockIn.stockInWindow.GetLeft(), (screenWidth - 1180) / 2);
    const QImage picture = shot("stock-in");
    // Three drawn lines below the header: the grid's white rows reach 160 pixels down the scroll box.
    const QRect lines = onScreen("高级表格EX_库存_入库_入库表单");
    EXPECT_EQ(lines.height(), 160);
    // Blank rows would have the right height too; the dark pixels show that text was drawn in
    // them.
    EXPECT_GT(ScreenShots::CountPixels(picture, lines, [](QRgb px) { return ScreenShots::Dark(px); }), 200);
}
