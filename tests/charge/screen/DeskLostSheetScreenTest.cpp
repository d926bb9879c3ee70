#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "core/LoginSession.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"
#include "support/ui/BoundsShortened.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// The charge desk and the pharmacy against a clinic whose reply to a sheet's look-up is lost on the way (the
// connection kept) or arrives unreadable, worked by clicks on the real screen. A lost reply: the visit whose sheet
// never came is told on the page once the look-up's bound has passed, and a click on its row asks for it again; a
// visit picked meanwhile waits for that bound and then fills from its own reply. An unreadable reply: nobody can say
// which later reply is whose, so the desk connects again and asks for the sheet once more on the new connection,
// where it comes whole, and nothing is told. The same for the checkout's lookup of the patient's packages.
// Pictures: <size>-<test>-<state>.png.

namespace {

enum class Fault
{
    Dropped,
    Unreadable,
};

struct LostSheetCase
{
    const char* name;
    bool charging;
    Fault fault;
    // The person goes to the other desk's page as soon as the lost visit is clicked, and comes back once its sheet
    // has been given up.
    bool leavesThePage;
};

void PrintTo(const LostSheetCase& lost, std::ostream* out)
{
    *out << lost.name;
}

class DeskLostSheetScreen : public DeskScreenFixture, public testing::WithParamInterface<LostSheetCase>
{
protected:
    // The desk of the case, with the buttons that act on a sheet.
    struct Desk : DeskControls
    {
        std::vector<const char*> presses;
    };
    Desk desk() const
    {
        const bool charging = GetParam().charging;
        return {deskControls(charging),
                charging ? std::vector<const char*>{"按钮EX_收费_收费", "按钮EX_收费_打印表"}
                         : std::vector<const char*>{"按钮EX_药房_发药", "按钮EX_药房_打印表"}};
    }

    void loseNextReply(const char* type) const
    {
        if (GetParam().fault == Fault::Dropped) {
            clinic->DropOneReply(type);
        } else {
            clinic->UnreadableInsteadOfReply(type);
        }
    }

    // The visit of that row is clicked and its look-up reaches the clinic.
    void clickAndAsk(AdvancedGridEx& queue, int row, const char* type, const char* number)
    {
        const size_t asked = clinic->Received(type).size();
        clickRow(queue, row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(type).size() > asked; }, lookUpPromisedMs()));
        EXPECT_EQ(clinic->Received(type).back()["medical_record_number"].asString(), number);
    }

    // The sheet is whole and every button that acts on it is drawn and takes presses.
    void expectSheetTakesPresses(const Desk& d, const char* patient)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return d.sheet->GetItemCount() > 1 && d.sheet->LockCount() == 0 && !control(d.presses[0]).GetDisabled();
            },
            lookUpPromisedMs()))
            << patient << "'s sheet never came whole";
        EXPECT_EQ(shown(d.patientBox), patient);
        for (const char* press : d.presses) {
            EXPECT_TRUE(control(press).GetVisual()) << press;
            EXPECT_FALSE(control(press).GetDisabled()) << press;
        }
    }

private:
    // A sheet not answered within 1.5 s is given up: the real bound is 8 s.
    LookUpBoundShortened m_bound{std::chrono::milliseconds(1500)};
};

} // namespace

TEST_P(DeskLostSheetScreen, ALostSheetNeverStopsThePageAndIsToldAndAskedAgain)
{
    const LostSheetCase& lost = GetParam();
    const Desk d = desk();
    // The charge desk loses 吴俊杰's sheet (84.10) and then opens 赵丽华's (186.80); the pharmacy loses 朱永康's and
    // then opens 李建国's. Each is a paid or unpaid visit its desk can act on.
    const int lostRow = lost.charging ? 6 : 5;
    const char* lostNumber = lost.charging ? "MZ20261217007" : "MZ20261217006";
    const char* lostPatient = lost.charging ? "吴俊杰" : "朱永康";
    const int nextRow = lost.charging ? 7 : 2;
    const char* nextNumber = lost.charging ? "MZ20261217008" : "MZ20261217003";
    const char* nextPatient = lost.charging ? "赵丽华" : "李建国";
    // The visit of that row clicked, its sheet asked for and come whole; on the charge desk, of that amount.
    auto pickWhole = [&](int row, const char* number, const char* patient, const char* amount) {
        clickAndAsk(*d.queue, row, d.sheetType, number);
        ASSERT_FALSE(HasFatalFailure());
        expectSheetTakesPresses(d, patient);
        ASSERT_FALSE(HasFatalFailure());
        if (lost.charging) {
            EXPECT_EQ(shown("编辑框EX_收费_收费金额"), amount);
        }
    };

    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    clickPage(d.page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.queue->GetItemCount() == 8; }, lookUpPromisedMs()));

    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    loseNextReply(d.sheetType);
    clickAndAsk(*d.queue, lostRow, d.sheetType, lostNumber);
    ASSERT_FALSE(HasFatalFailure());
    if (lost.fault == Fault::Unreadable) {
        // The desk has connected again and asked for the same sheet on the new connection: it comes whole, and no
        // notice says it was not read.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return RequestsInFlight::OnTheConnection().Connection() > connection
                       && clinic->Received(d.sheetType).size() == 2;
            },
            lookUpPromisedMs()));
        EXPECT_EQ(clinic->Received(d.sheetType).back()["medical_record_number"].asString(), lostNumber);
        expectSheetTakesPresses(d, lostPatient);
        ASSERT_FALSE(HasFatalFailure());
        if (lost.charging) {
            EXPECT_EQ(shown("编辑框EX_收费_收费金额"), "84.10");
        }
        shot("unreadable-sheet-asked-again");
        // The next visit fills from its own reply.
        pickWhole(nextRow, nextNumber, nextPatient, "186.80");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(window->noticeText.ToUtf8().find("没有读到"), std::string::npos) << window->noticeText.ToUtf8();
        return;
    }
    if (lost.leavesThePage) {
        // Away while the bound passes; back, the page says what became of the visit.
        clickPage(lost.charging ? 3 : 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() != d.page; }, lookUpPromisedMs()));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !d.sheet->LockCount() && control(d.hint).GetVisual(); }, lookUpPromisedMs()));
        clickPage(d.page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentPage() == d.page; }, lookUpPromisedMs()));
    } else {
        // Picked next, before the lost one's bound: that visit waits for the bound and fills from its own reply.
        pickWhole(nextRow, nextNumber, nextPatient, "186.80");
        ASSERT_FALSE(HasFatalFailure());
        shot("next-sheet-filled");
        // The lost visit clicked again, and its sheet lost again: this time it is the one the page waits for.
        loseNextReply(d.sheetType);
        clickAndAsk(*d.queue, lostRow, d.sheetType, lostNumber);
        ASSERT_FALSE(HasFatalFailure());
    }

    // Past the bound the page says so in its notice, and leaves no visit open: nothing stays greyed or loading. (The
    // notice of the first loss, told before the next visit's click was served, may still be read meanwhile.)
    const std::string told = std::string("没有读到") + lostPatient;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const ExuiControl& panel = control(d.noticePanel);
            return shown(d.noticeLabel).find(told) != std::string::npos && panel.GetVisual()
                   && panel.GetTransparency() == 255 && d.sheet->LockCount() == 0 && control(d.hint).GetVisual();
        },
        lookUpPromisedMs()))
        << "notice: " << window->noticeText.ToUtf8();
    shot("lost-sheet-told");
    EXPECT_NE(shown(d.noticeLabel).find("再点一次"), std::string::npos) << shown(d.noticeLabel);
    EXPECT_EQ(d.sheet->LockCount(), 0);
    EXPECT_TRUE(control(d.hint).GetVisual());
    for (const char* press : d.presses) {
        EXPECT_FALSE(control(press).GetVisual() && control(press).GetDisabled()) << press << " left greyed";
    }

    if (lost.leavesThePage) {
        pickWhole(nextRow, nextNumber, nextPatient, "186.80");
        ASSERT_FALSE(HasFatalFailure());
    }

    // A click on the lost visit's row asks for its sheet again, and it comes whole.
    pickWhole(lostRow, lostNumber, lostPatient, "84.10");
    ASSERT_FALSE(HasFatalFailure());
    shot("lost-sheet-asked-again");
}

INSTANTIATE_TEST_SUITE_P(ChargeAndPharmacy,
                         DeskLostSheetScreen,
                         testing::Values(LostSheetCase{"charge_reply_dropped", true, Fault::Dropped, false},
                                         LostSheetCase{"charge_reply_unreadable", true, Fault::Unreadable, false},
                                         LostSheetCase{"charge_page_left_meanwhile", true, Fault::Dropped, true},
                                         LostSheetCase{"pharmacy_reply_dropped", false, Fault::Dropped, false},
                                         LostSheetCase{"pharmacy_reply_unreadable", false, Fault::Unreadable, false},
                                         LostSheetCase{"pharmacy_page_left_meanwhile", false, Fault::Dropped, true}),
                         [](const testing::TestParamInfo<LostSheetCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

class DeskLostPackagesScreen : public DeskScreenFixture
{
private:
    // Each test shortens the bound where the checkout is to open; it is given back here.
    LookUpBoundShortened m_bound{RequestsInFlight::LookUpBound()};
};

} // namespace

// 赵丽华 pays from her package, and the reply to the checkout's package lookup is lost: past the bound the checkout
// says so, and offers no package; closed and opened again, it asks for her packages again and offers them, and the
// payment from one of them goes through.
TEST_F(DeskLostPackagesScreen, ALostPackageLookupIsToldAndTheCheckoutAsksAgain)
{
    ChargePage& c = charge();
    openVisit(2, c.chargeQueueGrid, c.chargeDetailGrid, 7);
    ASSERT_FALSE(HasFatalFailure());
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(1500));
    clinic->DropOneReply("outpatient_2003");
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    clickMethod(0);
    const char* const told = "没有读到该患者的会员套餐。用套餐扣费，请关闭收费窗口后再点一次收费。";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noticesOver(told, "分组框EX_26").empty(); }, lookUpPromisedMs()))
        << "the lost lookup was not told";
    shot("packages-not-read");
    EXPECT_EQ(c.checkout.packageCombo.ItemCount(), 0);

    clickAt(onScreen("图片框EX_收费_关闭收费窗口").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
    openCheckout();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.packageCombo.ItemCount() == 2; }, lookUpPromisedMs()));
    EXPECT_FALSE(c.checkout.paymentMethodButton.GetVisual());
    choosePackage(0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_收费_应收金额") == "2（+0）"; }, lookUpPromisedMs()));
    typeInto("编辑框EX_收费_实收金额", "1");
    clickAt(onScreen("按钮EX_收费_完成收费").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargePaidStamp.GetVisual() && !c.checkout.checkoutPopup.GetVisual(); },
                                lookUpPromisedMs()));
    const std::vector<Json::Value> sent = clinic->Received("outpatient_2002");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent.front()["payment_method"].asString(), "会员账号");
    EXPECT_EQ(sent.front()["medical_record_number"].asString(), "MZ20261217008");
    EXPECT_EQ(visitStatus("MZ20261217008"), "已收");
}
