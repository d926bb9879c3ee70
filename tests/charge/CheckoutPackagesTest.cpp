#include "charge/DeskAgainstClinic.h"
#include "common/JsonObject.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/RowCaches.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Paying a visit from a pre-paid package at the checkout: against the scripted clinic, whose visit
// MZ20261217008 (赵丽华, queue row 7) has the fee items 医生挂号费 and 针灸 and whose account holds the packages
// 推拿 (K04), 针灸 (K05: 2 + 0 uses) and 针灸 (K06: 5 + 3 uses, the recharged ones first); and against the
// loopback server, which answers only what the test sends.

namespace {

class CheckoutPackages : public DeskAgainstClinic
{
protected:
    CheckoutPanel& panel() const { return charge().checkout; }

    void openCheckout() { serve(ControlEventKind::ButtonClicked, charge().checkoutButton); }

    void payFromPackage()
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, 0, 0, 0, 0, 0, 0, 0};
        serve(ControlEventKind::GridElementClicked, charge().checkoutGrid, args);
    }

    // The combo's entry as a person chooses it: the kit shows its title and reports its index.
    void choosePackage(int32_t index)
    {
        panel().packageCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(panel().packageCombo.ItemText(index)));
        ControlEventArgs args;
        args.values = {index, 0, 0, 0};
        serve(ControlEventKind::ComboBoxItemSelected, panel().packageCombo, args);
    }

    Json::Value package(const std::string& id) const
    {
        Json::Value found;
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& p : state.Data().Root()["packages"]) {
                if (p["ID"].asString() == id) {
                    found = p;
                }
            }
        });
        return found;
    }
};

} // namespace

TEST_F(CheckoutPackages, OnlyTheMatchingPackagesAreOfferedAndTheChosenOneIsChargedByCount)
{
    startAt(2);
    openCharge(7);
    openCheckout();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return panel().packageCombo.ItemCount() == 2; }));
    EXPECT_EQ(panel().packageCombo.ItemText(0).ToUtf8(), "针灸");
    EXPECT_EQ(panel().packageCombo.ItemText(1).ToUtf8(), "针灸");
    EXPECT_EQ(charge().checkoutPackageRows.Count(), 3u);
    EXPECT_EQ(text(panel().deductionAccountEdit, EditBoxEx::kText), "13957183360");

    payFromPackage();
    // The second 针灸 package, chosen by its place: not the first package whose text holds the name.
    choosePackage(1);
    EXPECT_EQ(charge().ChosenPackageRow(), std::optional<size_t>(2));
    EXPECT_EQ(text(panel().receivableCaption, LabelEx::kText), "套餐次数");
    EXPECT_EQ(text(panel().receivedCaption, LabelEx::kText), "扣费次数");
    EXPECT_EQ(text(panel().changeCaption, LabelEx::kText), "剩余次数");
    EXPECT_EQ(text(panel().receivableEdit, EditBoxEx::kText), "5（+3）");
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "1");
    EXPECT_EQ(text(panel().changeEdit, EditBoxEx::kText), "7.00");
    type(panel().receivedEdit, "6");
    EXPECT_EQ(text(panel().changeEdit, EditBoxEx::kText), "2.00");

    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    EXPECT_TRUE(charge().SettlementPending());
    // The cached balances wait for the server's word.
    EXPECT_NE(charge().checkoutPackageRows.Get(2).ToUtf8().find(R"("recharge_amount":"5")"), std::string::npos);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !panel().checkoutPopup.GetVisual(); }));
    EXPECT_TRUE(charge().chargePaidStamp.GetVisual());
    const Json::Value paid = visit("MZ20261217008");
    EXPECT_EQ(paid["reception_status_data"].asString(), "已收");
    EXPECT_EQ(paid["payment_method"].asString(), "会员账号");
    EXPECT_EQ(paid["actual_received_amount"].asString(), "6");
    // Two uses are left: nothing is owed, and the clinic is told so.
    const Json::Value sent = clinic->Received("outpatient_2002").back();
    EXPECT_EQ(sent["payment_status"].asString(), "已收");
    EXPECT_EQ(sent["actual_received_amount"].asString(), "6");
    EXPECT_EQ(sent["unpaid_amount"].asString(), "0.00");
    // Five recharged uses, then one of the gift: only the chosen package lost them.
    EXPECT_EQ(package("K06")["recharge_amount"].asString(), "0.00");
    EXPECT_EQ(package("K06")["gift_amount"].asString(), "2.00");
    EXPECT_EQ(package("K05")["recharge_amount"].asString(), "2");
    EXPECT_EQ(package("K05")["gift_amount"].asString(), "0");
    EXPECT_EQ(package("K04")["recharge_amount"].asString(), "10");
    EXPECT_NE(charge().checkoutPackageRows.Get(2).ToUtf8().find(R"("gift_amount":"2.00")"), std::string::npos);
}

TEST_F(CheckoutPackages, OpeningTheCheckoutForgetsThePackagesBeforeAndSettlingWaitsForItsOwn)
{
    startAt(2);
    openCharge(7);
    openCheckout();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return panel().packageCombo.ItemCount() == 2; }));
    payFromPackage();
    choosePackage(0);
    ASSERT_TRUE(charge().ChosenPackageRow().has_value());

    // 吴俊杰's checkout: nothing of 赵丽华's packages is left, and before its own lookup has answered no package
    // can be charged.
    openCharge(6);
    openCheckout();
    EXPECT_EQ(panel().packageCombo.ItemCount(), 0);
    EXPECT_TRUE(charge().checkoutPackageRows.empty());
    EXPECT_EQ(text(panel().deductionAccountEdit, EditBoxEx::kText), "");
    EXPECT_FALSE(charge().ChosenPackageRow().has_value());
    payFromPackage();
    panel().packageCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text("针灸")));
    type(panel().receivedEdit, "1");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    EXPECT_FALSE(charge().SettlementPending());
    ASSERT_TRUE(
        ExuiTestDriver::WaitFor([&] { return text(panel().deductionAccountEdit, EditBoxEx::kText) == "17767105832"; }));
    EXPECT_EQ(panel().packageCombo.ItemCount(), 0);
    EXPECT_EQ(visit("MZ20261217007")["reception_status_data"].asString(), "待收");
    EXPECT_EQ(package("K05")["recharge_amount"].asString(), "2");
}

// More uses than the chosen package holds (K05: 2 + 0), fewer than one, part of a use or no number, are refused with
// the reason, and the clinic receives nothing; the uses it holds are then charged, the count deducted the count sent.
// The next patient's checkout, still paying from a package, shows none of these counts.
// 针灸 K06 (5 + 3 uses, one a visit) is chosen, then 针灸 K05, whose unit is none the checkout knows ("疗程") or is
// missing from the lookup (""): the boxes show K05's own 2 + 0 uses and no deduction of K06's, and what the cashier
// types is deducted from K05.
class CheckoutPackageUnit : public CheckoutPackages, public testing::WithParamInterface<std::string>
{
};

TEST_P(CheckoutPackageUnit, APackageOfNoKnownUnitShowsItsOwnCountsAndNothingOfTheOneChosenBefore)
{
    const std::string unit = GetParam();
    startAt(2);
    clinic->Change([&](ClinicState& state) {
        for (Json::Value& p : state.Data().Root()["packages"]) {
            if (p["ID"].asString() == "K05") {
                if (unit.empty()) {
                    p.removeMember("price_unit");
                } else {
                    p["price_unit"] = unit;
                }
            }
        }
    });
    openCharge(7);
    openCheckout();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return panel().packageCombo.ItemCount() == 2; }));
    payFromPackage();
    choosePackage(1);
    ASSERT_EQ(text(panel().receivableEdit, EditBoxEx::kText), "5（+3）");
    ASSERT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "1");
    choosePackage(0);
    EXPECT_EQ(charge().ChosenPackageRow(), std::optional<size_t>(1));
    EXPECT_EQ(text(panel().receivableEdit, EditBoxEx::kText), "2（+0）");
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "");
    EXPECT_EQ(text(panel().changeEdit, EditBoxEx::kText), "2.00");
    type(panel().receivedEdit, "1");
    EXPECT_EQ(text(panel().changeEdit, EditBoxEx::kText), "1.00");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !panel().checkoutPopup.GetVisual(); }));
    const Json::Value sent = clinic->Received("outpatient_2002").back();
    EXPECT_EQ(sent["payment_status"].asString(), "已收");
    EXPECT_EQ(sent["actual_received_amount"].asString(), "1");
    // K05 draws its gift first: none, so one recharged use goes.
    EXPECT_EQ(package("K05")["recharge_amount"].asString(), "1.00");
    EXPECT_EQ(package("K06")["recharge_amount"].asString(), "5");
}

INSTANTIATE_TEST_SUITE_P(MissingOrUnknown,
                         CheckoutPackageUnit,
                         testing::Values(std::string(), std::string("疗程")),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param.empty() ? std::string("missing") : std::string("unknown");
                         });

TEST_F(CheckoutPackages, MoreUsesThanThePackageHoldsAreRefusedWithTheReason)
{
    startAt(2);
    openCharge(7);
    openCheckout();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return panel().packageCombo.ItemCount() == 2; }));
    payFromPackage();
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "");
    choosePackage(0);
    EXPECT_EQ(text(panel().receivableEdit, EditBoxEx::kText), "2（+0）");
    const struct
    {
        const char* uses;
        const char* why;
    } refused[] = {{"99", "套餐剩余次数不足，请核对扣费次数！"},
                   {"3", "套餐剩余次数不足，请核对扣费次数！"},
                   {"-1", "扣费次数不能小于1，请重新填写！"},
                   {"0", "扣费次数不能小于1，请重新填写！"},
                   {"0.5", "扣费次数只能填写整数，请重新填写！"},
                   {"1.999", "扣费次数只能填写整数，请重新填写！"},
                   {"两次", "扣费次数只能填写数字，请重新填写！"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.uses);
        EXPECT_EQ(noticesOfSettling(r.uses), std::vector<std::string>{r.why});
        EXPECT_FALSE(charge().SettlementPending());
    }
    EXPECT_EQ(visit("MZ20261217008")["reception_status_data"].asString(), "待收");
    EXPECT_EQ(package("K05")["recharge_amount"].asString(), "2");

    type(panel().receivedEdit, " 2 ");
    EXPECT_EQ(text(panel().changeEdit, EditBoxEx::kText), "0.00");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !panel().checkoutPopup.GetVisual(); }));
    EXPECT_EQ(visit("MZ20261217008")["reception_status_data"].asString(), "已收");
    EXPECT_EQ(visit("MZ20261217008")["actual_received_amount"].asString(), "2");
    EXPECT_EQ(package("K05")["gift_amount"].asString(), "0.00");
    EXPECT_EQ(package("K05")["recharge_amount"].asString(), "0.00");

    openCharge(6);
    openCheckout();
    EXPECT_FALSE(panel().paymentMethodButton.GetVisual());
    EXPECT_EQ(text(panel().receivableCaption, LabelEx::kText), "套餐次数");
    for (const ExuiControl* box : {&panel().receivableEdit, &panel().receivedEdit, &panel().changeEdit}) {
        EXPECT_EQ(text(*box, EditBoxEx::kText), "");
    }
    EXPECT_EQ(panel().packageCombo.ItemCount(), 0);
    EXPECT_EQ(text(panel().packageCombo, ComboBoxEx::kText), "");
}

namespace {

class CheckoutLookups : public MainWindowFixture
{
protected:
    ChargePage& charge() { return PageOf<ChargePage>(*window); }

    void reply(const std::string& json, const std::function<bool()>& handled)
    {
        ASSERT_TRUE(server.SendJson(json));
        ASSERT_TRUE(QTest::qWaitFor(handled, 5000));
    }

    static std::string lookup(const char* account, const std::string& data)
    {
        JsonObject message;
        message.SetString("type", "outpatient_2003");
        message.SetString("state", "1");
        message.SetString("packages_id", account);
        message.SetString("data", Text::FromUtf8(data));
        return message.ToUtf8();
    }

    void click(ExuiControl& control) { window->ServeControlEvent(ControlEventKind::ButtonClicked, &control, {}); }

    // The package method clicked in the checkout's first row and the first package of the combo chosen.
    void payFromFirstPackage()
    {
        ChargePage& page = charge();
        ControlEventArgs method;
        method.values = {AdvancedGridEx::kElementClickCode, 0, 0, 0, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridElementClicked, &page.checkoutGrid, method);
        ControlEventArgs chosen;
        chosen.values = {0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::ComboBoxItemSelected, &page.checkout.packageCombo, chosen);
    }
};

} // namespace

TEST_F(CheckoutLookups, ALateLookupOfTheCheckoutBeforeOffersNothingAndAFailedSettlementKeepsTheBalances)
{
    openConnected();
    ChargePage& page = charge();
    page.chargePhoneNumber = Text("13800000001");
    page.chargeFeeItems = Text::FromUtf8(R"({"1":"推拿","2":"1"}|)");
    click(page.checkoutButton);
    page.chargePhoneNumber = Text("13800000002");
    click(page.checkoutButton);
    // One lookup of the kind is on its way at a time: the second checkout's waits for the first's answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2003") == 1; }, 5000));
    window->FlushRequests(std::chrono::seconds(5));
    EXPECT_EQ(CountOfType(server, "outpatient_2003"), 1u);
    EXPECT_EQ(LastOfType(server, "outpatient_2003").GetString("phone_number"), Text("13800000001"));

    const std::string printedBefore = PrintData.ToUtf8();
    // The first answer is the first checkout's: it is printed but offers nothing.
    reply(lookup("13900000001", R"({"ID":"A1","project_name":"推拿","recharge_amount":"9"}&&&)"),
          [&] { return PrintData.ToUtf8() != printedBefore; });
    EXPECT_EQ(page.checkout.packageCombo.ItemCount(), 0);
    EXPECT_EQ(page.chargePhoneNumber, Text("13800000002"));
    // Now the second checkout's lookup leaves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2003") == 2; }, 5000));
    EXPECT_EQ(LastOfType(server, "outpatient_2003").GetString("phone_number"), Text("13800000002"));
    const std::string own =
        R"({"ID":"B1","project_name":"推拿 & 艾灸","recharge_amount":"3","gift_amount":"1","price_unit":"次",)"
        R"("priority_deduction":"充值数量"}&&&{"ID":"B2","project_name":"推拿","recharge_amount":"4",)"
        R"("gift_amount":"0","price_unit":"次","consumption_amount":"1","priority_deduction":"充值数量"}&&&)";
    reply(lookup("", own), [&] { return page.checkout.packageCombo.ItemCount() == 1; });
    EXPECT_EQ(page.checkoutPackageRows.Count(), 2u);
    EXPECT_EQ(page.checkout.packageCombo.ItemText(0), Text("推拿"));
    EXPECT_EQ(page.chargePhoneNumber, Text("13800000002"));

    // Paying from B2 (the only offered entry, the second row), the server refuses: the balances stay.
    payFromFirstPackage();
    EXPECT_EQ(page.ChosenPackageRow(), std::optional<size_t>(1));
    page.checkout.receivedEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text("3")));
    click(page.checkout.settleButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == 1; }, 5000));
    const JsonObject sent = LastOfType(server, "outpatient_2002");
    EXPECT_EQ(sent.GetString("payment_method"), Text("会员账号"));
    EXPECT_EQ(sent.GetString("phone_number"), Text("13800000002"));
    // Only B2 lost the three uses; B1 went back as it came.
    EXPECT_EQ(
        sent.GetString("package_description").ToUtf8(),
        std::string(
            R"({"ID":"B1","project_name":"推拿 & 艾灸","recharge_amount":"3","gift_amount":"1","price_unit":"次",)"
            R"("priority_deduction":"充值数量"}&&&)")
            + R"({"ID":"B2","consumption_amount":"1","gift_amount":"0.00","price_unit":"次",)"
            + R"("priority_deduction":"充值数量","project_name":"推拿","recharge_amount":"1.00"}&&&)");
    EXPECT_EQ(sent.GetString("project_1").ToUtf8(),
              R"({"1":"推拿","2":"1","6":{"ID":"B2","consumption_amount":"1","gift_amount":"0.00","price_unit":"次",)"
              R"("priority_deduction":"充值数量","project_name":"推拿","recharge_amount":"1.00"}}|)");
    reply(R"({"type":"outpatient_2002","state":"0"})", [&] { return !page.SettlementPending(); });
    EXPECT_NE(page.checkoutPackageRows.Get(1).ToUtf8().find(R"("recharge_amount":"4")"), std::string::npos);

    // Confirmed this time: the cache takes the new balances.
    click(page.checkout.settleButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == 2; }, 5000));
    reply(R"({"type":"outpatient_2002","state":"1","payment_status":"已收"})",
          [&] { return !page.SettlementPending(); });
    EXPECT_NE(page.checkoutPackageRows.Get(1).ToUtf8().find(R"("recharge_amount":"1.00")"), std::string::npos);
    EXPECT_EQ(page.checkoutPackageRows.Get(0).ToUtf8().find("1.00"), std::string::npos);
}

// A package settlement gets no reply in time: its result is unknown, and it deducts nothing from the checkout's
// packages. The desk ends the connection it went on, so its reply can never come, and connects again; the second
// settlement, from the checkout as the cashier left it, asks first (the first may still be done), deducts from the
// balances as they were, and its own reply brings its balances.
TEST_F(CheckoutLookups, AnUnknownSettlementDeductsNothingFromThePackages)
{
    openConnected();
    ChargePage& page = charge();
    page.chargePhoneNumber = Text("13800000002");
    page.chargeFeeItems = Text::FromUtf8(R"({"1":"推拿","2":"1"}|)");
    click(page.checkoutButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2003") == 1; }, 5000));
    reply(lookup("",
                 R"({"ID":"B2","project_name":"推拿","recharge_amount":"4","gift_amount":"0","price_unit":"次",)"
                 R"("priority_deduction":"充值数量"}&&&)"),
          [&] { return page.checkout.packageCombo.ItemCount() == 1; });
    payFromFirstPackage();
    std::vector<std::string> told;
    MessageBox::SetTestAnswerer([&](const Text& title, const Text&, const TextArray&) {
        told.push_back(title.ToUtf8());
        return 0;
    });
    const std::chrono::milliseconds bound = PressGuard::ReplyBound();
    PressGuard::SetReplyBound(std::chrono::milliseconds(300));
    page.checkout.receivedEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text("3")));
    click(page.checkout.settleButton);
    const bool toldUnknown = QTest::qWaitFor([&] { return !told.empty() && !page.SettlementPending(); }, 5000);
    PressGuard::SetReplyBound(bound);
    ASSERT_TRUE(toldUnknown);
    EXPECT_EQ(told.front(), "操作结果未知");
    EXPECT_NE(page.checkoutPackageRows.Get(0).ToUtf8().find(R"("recharge_amount":"4")"), std::string::npos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ConnectionCount() == 2 && !server.IsOpen(0); }, 5000));

    // The checkout as the cashier left it, one use this time.
    click(page.checkoutButton);
    ASSERT_EQ(page.ChosenPackageRow(), std::optional<size_t>(0));
    page.checkout.receivedEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text("1")));
    click(page.checkout.settleButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == 2; }, 5000));
    EXPECT_NE(LastOfType(server, "outpatient_2002")
                  .GetString("package_description")
                  .ToUtf8()
                  .find(R"("recharge_amount":"3.00")"),
              std::string::npos);
    EXPECT_NE(page.checkoutPackageRows.Get(0).ToUtf8().find(R"("recharge_amount":"4")"), std::string::npos);
    EXPECT_TRUE(page.SettlementPending());

    // Its own reply.
    reply(R"({"type":"outpatient_2002","state":"1","payment_status":"已收"})",
          [&] { return !page.SettlementPending(); });
    EXPECT_NE(page.checkoutPackageRows.Get(0).ToUtf8().find(R"("recharge_amount":"3.00")"), std::string::npos);
    // The second settlement of the bill whose first is in doubt asked first (确定 sent it); nothing else was told.
    ASSERT_EQ(told.size(), 2U);
    EXPECT_EQ(told.back(), "可能重复办理");
}

// A package of money (price unit 元) gives up an amount to the cent, not whole uses: 12.345 is refused with the
// reason and nothing is sent; " 12.50 " goes trimmed, and exactly that much leaves the package, gift first.
TEST_F(CheckoutLookups, APackageOfMoneyGivesUpAnAmountToTheCent)
{
    openConnected();
    ChargePage& page = charge();
    // The charge page is shown, so that its checkout and the notices over it are.
    page.Enter();
    page.chargePhoneNumber = Text("13800000003");
    page.chargeFeeItems = Text::FromUtf8(R"({"1":"储值卡","2":"1"}|)");
    click(page.checkoutButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2003") == 1; }, 5000));
    reply(lookup("",
                 R"({"ID":"C1","project_name":"储值卡","recharge_amount":"100","gift_amount":"20","price_unit":"元",)"
                 R"("priority_deduction":"赠送数量"}&&&)"),
          [&] { return page.checkout.packageCombo.ItemCount() == 1; });
    payFromFirstPackage();
    ASSERT_EQ(page.ChosenPackageRow(), std::optional<size_t>(0));

    const auto settleWith = [&](const char* typed) {
        page.checkout.receivedEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(typed)));
        window->ServeControlEvent(ControlEventKind::EditBoxTextChanged, &page.checkout.receivedEdit, {});
        click(page.checkout.settleButton);
    };
    for (const Notification::Shown& shown : Notification::Open()) {
        Notification::Close(shown.handle);
    }
    settleWith("12.345");
    ASSERT_EQ(Notification::Open().size(), 1u);
    EXPECT_EQ(Notification::Open().front().text.ToUtf8(), "扣费次数最多只能填写两位小数，请重新填写！");
    EXPECT_FALSE(page.SettlementPending());

    settleWith(" 12.50 ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_2002") == 1; }, 5000));
    const JsonObject sent = LastOfType(server, "outpatient_2002");
    EXPECT_EQ(sent.GetString("actual_received_amount"), Text("12.50"));
    EXPECT_EQ(sent.GetString("payment_status"), Text("已收"));
    EXPECT_EQ(sent.GetString("unpaid_amount"), Text("0.00"));
    const std::string packages = sent.GetString("package_description").ToUtf8();
    EXPECT_NE(packages.find(R"("gift_amount":"7.50")"), std::string::npos) << packages;
    EXPECT_NE(packages.find(R"("recharge_amount":"100.00")"), std::string::npos) << packages;
}
