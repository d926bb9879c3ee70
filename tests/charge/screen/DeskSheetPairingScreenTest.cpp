#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/DeskScreenFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// The charge desk and the pharmacy against a clinic whose sheets do not say which visit they are (the detail document
// carries no "medical_record_number"), worked by clicks on the real screen: 王芳 is clicked, then 李建国, 0.4 s or
// 10 s later, or while 王芳's sheet is still on its way (his click then waits for her sheet); each pick shows its own
// sheet whole, and nothing of 王芳's reaches 李建国's sheet or its print data. Pictures:
// <size>-<test>-<case>-<state>.png.

namespace {

struct SheetPairingCase
{
    const char* name;
    bool charging;
    // How long after the first click the second comes.
    int gapMs;
    // The clinic is slow with 王芳's sheet: the second click waits while hers is on its way.
    bool firstSlow;
};

void PrintTo(const SheetPairingCase& pairing, std::ostream* out)
{
    *out << pairing.name;
}

// A visit's sheet as the desk shows it once it has come whole.
struct SheetShown
{
    int row = 0;
    const char* number = "";
    const char* patient = "";
    // The names in the sheet's lines, fee items first (the charge desk) and then the herbs.
    std::vector<std::string> charged;
    std::vector<std::string> herbs;
    const char* amount = "";
    const char* doses = "";
    const char* advice = "";
    const char* recipient = "";
};

// 王芳 (a paid visit sent to her home) and 李建国 (a paid visit collected at the clinic), as the clinic holds them.
const SheetShown kWangFang{1,
                           "MZ20261217002",
                           "王芳",
                           {"医生挂号费", "推拿"},
                           {"当归", "白芍", "川芎", "熟地黄", "茯苓"},
                           "186.50",
                           "剂数：5 剂",
                           "医嘱事项：忌生冷",
                           "王芳"};
const SheetShown kLiJianguo{2,
                            "MZ20261217003",
                            "李建国",
                            {"医生挂号费", "针灸"},
                            {"黄连", "金银花", "党参", "陈皮", "川芎"},
                            "235.40",
                            "剂数：6 剂",
                            "医嘱事项：清淡饮食",
                            ""};

class DeskSheetPairingScreen : public DeskScreenFixture, public testing::WithParamInterface<SheetPairingCase>
{
protected:
    // The desk of the case, with the buttons that act on a paid visit's sheet: greyed while it is on its way.
    struct Desk : DeskControls
    {
        std::vector<const char*> presses;
    };
    Desk desk() const
    {
        const bool charging = GetParam().charging;
        return {deskControls(charging),
                charging ? std::vector<const char*>{"按钮EX_收费_退费", "按钮EX_收费_打印表"}
                         : std::vector<const char*>{"按钮EX_药房_打印表"}};
    }

    // The names in the lines the desk shows for that visit: the fee items only on the charge desk.
    std::vector<std::string> lines(const SheetShown& visit) const
    {
        std::vector<std::string> names = GetParam().charging ? visit.charged : std::vector<std::string>{};
        names.insert(names.end(), visit.herbs.begin(), visit.herbs.end());
        return names;
    }

    // The names the sheet's lines show, in their order.
    static std::vector<std::string> shownLines(const AdvancedGridEx& sheet)
    {
        std::vector<std::string> names;
        for (int row = 1; row < sheet.GetItemCount(); ++row) {
            names.push_back(GridInspector::ElementText(sheet, row, 2, 0).ToUtf8());
        }
        return names;
    }

    // The visit's sheet is on the page whole: its lines, amount, doses, advice and recipient, the grid drawn and every
    // button that acts on the sheet taking presses.
    void expectWhole(const Desk& d, const SheetShown& visit)
    {
        const std::vector<std::string> expected = lines(visit);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return shownLines(*d.sheet) == expected && d.sheet->LockCount() == 0
                       && !control(d.presses[0]).GetDisabled();
            },
            lookUpPromisedMs()))
            << visit.patient << "'s sheet never came whole; the lines read "
            << testing::PrintToString(shownLines(*d.sheet));
        EXPECT_EQ(shown(d.patientBox), visit.patient);
        EXPECT_EQ(shown(d.dosesLabel), visit.doses);
        EXPECT_EQ(shown(d.adviceBox), visit.advice);
        EXPECT_EQ(shown(d.recipientBox), visit.recipient);
        if (GetParam().charging) {
            EXPECT_EQ(shown("编辑框EX_收费_收费金额"), visit.amount);
        }
        for (const char* press : d.presses) {
            EXPECT_TRUE(control(press).GetVisual()) << press;
            EXPECT_FALSE(control(press).GetDisabled()) << press;
        }
    }
};

} // namespace

TEST_P(DeskSheetPairingScreen, EachPickShowsItsOwnSheetWhole)
{
    const SheetPairingCase& pairing = GetParam();
    const Desk d = desk();
    showWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
    clickPage(d.page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.queue->GetItemCount() == 8; }, lookUpPromisedMs()));
    clinic->StripMember(d.sheetType, "medical_record_number");
    if (pairing.firstSlow) {
        clinic->HoldReplies(d.sheetType);
    }

    QElapsedTimer sinceFirst;
    sinceFirst.start();
    clickRow(*d.queue, kWangFang.row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(d.sheetType).size() == 1; }, lookUpPromisedMs()));
    EXPECT_EQ(clinic->Received(d.sheetType).front()["medical_record_number"].asString(), kWangFang.number);
    if (pairing.gapMs > 1000) {
        // Long before the second click, hers is on the page whole.
        expectWhole(d, kWangFang);
        ASSERT_FALSE(HasFatalFailure());
    }
    // The person's pace: the time between the two clicks is the case's, not a wait for the program.
    QTest::qWait(std::max(0, pairing.gapMs - static_cast<int>(sinceFirst.elapsed())));
    clickRow(*d.queue, kLiJianguo.row);

    if (pairing.firstSlow) {
        // His click waits until her sheet has been answered: his sheet has not been asked for, and the page shows her
        // header only, its grid held and its buttons greyed, as a sheet on its way does.
        allArrived();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(shown(d.patientBox), kWangFang.patient);
        EXPECT_EQ(clinic->Received(d.sheetType).size(), 1U);
        EXPECT_EQ(d.sheet->GetItemCount(), 1);
        EXPECT_GT(d.sheet->LockCount(), 0);
        EXPECT_EQ(shown(d.dosesLabel), "");
        for (const char* press : d.presses) {
            EXPECT_TRUE(control(press).GetDisabled()) << press;
        }
        shot("second-pick-waits");
        clinic->ReleaseHeld();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(d.patientBox) == kLiJianguo.patient; }, 10000));

    expectWhole(d, kLiJianguo);
    ASSERT_FALSE(HasFatalFailure());
    if (!pairing.charging) {
        // His herbs are paid and not yet handed out: the pharmacy can dispense them.
        EXPECT_TRUE(pharmacy().dispenseButton.GetVisual());
        EXPECT_FALSE(pharmacy().dispenseButton.GetDisabled());
    }
    const std::vector<Json::Value> asked = clinic->Received(d.sheetType);
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked.back()["medical_record_number"].asString(), kLiJianguo.number);
    // Nothing of her sheet entered his print data: his row, then his own sheet.
    EXPECT_TRUE(PrintData.Contains(Text(kLiJianguo.number)));
    EXPECT_FALSE(PrintData.Contains(Text("当归")));
    EXPECT_FALSE(PrintData.Contains(Text(kWangFang.number)));
    shot("second-sheet-whole");
}

INSTANTIATE_TEST_SUITE_P(
    ChargeAndPharmacy,
    DeskSheetPairingScreen,
    testing::Values(SheetPairingCase{"charge_second_pick_0_4_s_later", true, 400, false},
                    SheetPairingCase{"charge_second_pick_10_s_later", true, 10000, false},
                    SheetPairingCase{"charge_second_pick_behind_a_slow_sheet", true, 400, true},
                    SheetPairingCase{"pharmacy_second_pick_0_4_s_later", false, 400, false},
                    SheetPairingCase{"pharmacy_second_pick_10_s_later", false, 10000, false},
                    SheetPairingCase{"pharmacy_second_pick_behind_a_slow_sheet", false, 400, true}),
    [](const testing::TestParamInfo<SheetPairingCase>& info) { return std::string(info.param.name); });
