/*
 * Exercises the main window's handling of page controls and of its own resize, through real clicks
 * and wheel events where possible and through directly served events where a case cannot be
 * clicked. The tests bring the controls into a known state, raise the event and read the controls
 * back. Several of them first set a value the handler would have to change, so that doing nothing
 * and doing the wrong thing can be told apart. A served event that does not concern the window is
 * expected to return 0 and leave the controls alone.
 */
#include "charge/ChargePage.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "home/HomePage.h"
#include "inventory/InventoryPage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

namespace {

using W = MainWindow;

// The main window's own handling of a few page controls, and its resize, on the created window.
class MainWindowControlsTest : public MainWindowFixture
{
protected:
    void showPage(int32_t page) { SetAttribute_TabPanelEx(window->pageContainer, TabPanelEx::kCurrentPage, page); }

    // The popups that a click on the form closes. The pointers are borrowed from the outpatient
    // page and are good only as long as the window.
    std::vector<ExuiControl*> popupPanels()
    {
        return {&PageOf<OutpatientPage>(*window).prescription.decoctionPanel,
                &PageOf<OutpatientPage>(*window).prescription.herbPickerGrid,
                &PageOf<OutpatientPage>(*window).form.addressPickerGrid,
                &PageOf<OutpatientPage>(*window).fees.itemPickerGrid,
                &PageOf<OutpatientPage>(*window).form.symptomPickPanel};
    }

    // A click on the consultation form's own body, where no control of the form lies.
    void clickFormBody()
    {
        auto* area = static_cast<QScrollArea*>(PageOf<OutpatientPage>(*window).outpatientScrollBox.Widget());
        QWidget* body = area->widget();
        // Two pixels in from the top right corner: a body 800 wide is clicked at (798, 2). The
        // check below makes sure that no child lies there, since a child would make this a click
        // on something other than the bare body.
        const QPoint free(body->width() - 2, 2);
        ASSERT_EQ(body->childAt(free), nullptr);
        QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, free);
    }

    // The amount goes in as the vertical angle delta, where 120 is one notch of an ordinary wheel.
    // sendEvent returns after delivery, so a caller can read the scroll position at once.
    void wheelOn(ExuiControl& control, int amount)
    {
        QWidget* widget = control.Widget();
        QWheelEvent wheel(QPointF(5, 5),
                          widget->mapToGlobal(QPointF(5, 5)),
                          QPoint(),
                          QPoint(0, amount),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(widget, &wheel);
    }
};

TEST_F(MainWindowControlsTest, ThePricingMethodEnablesOrDisablesTheRetailPrice)
{
    open();
    showPage(6);
    ExuiControl* form = window->Find(Text("分组框EX_库存_药品_新增药品窗口"));
    ASSERT_NE(form, nullptr);
    ControlSetVisual(*form, 1);
    // A click needs the radio on screen, which takes both the page and the form within it to be
    // shown.
    ASSERT_TRUE(ExuiInspector::IsOnScreen(PageOf<InventoryPage>(*window).markupPriceRadio));
    EXPECT_EQ(ExuiInspector::TextOf(PageOf<InventoryPage>(*window).fixedPriceRadio), Text("固定售价"));
    EXPECT_EQ(ExuiInspector::TextOf(PageOf<InventoryPage>(*window).markupPriceRadio), Text("进价加成    倍数"));

    ExuiTestDriver::Click(PageOf<InventoryPage>(*window).markupPriceRadio);
    EXPECT_EQ(ExuiInspector::Current(PageOf<InventoryPage>(*window).markupPriceRadio), 1);
    EXPECT_EQ(ControlGetDisabled(PageOf<InventoryPage>(*window).pricingValueBox), 1);
    ExuiTestDriver::Click(PageOf<InventoryPage>(*window).fixedPriceRadio);
    EXPECT_EQ(ExuiInspector::Current(PageOf<InventoryPage>(*window).markupPriceRadio), 0);
    EXPECT_EQ(ControlGetDisabled(PageOf<InventoryPage>(*window).pricingValueBox), 0);

    // A radio that was not selected by the event, or another radio, changes nothing.
    ControlEventArgs cleared;
    // A first value of 0 reports a radio that lost its selection; 1, used further down, reports
    // one that gained it.
    cleared.values[0] = 0;
    EXPECT_EQ(window->ServeControlEvent(
                  ControlEventKind::RadioBoxChecked, &PageOf<InventoryPage>(*window).markupPriceRadio, cleared),
              0);
    EXPECT_EQ(ControlGetDisabled(PageOf<InventoryPage>(*window).pricingValueBox), 0);
    // Disabled by hand first: the fixed price radio enables the box when selected, so on a box
    // already enabled a wrong reaction to the cleared event would not show.
    ControlSetDisabled(PageOf<InventoryPage>(*window).pricingValueBox, 1);
    EXPECT_EQ(window->ServeControlEvent(
                  ControlEventKind::RadioBoxChecked, &PageOf<InventoryPage>(*window).fixedPriceRadio, cleared),
              0);
    EXPECT_EQ(ControlGetDisabled(PageOf<InventoryPage>(*window).pricingValueBox), 1);
    // This radio belongs to no page, so even a selected event from it must leave the box as it is.
    RadioBoxEx other;
    ControlEventArgs selected;
    selected.values[0] = 1;
    EXPECT_EQ(window->ServeControlEvent(ControlEventKind::RadioBoxChecked, &other, selected), 0);
    EXPECT_EQ(ControlGetDisabled(PageOf<InventoryPage>(*window).pricingValueBox), 1);
}

TEST_F(MainWindowControlsTest, TheCoverRelaysTheWheelToTheConsultationForm)
{
    open();
    showPage(1);
    ControlSetVisual(PageOf<OutpatientPage>(*window).outpatientHintLabel, 0);
    // A form taller than its box, so that it can scroll.
    ControlSetHeight(PageOf<OutpatientPage>(*window).prescription.prescriptionGrid, 2000);
    ControlSetVisual(PageOf<OutpatientPage>(*window).scrollRelayPanel, 1);
    ASSERT_EQ(PageOf<OutpatientPage>(*window).outpatientScrollBox.ScrollPosition(), 0);

    // Towards the user (negative) scrolls the form down by the same amount.
    wheelOn(PageOf<OutpatientPage>(*window).scrollRelayPanel, -120);
    // The position moves by the amount with its sign turned: 0 + 120 = 120, then 120 + 240 = 360,
    // then 360 - 120 = 240.
    EXPECT_EQ(PageOf<OutpatientPage>(*window).outpatientScrollBox.ScrollPosition(), 120);
    wheelOn(PageOf<OutpatientPage>(*window).scrollRelayPanel, -240);
    EXPECT_EQ(PageOf<OutpatientPage>(*window).outpatientScrollBox.ScrollPosition(), 360);
    wheelOn(PageOf<OutpatientPage>(*window).scrollRelayPanel, 120);
    EXPECT_EQ(PageOf<OutpatientPage>(*window).outpatientScrollBox.ScrollPosition(), 240);

    // Another filter panel relays nothing.
    ControlEventArgs wheel;
    // The same -120 that scrolled the form above, now served as coming from a panel of the home
    // page.
    wheel.values[2] = -120;
    EXPECT_EQ(window->ServeControlEvent(
                  ControlEventKind::FilterPanelValue, &PageOf<HomePage>(*window).wechatBindDimPanel, wheel),
              0);
    EXPECT_EQ(PageOf<OutpatientPage>(*window).outpatientScrollBox.ScrollPosition(), 240);
}

TEST_F(MainWindowControlsTest, AClickOnTheConsultationFormClosesItsPopupsOnlyWhileAVisitIsOpen)
{
    open();
    struct Case
    {
        const char* name;
        int32_t page;
        int32_t loggedIn;
        int32_t hintShown;
        bool closes;
    };
    // The first case meets the three conditions: page 1 in front, logged in and the hint hidden.
    // Each of the others breaks just one of them, so a failure names the condition that is not
    // being checked.
    const Case cases[] = {
        {"visit open", 1, 1, 0, true},
        {"not logged in", 1, 0, 0, false},
        {"another page", 2, 1, 0, false},
        {"no visit open", 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts again from page 1 with the hint hidden and the popups open, because
        // the round before may have closed them or left another page in front. The case's own
        // state is set only after that, and the click comes last.
        showPage(1);
        ControlSetVisual(PageOf<OutpatientPage>(*window).outpatientHintLabel, 0);
        for (ExuiControl* panel : popupPanels()) {
            ControlSetVisual(*panel, 1);
        }
        LoginSession::loggedIn = c.loggedIn;
        ControlSetVisual(PageOf<OutpatientPage>(*window).outpatientHintLabel, c.hintShown);
        showPage(c.page);
        // The click is sent straight to the form's widget, whichever page is in front, so what
        // decides is the handler's own check.
        clickFormBody();
        for (ExuiControl* panel : popupPanels()) {
            SCOPED_TRACE(panel->LayoutName().ToUtf8());
            EXPECT_EQ(ControlGetVisual(*panel), c.closes ? 0 : 1);
        }
    }

    // Only the outpatient form's body closes them.
    for (ExuiControl* panel : popupPanels()) {
        ControlSetVisual(*panel, 1);
    }
    LoginSession::loggedIn = 1;
    ControlSetVisual(PageOf<OutpatientPage>(*window).outpatientHintLabel, 0);
    showPage(1);
    // The conditions for closing now hold, and only the source differs: the scroll box of the
    // charge page.
    EXPECT_EQ(window->ServeControlEvent(
                  ControlEventKind::ScrollBoxOwnEvent, &PageOf<ChargePage>(*window).checkoutScrollBox, {}),
              0);
    for (ExuiControl* panel : popupPanels()) {
        EXPECT_EQ(ControlGetVisual(*panel), 1);
    }
}

TEST_F(MainWindowControlsTest, AResizeFollowsTheScreenAndLaysOutOnlyTheCurrentPageAgain)
{
    open();
    // Changed after the window is open, so the resize handler has to take the new size from these
    // globals.
    screenWidth = 1500;
    screenHeight = 900;
    struct Case
    {
        int32_t page;
        bool homeLaidOut;
    };
    for (const Case c : {Case{0, true}, Case{2, false}, Case{3, false}, Case{5, false}}) {
        SCOPED_TRACE(c.page);
        showPage(c.page);
        // Spoils the bar's place and gives three controls a width of 10. A control that the resize
        // lays out again returns to the screen's width, while one it passes over keeps the 10.
        ControlSetRect(window->mainNavBar, 40, 80, 300, 40);
        ControlSetWidth(PageOf<HomePage>(*window).homeBrowser, 10);
        ControlSetWidth(PageOf<PatientsPage>(*window).patientsSubNavBar, 10);
        ControlSetWidth(PageOf<InventoryPage>(*window).inventorySubNavBar, 10);
        // The window's size message, as the kit raises it; its size is not used.
        ASSERT_TRUE(window->mainWindowBox.Window(ExuiWindowEvent::kResized)
                        .Deliver(&window->mainWindowBox, nullptr, ExuiWindowEvent::kMessageSize, 0, 0));

        EXPECT_EQ(ControlGetLeft(window->mainNavBar), 0);
        EXPECT_EQ(ControlGetWidth(window->mainNavBar), 1500);
        EXPECT_EQ(ControlGetLeft(window->pageContainer), 0);
        EXPECT_EQ(ControlGetTop(window->pageContainer), 80);
        EXPECT_EQ(ControlGetWidth(window->pageContainer), 1500);
        // With a screen height of 900 this comes to 780.
        EXPECT_EQ(ControlGetHeight(window->pageContainer), 900 - 40 - 80);
        // The sub-navigation bars of the patients and inventory pages follow the screen whichever
        // page is current.
        EXPECT_EQ(ControlGetWidth(PageOf<PatientsPage>(*window).patientsSubNavBar), 1500);
        EXPECT_EQ(ControlGetWidth(PageOf<InventoryPage>(*window).inventorySubNavBar), 1500);
        // The home browser tells whether the home page was laid out: 1500 on page 0, still 10 on
        // pages 2, 3 and 5.
        EXPECT_EQ(ControlGetWidth(PageOf<HomePage>(*window).homeBrowser), c.homeLaidOut ? 1500 : 10);
        EXPECT_EQ(ExuiInspector::Current(window->pageContainer), c.page);
    }
}

} // namespace
