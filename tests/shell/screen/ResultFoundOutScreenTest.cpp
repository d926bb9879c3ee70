#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ResultFoundOut.h"
#include "support/screen/ScreenKeys.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// For each storing press: the connection closes while it is on its way, after the clinic acted on it or before, and
// "操作结果未知" is read where the person is. Once the list asked again shows what the clinic did, that one thing is
// said: in the box while it is open, its title kept; the box closed first, on the page the person is on then. The
// press went once. Pictures: <size>-TheBoxOrThePageSaysWhatBecameOfIt-<row>-<state>.png.

TEST_P(ResultFoundOutScreen, TheBoxOrThePageSaysWhatBecameOfIt)
{
    const FoundOutCase& row = GetParam();
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    run(row.reach);
    ASSERT_FALSE(HasFatalFailure());

    const size_t sent = clinic->Received(row.type).size();
    if (row.done) {
        clinic->DropConnectionInsteadOfReply(row.type);
    } else {
        clinic->LoseRequest(row.type);
    }
    // The list asked again is held until the box has been read (and, closed first, until the person has gone on).
    clinic->HoldReplies(row.listType);

    // The boxes are modal: they are read and answered from a timer that runs inside their loop. A box of the press's
    // own (its confirmation) is the press's to answer.
    struct Seen
    {
        std::string told;
        std::string last;
        std::string lastTitle;
        int page = -1;
        std::chrono::steady_clock::time_point deadline;
        bool answered = false;
        bool emptyNotice = false;
        std::vector<std::string> others;
    } seen;
    bool pressing = true;
    QPointer<QMessageBox> unknownBox;
    const auto answer = [&](QMessageBox& box) {
        const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
        if (buttons.size() != 1) {
            ADD_FAILURE() << "the box has " << buttons.size() << " buttons";
            box.close();
        } else {
            clickAt(buttons.front()->mapToGlobal(buttons.front()->rect().center()));
        }
        seen.answered = true;
    };
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        if (!seen.emptyNotice && emptyNoticeShown()) {
            seen.emptyNotice = true;
            shot("empty-notice");
        }
        QMessageBox* box = BoxAnswerer::OpenBox();
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
            return;
        }
        const bool unknown = box->windowTitle() == QStringLiteral("操作结果未知");
        if (unknownBox.isNull() && unknown && !seen.answered) {
            unknownBox = box;
            seen.told = box->text().toStdString();
            seen.page = window->CurrentPage();
            seen.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(foundOutWithinMs());
            shot("told-unknown");
            if (row.boxClosedFirst) {
                answer(*box);
            } else {
                clinic->ReleaseHeld();
            }
            return;
        }
        if (box != unknownBox) {
            if (!pressing) {
                // Any other box: noted and closed, so that the test goes on.
                seen.others.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
                box->close();
            }
            return;
        }
        seen.last = box->text().toStdString();
        seen.lastTitle = box->windowTitle().toStdString();
        if (!seen.answered && seen.last == row.words) {
            shot("box-found-out");
            answer(*box);
        } else if (!seen.answered && std::chrono::steady_clock::now() > seen.deadline) {
            // The test's waits run inside the box's loop: it is closed when the words do not come in time.
            shot("box-never-changed");
            answer(*box);
        }
    });
    reader.start();

    run(row.press);
    pressing = false;
    const int pageAtPress = window->CurrentPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(row.type).size() > sent; }, 5000))
        << row.type << " was not sent";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return seen.answered && BoxAnswerer::OpenBox() == nullptr; }, foundOutWithinMs() + 5000))
        << "the box was not answered; it told: " << seen.told << "; it read last: " << seen.last;
    EXPECT_NE(seen.told.find("的结果未知"), std::string::npos) << seen.told;

    if (row.boxClosedFirst) {
        run(row.then);
        ASSERT_FALSE(HasFatalFailure());
        const int page = window->CurrentPage();
        clinic->ReleaseHeld();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageSays(row.words); }, foundOutWithinMs()))
            << "the page the person is on did not say: " << row.words;
        shot("page-says");
        EXPECT_EQ(window->CurrentPage(), page) << "the person was moved";
    } else {
        EXPECT_TRUE(seen.last == row.words) << "the box read: " << seen.last;
        EXPECT_TRUE(seen.lastTitle == "操作结果未知") << "the box did not keep its title: " << seen.lastTitle;
        EXPECT_FALSE(pageSays(row.words)) << "told twice: in the box and on the page";
    }
    if (row.follows) {
        row.follows(*this);
    }
    // A box whose words changed once left a notice bar without words behind it for 1.5 s: it is watched for a while
    // after the box.
    if (!row.boxClosedFirst) {
        QTest::qWait(2000);
    }
    reader.stop();
    EXPECT_FALSE(seen.emptyNotice) << "a notice bar without words was shown";
    EXPECT_TRUE(seen.others.empty()) << seen.others.front();
    EXPECT_EQ(seen.page, pageAtPress) << "the box was not read where the person was";
    EXPECT_EQ(clinic->Received(row.type).size(), sent + 1) << row.type << " went more than once";
}

// The desk's bound in the test, and the recheck times scaled with it as 20 s is to 30 s, 1, 2 and 4 min.
constexpr std::chrono::milliseconds kTransitBound{8000};

namespace {

// The box's button of that caption clicked where it is drawn; false when it has none.
bool clickButton(ResultFoundOutScreen& t, QMessageBox& box, const char* caption)
{
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(caption)) {
            t.clickAt(button->mapToGlobal(button->rect().center()));
            return true;
        }
    }
    return false;
}

} // namespace

// A slow link holds the request in transit: the desk gives up its reply at its bound, ends its connection and asks
// the list again on a new one, which does not show it yet; the clinic acts on it afterwards. Pictures:
// <size>-TheDeskNeverSaysNotDoneAndTellsTheLateRequestDone-<row>-<state>.png.
TEST_P(InTransitScreen, TheDeskNeverSaysNotDoneAndTellsTheLateRequestDone)
{
    const FoundOutCase& row = GetParam();
    PressGuard::SetReplyBound(kTransitBound);
    PressGuard::SetRecheckTimes({kTransitBound * 3 / 2, kTransitBound * 3, kTransitBound * 6, kTransitBound * 12});
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    run(row.reach);
    ASSERT_FALSE(HasFatalFailure());

    const size_t sent = clinic->Received(row.type).size();
    // Held until the person has pressed it again (however long a loaded machine takes to get there), then delivered:
    // the clinic acts on it after the desk has given it up and looked at its list.
    clinic->HoldInTransit(row.type, std::chrono::hours(1));

    struct Seen
    {
        std::vector<std::string> said;
        bool doubtTold = false;
        bool clinicStillWaited = false;
        bool askedAgain = false;
        bool pageSaidDone = false;
        std::optional<std::chrono::steady_clock::time_point> boxSince;
    } seen;
    const auto note = [&](const std::string& words) {
        if (std::find(seen.said.begin(), seen.said.end(), words) == seen.said.end()) {
            seen.said.push_back(words);
        }
    };
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        for (const std::string& notice : noticesShown()) {
            note(notice);
            if (notice == row.words && !seen.pageSaidDone) {
                seen.pageSaidDone = true;
                shot("page-says-done");
            }
        }
        QMessageBox* box = BoxAnswerer::OpenBox();
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
            return;
        }
        const std::string title = box->windowTitle().toStdString();
        const std::string text = box->text().toStdString();
        note(title + ": " + text);
        if (title == "操作结果未知") {
            if (!seen.boxSince) {
                seen.boxSince = std::chrono::steady_clock::now();
            }
            if (text == row.doubtWords) {
                seen.doubtTold = true;
                seen.clinicStillWaited = clinic->InTransit();
                shot("box-in-doubt");
                clickButton(*this, *box, "确定");
            } else if (std::chrono::steady_clock::now() - *seen.boxSince
                       > std::chrono::milliseconds(foundOutWithinMs())) {
                // The test's waits run inside the box's loop: it is closed when the words do not come in time.
                shot("box-never-in-doubt");
                clickButton(*this, *box, "确定");
            }
        } else if (title == "入库结果未知") {
            clickButton(*this, *box, "保留这些药品");
        } else if (title == "可能重复办理") {
            seen.askedAgain = true;
            shot("asked-before-repeating");
            clickButton(*this, *box, "取消");
        } else {
            box->close();
        }
    });
    reader.start();

    run(row.press);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(row.type).size() > sent; }, 5000))
        << row.type << " was not sent";
    // Told unknown at the bound, then what the list asked on the new connection shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.boxSince && BoxAnswerer::OpenBox() == nullptr; },
                                static_cast<int>(kTransitBound.count()) + foundOutWithinMs()))
        << "the box was not answered; said: " << ::testing::PrintToString(seen.said);
    ASSERT_TRUE(seen.doubtTold) << "the box did not say the result is still in doubt; said: "
                                << ::testing::PrintToString(seen.said);
    EXPECT_TRUE(seen.clinicStillWaited) << "the request reached the clinic before the list was read";

    // Pressed again while in doubt: asked first, and 取消 sends nothing.
    run(row.then);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.askedAgain && BoxAnswerer::OpenBox() == nullptr; }, 10000))
        << "the second press did not ask first; said: " << ::testing::PrintToString(seen.said);
    EXPECT_EQ(clinic->Received(row.type).size(), sent + 1) << "取消 sent it again";
    clinic->DeliverInTransit();

    // The late request done, a list asked again shows it: the page the person is on says so.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.pageSaidDone; },
                                static_cast<int>(kTransitBound.count()) * 7 + foundOutWithinMs()))
        << "not told done; said: " << ::testing::PrintToString(seen.said);
    EXPECT_FALSE(clinic->InTransit());
    if (row.follows) {
        row.follows(*this);
    }
    reader.stop();
    for (const std::string& words : seen.said) {
        EXPECT_EQ(words.find("没有办理"), std::string::npos) << words;
    }
    EXPECT_EQ(clinic->Received(row.type).size(), sent + 1) << row.type << " went more than once";
}

// --- the outpatient page, the charge desk and the pharmacy --------------------------------------------------------

namespace {

using namespace Person;

constexpr const char* kWaitingList = "高级表格Ex_门诊_待诊表";
constexpr const char* kModules = "高级表格Ex_门诊_病历信息表";
constexpr const char* kChargeQueue = "高级表格Ex_收费_待收费表";
constexpr const char* kPharmacyQueue = "高级表格Ex_药房_待发药表";
constexpr const char* kImages = "高级表格Ex_病历图像表";
constexpr const char* kTongue = "http://127.0.0.1:9/record-images/tongue.png";
constexpr const char* kPulse = "http://127.0.0.1:9/record-images/pulse.png";

OutpatientPage& outpatient(ResultFoundOutScreen& t)
{
    return PageOf<OutpatientPage>(*t.window);
}

// The day's list drawn on the outpatient page: twelve visits.
PersonStep OutpatientPageShown()
{
    return WaitFor("the waiting list", [](ResultFoundOutScreen& t) { return t.rowCount(kWaitingList) == 12; });
}

// A click on the waiting list's row where it is drawn, and the visit's record in the form under its status's bar.
PersonStep OpenVisit(int row, const char* number)
{
    return [=](ResultFoundOutScreen& t) {
        t.clickCell(kWaitingList, row);
        OutpatientPage& p = outpatient(t);
        t.waitFor(
            [&] {
                return p.consultation.loadedRecordNumber == Text(number)
                       && GridInspector::RowCount(p.form.recordModuleGrid) > 0
                       && (p.inConsultationStamp.GetVisual() || p.awaitingPaymentStamp.GetVisual());
            },
            std::string("visit ") + number + " did not open",
            10000);
    };
}

// The record module of that caption clicked where it is drawn (the form turned by the wheel until it is) and `text`
// typed; a symptom panel that opens is closed as a person closes it.
PersonStep WriteModule(const char* caption, const char* text)
{
    return [=](ResultFoundOutScreen& t) {
        OutpatientPage& p = outpatient(t);
        AdvancedGridEx& modules = p.form.recordModuleGrid;
        int row = -1;
        for (int r = 0; r < GridInspector::RowCount(modules); ++r) {
            if (GridInspector::ElementText(modules, r, 0, 0) == Text(caption)) {
                row = r;
            }
        }
        ASSERT_GE(row, 0) << "no module " << caption;
        const QRect view = t.onScreen("滚动布局框EX_门诊_中间布局");
        for (int notch = 0; notch < 20; ++notch) {
            const std::optional<QPoint> at = GridInspector::CellPoint(modules, row, 1);
            const QPoint global = at ? GridInspector::MouseTarget(modules)->mapToGlobal(*at) : QPoint();
            if (at && view.contains(global) && global.y() < view.center().y()) {
                break;
            }
            t.wheelAt(QPoint(view.right() - 17, view.center().y()), 1);
        }
        t.clickCell(kModules, row, 1);
        t.waitFor([&] { return p.form.recordModuleEdit.GetVisual() && p.form.recordModuleEdit.Widget()->hasFocus(); },
                  std::string("no box on ") + caption,
                  3000);
        t.typeText(text);
        if (p.form.symptomPickPanel.GetVisual()) {
            t.clickAt(t.onScreen("按钮Ex_门诊_关闭辅助输入").center());
            t.waitFor([&] { return !p.form.symptomPickPanel.GetVisual(); }, "the symptom panel stays", 2000);
        }
    };
}

std::string rowStatus(ResultFoundOutScreen& t, const char* grid, int row)
{
    return t.cellText(grid, row, 0, 3);
}

// 何秀珍's waiting visit open, with what a finish needs.
std::vector<PersonStep> herVisitToFinish()
{
    return {GoTo("门诊"),
            OutpatientPageShown(),
            OpenVisit(9, "MZ20261217010"),
            WriteModule("主诉", "头痛三天"),
            WriteModule("诊断", "感冒")};
}

std::vector<PersonStep> finishPressed()
{
    return {Click("按钮EX_门诊_完成接诊"),
            WaitFor("the finish confirmation",
                    [](ResultFoundOutScreen& t) { return outpatient(t).finishConfirmBox.GetVisual(); }),
            Click("按钮EX_门诊_提示框_确认完成接诊")};
}

// 郑国栋's visit open (age 37), his age typed over as 38: what the list shows once a save is stored.
std::vector<PersonStep> hisAgeChanged()
{
    return {GoTo("门诊"),
            OutpatientPageShown(),
            OpenVisit(11, "MZ20261217012"),
            Click("编辑框EX_门诊_接诊_患者年龄"),
            Key(Qt::Key_A, Qt::ControlModifier),
            Keys("38")};
}

// 吴俊杰's finished visit (待收) open.
std::vector<PersonStep> hisFinishedVisit()
{
    return {GoTo("门诊"), OutpatientPageShown(), OpenVisit(6, "MZ20261217007")};
}

// The charge desk with 吴俊杰's visit (84.10) in the checkout, 微信支付 chosen and 84.10 received.
std::vector<PersonStep> checkoutFilled();

std::vector<PersonStep> hisCheckout()
{
    std::vector<PersonStep> steps{
        GoTo("收费"),
        WaitFor("the charge queue", [](ResultFoundOutScreen& t) { return t.rowCount(kChargeQueue) == 8; }),
        ClickCell(kChargeQueue, 6),
        WaitFor("his sheet", [](ResultFoundOutScreen& t) { return t.rowCount("高级表格EX_收费_收费明细") > 1; })};
    const std::vector<PersonStep> filled = checkoutFilled();
    steps.insert(steps.end(), filled.begin(), filled.end());
    return steps;
}

// His sheet open: 收费 clicked, 微信支付 chosen and 84.10 typed as received.
std::vector<PersonStep> checkoutFilled()
{
    return {// A click while the sheet is read again (after an unknown result) opens nothing: the cashier clicks again.
            [](ResultFoundOutScreen& t) {
                const auto open = [&] {
                    return t.control("信息框_收费_弹窗_收费").GetVisual()
                           && !t.clinic->Received("outpatient_2003").empty();
                };
                for (int tries = 0; tries < 3 && !open(); ++tries) {
                    Click("按钮EX_收费_收费")(t);
                    static_cast<void>(QTest::qWaitFor(open, ScreenWindowFixture::lookUpPromisedMs()));
                }
                ASSERT_TRUE(open()) << "the checkout did not open";
            },
            [](ResultFoundOutScreen& t) {
                auto& grid = dynamic_cast<AdvancedGridEx&>(t.control("高级表格EX_收费_收费方式"));
                const std::optional<QPoint> at = GridInspector::ElementPoint(grid, 0, 1, 0);
                ASSERT_TRUE(at.has_value());
                t.clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
            },
            WaitFor("微信支付", [](ResultFoundOutScreen& t) { return t.shown("按钮EX_收费_提示方式") == "微信支付"; }),
            Click("编辑框EX_收费_实收金额"),
            Key(Qt::Key_A, Qt::ControlModifier),
            Keys("84.10"),
            WaitFor("84.10 received",
                    [](ResultFoundOutScreen& t) { return t.shown("编辑框EX_收费_实收金额") == "84.10"; })};
}

// The pharmacy with 朱永康's paid visit open.
std::vector<PersonStep> hisHerbs()
{
    return {GoTo("药房"),
            WaitFor("the pharmacy queue", [](ResultFoundOutScreen& t) { return t.rowCount(kPharmacyQueue) == 8; }),
            ClickCell(kPharmacyQueue, 5),
            WaitFor("his sheet and 发药", [](ResultFoundOutScreen& t) {
                return t.rowCount("高级表格EX_药房_发药明细表") > 1 && t.control("按钮EX_药房_发药").GetVisual();
            })};
}

std::vector<PersonStep> dispensePressed()
{
    return {Click("按钮EX_药房_发药"),
            WaitFor("the dispensing confirmation",
                    [](ResultFoundOutScreen& t) { return t.control("信息框_药房_发药提示").GetVisual(); }),
            Click("按钮EX_药房_提示框_确认发药")};
}

// 吴俊杰's finished visit with two images (the clinic's image host gives none of their pictures), open on the 影像资料
// sub-page.
std::vector<PersonStep> hisImages()
{
    return {[](ResultFoundOutScreen& t) {
                t.clinic->Change([](ClinicState& state) {
                    for (Json::Value& visit : state.Data().Root()["visits"]) {
                        if (visit["medical_record_number"].asString() == "MZ20261217007") {
                            visit["images"] = std::string(kTongue) + "|" + kPulse;
                        }
                    }
                });
            },
            GoTo("门诊"),
            OutpatientPageShown(),
            OpenVisit(6, "MZ20261217007"),
            [](ResultFoundOutScreen& t) {
                const QPoint item =
                    ScreenKeys::BarItem(t.control("工具条EX_门诊_辅助导航"), QStringLiteral("影像资料"));
                ASSERT_GE(item.x(), 0);
                t.clickAt(item);
            },
            WaitFor("his two image cards", [](ResultFoundOutScreen& t) { return t.rowCount(kImages) == 2; })};
}

// The first card's bin clicked where it is drawn, and the deletion confirmed.
std::vector<PersonStep> firstImageDeleted()
{
    return {[](ResultFoundOutScreen& t) {
                auto& grid = dynamic_cast<AdvancedGridEx&>(t.control(kImages));
                const std::optional<QPoint> at = GridInspector::ElementPoint(grid, 0, 0, 3);
                ASSERT_TRUE(at.has_value()) << "the bin is not drawn";
                t.clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
            },
            WaitFor("the deletion asked",
                    [](ResultFoundOutScreen& t) { return t.control("信息框_门诊_删除图片").GetVisual(); }),
            Click("按钮EX_门诊_提示框_确认删除图片")};
}

// The list as it now is, once told.
PersonStep Listed(const char* what, std::function<bool(ResultFoundOutScreen&)> shows)
{
    return WaitFor(what, std::move(shows), 5000);
}

std::vector<FoundOutCase> deskRows()
{
    return {
        {"receive_done",
         "outpatient_1000",
         "outpatient_1001",
         true,
         {GoTo("门诊"), OutpatientPageShown()},
         {Click("按钮EX_门诊_左布局_接诊")},
         false,
         {},
         "先前结果未知的接诊，诊所已经办理，待诊列表已刷新。",
         Listed("the new visit listed", [](ResultFoundOutScreen& t) { return t.rowCount(kWaitingList) == 13; })},
        {"receive_not_shown",
         "outpatient_1000",
         "outpatient_1001",
         false,
         {GoTo("门诊"), OutpatientPageShown()},
         {Click("按钮EX_门诊_左布局_接诊")},
         false,
         {},
         "先前结果未知的接诊，待诊列表中还没有这次新的就诊；诊所可能仍会办理，请先核对待诊列表再决定是否重新接诊。",
         Listed("no new visit", [](ResultFoundOutScreen& t) { return t.rowCount(kWaitingList) == 12; })},
        {"delete_done",
         "outpatient_1003",
         "outpatient_1001",
         true,
         {GoTo("门诊"), OutpatientPageShown(), OpenVisit(11, "MZ20261217012")},
         {ClickAnswering("按钮EX_门诊_删除患者", "确认")},
         false,
         {},
         "先前结果未知的删除就诊记录，诊所已经办理，待诊列表已刷新。",
         Listed("his visit gone", [](ResultFoundOutScreen& t) { return t.rowCount(kWaitingList) == 11; })},
        {"delete_not_shown_box_closed",
         "outpatient_1003",
         "outpatient_1001",
         false,
         {GoTo("门诊"), OutpatientPageShown(), OpenVisit(11, "MZ20261217012")},
         {ClickAnswering("按钮EX_门诊_删除患者", "确认")},
         true,
         {},
         "先前结果未知的删除就诊记录，待诊列表中这一就诊还在；诊所可能仍会办理，请先核对待诊列表再决定是否重新删除就诊记录。",
         Listed("his visit listed", [](ResultFoundOutScreen& t) { return t.rowCount(kWaitingList) == 12; })},
        // Told unknown on 门诊, the box closed, the doctor gone to 药房 before the list came: said on 药房.
        {"finish_done_box_closed_on_pharmacy",
         "outpatient_1007",
         "outpatient_1001",
         true,
         herVisitToFinish(),
         finishPressed(),
         true,
         {GoTo("药房")},
         "先前结果未知的完成接诊，诊所已经办理，待诊列表已刷新。",
         {}},
        {"finish_not_shown",
         "outpatient_1007",
         "outpatient_1001",
         false,
         herVisitToFinish(),
         finishPressed(),
         false,
         {},
         "先前结果未知的完成接诊，待诊列表中这一就诊还在接诊中；诊所可能仍会办理，请先核对待诊列表再决定是否重新完成接诊。",
         // Her visit stays open in consultation, what was typed in it kept.
         Listed("her visit still open",
                [](ResultFoundOutScreen& t) {
                    const OutpatientPage& p = outpatient(t);
                    return p.consultation.currentRecordNumber == Text("MZ20261217010")
                           && p.finishConsultationButton.GetVisual() && rowStatus(t, kWaitingList, 9) == "正在接诊";
                })},
        {"save_done",
         "outpatient_1009",
         "outpatient_1001",
         true,
         hisAgeChanged(),
         {ClickAnswering("按钮EX_门诊_保存退出接诊", "确认")},
         false,
         {},
         "先前结果未知的保存病历，诊所已经办理，待诊列表已刷新。",
         {}},
        {"save_not_shown_box_closed_on_charge",
         "outpatient_1009",
         "outpatient_1001",
         false,
         hisAgeChanged(),
         {ClickAnswering("按钮EX_门诊_保存退出接诊", "确认")},
         true,
         {GoTo("收费")},
         "先前结果未知的保存病历，待诊列表中这一就诊还是保存前的内容；诊所可能仍会办理，请先核对待诊列表再决定是否重新保存病历。",
         {}},
        // The form follows: his visit in consultation again, as on time.
        {"back_to_waiting_done",
         "outpatient_1010",
         "outpatient_1001",
         true,
         hisFinishedVisit(),
         {ClickAnswering("按钮EX_门诊_修改", "确认")},
         false,
         {},
         "先前结果未知的修改病历，诊所已经办理，待诊列表已刷新。",
         Listed("his visit open in consultation, no 待收费 stamp",
                [](ResultFoundOutScreen& t) {
                    const OutpatientPage& p = outpatient(t);
                    return p.consultation.loadedRecordNumber == Text("MZ20261217007")
                           && p.finishConsultationButton.GetVisual() && p.consultationOpenButton.GetVisual()
                           && !p.backToWaitingButton.GetVisual() && !p.scrollRelayPanel.GetVisual()
                           && p.inConsultationStamp.GetVisual() && !p.awaitingPaymentStamp.GetVisual()
                           && rowStatus(t, kWaitingList, 6) == "正在接诊";
                })},
        {"back_to_waiting_not_shown",
         "outpatient_1010",
         "outpatient_1001",
         false,
         hisFinishedVisit(),
         {ClickAnswering("按钮EX_门诊_修改", "确认")},
         false,
         {},
         "先前结果未知的修改病历，待诊列表中这一就诊还是待收；诊所可能仍会办理，请先核对待诊列表再决定是否重新修改病历。",
         Listed("his visit still to be paid, 修改 offered again",
                [](ResultFoundOutScreen& t) {
                    const OutpatientPage& p = outpatient(t);
                    return p.consultation.loadedRecordNumber == Text("MZ20261217007")
                           && p.backToWaitingButton.GetVisual() && !p.finishConsultationButton.GetVisual()
                           && p.awaitingPaymentStamp.GetVisual() && rowStatus(t, kWaitingList, 6) == "待收";
                })},
        {"image_delete_done",
         "outpatient_1019",
         "outpatient_1008",
         true,
         hisImages(),
         firstImageDeleted(),
         false,
         {},
         "先前结果未知的删除病历图片，诊所已经办理，影像资料列表已刷新。",
         Listed("one image left", [](ResultFoundOutScreen& t) { return t.rowCount(kImages) == 1; })},
        {"image_delete_not_shown_box_closed",
         "outpatient_1019",
         "outpatient_1008",
         false,
         hisImages(),
         firstImageDeleted(),
         true,
         {},
         "先前结果未知的删除病历图片，影像资料列表中这张图片还在；诊所可能仍会办理，请先核对影像资料列表再决定是否重新删除病历图片。",
         Listed("both images listed", [](ResultFoundOutScreen& t) { return t.rowCount(kImages) == 2; })},
        {"charge_done",
         "outpatient_2002",
         "outpatient_2000",
         true,
         hisCheckout(),
         {Click("按钮EX_收费_完成收费")},
         false,
         {},
         "先前结果未知的收费，诊所已经办理，收费列表已刷新。",
         Listed("his visit paid", [](ResultFoundOutScreen& t) { return rowStatus(t, kChargeQueue, 6) == "已收"; })},
        {"charge_not_shown_box_closed_on_outpatient",
         "outpatient_2002",
         "outpatient_2000",
         false,
         hisCheckout(),
         {Click("按钮EX_收费_完成收费")},
         true,
         {GoTo("门诊")},
         "先前结果未知的收费，收费列表中这一就诊还没有收费；诊所可能仍会办理，请先核对收费列表再决定是否重新收费。",
         {}},
        {"dispense_done_box_closed_on_charge",
         "outpatient_3002",
         "outpatient_3000",
         true,
         hisHerbs(),
         dispensePressed(),
         true,
         {GoTo("收费")},
         "先前结果未知的发药，诊所已经办理，药房列表已刷新。",
         {}},
        {"dispense_not_shown",
         "outpatient_3002",
         "outpatient_3000",
         false,
         hisHerbs(),
         dispensePressed(),
         false,
         {},
         "先前结果未知的发药，药房列表中这一就诊还没有发药；诊所可能仍会办理，请先核对药房列表再决定是否重新发药。",
         Listed("his herbs still to go",
                [](ResultFoundOutScreen& t) { return rowStatus(t, kPharmacyQueue, 5) == "待发药"; })},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Desk, ResultFoundOutScreen, testing::ValuesIn(deskRows()), FoundOutCaseName());

namespace {

// 收费 with its 2002 delivered late (26 s with the desk's bound of 20 s).
std::vector<FoundOutCase> chargeInTransit()
{
    FoundOutCase row = InTransitRow("charge", "outpatient_2002", "outpatient_2000");
    row.reach = hisCheckout();
    row.press = {Click("按钮EX_收费_完成收费")};
    row.doubtWords =
        "先前结果未知的收费，收费列表中这一就诊还没有收费；诊所可能仍会办理，请先核对收费列表再决定是否重新收费。";
    row.then = checkoutFilled();
    row.then.push_back(Click("按钮EX_收费_完成收费"));
    row.words = "先前结果未知的收费，诊所已经办理，收费列表已刷新。";
    row.follows =
        Listed("his visit paid, once", [](ResultFoundOutScreen& t) { return rowStatus(t, kChargeQueue, 6) == "已收"; });
    return {row};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Desk, InTransitScreen, testing::ValuesIn(chargeInTransit()), FoundOutCaseName());
