#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The patient's age and the number of doses on the consultation form, typed by a doctor on the real screen
// against the scripted clinic: the age is the text typed ("1岁半", "4.5"); a number of doses that is no whole
// number is refused whole (the point and the digits typed straight after it), the box and the prescription's total
// keeping the last whole figure, while a key that makes no number at all refuses only itself, the keys after it
// taken where they land; the save that follows when the next patient is opened carries what the boxes show. The
// pictures are
// <size>-ConsultationCounts...-<state>.png.

namespace {

class ConsultationCounts : public OutpatientScreenFixture
{
protected:
    static std::string lastNotice()
    {
        return Notification::Open().empty() ? std::string() : Notification::Open().back().text.ToUtf8();
    }

    // Opens the next patient, which saves 何秀珍's visit, and reads the save's patient and record.
    void saveByOpeningTheNext(Json::Value& patient, Json::Value& record)
    {
        openVisit(kLinWanqing, "MZ20261217011");
        ASSERT_FALSE(HasFatalFailure());
        std::optional<Json::Value> sentPatient;
        std::optional<Json::Value> sentRecord;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const Json::Value& save : clinic->Received("outpatient_1009")) {
                    if (TextMember(save, "medical_record_number") == "MZ20261217010") {
                        sentPatient = ParseJsonObject(TextMember(save, "data_patient"));
                        sentRecord = ParseJsonObject(TextMember(save, "data"));
                    }
                }
                return sentPatient.has_value() && sentRecord.has_value();
            },
            lookUpPromisedMs()));
        patient = *sentPatient;
        record = *sentRecord;
    }
};

} // namespace

TEST_F(ConsultationCounts, TheAgeIsTheTextTyped)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    const char* const age = "编辑框EX_门诊_接诊_患者年龄";
    scrollFormTo(age);
    clickAt(onScreen(age).center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    // Key by key, the point stays where it was typed.
    typeKeys("4.5");
    EXPECT_EQ(shown(age), "4.5");
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("1");
    typeText("岁半");
    EXPECT_EQ(shown(age), "1岁半");
    EXPECT_EQ(lastNotice(), "");
    shot("age-as-typed");

    Json::Value patient;
    Json::Value record;
    saveByOpeningTheNext(patient, record);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TextMember(patient, "age"), "1岁半");
}

TEST_F(ConsultationCounts, DosesThatAreNoWholeNumberAreRefusedWhole)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();

    // One herb of 2.40 a dose.
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    const auto herbName = [&] {
        const std::optional<QPoint> at = GridInspector::ElementPoint(tiles, 0, 0, 0);
        return at ? GridInspector::MouseTarget(tiles)->mapToGlobal(*at) : QPoint(-1, -1);
    };
    scrollFormTo([&] { return QRect(herbName(), QSize(1, 1)); });
    ASSERT_GE(herbName().x(), 0) << "the first tile's name is not drawn";
    clickAt(herbName());
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()));
    typeText("黄芪");
    AdvancedGridEx& list = p.prescription.herbPickerGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.GetVisual() && GridInspector::RowCount(list) > 1 && GridInspector::CurrentRow(list) == 1
                   && GridInspector::ElementText(list, 1, 1, 0) == Text("黄芪");
        },
        lookUpPromisedMs()));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbCellElement == 1 && herb.Widget()->hasFocus(); },
                                lookUpPromisedMs()));
    typeKeys("20");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbCellElement == 0; }, lookUpPromisedMs()));
    const char* const total = "标签EX_门诊_处方总金额";
    ASSERT_EQ(shown(total), "¥  2.40 元");

    const char* const doses = "编辑框EX_门诊_方剂数量";
    const char* const notWhole = "剂数只能填写整数，请重新填写！";
    const char* const notANumber = "剂数只能填写数字，请重新填写！";
    scrollFormTo(doses);
    clickAt(onScreen(doses).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.prescription.doseCountEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
    // The ways a person types a figure, one after another in the box.
    const struct
    {
        const char* what;
        std::function<void()> typing;
        const char* box;
        const char* total;
        // The refusal told; none for a figure taken.
        const char* refusal;
    } steps[] = {
        {"2.9 over all, key by key",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys("2.9");
         },
         "2",
         "¥  4.80 元",
         notWhole},
        {"a key more on the refused figure", [&] { typeKeys("5"); }, "2", "¥  4.80 元", notWhole},
        {"29 over all",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys("29");
         },
         "29",
         "¥  69.60 元",
         nullptr},
        {"2.9 over all again",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys("2.9");
         },
         "2",
         "¥  4.80 元",
         notWhole},
        {"3 over all",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys("3");
         },
         "3",
         "¥  7.20 元",
         nullptr},
        {"2.9 pasted over all",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("2.9"));
             pressKey(Qt::Key_A, Qt::ControlModifier);
             pressKey(Qt::Key_V, Qt::ControlModifier);
         },
         "3",
         "¥  7.20 元",
         notWhole},
        {"backspace, then 4",
         [&] {
             pressKey(Qt::Key_End);
             pressKey(Qt::Key_Backspace);
             typeKeys("4");
         },
         "4",
         "¥  9.60 元",
         nullptr},
        {"a point typed after the 4", [&] { typeKeys(".5"); }, "4", "¥  9.60 元", notWhole},
        // The caret put elsewhere ends the refused figure: the digit typed there is taken.
        {"a digit before the 4",
         [&] {
             pressKey(Qt::Key_Home);
             typeKeys("1");
         },
         "14",
         "¥  33.60 元",
         nullptr},
        // A key that makes no number refuses only itself: the digits after it are taken.
        {"a letter in the box emptied",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             pressKey(Qt::Key_Backspace);
             typeKeys("a");
         },
         "",
         "¥  2.40 元",
         notANumber},
        {"a digit after the refused letter", [&] { typeKeys("5"); }, "5", "¥  12.00 元", nullptr},
        {"a letter and a digit after the 5", [&] { typeKeys("a6"); }, "56", "¥  134.40 元", notANumber},
        {"backspace", [&] { pressKey(Qt::Key_Backspace); }, "5", "¥  12.00 元", nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (const Notification::Shown& open : Notification::Open()) {
            Notification::Close(open.handle);
        }
        step.typing();
        EXPECT_EQ(shown(doses), step.box);
        EXPECT_EQ(shown(total), step.total);
        if (step.refusal != nullptr) {
            EXPECT_EQ(lastNotice(), step.refusal);
            EXPECT_FALSE(noticesOver(step.refusal, "分组框EX_19").empty()) << "the refusal is not drawn";
        } else {
            EXPECT_EQ(lastNotice(), "");
        }
        if (std::string(step.what) == "2.9 over all, key by key") {
            shot("doses-refused");
        }
    }

    Json::Value patient;
    Json::Value record;
    saveByOpeningTheNext(patient, record);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TextMember(record, "project_2_number"), "5");
}

// The box reads 8; all of it selected and "-" typed over it: the minus is refused alone, the 8 stays selected, and
// the digits typed after it, however late, replace it.
TEST_F(ConsultationCounts, DigitsAfterARefusedMinusAreTaken)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    const char* const doses = "编辑框EX_门诊_方剂数量";
    scrollFormTo(doses);
    clickAt(onScreen(doses).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.prescription.doseCountEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("8");
    ASSERT_EQ(shown(doses), "8");

    clickAt(onScreen(doses).center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("-");
    EXPECT_EQ(shown(doses), "8");
    EXPECT_EQ(lastNotice(), "剂数只能填写数字，请重新填写！");
    shot("minus-refused");
    typeKeys("2");
    EXPECT_EQ(shown(doses), "2");
    // The refusal has gone by the time the next digit comes.
    ASSERT_TRUE(QTest::qWaitFor([] { return Notification::Open().empty(); }, lookUpPromisedMs()));
    typeKeys("3");
    pressKey(Qt::Key_Right);
    typeKeys("7");
    EXPECT_EQ(shown(doses), "237");
    EXPECT_EQ(lastNotice(), "");

    Json::Value patient;
    Json::Value record;
    saveByOpeningTheNext(patient, record);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TextMember(record, "project_2_number"), "237");
}
