#include "charge/DeskAgainstClinic.h"
#include "common/exui/ExuiEvents.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/RowCaches.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ExuiTestDriver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The charge desk against the scripted clinic: the queue, a visit's sheet, the checkout and its stamps.

namespace {

constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kOrange = 0xFFFF8000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class ChargeDesk : public DeskAgainstClinic
{
protected:
    CheckoutPanel& panel() const { return charge().checkout; }

    void openCheckout()
    {
        serve(ControlEventKind::ButtonClicked, charge().checkoutButton);
        ASSERT_TRUE(panel().checkoutPopup.GetVisual());
    }

    // Presses the payment method in the pop-up's grid (row, column).
    void chooseMethod(int32_t row, int32_t column)
    {
        ControlEventArgs args;
        args.values = {AdvancedGridEx::kElementClickCode, row, column, 0, 0, 0, 0, 0};
        serve(ControlEventKind::GridElementClicked, charge().checkoutGrid, args);
    }

    void chooseDiscount(const std::string& tenths)
    {
        panel().discountCombo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text::FromUtf8(tenths)));
        serve(ControlEventKind::ComboBoxTextChanged, panel().discountCombo);
    }

    std::string receivable() const { return text(panel().receivableEdit, EditBoxEx::kText); }
    std::string change() const { return text(panel().changeEdit, EditBoxEx::kText); }
};

} // namespace

TEST_F(ChargeDesk, TheQueueListsTheVisitsPastTheDoctorInTheirColours)
{
    startAt(2);
    const AdvancedGridEx& queue = charge().chargeQueueGrid;
    ASSERT_EQ(chargeQueueRows.Count(), 8u);
    EXPECT_EQ(cell(queue, 0, 0, 0), "张秀英");
    EXPECT_EQ(cell(queue, 0, 0, 1), "女");
    EXPECT_EQ(cell(queue, 0, 0, 2), "2026-12-17 08:10:00");
    EXPECT_EQ(colour(queue, 0, 0, 2), kGrey);
    const struct
    {
        int32_t row;
        const char* status;
        uint32_t colour;
    } cases[] = {{0, "已发药", kGrey}, {2, "已收", kGrey}, {3, "欠费", kRed}, {6, "待收", kOrange}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cell(queue, c.row, 0, 3), c.status);
        EXPECT_EQ(colour(queue, c.row, 0, 3), c.colour);
    }
    EXPECT_EQ(GridInspector::CurrentRow(queue), -1);
    // No visit is open yet: the cover lies over the middle column.
    EXPECT_TRUE(charge().chargeHintLabel.GetVisual());
}

// The queue's search hint lies over the empty box only: a click on it or the box taking the focus hides it, and
// the box left empty shows it again; left with text in it, the hint stays hidden.
TEST_F(ChargeDesk, TheSearchHintLiesOverTheEmptyBoxOnly)
{
    startAt(2);
    ChargePage& page = charge();
    LabelEx& hint = page.searchHint;
    EditBoxEx& box = page.searchBox;
    const auto focus = [&](int32_t state) {
        ControlEventArgs args;
        args.values[0] = state;
        serve(ControlEventKind::EditBoxFocusChanged, box, args);
    };
    // Entering the page may already have handed the box the focus; left empty, the box shows its hint.
    focus(ExuiCommonEvent::kFocusLost);
    ASSERT_TRUE(hint.GetVisual());
    serve(ControlEventKind::LabelClicked, hint);
    EXPECT_FALSE(hint.GetVisual());
    focus(ExuiCommonEvent::kFocusLost);
    EXPECT_TRUE(hint.GetVisual());
    focus(ExuiCommonEvent::kFocusReceived);
    EXPECT_FALSE(hint.GetVisual());
    box.SetAttribute(EditBoxEx::kText, ExuiValue(Text("张")));
    focus(ExuiCommonEvent::kFocusLost);
    EXPECT_FALSE(hint.GetVisual());
    box.SetAttribute(EditBoxEx::kText, ExuiValue(Text()));
    focus(ExuiCommonEvent::kFocusLost);
    EXPECT_TRUE(hint.GetVisual());
}

TEST_F(ChargeDesk, AVisitOpensWithItsLinesAmountsAndNoOtherPatientsAddress)
{
    startAt(2);
    ChargePage& page = charge();
    // 吴俊杰's herbs go to his home; 赵丽华 picks hers up in the clinic.
    openCharge(6);
    EXPECT_EQ(text(page.deliveryAddressEdit, EditBoxEx::kText), "浙江省杭州市钱塘区学正街 18 号");
    openCharge(7);
    const ExuiControl* boxes[] = {&page.recipientEdit, &page.recipientPhoneEdit, &page.deliveryAddressEdit};
    for (const ExuiControl* box : boxes) {
        EXPECT_EQ(text(*box, EditBoxEx::kText), "");
    }
    EXPECT_FALSE(page.chargeHintLabel.GetVisual());
    EXPECT_EQ(text(page.chargeTitleLabel, LabelEx::kText), "病历编号：MZ20261217008");
    EXPECT_EQ(text(page.chargeNameEdit, EditBoxEx::kText), "赵丽华");
    EXPECT_EQ(text(page.chargeAmountEdit, EditBoxEx::kText), "186.80");
    EXPECT_FALSE(page.arrearsLabel.GetVisual());
    EXPECT_TRUE(page.chargeUnpaidStamp.GetVisual());
    EXPECT_FALSE(page.chargePaidStamp.GetVisual());
    EXPECT_EQ(page.chargeUnpaidStamp.GetLeft(), page.chargeScrollBox.GetLeft() + 10);
    EXPECT_EQ(page.chargeUnpaidStamp.GetTop(), page.chargeWorkArea.GetTop() + 5);
    EXPECT_TRUE(page.checkoutButton.GetVisual());
    EXPECT_FALSE(page.refundButton.GetVisual());

    // Two fee items, then seven herbs for six doses; the picked row in white.
    const AdvancedGridEx& grid = page.chargeDetailGrid;
    ASSERT_EQ(grid.GetItemCount(), 10);
    EXPECT_EQ(cell(grid, 0, 2), "费用名称");
    EXPECT_EQ(cell(grid, 2, 1), "2");
    EXPECT_EQ(colour(grid, 2, 1), 0xFF0088FFu);
    EXPECT_EQ(cell(grid, 2, 2), "针灸");
    EXPECT_EQ(cell(grid, 2, 6), "80.00");
    EXPECT_EQ(cell(grid, 2, 7), "-");
    EXPECT_EQ(colour(grid, 2, 7), kRed);
    EXPECT_EQ(cell(grid, 3, 1), "1");
    EXPECT_EQ(cell(grid, 3, 2), "柴胡");
    EXPECT_EQ(cell(grid, 3, 6), "16.80");
    EXPECT_EQ(GridInspector::ElementState(grid, 3, 0, 0), 1);
    EXPECT_EQ(cell(grid, 8, 2), "甘草");
    EXPECT_EQ(cell(grid, 8, 7), "自备");
    EXPECT_EQ(colour(grid, 8, 7), kOrange);
    EXPECT_EQ(GridInspector::ElementState(grid, 8, 0, 0), 0);
    EXPECT_EQ(grid.GetHeight(), 450);
    EXPECT_EQ(page.usageEdit.GetTop(), 450);
    EXPECT_EQ(page.adviceEdit.GetTop(), 499);
    EXPECT_EQ(page.sheetBox.GetHeight(), 549);
    EXPECT_EQ(text(page.usageEdit, EditBoxEx::kText), "服药说明：1日1剂   1日2次   每次150ml   饭后服用");
    EXPECT_EQ(text(page.adviceEdit, EditBoxEx::kText), "医嘱事项：保持心情舒畅");
    EXPECT_EQ(text(page.dosesLabel, LabelEx::kText), "剂数：6 剂");
    EXPECT_EQ(colour(page.chargeQueueGrid, 7, 0, 0), kWhite);
    EXPECT_EQ(colour(page.chargeQueueGrid, 6, 0, 3), kOrange);

    // The print data: the picked row, then the sheet's reply.
    const Text separator("\r\n分割\r\n");
    const size_t cut = PrintData.Find(separator);
    ASSERT_NE(cut, Text::npos);
    EXPECT_EQ(PrintData.Left(cut), chargeQueueRows.Get(7));
    EXPECT_TRUE(PrintData.Mid(cut + separator.Length()).StartsWith("{"));
    EXPECT_EQ(PrintData.Find(separator, cut + 1), Text::npos);
    EXPECT_EQ(PrintData.Find(Text("MZ20261217007")), Text::npos);

    // A self-supplied herb cannot be ticked; other lines toggle.
    ControlEventArgs click;
    click.values = {AdvancedGridEx::kElementClickCode, 8, 2, 0, 0, 0, 0, 0};
    serve(ControlEventKind::GridElementClicked, page.chargeDetailGrid, click);
    EXPECT_EQ(GridInspector::ElementState(grid, 8, 0, 0), 0);
    click.values[1] = 3;
    serve(ControlEventKind::GridElementClicked, page.chargeDetailGrid, click);
    EXPECT_EQ(GridInspector::ElementState(grid, 3, 0, 0), 0);
}

TEST_F(ChargeDesk, ArrearsAreSettledForWhatIsOwedWhicheverTheMethod)
{
    startAt(2);
    ChargePage& page = charge();
    openCharge(3);
    EXPECT_EQ(text(page.arrearsLabel, LabelEx::kText), "欠费金额：-38.50");
    EXPECT_TRUE(page.arrearsLabel.GetVisual());
    EXPECT_TRUE(page.chargeArrearsStamp.GetVisual());
    EXPECT_TRUE(page.checkoutButton.GetVisual());

    openCheckout();
    EXPECT_EQ(charge().checkoutGrid.GetColumnCount(), 3);
    EXPECT_EQ(charge().checkoutGrid.GetItemCount(), 2);
    EXPECT_EQ(cell(charge().checkoutGrid, 1, 1), "欠费");
    EXPECT_EQ(colour(charge().checkoutGrid, 1, 1), kOrange);
    EXPECT_EQ(text(panel().checkoutAmountLabel, LabelEx::kText), "应收金额：¥ 338.10 元");
    EXPECT_EQ(text(panel().arrearsLine, LabelEx::kText), "有欠费：38.50");
    EXPECT_EQ(receivable(), "38.50");
    for (int32_t column : {2, 1}) {
        SCOPED_TRACE(column);
        chooseMethod(column == 2 ? 0 : 1, column == 2 ? 2 : 0);
        EXPECT_EQ(receivable(), "38.50");
        EXPECT_EQ(change(), "-38.50");
    }
    EXPECT_EQ(text(panel().paymentMethodButton, ButtonEx::kCaption), "银行卡");

    type(panel().receivedEdit, "40");
    EXPECT_EQ(change(), "1.50");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !panel().checkoutPopup.GetVisual(); }));
    EXPECT_FALSE(panel().checkoutFilter.GetVisual());
    EXPECT_TRUE(page.chargePaidStamp.GetVisual());
    EXPECT_FALSE(page.chargeArrearsStamp.GetVisual());
    EXPECT_FALSE(page.checkoutButton.GetVisual());
    EXPECT_TRUE(page.refundButton.GetVisual());
    EXPECT_EQ(text(window->noticeLabelCharge, LabelEx::kText), "完成收费，请到药房进行发药处理！");
    // The notice lies over the stamp it overlaps, not under it.
    const QWidget* notice = window->noticePanelCharge.Widget();
    const QWidget* stamp = page.chargePaidStamp.Widget();
    ASSERT_EQ(notice->parentWidget(), stamp->parentWidget());
    const QObjectList& stacked = notice->parentWidget()->children();
    EXPECT_GT(stacked.indexOf(const_cast<QWidget*>(notice)), stacked.indexOf(const_cast<QWidget*>(stamp)));
    const Json::Value settled = visit("MZ20261217004");
    EXPECT_EQ(settled["reception_status_data"].asString(), "已收");
    EXPECT_EQ(settled["payment_method"].asString(), "银行卡");
    // 299.60 received before, 40 now.
    EXPECT_EQ(settled["actual_received_amount"].asString(), "339.60");
    EXPECT_EQ(settled["unpaid_amount"].asString(), "0.00");
    // The queue was asked for again and shows the visit paid.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return cell(page.chargeQueueGrid, 3, 0, 3) == "已收"; }));
    // The sheet was asked for again and shows the visit as the clinic now holds it: nothing owed.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !page.arrearsLabel.GetVisual(); }));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return page.chargeDetailGrid.LockCount() == 0; }));
    EXPECT_EQ(text(page.arrearsLabel, LabelEx::kText), "");
    // The print data: the row, the sheet, the package lookup, the settlement and the sheet asked again (the bill
    // reads the row and the first sheet).
    size_t separators = 0;
    for (size_t at = PrintData.Find("分割"); at != Text::npos; at = PrintData.Find("分割", at + 1)) {
        ++separators;
    }
    EXPECT_EQ(separators, 4u);
    EXPECT_TRUE(PrintData.Contains(Text(R"({"payment_status":"已收","state":"1","type":"outpatient_2002"})")));
    EXPECT_TRUE(PrintData.EndsWith(Text(R"("type":"outpatient_2001"})")));
}

TEST_F(ChargeDesk, ADiscountAndTooLittleReceivedLeaveTheVisitOwing)
{
    startAt(2);
    ChargePage& page = charge();
    openCharge(6);
    openCheckout();
    EXPECT_EQ(receivable(), "84.10");
    EXPECT_EQ(text(panel().arrearsLine, LabelEx::kText), "");
    EXPECT_FALSE(page.arrearsLabel.GetVisual());
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "");
    EXPECT_EQ(text(panel().receivableCaption, LabelEx::kText), "应收金额");

    // Settling needs an amount received.
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    EXPECT_TRUE(panel().checkoutPopup.GetVisual());

    const struct
    {
        const char* tenths;
        const char* discount;
        const char* receivable;
    } discounts[] = {
        {"9.0", "8.41", "75.69"}, {"", "0.00", "84.10"}, {"abc", "0.00", "84.10"}, {"10.0", "0.00", "84.10"}};
    for (const auto& d : discounts) {
        SCOPED_TRACE(d.tenths);
        chooseDiscount(d.tenths);
        EXPECT_EQ(text(panel().discountAmountLabel, LabelEx::kText), d.discount);
        EXPECT_EQ(receivable(), d.receivable);
        EXPECT_EQ(change(), std::string("-") + d.receivable);
    }
    chooseDiscount("9.0");
    chooseMethod(0, 1);
    EXPECT_EQ(receivable(), "75.69");
    type(panel().receivedEdit, "50");
    EXPECT_EQ(change(), "-25.69");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return page.chargeArrearsStamp.GetVisual(); }));
    EXPECT_TRUE(page.checkoutButton.GetVisual());
    EXPECT_FALSE(page.refundButton.GetVisual());
    const Json::Value owing = visit("MZ20261217007");
    EXPECT_EQ(owing["reception_status_data"].asString(), "欠费");
    EXPECT_EQ(owing["payment_method"].asString(), "微信支付");
    EXPECT_EQ(owing["unpaid_amount"].asString(), "25.69");

    // Opened again, the sheet shows what is owed.
    openCharge(6);
    EXPECT_EQ(text(page.arrearsLabel, LabelEx::kText), "欠费金额：-25.69");
}

// The clinic takes 吴俊杰's 84.10 but its answer leaves out how the visit stands ("payment_status"): the sheet keeps
// no 待收 stamp and offers no second 收费; the queue asked with the settlement stamps it as the clinic holds it.
TEST_F(ChargeDesk, ASettlementAnsweredWithoutItsStatusIsStampedByTheQueue)
{
    startAt(2);
    ChargePage& page = charge();
    openCharge(6);
    ASSERT_TRUE(page.chargeUnpaidStamp.GetVisual());
    clinic->StripMember("outpatient_2002", "payment_status");
    openCheckout();
    chooseMethod(0, 1);
    type(panel().receivedEdit, "84.10");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !panel().checkoutPopup.GetVisual(); }));
    EXPECT_EQ(visit("MZ20261217007")["reception_status_data"].asString(), "已收");
    EXPECT_FALSE(page.chargeUnpaidStamp.GetVisual()) << "stamped 待收 after the clinic took the payment";
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return page.chargePaidStamp.GetVisual(); }));
    EXPECT_FALSE(page.chargeUnpaidStamp.GetVisual());
    EXPECT_FALSE(page.checkoutButton.GetVisual());
    EXPECT_TRUE(page.refundButton.GetVisual());
    EXPECT_EQ(cell(page.chargeQueueGrid, 6, 0, 3), "已收");
    EXPECT_EQ(GridInspector::CurrentRow(page.chargeQueueGrid), 6);
}

// 吴俊杰's row carries no gender: his sheet shows none, on either desk, rather than 男 (a code read as 0).
TEST_F(ChargeDesk, AVisitWithoutAGenderShowsNone)
{
    startAt(2);
    clinic->Change([](ClinicState& state) {
        for (Json::Value& v : state.Data().Root()["visits"]) {
            if (v["medical_record_number"].asString() == "MZ20261217007") {
                v.removeMember("gender");
            }
        }
    });
    // Each page asks for its queue as it is shown.
    window->mainNavBar.ChooseButton(3);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] {
        return pharmacy().pharmacyQueueGrid.GetItemCount() == 8 && cell(pharmacy().pharmacyQueueGrid, 6, 0, 1).empty();
    }));
    openDispensing(0);
    EXPECT_EQ(pharmacy().dispensingGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    openDispensing(6);
    EXPECT_EQ(pharmacy().dispensingGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), -1);
    EXPECT_EQ(text(pharmacy().dispensingGenderCombo, ComboBoxEx::kText), "");

    window->mainNavBar.ChooseButton(2);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return cell(charge().chargeQueueGrid, 6, 0, 1).empty(); }));
    openCharge(0);
    EXPECT_EQ(charge().chargeGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), 1);
    openCharge(6);
    EXPECT_EQ(charge().chargeGenderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), -1);
    EXPECT_EQ(text(charge().chargeGenderCombo, ComboBoxEx::kText), "");
}

// A discount given to one patient is not the next one's: the next checkout opens at what is owed, at full
// price, and a method clicked there charges it in full.
TEST_F(ChargeDesk, ADiscountChosenAtOneCheckoutDoesNotCarryToTheNext)
{
    startAt(2);
    openCharge(6);
    openCheckout();
    chooseDiscount("9.0");
    chooseMethod(0, 1);
    EXPECT_EQ(receivable(), "75.69");
    serve(ControlEventKind::PictureBoxClicked, panel().closePicture);
    ASSERT_FALSE(panel().checkoutPopup.GetVisual());

    openCharge(3);
    openCheckout();
    EXPECT_EQ(receivable(), "38.50");
    EXPECT_EQ(text(panel().discountAmountLabel, LabelEx::kText), "0.00");
    EXPECT_EQ(text(panel().discountCombo, ComboBoxEx::kText), "10.0");
    chooseMethod(0, 1);
    EXPECT_EQ(receivable(), "38.50");
    EXPECT_EQ(change(), "-38.50");
}

// Opening the checkout sets the change to what is still to be received, whatever the last visit's checkout left there
// (one closed on the same bill comes back as it was left); a method click leaves the amount received empty, and
// settling with it empty is refused with the reason.
TEST_F(ChargeDesk, TheCheckoutOpensAtWhatIsToBeReceivedAndWaitsForTheAmountTyped)
{
    startAt(2);
    openCharge(6);
    openCheckout();
    EXPECT_EQ(receivable(), "84.10");
    EXPECT_EQ(change(), "-84.10");
    chooseMethod(0, 1);
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "");
    EXPECT_EQ(change(), "-84.10");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    EXPECT_FALSE(charge().SettlementPending());
    bool told = false;
    for (const Notification::Shown& shown : Notification::Open()) {
        told = told || (shown.text == Text("请先输入实收金额！") && shown.anchorName == Text("分组框EX_26"));
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(visit("MZ20261217007")["reception_status_data"].asString(), "待收");

    // What is received goes only as a number of zero or more.
    const struct
    {
        const char* typed;
        const char* why;
    } refused[] = {{"abc", "实收金额只能填写数字，请重新填写！"},
                   {"-20", "实收金额不能小于0，请重新填写！"},
                   {"80元", "实收金额只能填写数字，请重新填写！"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        EXPECT_EQ(noticesOfSettling(r.typed), std::vector<std::string>{r.why});
        EXPECT_FALSE(charge().SettlementPending());
    }
    EXPECT_EQ(visit("MZ20261217007")["reception_status_data"].asString(), "待收");

    // 100 typed: 15.90 to give back. Closed and opened again on the same bill, the checkout keeps what was typed.
    type(panel().receivedEdit, "100");
    EXPECT_EQ(change(), "15.90");
    serve(ControlEventKind::PictureBoxClicked, panel().closePicture);
    openCheckout();
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "100");
    EXPECT_EQ(change(), "15.90");
    // The next patient's checkout shows none of this one's figures.
    type(panel().receivedEdit, "100");
    serve(ControlEventKind::PictureBoxClicked, panel().closePicture);
    openCharge(7);
    openCheckout();
    EXPECT_EQ(receivable(), "186.80");
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "");
    EXPECT_EQ(change(), "-186.80");
}

// The cashier types "9" in the discount box: the box reads 9 and the amounts are those of 9, before and after Tab
// leaves it, never those of the list's 9.8; the Down key chooses the list's next item, and the amounts follow it.
TEST_F(ChargeDesk, ATypedDiscountChargesWhatIsTyped)
{
    startAt(2);
    openCharge(6);
    openCheckout();
    chooseMethod(0, 1);
    ASSERT_EQ(receivable(), "84.10");
    auto* combo = qobject_cast<QComboBox*>(panel().discountCombo.Widget());
    ASSERT_NE(combo, nullptr);
    // The box is typed into while it has the focus, as when the cashier types into it.
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    QLineEdit* edit = combo->lineEdit();
    edit->setFocus();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_9);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(panel().discountCombo, ComboBoxEx::kText), "9");
    EXPECT_EQ(text(panel().discountAmountLabel, LabelEx::kText), "8.41");
    EXPECT_EQ(receivable(), "75.69");
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(panel().discountCombo, ComboBoxEx::kText), "9");
    EXPECT_EQ(receivable(), "75.69");
    EXPECT_EQ(change(), "-75.69");

    // The list is chosen from by the arrow keys: from the 10.0 the checkout opened at, Down chooses 9.8.
    edit->setFocus();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(text(panel().discountCombo, ComboBoxEx::kText), "9.8");
    EXPECT_EQ(receivable(), "82.42");
    EXPECT_EQ(change(), "-82.42");
}

TEST_F(ChargeDesk, PayingFromAPackageSwitchesTheCaptionsAndWaitsForAPackage)
{
    startAt(2);
    openCharge(7);
    openCheckout();
    chooseMethod(0, 0);
    EXPECT_FALSE(panel().paymentMethodButton.GetVisual());
    EXPECT_FALSE(panel().discountCombo.GetVisual());
    EXPECT_EQ(text(panel().receivableCaption, LabelEx::kText), "套餐次数");
    EXPECT_EQ(text(panel().changeCaption, LabelEx::kText), "剩余次数");
    // No money figure stands as a package's count: the boxes wait for the package chosen.
    EXPECT_EQ(receivable(), "");
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "");
    EXPECT_EQ(change(), "");
    // The checkout opened again keeps the package captions, and still shows no figure.
    openCheckout();
    EXPECT_EQ(text(panel().receivedCaption, LabelEx::kText), "扣费次数");
    EXPECT_EQ(receivable(), "");
    EXPECT_EQ(change(), "");
    type(panel().receivedEdit, "3");
    serve(ControlEventKind::ButtonClicked, panel().settleButton);
    EXPECT_FALSE(charge().SettlementPending());
    EXPECT_EQ(visit("MZ20261217008")["reception_status_data"].asString(), "待收");
    // Back to money: the captions and the amounts return.
    chooseMethod(0, 2);
    EXPECT_TRUE(panel().paymentMethodButton.GetVisual());
    EXPECT_EQ(text(panel().receivableCaption, LabelEx::kText), "应收金额");
    EXPECT_EQ(receivable(), "186.80");
    EXPECT_EQ(change(), "-186.80");
    EXPECT_EQ(text(panel().receivedEdit, EditBoxEx::kText), "");
}

TEST_F(ChargeDesk, ThePaymentMethodsAnswerTheArrowsSpaceAndEnter)
{
    startAt(2);
    openCharge(7);
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    openCheckout();
    AdvancedGridEx& grid = charge().checkoutGrid;
    ButtonEx& method = panel().paymentMethodButton;
    // The keys start on the method the button shows, its caption drawn blue.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return grid.Widget()->hasFocus(); }));
    EXPECT_EQ(text(method, ButtonEx::kCaption), "微信支付");
    EXPECT_EQ(GridInspector::CurrentRow(grid), 0);
    EXPECT_EQ(GridInspector::CurrentColumn(grid), 1);
    EXPECT_EQ(colour(grid, 0, 1), 0xFF0088FFu);
    EXPECT_EQ(colour(grid, 0, 0), kGrey);

    struct Step
    {
        int key;
        int row;
        int column;
        const char* chosen; // the method the button shows after the key; "" while paying from a package
    };
    const Step steps[] = {
        {Qt::Key_Right, 0, 2, "微信支付"}, // moving chooses nothing
        {Qt::Key_Space, 0, 2, "支付宝"},
        {Qt::Key_Down, 1, 2, "支付宝"},
        {Qt::Key_Left, 1, 1, "支付宝"},
        {Qt::Key_Return, 1, 1, "欠费"},
        {Qt::Key_Down, 1, 1, "欠费"}, // the last row stays
        {Qt::Key_Up, 0, 1, "欠费"},
        {Qt::Key_Left, 0, 0, "欠费"},
        {Qt::Key_Left, 0, 0, "欠费"}, // the first column stays
        {Qt::Key_Enter, 0, 0, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        ExuiTestDriver::PressKey(grid, s.key);
        EXPECT_EQ(GridInspector::CurrentRow(grid), s.row);
        EXPECT_EQ(GridInspector::CurrentColumn(grid), s.column);
        EXPECT_EQ(colour(grid, s.row, s.column), 0xFF0088FFu);
        if (*s.chosen == '\0') {
            EXPECT_FALSE(method.GetVisual());
            EXPECT_EQ(text(panel().receivableCaption, LabelEx::kText), "套餐次数");
        } else {
            EXPECT_TRUE(method.GetVisual());
            EXPECT_EQ(text(method, ButtonEx::kCaption), s.chosen);
        }
    }
    // The 欠费 caption keeps its own orange once the keys have left it.
    EXPECT_EQ(colour(grid, 1, 1), kOrange);
}
