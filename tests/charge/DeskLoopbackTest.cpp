#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "shell/api/TextHelpers.h"
#include "support/MoneyFigures.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The charge desk and the pharmacy against the loopback server, which answers only what a test sends: the order
// of replies, the replies that never come, and the layout from the screen size.

namespace {

class DeskLoopback : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        PrintData = Text();
    }

    ChargePage& charge() { return PageOf<ChargePage>(*window); }
    PharmacyPage& pharmacy() { return PageOf<PharmacyPage>(*window); }

    // A server message; the test waits until the client has handled it.
    void reply(const std::string& json, const std::function<bool()>& handled)
    {
        ASSERT_TRUE(server.SendJson(json));
        ASSERT_TRUE(QTest::qWaitFor(handled, 5000));
    }

    static std::string queueReply(const char* type, const char* numbers[], size_t count, const char* status)
    {
        std::string rows;
        for (size_t i = 0; i < count; ++i) {
            JsonObject row;
            row.SetString("medical_record_number", numbers[i]);
            row.SetString("name", Text::FromUtf8(std::string("患者") + std::to_string(i)));
            row.SetString("phone_number", "13800000000");
            row.SetString("reception_status_data", status);
            rows += (i ? "|" : "") + row.ToUtf8();
        }
        JsonObject message;
        message.SetString("type", type);
        message.SetString("state", "1");
        message.SetString("data", Text::FromUtf8(rows));
        return message.ToUtf8();
    }

    static std::string sheetReply(const char* type, const char* number, const char* herb)
    {
        JsonObject data;
        data.SetString("medical_record_number", number);
        data.SetString("project_2", Text::FromUtf8(herb));
        data.SetString("project_2_number", "1");
        JsonObject message;
        message.SetString("type", type);
        message.SetString("state", "1");
        message.SetString("data", data.ToText());
        return message.ToUtf8();
    }

    void pick(ExuiControl& grid, int32_t row)
    {
        ControlEventArgs args;
        args.values = {row, 0, 0, AdvancedGridEx::kItemPickCode};
        window->ServeControlEvent(ControlEventKind::GridItemSelected, &grid, args);
    }
};

const char* kTwoVisits[] = {"MZ-A", "MZ-B"};
const char* const kHerbA = R"({"tcmname":"黄芪","qty":"10","price_per_unit":"0.12"}//)";
const char* const kHerbB = R"({"tcmname":"当归","qty":"10","price_per_unit":"0.25"}//)";

} // namespace

TEST_F(DeskLoopback, ASheetOfAVisitPickedBeforeDoesNotEnterThePrintData)
{
    openConnected();
    ChargePage& page = charge();
    page.Enter();
    reply(queueReply("outpatient_2000", kTwoVisits, 2, "待收"),
          [&] { return page.chargeQueueGrid.GetItemCount() == 2; });
    pick(page.chargeQueueGrid, 0);
    pick(page.chargeQueueGrid, 1);
    EXPECT_EQ(PrintData, chargeQueueRows.Get(1));
    // One hold of the grid's redraw, for the sheet awaited: B's.
    EXPECT_EQ(page.chargeDetailGrid.LockCount(), 1);

    // A's sheet comes late: it fills nothing, enters no print data and leaves B's hold alone.
    reply(sheetReply("outpatient_2001", "MZ-A", kHerbA),
          [&] { return RequestsInFlight::OnTheConnection().Count() == 1; });
    EXPECT_EQ(PrintData, chargeQueueRows.Get(1));
    EXPECT_EQ(page.chargeDetailGrid.GetItemCount(), 1);
    EXPECT_EQ(page.chargeDetailGrid.LockCount(), 1);

    const std::string sheetB = sheetReply("outpatient_2001", "MZ-B", kHerbB);
    reply(sheetB, [&] { return page.chargeDetailGrid.LockCount() == 0; });
    EXPECT_EQ(PrintData, chargeQueueRows.Get(1) + Text("\r\n分割\r\n") + Text::FromUtf8(sheetB));
    EXPECT_EQ(GridInspector::ElementText(page.chargeDetailGrid, 1, 2, 0), Text("当归"));

    // A failed sheet still enters the print data and gives back the hold; no line of the sheet shown before stays.
    pick(page.chargeQueueGrid, 1);
    EXPECT_EQ(page.chargeDetailGrid.GetItemCount(), 1);
    const std::string failed = R"({"type":"outpatient_2001","state":"0"})";
    reply(failed, [&] { return page.chargeDetailGrid.LockCount() == 0; });
    EXPECT_EQ(PrintData, chargeQueueRows.Get(1) + Text("\r\n分割\r\n") + Text::FromUtf8(failed));
    EXPECT_EQ(page.chargeDetailGrid.GetItemCount(), 1);
}

// A sheet that fails leaves the page with a notice; one with nothing on it stays, with its notice, so that the
// visit can still be settled (charge desk) or its status seen (pharmacy).
TEST_F(DeskLoopback, ASheetThatFailsLeavesThePageAndOneWithNothingStaysWithANotice)
{
    openConnected();
    ChargePage& chargeDesk = charge();
    PharmacyPage& pharmacyDesk = pharmacy();
    chargeDesk.Enter();
    reply(queueReply("outpatient_2000", kTwoVisits, 2, "待收"),
          [&] { return chargeDesk.chargeQueueGrid.GetItemCount() == 2; });
    pharmacyDesk.Enter();
    reply(queueReply("outpatient_3000", kTwoVisits, 2, "已收"),
          [&] { return pharmacyDesk.pharmacyQueueGrid.GetItemCount() == 2; });
    const struct
    {
        bool charge;
        std::string reply;
        const char* notice;
    } cases[] = {
        {true, R"({"type":"outpatient_2001","state":"0"})", "未能读取该患者的收费单，请稍后重新选择！"},
        {true,
         R"({"type":"outpatient_2001","state":"1","data":"{\"medical_record_number\":\"MZ-B\",\"amount\":\"0\"}"})",
         "该患者没有需要收费的项目！"},
        {false, R"({"type":"outpatient_3001","state":"0"})", "未能读取该患者的发药单，请稍后重新选择！"},
        {false,
         R"({"type":"outpatient_3001","state":"1","data":"{\"medical_record_number\":\"MZ-B\"}"})",
         "该患者没有需要发放的药品！"},
    };
    for (const auto& c : cases) {
        AdvancedGridEx& queue = c.charge ? chargeDesk.chargeQueueGrid : pharmacyDesk.pharmacyQueueGrid;
        AdvancedGridEx& sheet = c.charge ? chargeDesk.chargeDetailGrid : pharmacyDesk.pharmacyDetailGrid;
        window->noticeText = Text();
        pick(queue, 1);
        reply(c.reply, [&] { return sheet.LockCount() == 0 && !window->noticeText.IsEmpty(); });
        EXPECT_EQ(window->noticeText, Text(c.notice)) << c.reply;
        EXPECT_EQ(window->noticeMode, c.charge ? 3 : 4);
        // A sheet without lines stays open with its status: the charge desk shows it at 0.00, to be settled.
        if (c.notice == std::string("该患者没有需要发放的药品！")) {
            EXPECT_FALSE(pharmacyDesk.dispensingHintLabel.GetVisual());
            EXPECT_TRUE(pharmacyDesk.dispensingScrollBox.GetVisual());
            EXPECT_FALSE(pharmacyDesk.dispensingRecordNumber.IsEmpty());
            continue;
        }
        if (c.notice == std::string("该患者没有需要收费的项目！")) {
            EXPECT_FALSE(chargeDesk.chargeHintLabel.GetVisual());
            EXPECT_TRUE(chargeDesk.chargeScrollBox.GetVisual());
            EXPECT_TRUE(chargeDesk.chargeWorkArea.GetVisual());
            EXPECT_TRUE(chargeDesk.checkoutButton.GetVisual());
            EXPECT_EQ(chargeDesk.chargeRecordNumber, Text("MZ-B"));
            EXPECT_EQ(chargeDesk.chargeAmountEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("0.00"));
            EXPECT_EQ(chargeDesk.chargeDetailGrid.GetItemCount(), 1);
            continue;
        }
        // No bill is left to charge or dispense: the page shows its hint, and no visit is open.
        if (c.charge) {
            EXPECT_TRUE(chargeDesk.chargeHintLabel.GetVisual());
            EXPECT_FALSE(chargeDesk.chargeScrollBox.GetVisual());
            EXPECT_FALSE(chargeDesk.chargeWorkArea.GetVisual());
            EXPECT_TRUE(chargeDesk.chargeRecordNumber.IsEmpty());
        } else {
            EXPECT_TRUE(pharmacyDesk.dispensingHintLabel.GetVisual());
            EXPECT_FALSE(pharmacyDesk.dispensingScrollBox.GetVisual());
            EXPECT_FALSE(pharmacyDesk.pharmacyWorkArea.GetVisual());
            EXPECT_TRUE(pharmacyDesk.dispensingRecordNumber.IsEmpty());
        }
        EXPECT_EQ(GridInspector::CurrentRow(queue), -1);
    }
}

TEST_F(DeskLoopback, ASettlementIsSentOnceWhileItsReplyIsPending)
{
    openConnected();
    ChargePage& page = charge();
    page.Enter();
    reply(queueReply("outpatient_2000", kTwoVisits, 2, "待收"),
          [&] { return page.chargeQueueGrid.GetItemCount() == 2; });
    pick(page.chargeQueueGrid, 0);
    reply(sheetReply("outpatient_2001", "MZ-A", kHerbA), [&] { return page.chargeDetailGrid.LockCount() == 0; });
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.checkoutButton, {});
    page.checkout.receivedEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text("10")));
    for (int i = 0; i < 3; ++i) {
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.checkout.settleButton, {});
    }
    EXPECT_TRUE(page.SettlementPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == 1; }, 5000));

    // A failed reply ends the wait: the desk may settle again, and the reply entered the print data.
    const size_t before = PrintData.Length();
    reply(R"({"type":"outpatient_2002","state":"0"})", [&] { return !page.SettlementPending(); });
    EXPECT_GT(PrintData.Length(), before);
    EXPECT_TRUE(page.checkout.checkoutPopup.GetVisual());
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.checkout.settleButton, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == 2; }, 5000));
    const JsonObject sent = LastOfType(server, "outpatient_2002");
    EXPECT_EQ(sent.GetString("medical_record_number"), Text("MZ-A"));
    EXPECT_EQ(sent.GetString("payment_method"), Text("微信支付"));
    EXPECT_EQ(sent.GetString("payment_status"), Text("已收"));
    EXPECT_EQ(sent.GetString("actual_received_amount"), Text("10"));
    EXPECT_EQ(sent.GetString("unpaid_amount"), Text("0.00"));
    EXPECT_EQ(sent.GetString("project_1"), Text());
    EXPECT_EQ(sent.GetString("phone_number"), Text("13800000000"));
}

// What the clinic receives for a settlement by an outside method: the amount received as the trimmed number, and as
// unpaid only what is still owed (the change when it is below zero, else nothing). An amount that is no figure of
// money to the cent is refused with the reason and nothing is sent.
TEST_F(DeskLoopback, ASettlementSendsTheTrimmedAmountAndOnlyWhatIsStillOwed)
{
    openConnected();
    ChargePage& page = charge();
    page.Enter();
    reply(queueReply("outpatient_2000", kTwoVisits, 2, "待收"),
          [&] { return page.chargeQueueGrid.GetItemCount() == 2; });
    pick(page.chargeQueueGrid, 0);
    const std::string sheet =
        R"({"type":"outpatient_2001","state":"1","data":"{\"medical_record_number\":\"MZ-A\",\"amount\":\"100\",)"
        R"(\"project_1\":\"{\\\"1\\\":\\\"推拿\\\",\\\"2\\\":\\\"1\\\",\\\"4\\\":\\\"100\\\"}|\"}"})";
    reply(sheet, [&] { return page.chargeDetailGrid.LockCount() == 0; });
    ASSERT_EQ(page.chargeAmountEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("100.00"));

    const auto typeAndSettle = [&](const char* received) {
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.checkoutButton, {});
        ControlEventArgs method;
        method.values = {AdvancedGridEx::kElementClickCode, 1, 0, 0, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridElementClicked, &page.checkoutGrid, method);
        page.checkout.receivedEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(received)));
        window->ServeControlEvent(ControlEventKind::EditBoxTextChanged, &page.checkout.receivedEdit, {});
        for (const Notification::Shown& shown : Notification::Open()) {
            Notification::Close(shown.handle);
        }
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.checkout.settleButton, {});
    };
    const struct
    {
        const char* received;
        const char* sent;
        const char* status;
        const char* unpaid;
    } cases[] = {{"150", "150", "已收", "0.00"},
                 {"100", "100", "已收", "0.00"},
                 {"80", "80", "欠费", "-20.00"},
                 {" 12 ", "12", "欠费", "-88.00"},
                 {"99.99", "99.99", "欠费", "-0.01"},
                 {"123456789.50", "123456789.50", "已收", "0.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        const size_t before = CountOfType(server, "outpatient_2002");
        typeAndSettle(c.received);
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == before + 1; }, 5000));
        const JsonObject sent = LastOfType(server, "outpatient_2002");
        EXPECT_EQ(sent.GetString("medical_record_number"), Text("MZ-A"));
        EXPECT_EQ(sent.GetString("payment_method"), Text("银行卡"));
        EXPECT_EQ(sent.GetString("payment_status"), Text(c.status));
        EXPECT_EQ(sent.GetString("actual_received_amount"), Text(c.sent));
        EXPECT_EQ(sent.GetString("unpaid_amount"), Text(c.unpaid));
        EXPECT_EQ(sent.GetString("package_description"), Text());
        EXPECT_EQ(sent.GetString("project_1"), Text());
        // Refused, so that the next case settles the same visit again.
        reply(R"({"type":"outpatient_2002","state":"0"})", [&] { return !page.SettlementPending(); });
    }

    // Every figure of money the desk takes goes as typed, without the blanks around it.
    for (const MoneyFigures::Taken& t : MoneyFigures::TakenFigures()) {
        SCOPED_TRACE(MoneyFigures::Traced(t.typed));
        const size_t before = CountOfType(server, "outpatient_2002");
        typeAndSettle(t.typed.c_str());
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == before + 1; }, 5000));
        EXPECT_EQ(LastOfType(server, "outpatient_2002").GetString("actual_received_amount").ToUtf8(), t.trimmed);
        reply(R"({"type":"outpatient_2002","state":"0"})", [&] { return !page.SettlementPending(); });
    }

    std::vector<MoneyFigures::Refused> refused = MoneyFigures::RefusedFigures();
    refused.push_back({"99999999999999999999999", "的整数部分不能超过9位，请重新填写！"});
    refused.push_back({"1234567890", "的整数部分不能超过9位，请重新填写！"});
    const size_t settlements = CountOfType(server, "outpatient_2002");
    for (const MoneyFigures::Refused& r : refused) {
        SCOPED_TRACE(MoneyFigures::Traced(r.typed));
        typeAndSettle(r.typed.c_str());
        std::vector<std::string> notices;
        for (const Notification::Shown& shown : Notification::Open()) {
            notices.push_back(shown.text.ToUtf8());
        }
        EXPECT_EQ(notices, std::vector<std::string>{"实收金额" + r.why});
        EXPECT_FALSE(page.SettlementPending());
        EXPECT_TRUE(page.checkout.checkoutPopup.GetVisual());
    }
    // Nothing refused reached the clinic: the next settlement it receives is the one that passes.
    typeAndSettle("100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == settlements + 1; }, 5000));
    EXPECT_EQ(LastOfType(server, "outpatient_2002").GetString("actual_received_amount"), Text("100"));
}

// A discount or a method chosen after the amount received: the change is worked out again from what was received, and
// the clinic receives what the checkout shows, whatever the order of the cashier's steps.
TEST_F(DeskLoopback, ASettlementSendsWhatTheCheckoutShowsWhateverTheOrderOfTheSteps)
{
    openConnected();
    ChargePage& page = charge();
    page.Enter();
    reply(queueReply("outpatient_2000", kTwoVisits, 2, "待收"),
          [&] { return page.chargeQueueGrid.GetItemCount() == 2; });
    pick(page.chargeQueueGrid, 0);
    reply(R"({"type":"outpatient_2001","state":"1","data":"{\"medical_record_number\":\"MZ-A\",\"amount\":\"100\"}"})",
          [&] { return page.chargeDetailGrid.LockCount() == 0; });
    CheckoutPanel& c = page.checkout;
    enum Kind
    {
        WeChat,
        Alipay,
        Received,
        Discount,
    };
    struct Step
    {
        Kind kind;
        const char* text;
    };
    const auto take = [&](const Step& step) {
        if (step.kind == WeChat || step.kind == Alipay) {
            ControlEventArgs method;
            method.values = {AdvancedGridEx::kElementClickCode, 0, step.kind == WeChat ? 1 : 2, 0, 0, 0, 0, 0};
            window->ServeControlEvent(ControlEventKind::GridElementClicked, &page.checkoutGrid, method);
        } else if (step.kind == Received) {
            c.receivedEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(step.text)));
            window->ServeControlEvent(ControlEventKind::EditBoxTextChanged, &c.receivedEdit, {});
        } else {
            c.discountCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text::FromUtf8(step.text)));
            window->ServeControlEvent(ControlEventKind::ComboBoxTextChanged, &c.discountCombo, {});
        }
    };
    const struct
    {
        const char* order;
        std::vector<Step> steps;
        const char* change;
        const char* method;
        const char* status;
        const char* unpaid;
        const char* received;
    } cases[] = {
        {"amount, then discount",
         {{Alipay, ""}, {Received, "100"}, {Discount, "9"}},
         "10.00",
         "支付宝",
         "已收",
         "0.00",
         "100"},
        {"discount, then amount",
         {{Alipay, ""}, {Discount, "9"}, {Received, "90"}},
         "0.00",
         "支付宝",
         "已收",
         "0.00",
         "90"},
        {"too little, then discount",
         {{Alipay, ""}, {Received, "50"}, {Discount, "9"}},
         "-40.00",
         "支付宝",
         "欠费",
         "-40.00",
         "50"},
        {"amount, method, amount, discount",
         {{Alipay, ""}, {Received, "100"}, {WeChat, ""}, {Received, "85"}, {Discount, "8"}},
         "5.00",
         "微信支付",
         "已收",
         "0.00",
         "85"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.order);
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.checkoutButton, {});
        for (const Step& step : t.steps) {
            take(step);
        }
        EXPECT_EQ(c.changeEdit.GetAttribute(EditBoxEx::kText).ToText().ToUtf8(), t.change);
        const size_t before = CountOfType(server, "outpatient_2002");
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &c.settleButton, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == before + 1; }, 5000));
        const JsonObject sent = LastOfType(server, "outpatient_2002");
        EXPECT_EQ(sent.GetString("payment_method").ToUtf8(), t.method);
        EXPECT_EQ(sent.GetString("payment_status").ToUtf8(), t.status);
        EXPECT_EQ(sent.GetString("unpaid_amount").ToUtf8(), t.unpaid);
        EXPECT_EQ(sent.GetString("actual_received_amount").ToUtf8(), t.received);
        // Refused, so that the next order settles the same visit again.
        reply(R"({"type":"outpatient_2002","state":"0"})", [&] { return !page.SettlementPending(); });
    }
}

TEST_F(DeskLoopback, ADispensingIsSentOnceWithTheAddressNested)
{
    openConnected();
    PharmacyPage& page = pharmacy();
    page.Enter();
    reply(queueReply("outpatient_3000", kTwoVisits, 2, "已收"),
          [&] { return page.pharmacyQueueGrid.GetItemCount() == 2; });
    pick(page.pharmacyQueueGrid, 1);
    // Nothing is dispensed from a sheet on its way.
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.dispenseButton, {});
    EXPECT_FALSE(page.confirmBox.GetVisual());
    reply(sheetReply("outpatient_3001", "MZ-B", kHerbB), [&] { return page.pharmacyDetailGrid.LockCount() == 0; });
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.dispenseButton, {});
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.confirmButton, {});
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.confirmButton, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_3002") == 1; }, 5000));
    const JsonObject sent = LastOfType(server, "outpatient_3002");
    EXPECT_EQ(sent.GetString("medical_record_number"), Text("MZ-B"));
    // Empty boxes still send their three members, as an object.
    EXPECT_TRUE(sent.Root()["address_data"].isObject());
    EXPECT_EQ(sent.GetString("address_data"), Text(R"({"address":"","name":"","phone_number":""})"));

    // Refused: the confirmation and its cover go, the notice says so, and the sheet can be dispensed again.
    const size_t queues = CountOfType(server, "outpatient_3000");
    window->noticeText = Text();
    reply(R"({"type":"outpatient_3002","state":"0"})", [&] { return !page.DispensingPending(); });
    EXPECT_FALSE(page.confirmBox.GetVisual());
    EXPECT_FALSE(page.dispensingFilter.GetVisual());
    EXPECT_EQ(window->noticeText, Text("发药失败，请核对该患者的收费状态后重试！"));
    EXPECT_EQ(window->noticeMode, 4);
    EXPECT_TRUE(page.dispenseButton.GetVisual());
    EXPECT_FALSE(page.dispensedStamp.GetVisual());
    EXPECT_EQ(CountOfType(server, "outpatient_3000"), queues);

    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.dispenseButton, {});
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &page.confirmButton, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_3002") == 2; }, 5000));
    reply(R"({"type":"outpatient_3002","state":"1"})", [&] { return !page.confirmBox.GetVisual(); });
    EXPECT_FALSE(page.dispenseButton.GetVisual());
    EXPECT_EQ(window->noticeText, Text("发药完成！"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_3000") == queues + 1; }, 5000));
}

TEST_F(DeskLoopback, NeitherSheetCanBeClosed)
{
    open();
    std::vector<std::string> texts;
    MessageBox::SetTestAnswerer([&](const Text&, const Text& text, const TextArray&) {
        texts.push_back(text.ToUtf8());
        return 0;
    });
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &charge().closeSheetButton, {});
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &pharmacy().closeSheetButton, {});
    EXPECT_EQ(texts, (std::vector<std::string>{"无法关闭当前收费单！", "无法关闭当前发药单！"}));
}

TEST_F(DeskLoopback, BothPagesFollowTheScreenAndBuildTheirHeaderOnce)
{
    open();
    screenWidth = 1366;
    screenHeight = 768;
    window->mainNavBar.SetHeight(60);
    ChargePage& c = charge();
    c.FillChargePage();
    EXPECT_EQ(c.chargeWorkArea.GetWidth(), 593);
    EXPECT_EQ(c.chargeScrollBox.GetWidth(), 593);
    EXPECT_EQ(c.chargeHintLabel.GetWidth(), 591);
    EXPECT_TRUE(c.chargeHintLabel.GetVisual());
    EXPECT_EQ(c.rightColumn.GetLeft(), 901);
    EXPECT_EQ(c.rightColumn.GetWidth(), 465);
    EXPECT_EQ(c.refundButton.GetLeft(), c.checkoutButton.GetLeft());
    EXPECT_EQ(c.closeSheetButton.GetLeft() + c.closeSheetButton.GetWidth(), 593 - 15);
    PharmacyPage& p = pharmacy();
    p.FillPharmacyPage();
    EXPECT_EQ(p.pharmacyWorkArea.GetWidth(), 591);
    EXPECT_EQ(p.dispensingScrollBox.GetWidth(), 591);
    EXPECT_EQ(p.dispensingHintLabel.GetWidth(), 590);

    // The header: eight columns, one row, built at the first layout only.
    for (AdvancedGridEx* grid :
         {static_cast<AdvancedGridEx*>(&c.chargeDetailGrid), static_cast<AdvancedGridEx*>(&p.pharmacyDetailGrid)}) {
        EXPECT_EQ(grid->GetColumnCount(), 8);
        EXPECT_EQ(grid->GetItemCount(), 1);
    }
    c.FillChargePage();
    EXPECT_EQ(c.chargeDetailGrid.GetColumnCount(), 8);
    EXPECT_EQ(c.chargeDetailGrid.GetItemCount(), 1);
    EXPECT_EQ(GridInspector::ElementText(c.chargeDetailGrid, 0, 6, 0), Text("金额"));
}

TEST_F(DeskLoopback, HeaderColumnsOfAGridSixHundredWide)
{
    open();
    screenHeight = 768;
    // Screens on which each sheet's grid is 600 pixels wide (the sheet less its scroll bar room).
    screenWidth = 1393;
    charge().FillChargePage();
    screenWidth = 1395;
    pharmacy().FillPharmacyPage();
    ASSERT_EQ(charge().chargeDetailGrid.GetWidth(), 600);
    ASSERT_EQ(pharmacy().pharmacyDetailGrid.GetWidth(), 600);
    // The check column holds its box and "选" (36 pixels), taken from the fee name; the pharmacy's columns are
    // the charge page's, which leave the grid's frame room (at 280/600 − 1 they overflowed it), less what its
    // vertical scroll bar would need beside them (593 of 600 leave 7, the bar takes 16: the fee name gives 9).
    // The unit price and the amount keep room for 12345.67 where their share is narrower; the fee name gives it.
    const int money = std::max(60, MoneyColumnWidth(fontYaHei16, 0));
    const int given = 2 * (money - 60);
    const int chargeWidths[8] = {36, 30, 254 - given, money, 50, 50, money, 53};
    const int pharmacyWidths[8] = {36, 30, 245 - given, money, 50, 50, money, 53};
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(charge().chargeDetailGrid.GetColumnWidth(column), chargeWidths[column]);
        EXPECT_EQ(pharmacy().pharmacyDetailGrid.GetColumnWidth(column), pharmacyWidths[column]);
    }
}
