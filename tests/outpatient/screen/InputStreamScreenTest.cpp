#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/PickListNoAnswer.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A doctor who does not wait for the screen: what they type and click comes in one order, and the desk serves it in
// that order, however long the clinic takes. The keys kept for an answer (an Enter typed before the herb list has the
// answer to the letters, and the dose after it) are served before the click, the page switch or the close that came
// after them; a box opened meanwhile takes its own keys; a hold ends at its bound, counted from the Enter; and what is
// typed or clicked while a visit opens goes into that visit once it is shown.

namespace {

constexpr const char* kZhengVisit = "MZ20261217012";
constexpr int kZhengGuodong = 11;
constexpr const char* kWalkIn = "MZ20261217013";
// What a hold may last, counted from the kept Enter or the click that opens a visit (the look-up bound, as the desk
// keeps it), and a margin for a busy machine.
const int kBoundMs = static_cast<int>(RequestsInFlight::LookUpBound().count());
constexpr int kMarginMs = 5000;

using Doses = std::vector<std::pair<std::string, std::string>>;

std::string printed(const Doses& doses)
{
    std::string text;
    for (const auto& [name, dose] : doses) {
        text += name + " " + dose + "; ";
    }
    return text;
}

Json::Value member(const Json::Value& request, const char* key)
{
    return ParseJsonObject(TextMember(request, key)).value_or(Json::Value());
}

// The herbs a save carries, each with its dose.
Doses savedHerbs(const Json::Value& save)
{
    Doses herbs;
    for (const Text& line : Text::FromUtf8(TextMember(member(save, "data"), "project_2")).Split(Text("//"))) {
        const Json::Value herb = ParseJsonObject(line.ToUtf8()).value_or(Json::Value());
        if (!TextMember(herb, "tcmname").empty()) {
            herbs.emplace_back(TextMember(herb, "tcmname"), TextMember(herb, "qty"));
        }
    }
    return herbs;
}

class InputStreamScreen : public OutpatientScreenFixture
{
protected:
    // 郑国栋's visit opened by a click on his row, the form at its top.
    void openHisVisit()
    {
        openOutpatientPage();
        ASSERT_FALSE(HasFatalFailure());
        openVisit(kZhengGuodong, kZhengVisit);
    }

    // Where the name of the first prescription tile is drawn.
    QPoint firstTile()
    {
        AdvancedGridEx& tiles = page().prescription.prescriptionGrid;
        const std::optional<QPoint> at = GridInspector::ElementPoint(tiles, 0, 0, 0);
        return at ? GridInspector::MouseTarget(tiles)->mapToGlobal(*at) : QPoint(-1, -1);
    }

    // The first tile scrolled into view and clicked: its box takes the herb's letters.
    void clickTheFirstTile()
    {
        OutpatientPage& p = page();
        scrollFormTo([&] { return QRect(firstTile(), QSize(1, 1)); }, "the first tile");
        clickAt(firstTile());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return p.prescription.herbEntryEdit.GetVisual() && p.prescription.herbEntryEdit.Widget()->hasFocus();
            },
            3000));
    }

    // Where the text of the module of that caption is drawn now.
    QPoint moduleCell(const char* caption)
    {
        AdvancedGridEx& modules = page().form.recordModuleGrid;
        for (int row = 0; row < GridInspector::RowCount(modules); ++row) {
            if (GridInspector::ElementText(modules, row, 0, 0) == Text(caption)) {
                return cellOnScreen(modules, row, 1);
            }
        }
        ADD_FAILURE() << "no module " << caption;
        return {};
    }

    // The wheel turned back over the strip right of the form until it must be at its top, as a person turns it
    // without looking.
    void wheelBackToTheTop()
    {
        const QRect view = formView();
        for (int notch = 0; notch < 25; ++notch) {
            wheelAt(QPoint(view.right() - 17, view.center().y()), -1);
        }
    }

    // Each herb of the prescription with its dose, in order.
    Doses doses() const
    {
        Doses herbs;
        for (const Text& line : page().consultation.herbLines) {
            JsonObject herb;
            herb.Parse(line);
            if (!herb.GetString("tcmname").IsEmpty()) {
                herbs.emplace_back(herb.GetString("tcmname").ToUtf8(), herb.GetString("qty").ToUtf8());
            }
        }
        return herbs;
    }

    std::string herbBox() const
    {
        return page().prescription.herbEntryEdit.GetAttribute(EditBoxEx::kText).ToText().ToUtf8();
    }

    // The herb list says that its search got no answer, and offers nothing.
    bool herbListTellsNoAnswer() const
    {
        const AdvancedGridEx& list = page().prescription.herbPickerGrid;
        return list.GetVisual() && PickListNoAnswer::Shown(list) && GridInspector::CurrentRow(list) < 1;
    }
};

// --- the keys kept for the herb list's answer, then a click, a page switch or a close ---------------------------

enum class Then
{
    AgeBox,
    ComplaintRow,
    ChargeDesk,
    WindowClosed,
};

struct StreamCase
{
    int lateMs;
    Then then;
    const char* name;
};

void PrintTo(const StreamCase& stream, std::ostream* out)
{
    *out << stream.name << " " << stream.lateMs << " ms";
}

class KeptKeysThenMore : public InputStreamScreen, public testing::WithParamInterface<StreamCase>
{
};

// "hq", Enter and "12" typed into the first tile at a person's pace while every reply is late, and at once what the
// case does: 黄芪 is taken with 12 first, and what came after lands where it was aimed.
TEST_P(KeptKeysThenMore, TheKeptKeysAreServedBeforeWhatCameAfterThem)
{
    const StreamCase& stream = GetParam();
    openHisVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    ASSERT_EQ(shown("编辑框EX_门诊_接诊_患者年龄"), "37");
    // Where the age box and the 主诉 row are drawn while the form is at its top.
    const QPoint ageBox = onScreen("编辑框EX_门诊_接诊_患者年龄").center();
    const QPoint complaint = moduleCell("主诉");
    clickTheFirstTile();
    ASSERT_FALSE(HasFatalFailure());
    const size_t saves = clinic->Received("outpatient_1009").size();

    clinic->DelayReplies(std::chrono::milliseconds(stream.lateMs));
    typeAtAPersonsPace("hq\n12");
    switch (stream.then) {
    case Then::AgeBox:
        wheelBackToTheTop();
        clickAt(ageBox);
        break;
    case Then::ComplaintRow:
        wheelBackToTheTop();
        clickAt(complaint);
        typeAtAPersonsPace("abc");
        break;
    case Then::ChargeDesk:
        clickPage(2);
        break;
    case Then::WindowClosed:
        closeByWindowManager();
        break;
    }
    const Doses taken{{"黄芪", "12"}};

    if (stream.then == Then::WindowClosed) {
        // The close saves the visit as the form shows it once the kept keys are in.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return clinic->Received("outpatient_1009").size() > saves; }, lookUpPromisedMs()))
            << "the close saved nothing";
        const Json::Value save = clinic->Received("outpatient_1009").back();
        EXPECT_EQ(TextMember(save, "medical_record_number"), kZhengVisit);
        EXPECT_EQ(savedHerbs(save), taken) << printed(savedHerbs(save));
        EXPECT_EQ(TextMember(member(save, "data_patient"), "age"), "37");
        return;
    }

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (doses() != taken) {
                return false;
            }
            switch (stream.then) {
            case Then::AgeBox:
                return p.form.patientAgeBox.Widget()->hasFocus();
            case Then::ComplaintRow:
                return moduleText("主诉") == Text("abc");
            case Then::ChargeDesk:
                return control("编辑框EX_收费_左布局_搜索内容").Widget()->isVisible();
            case Then::WindowClosed:
                break;
            }
            return false;
        },
        lookUpPromisedMs()))
        << printed(doses()) << " the age box reads " << shown("编辑框EX_门诊_接诊_患者年龄") << ", 主诉 "
        << moduleText("主诉").ToUtf8();
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者年龄"), "37");
    shot("served");
    if (stream.then == Then::ChargeDesk) {
        EXPECT_EQ(shown("编辑框EX_收费_左布局_搜索内容"), "");
        clickPage(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return recordShown(kZhengVisit); }, 5000));
    }

    clinic->DelayReplies(std::chrono::milliseconds(0));
    const Json::Value save = saveAndLeave(kZhengVisit);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(savedHerbs(save), taken) << printed(savedHerbs(save));
    EXPECT_EQ(TextMember(member(save, "data_patient"), "age"), "37");
    if (stream.then == Then::ComplaintRow) {
        EXPECT_EQ(TextMember(member(save, "data"), "chief_complaint"), "abc");
    }
}

std::string streamName(const testing::TestParamInfo<StreamCase>& info)
{
    return std::string(info.param.name) + "Replies" + std::to_string(info.param.lateMs) + "msLate";
}

INSTANTIATE_TEST_SUITE_P(Orders,
                         KeptKeysThenMore,
                         testing::Values(StreamCase{1000, Then::AgeBox, "AgeBoxClicked"},
                                         StreamCase{3000, Then::AgeBox, "AgeBoxClicked"},
                                         StreamCase{1000, Then::ComplaintRow, "ComplaintTyped"},
                                         StreamCase{3000, Then::ComplaintRow, "ComplaintTyped"},
                                         StreamCase{1000, Then::ChargeDesk, "ChargeDeskChosen"},
                                         StreamCase{3000, Then::ChargeDesk, "ChargeDeskChosen"},
                                         StreamCase{1000, Then::WindowClosed, "WindowClosed"},
                                         StreamCase{3000, Then::WindowClosed, "WindowClosed"}),
                         streamName);

// --- a box opened by a key given back ---------------------------------------------------------------------------

// A walk-in's name typed and Enter pressed before the patient list has its answer, then "x": the Enter, given back
// once the answer has come, picks the one match, a patient without a file, and the desk's box says so. The box takes
// Escape at once; the "x" that still waited is not typed into the box, and goes into the name box after it.
TEST_F(InputStreamScreen, ABoxOpenedByAKeyGivenBackTakesItsOwnKeys)
{
    clinic->Change([](ClinicState& state) {
        Json::Value patient;
        patient["patient_id"] = "";
        patient["name"] = "无档案客";
        patient["gender"] = "0";
        patient["age"] = "40";
        patient["phone_number"] = "";
        state.Data().Root()["patients"].append(patient);
    });
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clickAt(onScreen("按钮EX_门诊_左布局_接诊").center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return GridInspector::RowCount(p.waitingListGrid) == 13 && p.waitingListGrid.LockCount() == 0; }, 10000));
    openVisit(12, kWalkIn);
    ASSERT_FALSE(HasFatalFailure());
    clickAt(onScreen("编辑框EX_门诊_接诊_患者姓名").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.patientNameBox.Widget()->hasFocus(); }, 3000));
    pressKey(Qt::Key_A, Qt::ControlModifier);

    // The box is modal: it is read and answered from a timer that runs inside its loop. Escape goes where the keys go
    // now, to the box, which has the keyboard; a box that does not take it is closed here after a while, so that the
    // test goes on.
    bool boxSeen = false;
    bool closedByTest = false;
    std::string boxText;
    std::string nameWhileOpen;
    std::chrono::steady_clock::time_point escapedAt;
    QTimer reader;
    reader.setInterval(50);
    QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
        QMessageBox* box = BoxAnswerer::OpenBox();
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
            return;
        }
        if (!boxSeen) {
            boxSeen = true;
            boxText = box->text().toStdString();
            nameWhileOpen = shown("编辑框EX_门诊_接诊_患者姓名");
            shot("box-over-waiting-keys");
            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
            escapedAt = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - escapedAt > std::chrono::seconds(3)) {
            reader.stop();
            closedByTest = true;
            box->reject();
        }
    });
    reader.start();

    clinic->DelayReplies(std::chrono::milliseconds(1000));
    typeText("无档案");
    pressKey(Qt::Key_Return);
    typeKeys("x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxSeen && BoxAnswerer::OpenBox() == nullptr; }, lookUpPromisedMs()))
        << "no box came, or it stayed";
    reader.stop();
    EXPECT_EQ(boxText, "没有可以选择的患者");
    EXPECT_FALSE(closedByTest) << "the box did not take Escape";
    EXPECT_EQ(nameWhileOpen, "无档案") << "a waiting key was served while the box was open";
    // The "x" that waited goes into the name box once the box has closed.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shown("编辑框EX_门诊_接诊_患者姓名").find('x') != std::string::npos; }, 3000))
        << "the name box holds " << shown("编辑框EX_门诊_接诊_患者姓名");
    EXPECT_TRUE(p.consultation.currentPatientId.IsEmpty());
    clinic->DelayReplies(std::chrono::milliseconds(0));
}

// --- a hold that reaches its bound ------------------------------------------------------------------------------

// Every reply 9 s late: the Enter kept after "hq" and the "12" after it come back at the bound counted from the Enter
// (not a bound more for the text asked for again on the connection made again), the list saying that no answer came;
// the keys given back leave it saying so, ask nothing and take nothing, until the person types again.
TEST_F(InputStreamScreen, KeysKeptPastTheBoundComeBackAtItUnderTheListsWords)
{
    openHisVisit();
    ASSERT_FALSE(HasFatalFailure());
    clickTheFirstTile();
    ASSERT_FALSE(HasFatalFailure());

    clinic->DelayReplies(std::chrono::milliseconds(9000));
    typeAtAPersonsPace("hq\n");
    const auto enter = std::chrono::steady_clock::now();
    QTest::qWait(130);
    typeAtAPersonsPace("12");
    std::optional<std::chrono::milliseconds> back;
    bool wordsShown = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (herbBox() != "hq12") {
                return false;
            }
            back = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - enter);
            wordsShown = herbListTellsNoAnswer();
            return true;
        },
        kBoundMs + kMarginMs))
        << "the kept keys are not back; the box holds " << herbBox();
    EXPECT_GE(back->count(), kBoundMs - 300) << "the keys came back before the bound";
    EXPECT_TRUE(wordsShown) << "the list's words were not shown when the keys came back";
    shot("words-at-the-bound");

    // The words stay, nothing is asked for the text the kept keys made, and the Enter took nothing.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !herbListTellsNoAnswer(); }, 1500)) << "the words went";
    for (const Json::Value& search : clinic->Received("outpatient_1002")) {
        const std::string asked = TextMember(search, "conditions");
        EXPECT_TRUE(asked != "hq1" && asked != "hq12") << "asked for " << asked;
    }
    EXPECT_TRUE(doses().empty()) << printed(doses());
    EXPECT_EQ(herbBox(), "hq12");
    // Typing again asks again.
    typeKeys("x");
    EXPECT_FALSE(herbListTellsNoAnswer());
    clinic->DelayReplies(std::chrono::milliseconds(0));
}

// --- input while a visit opens -----------------------------------------------------------------------------------

// Every reply 2 s late: 郑国栋's row clicked, then at once the age box where it is drawn, End and "99": once his record
// is shown the click and the keys are served, in order, and the age reads 3799, as at 0 ms.
TEST_F(InputStreamScreen, WhatIsTypedWhileAVisitOpensGoesIntoIt)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clinic->DelayReplies(std::chrono::milliseconds(2000));
    clickAt(cellOnScreen(p.waitingListGrid, kZhengGuodong, 0));
    // The form shows the picked row's patient at once, under its cover, while his record is on its way.
    ASSERT_EQ(shown("编辑框EX_门诊_接诊_患者年龄"), "37");
    clickAt(onScreen("编辑框EX_门诊_接诊_患者年龄").center());
    pressKey(Qt::Key_End);
    typeKeys("99");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_门诊_接诊_患者年龄") == "3799"; }, lookUpPromisedMs()))
        << "the age box reads " << shown("编辑框EX_门诊_接诊_患者年龄");
    EXPECT_TRUE(recordShown(kZhengVisit));
    shot("age-3799");

    clinic->DelayReplies(std::chrono::milliseconds(0));
    const Json::Value save = saveAndLeave(kZhengVisit);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(TextMember(member(save, "data_patient"), "age"), "3799");
}

} // namespace
