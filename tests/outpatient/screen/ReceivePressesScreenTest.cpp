#include "common/JsonObject.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/screen/ScreenKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// 接诊 with a visit open, and the page's storing presses, in a doctor's hands against the scripted clinic: the
// clinic gets a visit's record only with that visit's patient and amounts, however slowly it answers 接诊; a
// press that stores something sends one request however often it is clicked while the clinic is slow; and a
// connection lost after the clinic created the visit is told as a result unknown, with the waiting list showing it.

namespace {

constexpr const char* kHerVisit = "MZ20261217010";
constexpr const char* kHisVisit = "MZ20261217012";
constexpr int kHerRow = 9;
constexpr int kZhengGuodong = 11;
constexpr int kWuJunjie = 6;
constexpr int kZhaoLihua = 7;
constexpr const char* kPaidVisit = "MZ20261217008";

class ReceivePressesScreen : public OutpatientScreenFixture
{
protected:
    static Json::Value member(const Json::Value& request, const char* name)
    {
        return ParseJsonObject(TextMember(request, name)).value_or(Json::Value(Json::objectValue));
    }

    // The row of the day's new anonymous visit; -1 while the list shows none.
    int newVisitRow()
    {
        AdvancedGridEx& list = page().waitingListGrid;
        for (int row = 0; row < GridInspector::RowCount(list); ++row) {
            if (GridInspector::ElementText(list, row, 0, 0) == Text("匿名")) {
                return row;
            }
        }
        return -1;
    }

    void clickReceive() { clickAt(onScreen("按钮EX_门诊_左布局_接诊").center()); }
};

// 何秀珍's visit with a 主诉 and 针灸 80.00, then 接诊, then 郑国栋: no save or finish of her visit goes with an
// empty or anonymous patient or with a charge other than her fee's.
TEST_F(ReceivePressesScreen, ReceivingWithAVisitOpenSavesItWithItsOwnPatientAndFees)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    writeModule("主诉", "头痛三天");
    ASSERT_FALSE(HasFatalFailure());
    addFee("针灸");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_门诊_接诊_收费金额") == "80.00"; }, lookUpPromisedMs()))
        << shown("编辑框EX_门诊_接诊_收费金额");

    clickReceive();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return newVisitRow() >= 0 && p.waitingListGrid.LockCount() == 0; }, lookUpPromisedMs()));
    // Her visit is closed: the form holds no visit, nothing of hers under the new visit's fields.
    EXPECT_TRUE(p.consultation.currentRecordNumber.IsEmpty());
    EXPECT_TRUE(p.outpatientHintLabel.GetVisual());
    shot("after-receive");

    openVisit(kZhengGuodong, kHisVisit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "郑国栋");

    const std::vector<Json::Value> sent = sentFor(kHerVisit);
    ASSERT_FALSE(sent.empty()) << "her visit was not saved";
    for (const Json::Value& request : sent) {
        const Json::Value patient = member(request, "data_patient");
        EXPECT_EQ(TextMember(patient, "name"), "何秀珍");
        EXPECT_EQ(TextMember(patient, "age"), "68");
        EXPECT_EQ(TextMember(patient, "phone_number"), "13516816655");
        EXPECT_EQ(TextMember(patient, "patient_id"), "P1017");
        EXPECT_EQ(TextMember(member(request, "amount_details"), "charge_amount"), "80.00");
        EXPECT_EQ(TextMember(member(request, "data"), "chief_complaint"), "头痛三天");
    }
    EXPECT_EQ(visitStatus(kHerVisit), "待诊");
}

// 接诊's reply held back while 郑国栋's visit is picked and typed: the reply, when it comes, leaves his fields alone,
// and his save carries his own patient.
TEST_F(ReceivePressesScreen, ASlowReceiveLeavesTheVisitPickedMeanwhileAlone)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clinic->HoldReplies("outpatient_1000");
    clickReceive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    openVisit(kZhengGuodong, kHisVisit);
    ASSERT_FALSE(HasFatalFailure());
    writeModule("主诉", "胸闷气短");
    ASSERT_FALSE(HasFatalFailure());
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return newVisitRow() >= 0; }, lookUpPromisedMs()));
    EXPECT_EQ(p.consultation.currentRecordNumber, Text(kHisVisit));
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "郑国栋");
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者年龄"), "37");
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者手机号"), "13968015327");

    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Json::Value> sent;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(sent = sentFor(kHisVisit)).empty(); }, lookUpPromisedMs()))
        << "his visit unsaved";
    for (const Json::Value& request : sent) {
        const Json::Value patient = member(request, "data_patient");
        EXPECT_EQ(TextMember(patient, "name"), "郑国栋");
        EXPECT_EQ(TextMember(patient, "phone_number"), "13968015327");
        EXPECT_EQ(TextMember(member(request, "data"), "chief_complaint"), "胸闷气短");
    }
}

// Two walk-ins two seconds apart, the waiting list showing the first new visit between: two presses of 接诊, two new
// visits; 接诊 takes presses again after each.
TEST_F(ReceivePressesScreen, TwoPressesOfReceiveMakeTwoVisits)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    QElapsedTimer apart;
    apart.start();
    clickReceive();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return GridInspector::RowCount(p.waitingListGrid) == 13 && p.waitingListGrid.LockCount() == 0; },
        lookUpPromisedMs()));
    EXPECT_FALSE(p.receiveButton.GetDisabled());
    // The spacing is what is tested: the second walk-in comes two seconds after the first.
    QTest::qWait(static_cast<int>(std::max<qint64>(0, 2000 - apart.elapsed())));
    clickReceive();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return GridInspector::RowCount(p.waitingListGrid) == 14 && p.waitingListGrid.LockCount() == 0; },
        lookUpPromisedMs()))
        << "the second press made no visit";
    EXPECT_EQ(clinic->Received("outpatient_1000").size(), 2u);
    EXPECT_FALSE(p.receiveButton.GetDisabled());
    shot("two-walk-ins");
}

// A double click on 接诊 whose second click comes after the clinic has answered the first and the list shows the new
// visit: one visit.
TEST_F(ReceivePressesScreen, ADoubleClickOnReceiveMakesOneVisit)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    doubleClickAt(onScreen("按钮EX_门诊_左布局_接诊").center(), [&] {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return GridInspector::RowCount(p.waitingListGrid) == 13; }, lookUpPromisedMs()));
    });
    // A visit opened: every request sent before it has reached the clinic.
    openVisit(kHerRow, kHerVisit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_1000").size(), 1u);
    EXPECT_EQ(GridInspector::RowCount(p.waitingListGrid), 13);
    EXPECT_FALSE(p.receiveButton.GetDisabled());
}

// Two clicks on 接诊 a hand's shake apart, too far for the window system to make them a double click, within the
// system's double-click interval (set long here, so that the clinic's answer surely comes between) and before the
// list shows the new visit: one visit.
TEST_F(ReceivePressesScreen, TwoClicksWithinTheDoubleClickIntervalMakeOneVisit)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(4000);
    const QRect receive = onScreen("按钮EX_门诊_左布局_接诊");
    ASSERT_GT(receive.width(), 2 * QApplication::startDragDistance() + 4);
    clinic->HoldReplies("outpatient_1001");
    clickAt(receive.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.receiveButton.GetDisabled(); }, lookUpPromisedMs()))
        << "no answer in time";
    clickAt(receive.center() + QPoint(QApplication::startDragDistance() + 2, 0));
    QApplication::setDoubleClickInterval(interval);
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.waitingListGrid) == 13; }, lookUpPromisedMs()));
    openVisit(kHerRow, kHerVisit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_1000").size(), 1u);
    EXPECT_EQ(GridInspector::RowCount(p.waitingListGrid), 13);
}

// Two clicks on 接诊 a hand's shake apart (too far for the window system to make them one double click), the clinic
// answering the first at once: 200 ms apart, within the system's double-click interval, they are one press, however
// soon the list showed the visit the first made; a second apart, beyond the interval, they are two walk-ins.
TEST_F(ReceivePressesScreen, ClicksWithinTheDoubleClickIntervalAreOnePressWhateverCameBack)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const auto interval = static_cast<int>(ButtonEx::DoubleClickInterval().count());
    ASSERT_GT(interval, 200);
    ASSERT_LT(interval, 1000);
    const QRect receive = onScreen("按钮EX_门诊_左布局_接诊");
    const QPoint shake(QApplication::startDragDistance() + 2, 0);
    ASSERT_GT(receive.width(), 2 * shake.x() + 4);
    const struct
    {
        int apartMs;
        size_t visits;
    } cases[] = {{200, 1}, {1000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apartMs);
        // Each case's first click is a press of its own: the last press is longer ago than the interval.
        QTest::qWait(interval + 100);
        const size_t before = clinic->Received("outpatient_1000").size();
        const int rows = GridInspector::RowCount(p.waitingListGrid);
        QElapsedTimer apart;
        apart.start();
        clickAt(receive.center());
        // The clinic answers at once: the list shows the new visit before the second click.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return GridInspector::RowCount(p.waitingListGrid) == rows + 1 && p.waitingListGrid.LockCount() == 0;
            },
            c.apartMs - 20));
        // The spacing is what is tested: the second click comes this long after the first.
        QTest::qWait(static_cast<int>(std::max<qint64>(0, c.apartMs - apart.elapsed())));
        clickAt(receive.center() + shake);
        const qint64 between = apart.elapsed();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return GridInspector::RowCount(p.waitingListGrid) >= rows + static_cast<int>(c.visits)
                       && p.waitingListGrid.LockCount() == 0;
            },
            lookUpPromisedMs()));
        // A visit opened: every request sent before it has reached the clinic.
        openVisit(kHerRow, kHerVisit);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(clinic->Received("outpatient_1000").size(), before + c.visits) << "clicks " << between << " ms apart";
        EXPECT_EQ(GridInspector::RowCount(p.waitingListGrid), rows + static_cast<int>(c.visits));
        EXPECT_FALSE(p.receiveButton.GetDisabled());
    }
    shot("receive-clicks");
}

// A storing press of the page: how the visit it needs is opened, the type it sends, the reply held back while it
// is pressed (the list asked for after a save, for 保存退出), how it is pressed, and what shows once the reply came.
class StoringPressScreen;

struct StoringPress
{
    const char* type;
    const char* held;
    std::function<void(StoringPressScreen&)> open;
    std::function<void(StoringPressScreen&)> press;
    std::function<bool(OutpatientPage&)> replied;
};

class StoringPressScreen : public ReceivePressesScreen, public testing::WithParamInterface<StoringPress>
{
public:
    using ReceivePressesScreen::clickAt;
    using ReceivePressesScreen::clinic;
    using ReceivePressesScreen::onScreen;
    using ReceivePressesScreen::openHerVisit;
    using ReceivePressesScreen::page;
    using ReceivePressesScreen::writeModule;

    // Opens the visit of that row and waits until its record is in the form under the status it was picked with.
    void openRow(int row, const char* number, const char* status)
    {
        openOutpatientPage();
        ASSERT_FALSE(HasFatalFailure());
        OutpatientPage& p = page();
        clickAt(cellOnScreen(p.waitingListGrid, row, 0));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return p.consultation.currentRecordNumber == Text(number)
                       && p.consultation.loadedRecordNumber == Text(number) && p.pickedVisitStatus == Text(status);
            },
            lookUpPromisedMs()));
    }
    void clickButton(const char* layoutName) { clickAt(onScreen(layoutName).center()); }
};

void PrintTo(const StoringPress& press, std::ostream* out)
{
    *out << press.type;
}

std::vector<StoringPress> storingPresses()
{
    using S = StoringPressScreen;
    const auto herVisit = [](S& t) { t.openHerVisit(); };
    return {
        {"outpatient_1000",
         "outpatient_1000",
         [](S& t) { t.openRow(kZhengGuodong, kHisVisit, "正在接诊"); },
         [](S& t) { t.clickButton("按钮EX_门诊_左布局_接诊"); },
         [](OutpatientPage& p) { return GridInspector::RowCount(p.waitingListGrid) == 13; }},
        {"outpatient_1003",
         "outpatient_1003",
         [](S& t) { t.openRow(kZhengGuodong, kHisVisit, "正在接诊"); },
         [](S& t) { t.clickButton("按钮EX_门诊_删除患者"); },
         [](OutpatientPage& p) { return GridInspector::RowCount(p.waitingListGrid) == 11; }},
        {"outpatient_1007",
         "outpatient_1007",
         [](S& t) {
             t.openHerVisit();
             if (!t.HasFatalFailure()) {
                 t.writeModule("主诉", "头痛三天");
             }
             if (!t.HasFatalFailure()) {
                 t.writeModule("诊断", "感冒");
             }
         },
         [](S& t) {
             t.clickButton("按钮EX_门诊_完成接诊");
             if (t.page().finishConfirmBox.GetVisual()) {
                 t.clickButton("按钮EX_门诊_提示框_确认完成接诊");
             }
         },
         [](OutpatientPage& p) { return p.awaitingPaymentStamp.GetVisual(); }},
        {"outpatient_1009",
         "outpatient_1001",
         herVisit,
         [](S& t) { t.clickButton("按钮EX_门诊_保存退出接诊"); },
         [](OutpatientPage& p) {
             return GridInspector::ElementText(p.waitingListGrid, kHerRow, 0, 3) == Text("待诊")
                    && !p.consultationOpenButton.GetDisabled();
         }},
        {"outpatient_1010",
         "outpatient_1010",
         [](S& t) { t.openRow(kWuJunjie, "MZ20261217007", "待收"); },
         [](S& t) { t.clickButton("按钮EX_门诊_修改"); },
         [](OutpatientPage& p) {
             return p.finishConsultationButton.GetVisual() && !p.backToWaitingButton.GetVisual();
         }},
        {"outpatient_1019",
         "outpatient_1019",
         [](S& t) {
             // A visit with a stored record, as the images come with it.
             t.clinic->Change([](ClinicState& state) {
                 for (Json::Value& visit : state.Data().Root()["visits"]) {
                     if (visit["medical_record_number"].asString() == kPaidVisit) {
                         visit["images"] = "http://127.0.0.1:9/a.png|http://127.0.0.1:9/b.png";
                     }
                 }
             });
             t.openRow(kZhaoLihua, kPaidVisit, "待收");
             if (t.HasFatalFailure()) {
                 return;
             }
             OutpatientPage& p = t.page();
             ASSERT_EQ(p.consultation.recordImageUrls.size(), 2u);
             t.clickAt(ScreenKeys::BarItem(p.outpatientSubNavBar, QStringLiteral("影像资料")));
             ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.recordImageGrid) == 2; },
                                         ScreenWindowFixture::lookUpPromisedMs()));
             const std::optional<QPoint> bin = GridInspector::ElementPoint(p.recordImageGrid, 0, 0, 3);
             ASSERT_TRUE(bin.has_value());
             t.clickAt(GridInspector::MouseTarget(p.recordImageGrid)->mapToGlobal(*bin));
             ASSERT_TRUE(QTest::qWaitFor([&] { return p.images.imageDeleteBox.GetVisual(); },
                                         ScreenWindowFixture::lookUpPromisedMs()));
         },
         [](S& t) { t.clickButton("按钮EX_门诊_提示框_确认删除图片"); },
         [](OutpatientPage& p) {
             return !p.images.imageDeleteBox.GetVisual() && p.consultation.recordImageUrls.size() == 1;
         }},
    };
}

// Three presses 0.7 s apart while the clinic keeps the reply back send one request; the reply, once it comes, is
// taken as usual.
TEST_P(StoringPressScreen, ThreePressesWhileTheClinicIsSlowSendOneRequest)
{
    const StoringPress& press = GetParam();
    press.open(*this);
    ASSERT_FALSE(HasFatalFailure());
    const size_t before = clinic->Received(press.type).size();
    clinic->HoldReplies(press.held);
    {
        const BoxAnswerer answerer(*this, "确认");
        for (int n = 0; n < 3; ++n) {
            if (n > 0) {
                // The spacing is what is tested: a person's slow repeated presses.
                QTest::qWait(700);
            }
            press.press(*this);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return BoxAnswerer::OpenBox() == nullptr; }, lookUpPromisedMs()));
    }
    EXPECT_EQ(clinic->Received(press.type).size(), before + 1);
    clinic->ReleaseHeld();
    EXPECT_TRUE(QTest::qWaitFor([&] { return press.replied(page()); }, lookUpPromisedMs()))
        << "the reply was not taken";
    EXPECT_EQ(clinic->Received(press.type).size(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Presses,
                         StoringPressScreen,
                         testing::ValuesIn(storingPresses()),
                         [](const testing::TestParamInfo<StoringPress>& info) {
                             std::string name = info.param.type;
                             return name.substr(name.find('_') + 1);
                         });

// The connection drops once the clinic has created the visit: the person is told that the result is unknown, the
// waiting list shows the new visit once the connection is back, and no second 接诊 goes without a new press.
TEST_F(ReceivePressesScreen, AReceiveLostWithTheConnectionIsToldUnknownAndTheListShowsTheVisit)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clinic->DropConnectionInsteadOfReply("outpatient_1000");
    {
        const BoxAnswerer answerer(*this, "确定", [&](const QMessageBox& box) {
            EXPECT_EQ(box.windowTitle().toStdString(), "操作结果未知");
            shot("result-unknown");
        });
        clickReceive();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.Texts().empty() && BoxAnswerer::OpenBox() == nullptr; },
                                    static_cast<int>(PressGuard::ReplyBound().count()) + 10000));
        const std::string told = answerer.Texts().front();
        EXPECT_NE(told.find("接诊的结果未知"), std::string::npos) << told;
        EXPECT_NE(told.find("待诊列表"), std::string::npos) << told;
        EXPECT_EQ(told.find("重试"), std::string::npos) << told;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return newVisitRow() >= 0 && p.waitingListGrid.LockCount() == 0; }, 20000))
        << "the list does not show the visit the clinic created";
    shot("result-unknown-list");
    EXPECT_EQ(clinic->Received("outpatient_1000").size(), 1u);
    EXPECT_FALSE(p.receiveButton.GetDisabled());

    // A new press is a new visit.
    clickReceive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.waitingListGrid) == 14; }, lookUpPromisedMs()));
    EXPECT_EQ(clinic->Received("outpatient_1000").size(), 2u);
}

} // namespace
