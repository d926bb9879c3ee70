/*
 * Runs one scenario twice, once per way of pressing, to check that a quantity still being edited
 * reaches the clinic. The test body fills in the visit, leaves "3" in the open entry box and hands
 * over to pressAndRead, which presses and returns the record parsed from the request. The fee row
 * is then read out of that record, so the check rests on what was sent, not on what the grid
 * shows.
 */
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// A fee row's quantity typed into the box over its cell and not Entered: 保存退出 and 完成接诊 send the row as it shows
// at the press, and the visit's total with it. Pictures: <size>-FeeQuantityAtThePress-*.png.

namespace {

enum class Press
{
    SaveAndLeave,
    Finish,
};

class FeeQuantityAtThePress : public OutpatientScreenFixture, public ::testing::WithParamInterface<Press>
{
protected:
    static constexpr const char* kVisit = "MZ20261217010";

    // The record the press sent for 何秀珍's visit: the save's or the finish's.
    Json::Value pressAndRead(Press press)
    {
        OutpatientPage& p = page();
        if (press == Press::SaveAndLeave) {
            return ParseJsonObject(TextMember(saveAndLeave(kVisit), "data")).value_or(Json::Value());
        }
        // Counted before the click, so the wait below ends only on a finish that this press
        // caused.
        const size_t finishes = clinic->Received("outpatient_1007").size();
        clickAt(onScreen("按钮EX_门诊_完成接诊").center());
        // EXPECT, because ASSERT can't be used in a function that returns a value; after a failed
        // wait the steps below still run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.finishConfirmBox.GetVisual(); }, lookUpPromisedMs()));
        clickAt(onScreen("按钮EX_门诊_提示框_确认完成接诊").center());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return clinic->Received("outpatient_1007").size() > finishes; }, lookUpPromisedMs()))
            << "no finish came";
        const std::vector<Json::Value> sent = sentFor(kVisit);
        return sent.empty() ? Json::Value() : ParseJsonObject(TextMember(sent.back(), "data")).value_or(Json::Value());
    }
};

} // namespace

TEST_P(FeeQuantityAtThePress, TheQuantityTypedAndNotEnteredIsSent)
{
    const Press press = GetParam();
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    // A finish needs both 主诉 and 诊断; the save run writes them too, so both presses start from the
    // same form.
    writeModule("主诉", "头痛三天");
    ASSERT_FALSE(HasFatalFailure());
    writeModule("诊断", "感冒");
    ASSERT_FALSE(HasFatalFailure());
    addFee("挂号");
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& items = p.fees.itemGrid;
    ASSERT_EQ(GridInspector::ElementText(items, 1, 1, 0).ToUtf8(), "医生挂号费");

    // The row's quantity clicked where it is drawn, typed over whole and left without Enter.
    scrollFormTo([&] { return QRect(cellOnScreen(items, 1, 2), QSize(1, 1)); }, "the fee row's quantity");
    clickAt(cellOnScreen(items, 1, 2));
    // The same box also serves the name column, so focus alone doesn't prove the click landed;
    // column 2 does.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.fees.itemEntryEdit.Widget()->hasFocus() && p.consultation.itemCellColumn == 2; },
                        lookUpPromisedMs()));
    // Selects the old quantity so that "3" replaces it; otherwise a 1 would become 13 or 31.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("3");
    ASSERT_EQ(shown("编辑框EX_门诊_输入_诊疗项目"), "3");
    // The total already follows the typing before any press: 3 × 30.00.
    ASSERT_EQ(shown("编辑框EX_门诊_接诊_收费金额"), "90.00");
    shot(press == Press::Finish ? "finish-typed" : "save-typed");

    const Json::Value record = pressAndRead(press);
    const std::string fees = TextMember(record, "project_1");
    // Rows are joined by '|'; with a single row and no '|', find gives npos and substr keeps the
    // whole text.
    const std::optional<Json::Value> row = ParseJsonObject(fees.substr(0, fees.find('|')));
    ASSERT_TRUE(row.has_value()) << fees;
    EXPECT_EQ(TextMember(*row, "1"), "医生挂号费");
    EXPECT_EQ(TextMember(*row, "2"), "3");
}

INSTANTIATE_TEST_SUITE_P(Presses,
                         FeeQuantityAtThePress,
                         ::testing::Values(Press::SaveAndLeave, Press::Finish),
                         [](const ::testing::TestParamInfo<Press>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique.
                             return std::string(info.param == Press::Finish ? "Finish" : "SaveAndLeave");
                         });
