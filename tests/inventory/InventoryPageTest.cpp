/*
 * Raises control events on a real main window, reads the requests that reach the loopback server
 * and sends back hand-written replies. A test notes the server's frame count before it acts and
 * searches from there, so an earlier request of the same type cannot pass for the new one. Replies
 * take effect some time after they are sent, so a test waits for a visible change before it checks
 * the rest. The login flag and the open notices are global and outlive a single step, which is why
 * the flag is cleared and notices are compared with an earlier count or read from the newest.
 */
#include "inventory/InventoryPage.h"

#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "inventory/PurchasingPage.h"
#include "shell/MainWindow.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The inventory and purchasing pages against the loopback server, which answers only what a test sends: the
// requests the pages send, and what they do with replies that fail or never come.

namespace {

using ExuiTestDriver::WaitFor;

// Gives each test a connected, logged-in window, with helpers to raise a click, find a request and
// send a reply.
class InventoryPageTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openConnected();
        // Set once the window is connected. The flag is static, so without the reset in TearDown
        // it would carry over into the next test of the same process.
        LoginSession::loggedIn = 1;
    }

    void TearDown() override
    {
        LoginSession::loggedIn = 0;
        MainWindowFixture::TearDown();
    }

    InventoryPage& page() const { return PageOf<InventoryPage>(*window); }

    // The next request of `type` the server receives from frame `from` on.
    std::optional<JsonObject> request(const std::string& type, size_t from)
    {
        // Frames of other types are passed over but stay in the server's list, so a second search
        // from the same index finds the same request again. The wait starts afresh for each frame;
        // when one does not come, the result is empty and the caller has to check it before
        // reading.
        for (size_t seen = from;; ++seen) {
            if (!server.WaitForFrameCount(seen + 1)) {
                return std::nullopt;
            }
            const LoopbackServer::Frame frame = server.Frames()[seen];
            if (TypeOfFrame(frame) == type) {
                JsonObject message;
                message.Parse(Text::FromUtf8(frame.json));
                return message;
            }
        }
    }

    static std::string member(const JsonObject& message, const char* key) { return message.GetString(key).ToUtf8(); }

    // A button's click as the kit raises it.
    void click(ExuiControl& button)
    {
        // The event goes straight to the window with default arguments, so neither a mouse
        // position nor a shown button is needed.
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &button, ControlEventArgs());
    }

    // A failed send is recorded as a failure, but ASSERT_TRUE leaves just this helper: the calling
    // test goes on to its next wait.
    void reply(const std::string& json) { ASSERT_TRUE(server.SendJson(json)); }
};

} // namespace

// Follows one window through the list's life: shown, answered, turned to page 3, refused, then
// left by tab and by page. The steps build on each other, as the page chosen midway is the one the
// later requests must carry.
TEST_F(InventoryPageTest, ThePagesAskForTheirListsAsTheyAreShown)
{
    size_t from = server.FrameCount();
    window->mainNavBar.ChooseButton(6);
    EXPECT_EQ(window->CurrentPage(), 6);
    std::optional<JsonObject> sent = request("outpatient_6001", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "p"), "1");
    EXPECT_EQ(member(*sent, "sort"), "ASC");
    EXPECT_EQ(member(*sent, "sort_name"), "");
    EXPECT_EQ(member(*sent, "search"), "");
    // The grid is disabled from the request until its answer, so the waits below take its release
    // as the sign that the reply was handled.
    EXPECT_TRUE(page().drugCatalogueGrid.GetDisabled());
    EXPECT_EQ(page().drugListPage, 1);

    // Fifty drugs of a hundred and twenty: three pages, the list released.
    std::string rows;
    for (int i = 1; i <= 50; ++i) {
        // The raw strings keep their backslashes, because the rows travel as JSON text inside the
        // reply's data string. Unescaped, a row reads {"herbid":"H1","name":"药1"} and ends with a
        // line break. The break after the fiftieth row must not add an empty one.
        rows += R"({\"herbid\":\"H)" + std::to_string(i) + R"(\",\"name\":\"药)" + std::to_string(i) + R"(\"}\r\n)";
    }
    // Page holds the number of drugs in the whole catalogue, not a page number: 120 drugs at 50 to
    // a page need 3 pages.
    reply(R"({"type":"outpatient_6001","state":"1","Page":"120","data":")" + rows + R"("})");
    ASSERT_TRUE(WaitFor([&] { return !page().drugCatalogueGrid.GetDisabled(); }));
    // The count includes item 0, which stays even when the list is empty, so fifty drugs make 51
    // and the first drug is item 1.
    EXPECT_EQ(page().drugCatalogueGrid.GetItemCount(), 51);
    EXPECT_EQ(page().drugPager.GetAttribute(PageNavigBarEx::kPageCount).ToInt(), 3);

    // The pager asks for the chosen page; a failed reply empties the list but keeps the page count.
    from = server.FrameCount();
    page().drugPager.ChoosePage(3);
    sent = request("outpatient_6001", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "p"), "3");
    reply(R"({"type":"outpatient_6001","state":"0","Page":"120","data":""})");
    ASSERT_TRUE(WaitFor([&] { return !page().drugCatalogueGrid.GetDisabled(); }));
    EXPECT_EQ(page().drugCatalogueGrid.GetItemCount(), 1);
    // The refused request still leaves the pager on page 3, which the requests further down rely
    // on.
    EXPECT_EQ(page().drugPager.GetAttribute(PageNavigBarEx::kCurrentPage).ToInt(), 3);
    EXPECT_FALSE(page().drugListLoadingPicture.GetVisual());

    // The receipts' tab asks for its list; the page shown again asks for the page last shown.
    from = server.FrameCount();
    page().inventorySubNavBar.ChooseButton(1);
    EXPECT_EQ(page().inventorySubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt(), 1);
    sent = request("outpatient_6008", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "p"), "1");
    reply(R"({"type":"outpatient_6008","state":"1","Page":"0","data":""})");
    ASSERT_TRUE(WaitFor([&] { return !page().receiptListGrid.GetDisabled(); }));
    // Back on the catalogue's tab, which asks again for its page; once that is answered, the page left and
    // shown again asks for the same page.
    from = server.FrameCount();
    page().inventorySubNavBar.ChooseButton(0);
    sent = request("outpatient_6001", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "p"), "3");
    reply(R"({"type":"outpatient_6001","state":"1","Page":"120","data":""})");
    ASSERT_TRUE(WaitFor([&] { return !page().drugCatalogueGrid.GetDisabled(); }));
    // Counted before the page is left, so the request sent on the way back cannot slip in ahead of
    // the count.
    from = server.FrameCount();
    window->mainNavBar.ChooseButton(7);
    EXPECT_EQ(window->CurrentPage(), 7);
    window->mainNavBar.ChooseButton(6);
    sent = request("outpatient_6001", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "p"), "3");
}

// Neither request is answered here, so the lost connection alone has to release the list.
TEST_F(InventoryPageTest, AListLeftLoadingIsReleasedWhenTheConnectionDrops)
{
    window->mainNavBar.ChooseButton(6);
    click(page().queryAllButton);
    ASSERT_TRUE(page().drugCatalogueGrid.GetDisabled());
    ASSERT_TRUE(page().drugListLoadingPicture.GetVisual());
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !page().drugCatalogueGrid.GetDisabled(); }, 5000));
    EXPECT_FALSE(page().drugListLoadingPicture.GetVisual());
    // Anything but zero would mean an update lock taken for loading was never given back, though
    // the grid is enabled again.
    EXPECT_EQ(page().drugCatalogueGrid.LockCount(), 0);
}

// A receipt's detail whose header or a line names another receipt than the one opened fills nothing, whichever
// request it came for: the window steps aside and says the receipt was not read, and opened again it shows its own.
TEST_F(InventoryPageTest, AReceiptDetailNamingAnotherReceiptFillsNothing)
{
    size_t from = server.FrameCount();
    window->mainNavBar.ChooseButton(6);
    ASSERT_TRUE(request("outpatient_6001", from).has_value());
    reply(R"({"type":"outpatient_6001","state":"1","Page":"0","data":""})");
    from = server.FrameCount();
    page().inventorySubNavBar.ChooseButton(1);
    ASSERT_TRUE(request("outpatient_6008", from).has_value());
    // Both receipts are in the list, so the R2 named by the wrong details below is a receipt that
    // exists, not an unknown number.
    reply(R"({"type":"outpatient_6008","state":"1","Page":"2","data":"{\"purchase_receipt_ID\":\"R1\"}\r\n)"
          R"({\"purchase_receipt_ID\":\"R2\"}"})");
    AdvancedGridEx& list = page().receiptListGrid;
    // Two receipts and item 0 make three.
    ASSERT_TRUE(WaitFor([&] { return list.GetItemCount() == 3 && !list.GetDisabled(); }));
    // Double-clicks the first receipt and checks that its detail is asked for by R1. The frame
    // count is taken anew on each call, as the lambda runs three times and would otherwise find
    // the first request again. Its assertions leave the lambda, not the test.
    const auto open = [&] {
        from = server.FrameCount();
        ControlEventArgs args;
        // A double-click carries its code as the fourth value, while the element click in the edit
        // test carries it as the first.
        args.values = {1, 1, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridItemDoubleClicked, &list, args);
        const std::optional<JsonObject> sent = request("outpatient_6009", from);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(member(*sent, "id"), "R1");
    };
    // In each case just one of the two, header or line, carries an identifier, so the check of the
    // header and the check of the line are tried separately.
    const struct
    {
        const char* name;
        const char* data;
    } cases[] = {
        {"TheHeaderNamesAnother",
         R"({\"id\":\"R2\",\"Supplier\":\"别家\",\"delivery_note_number\":\"SH2\"}\r\n{\"name\":\"白术\"})"},
        {"ALineNamesAnother",
         R"({\"Supplier\":\"别家\",\"delivery_note_number\":\"SH2\"}\r\n{\"id\":\"R2\",\"name\":\"白术\"})"},
    };
    InventoryPage& p = page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // The window opens before the detail arrives, so a refused detail has to close it again.
        ASSERT_TRUE(p.receiptDetailWindow.GetVisual());
        reply(std::string(R"({"type":"outpatient_6009","state":"1","data":")") + c.data + R"("})");
        ASSERT_TRUE(WaitFor([&] { return !p.receiptDetailWindow.GetVisual(); }));
        EXPECT_FALSE(p.inventoryCover.GetVisual());
        // The boxes are read although the window is hidden: text filled in before the refusal
        // would still stand there at the next opening.
        EXPECT_EQ(p.detailSupplierCombo.GetAttribute(ComboBoxEx::kText).ToText(), Text());
        EXPECT_EQ(p.detailDeliveryNoteEdit.GetAttribute(EditBoxEx::kText).ToText(), Text());
        EXPECT_EQ(p.receiptDetailGrid.GetElementContent(1, 1, 0, 4).ToUtf8(), "");
        ASSERT_FALSE(Notification::Open().empty());
        // The newest notice names R1, the receipt that was asked for, not the R2 found in the
        // reply.
        EXPECT_EQ(Notification::Open().back().text.ToUtf8(), "没有读到入库单 R1 的详情，请再双击一次。");
    }
    // The same receipt for the third time, now with R1 in both header and line: two refusals must
    // not keep a proper detail from being shown.
    open();
    reply(R"({"type":"outpatient_6009","state":"1","data":"{\"id\":\"R1\",\"Supplier\":\"亳州\"}\r\n)"
          R"({\"id\":\"R1\",\"name\":\"黄芪\"}"})");
    ASSERT_TRUE(
        WaitFor([&] { return p.detailSupplierCombo.GetAttribute(ComboBoxEx::kText).ToText() == Text("亳州"); }));
    EXPECT_TRUE(p.receiptDetailWindow.GetVisual());
    ASSERT_EQ(p.receiptDetailGrid.GetItemCount(), 2);
    EXPECT_EQ(p.receiptDetailGrid.GetElementContent(1, 1, 0, 4).ToUtf8(), "黄芪");
}

// The duplicate mark answers the name and origin the form holds: a check typed while another is on its way waits for
// its answer, which marks nothing, and a check whose connection ends leaves no mark of an earlier text.
TEST_F(InventoryPageTest, TheDuplicateMarkAnswersTheNameAndOriginTheFormHolds)
{
    size_t from = server.FrameCount();
    window->mainNavBar.ChooseButton(6);
    ASSERT_TRUE(request("outpatient_6001", from).has_value());
    reply(R"({"type":"outpatient_6001","state":"1","Page":"0","data":""})");
    DrugFormPart& form = page().drugForm;
    click(page().newDrugButton);
    ASSERT_TRUE(form.drugFormWindow.GetVisual());

    from = server.FrameCount();
    // Committing the name sends a check at once, with the origin still empty.
    ExuiTestDriver::TypeCommitted(form.drugNameEdit, Text("黄芪"));
    std::optional<JsonObject> sent = request("outpatient_6002", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "origin"), "");
    ExuiTestDriver::TypeCommitted(form.drugOriginEdit, Text("甘肃陇西"));
    // Counted after the origin is typed. The second check must not have left yet, so the search
    // from here finds that one and not the first.
    from = server.FrameCount();
    // The name alone is a duplicate; the form holds an origin by now, so the answer marks nothing, and the check of
    // both leaves in its turn.
    EXPECT_EQ(CountOfType(server, "outpatient_6002"), 1u);
    // State 0 means the drug exists already: the same answer to the second check raises the mark
    // below.
    reply(R"({"type":"outpatient_6002","state":"0"})");
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_6002") == 2; }));
    sent = request("outpatient_6002", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "name"), "黄芪");
    EXPECT_EQ(member(*sent, "origin"), "甘肃陇西");
    // The second check leaves only once the first answer is handled, so its arrival proves that
    // the mark stayed hidden and is not merely late.
    EXPECT_FALSE(form.duplicateLabel.GetVisual());
    reply(R"({"type":"outpatient_6002","state":"0"})");
    ASSERT_TRUE(WaitFor([&] { return form.duplicateLabel.GetVisual(); }));

    from = server.FrameCount();
    // The mark of the previous text is still up when this third check leaves. No answer is sent,
    // so the dropped connection has to take the mark down.
    ExuiTestDriver::TypeCommitted(form.drugOriginEdit, Text("县"));
    ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_6002") == 3; }));
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !form.duplicateLabel.GetVisual(); }, 5000));
}

TEST_F(InventoryPageTest, AnEditWhoseDrugDoesNotArriveClosesTheFormInsteadOfAddingIt)
{
    size_t from = server.FrameCount();
    window->mainNavBar.ChooseButton(6);
    ASSERT_TRUE(request("outpatient_6001", from).has_value());
    reply(R"({"type":"outpatient_6001","state":"1","Page":"1","data":"{\"herbid\":\"H0001\",\"name\":\"黄芪\"}"})");
    ASSERT_TRUE(WaitFor([&] { return page().drugCatalogueGrid.GetItemCount() == 2; }));

    from = server.FrameCount();
    ControlEventArgs args;
    // Clicks in the actions column of item 1, the one drug in the list.
    args.values = {AdvancedGridEx::kElementClickCode, 1, InventoryPage::kActionsColumn, 1, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::GridElementClicked, &page().drugCatalogueGrid, args);
    DrugFormPart& form = page().drugForm;
    EXPECT_TRUE(form.drugFormWindow.GetVisual());
    EXPECT_EQ(form.drugSaveButton.GetAttribute(ButtonEx::kCaption).ToText(), Text("修改保存"));
    // The button stays disabled until the drug is loaded. The click below raises its event on the
    // window all the same, so the save has to be refused there too.
    EXPECT_TRUE(form.drugSaveButton.GetDisabled());
    const std::optional<JsonObject> sent = request("outpatient_6006", from);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(member(*sent, "herbid"), "H0001");
    // A save clicked before the drug arrived sends nothing.
    click(form.drugSaveButton);
    // State 0 brings no drug. A form left open now would hold no loaded drug to change, and a save
    // could pass for a new one.
    reply(R"({"type":"outpatient_6006","state":"0"})");
    ASSERT_TRUE(WaitFor([&] { return !form.drugFormWindow.GetVisual(); }));
    EXPECT_FALSE(page().inventoryCover.GetVisual());
    // Counted over the whole test, after the reply was handled: neither a new drug (6000) nor a
    // change (6007) was sent.
    EXPECT_EQ(CountOfType(server, "outpatient_6000"), 0u);
    EXPECT_EQ(CountOfType(server, "outpatient_6007"), 0u);
}

// Answers to drug changes the form did not send, and whose result nobody was told is unknown, change and tell nothing:
// no catalogue is asked for, no notice is shown.
TEST_F(InventoryPageTest, AChangeAnsweredThatTheFormDidNotSendTellsAndAsksNothing)
{
    size_t from = server.FrameCount();
    window->mainNavBar.ChooseButton(6);
    ASSERT_TRUE(request("outpatient_6001", from).has_value());
    reply(R"({"type":"outpatient_6001","state":"1","Page":"0","data":""})");
    ASSERT_TRUE(WaitFor([&] { return !page().drugCatalogueGrid.GetDisabled(); }));
    // Notices from earlier steps may still be open, so the count is compared with this one instead
    // of zero.
    const size_t notices = Notification::Open().size();
    for (const char* state : {"1", "0"}) {
        SCOPED_TRACE(state);
        const size_t before = server.FrameCount();
        // Sent past the form, so the connection has a change on its way that the form knows
        // nothing of.
        Request_outpatient_6007(Text("{}"));
        ASSERT_TRUE(server.WaitForFrameCount(before + 1));
        // Makes sure the request is on record before it is answered; otherwise the wait for its
        // end below would pass at once and prove nothing.
        ASSERT_TRUE(RequestsInFlight::OnTheConnection().OnItsWay("outpatient_6007", 0));
        // Taken after the test's own request, so any frame beyond this count was caused by the
        // answer.
        from = server.FrameCount();
        reply(std::string(R"({"type":"outpatient_6007","state":")") + state + R"("})");
        ASSERT_TRUE(WaitFor([] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_6007", 0); }));
        // Something that must not happen cannot be waited for, so the event loop runs 300 ms in
        // which a stray request or notice would show up.
        QTest::qWait(300);
        EXPECT_EQ(server.FrameCount(), from) << "the answer asked the clinic for something";
        EXPECT_EQ(Notification::Open().size(), notices) << "the answer told something";
    }
}

TEST_F(InventoryPageTest, AnEmptyReceiptIsRefusedAndThePurchasingSearchFindsNothing)
{
    window->mainNavBar.ChooseButton(6);
    click(page().stockInOpenButton);
    click(page().stockIn.bookButton);
    EXPECT_EQ(CountOfType(server, "outpatient_6004"), 0u);
    // 40 is the height of item 0 alone, as no line was entered; the resizing test expects 80 with
    // one line.
    EXPECT_EQ(page().stockIn.stockInGrid.GetHeight(), 40);

    window->mainNavBar.ChooseButton(7);
    PurchasingPage& purchasing = PageOf<PurchasingPage>(*window);
    // Half the screen wide and starting at a quarter, the box is centred: on a screen of 1920 it
    // runs from 480 to 1440.
    EXPECT_EQ(purchasing.goodsSearchEdit.GetWidth(), screenWidth / 2);
    EXPECT_EQ(purchasing.goodsSearchEdit.GetLeft(), screenWidth / 4);
    EXPECT_EQ(purchasing.purchasingTopBar.GetWidth(), screenWidth);
    Text shown;
    // Answers the box in the user's place, so the click returns without waiting for anybody. Title
    // and text are joined so that one comparison covers both.
    MessageBox::SetTestAnswerer([&](const Text& title, const Text& text, const TextArray&) {
        shown = title + Text("|") + text;
        return 0;
    });
    click(purchasing.goodsSearchButton);
    // The answerer refers to a local variable, so it has to be removed before the test ends, or a
    // later box would write to a variable that is gone.
    MessageBox::SetTestAnswerer(nullptr);
    EXPECT_EQ(shown, Text("采购搜索|抱歉，没有搜索到商品！"));
}

TEST_F(InventoryPageTest, ResizingKeepsTheLinesBeingEnteredAndTheirTotals)
{
    window->mainNavBar.ChooseButton(6);
    click(page().stockInOpenButton);
    StockInPart& s = page().stockIn;
    s.stockInGrid.LockUpdate();
    s.AddReceiptHerbRow(Text(R"({"herbid":"H0001","name":"黄芪","stock_quantity":"500","purchase_price":"0.02",)"
                             R"("pricing_method":"进价加成","markup_percentage":"1.5","sale_unit":"g"})"));
    // The added line becomes the one the cell's edit box works on; the texts entered below go to
    // it.
    ASSERT_EQ(s.actionRow, 1);
    s.receiptCellEdit.SetAttribute(EditBoxEx::kText, Text("100"));
    ControlEventArgs enter;
    // 13 is the key code of Enter, which takes over the typed cell.
    enter.values = {0, 0, 13, 0, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::EditBoxKeyDown, &s.receiptCellEdit, enter);
    // The same edit box serves the next cell after Enter: 100 was the quantity, 25 is the price
    // per thousand grams.
    s.receiptCellEdit.SetAttribute(EditBoxEx::kText, Text("25"));
    window->ServeControlEvent(ControlEventKind::EditBoxKeyDown, &s.receiptCellEdit, enter);
    const auto cell = [&](int32_t column) { return s.stockInGrid.GetElementContent(1, column, 0, 4).ToUtf8(); };
    // 25 per thousand grams is 0.025 per gram, and 100 grams of it come to 2.50.
    EXPECT_EQ(cell(StockInPart::kAmount), "2.50");
    // The figure agrees with a cost averaged over old and new stock: 500 g at 0.02 and 100 g at
    // 0.025 cost 12.50, which is 0.020833 per gram for 600 g, and times the markup of 1.5 gives
    // 0.03125. The new price alone would give 0.0375.
    EXPECT_EQ(cell(StockInPart::kSalePrice), "0.03125");
    EXPECT_EQ(cell(StockInPart::kStock), "500(+100)");

    // Laying out and filling the page again stands for a resize. The line has not been booked, so
    // if it were lost here it would have to be typed again.
    page().Layout(true);
    page().FillInventoryPage();
    // Asserted before the cells are read again, since they are read from item 1.
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    EXPECT_EQ(cell(StockInPart::kAmount), "2.50");
    EXPECT_EQ(s.receiptTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("入库单总金额：2.50 元"));
    // Item 0 and the one line, 40 each.
    EXPECT_EQ(s.stockInGrid.GetHeight(), 80);
}

TEST_F(InventoryPageTest, ANewDrugIsSentWithoutAnIdentifierAndItsPricesPerGram)
{
    window->mainNavBar.ChooseButton(6);
    DrugFormPart& form = page().drugForm;
    // The label still names a drug loaded before; a new drug must not take its identifier.
    form.drugIdLabel.SetAttribute(LabelEx::kText, Text("H0001"));
    click(page().newDrugButton);
    ASSERT_TRUE(form.drugFormWindow.GetVisual());
    form.drugNameEdit.SetAttribute(EditBoxEx::kText, Text("新药"));
    form.acronymEdit.SetAttribute(EditBoxEx::kText, Text("XY"));
    // Typed per thousand grams and sent per gram with five decimals: 12 becomes 0.01200, and the
    // 30 below becomes 0.03000.
    form.drugCostEdit.SetAttribute(EditBoxEx::kText, Text("12"));
    form.pricingValueBox.SetAttribute(EditBoxEx::kText, Text("30"));
    // An empty stock box must be sent as 0, not as an empty text.
    form.stockEdit.SetAttribute(EditBoxEx::kText, Text());
    const size_t from = server.FrameCount();
    click(form.drugSaveButton);
    // The second click comes while the first save is unanswered and must not add the drug twice;
    // the count of requests further down checks this.
    click(form.drugSaveButton);
    const std::optional<JsonObject> sent = request("outpatient_6000", from);
    ASSERT_TRUE(sent.has_value());
    JsonObject drug;
    // The drug is JSON text inside the request's data member, so it is parsed a second time.
    ASSERT_TRUE(drug.Parse(sent->GetString("data")));
    EXPECT_EQ(drug.GetString("herbid"), Text());
    EXPECT_EQ(drug.GetString("purchase_price"), Text("0.01200"));
    EXPECT_EQ(drug.GetString("sale_price"), Text("0.03000"));
    EXPECT_EQ(drug.GetString("stock_quantity"), Text("0"));
    // The test sets neither the type nor the external mark, so these are the values a new form
    // starts with.
    EXPECT_EQ(drug.GetString("drug_type"), Text("中药饮片"));
    EXPECT_EQ(drug.GetString("external"), Text("1"));
    EXPECT_EQ(CountOfType(server, "outpatient_6000"), 1u);
    // A refused save has to show its failure in the form, with both picture and text.
    reply(R"({"type":"outpatient_6000","state":"0"})");
    ASSERT_TRUE(WaitFor([&] { return form.drugFailurePicture.GetVisual(); }));
    EXPECT_EQ(form.drugStatusLabel.GetAttribute(LabelEx::kText).ToText(), Text("抱歉，药品新增失败！"));
}

// A figure of the drug form that is no number of zero or more stops the save with a notice naming its box; the
// drug goes only once every figure is one, and then without the blanks around them.
TEST_F(InventoryPageTest, ADrugGoesOnlyWithFiguresOfZeroOrMore)
{
    window->mainNavBar.ChooseButton(6);
    DrugFormPart& form = page().drugForm;
    click(page().newDrugButton);
    ASSERT_TRUE(form.drugFormWindow.GetVisual());
    form.drugNameEdit.SetAttribute(EditBoxEx::kText, Text("新药"));
    form.acronymEdit.SetAttribute(EditBoxEx::kText, Text("XY"));
    // Counted before the refused saves, so if one of them did send a drug, the search at the end
    // would find that one first.
    const size_t from = server.FrameCount();
    // Two kinds of refusal: a number below zero, such as -5, and a text that is no number, which
    // includes 5% because of its sign. Each has its own wording.
    const struct
    {
        EditBoxEx* box;
        const char* typed;
        const char* notice;
    } cases[] = {
        {&form.drugCostEdit, "-5", "成本价格不能小于0，请重新填写！"},
        {&form.pricingValueBox, "abc", "零售价格只能填写数字，请重新填写！"},
        {&form.stockEdit, "-200", "当前库存不能小于0，请重新填写！"},
        {&form.lossRateEdit, "5%", "损耗率只能填写数字，请重新填写！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        // Kept and put back after the case, so that one figure at a time is wrong and the notice
        // can be put down to it.
        const Text before = c.box->GetAttribute(EditBoxEx::kText).ToText();
        c.box->SetAttribute(EditBoxEx::kText, Text::FromUtf8(c.typed));
        click(form.drugSaveButton);
        // The refusal comes within the click, before anything is sent, so no status is shown and
        // no wait is needed.
        EXPECT_FALSE(form.drugStatusBox.GetVisual());
        ASSERT_FALSE(Notification::Open().empty());
        EXPECT_EQ(Notification::Open().back().text.ToUtf8(), c.notice);
        EXPECT_EQ(Notification::Open().back().anchorName.ToUtf8(), "分组框EX_库存_药品_新增药品窗口");
        c.box->SetAttribute(EditBoxEx::kText, before);
    }
    form.drugCostEdit.SetAttribute(EditBoxEx::kText, Text("12"));
    // The blanks are part of the trial: 300 must be accepted and sent without them.
    form.stockEdit.SetAttribute(EditBoxEx::kText, Text(" 300 "));
    click(form.drugSaveButton);
    const std::optional<JsonObject> sent = request("outpatient_6000", from);
    ASSERT_TRUE(sent.has_value());
    JsonObject drug;
    ASSERT_TRUE(drug.Parse(sent->GetString("data")));
    EXPECT_EQ(drug.GetString("purchase_price"), Text("0.01200"));
    EXPECT_EQ(drug.GetString("stock_quantity"), Text("300"));
    // The form's own loss rate, put back after the trial with 5%.
    EXPECT_EQ(drug.GetString("loss_rate"), Text("5"));
    EXPECT_EQ(CountOfType(server, "outpatient_6000"), 1u);
}

// The date picker opens inside the form at 405, beside the left-hand column, at the height of the box it fills;
// a form too narrow to hold it there has it at 10.
TEST_F(InventoryPageTest, TheDatePickerStandsInsideTheFormBesideTheLeftColumn)
{
    window->mainNavBar.ChooseButton(6);
    DrugFormPart& form = page().drugForm;
    click(page().newDrugButton);
    ASSERT_TRUE(form.drugFormWindow.GetVisual());
    // Raises the focus event that opens the calendar, as if the user had entered the box.
    const auto enter = [&](EditBoxEx& box) {
        ControlEventArgs args;
        args.values[0] = ExuiCommonEvent::kFocusReceived;
        window->ServeControlEvent(ControlEventKind::EditBoxFocusChanged, &box, args);
    };
    const CalendarBoxEx& calendar = form.drugDateCalendar;
    enter(form.productionDateEdit);
    ASSERT_TRUE(calendar.GetVisual());
    // Tells which box receives the chosen date: 0 for the production date, 1 for the expiry date.
    EXPECT_EQ(form.drugDateTarget, 0);
    // Compared as arrays, so a failure shows the whole place at once. The outer parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::array{calendar.GetLeft(), calendar.GetTop(), calendar.GetWidth(), calendar.GetHeight()}),
              (std::array{405, 73, 390, 285}));
    enter(form.expiryDateEdit);
    EXPECT_EQ(form.drugDateTarget, 1);
    // The expiry box stands 45 below the production box, so the top moves from 73 to 118 while the
    // left edge stays.
    EXPECT_EQ((std::array{calendar.GetLeft(), calendar.GetTop()}), (std::array{405, 118}));

    // At 405 the calendar, 390 wide, would reach 795 and stick out of a form of 700; at 10 it ends
    // at 400.
    form.drugFormWindow.SetWidth(700);
    // The same box is entered again so that the place is worked out for the new width; its height
    // in the form has not changed.
    enter(form.expiryDateEdit);
    EXPECT_EQ((std::array{calendar.GetLeft(), calendar.GetTop()}), (std::array{10, 118}));
}
