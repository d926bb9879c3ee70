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
#include <vector>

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

    // 何秀珍's visit open with one herb of 2.40 a dose: 黄芪 20 g in the first tile.
    void oneHerbOf240()
    {
        openHerVisit();
        ASSERT_FALSE(HasFatalFailure());
        addHerb("黄芪", "20");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(shown("标签EX_门诊_处方总金额"), "¥  2.40 元");
    }

    // The doses box clicked where it is drawn, the keys in it.
    void clickTheDoses()
    {
        scrollFormTo(kDoses);
        clickAt(onScreen(kDoses).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().prescription.doseCountEdit.Widget()->hasFocus(); },
                                    lookUpPromisedMs()));
    }

    static constexpr const char* kDoses = "编辑框EX_门诊_方剂数量";

    // A way a person types into the doses box, and what the box, the prescription's total and the refusal told
    // (none for a figure taken) then read.
    struct DoseStep
    {
        const char* what;
        std::function<void()> typing;
        const char* box;
        const char* total;
        const char* refusal;
    };

    // Types `steps` one after another in the doses box, each read as a person reads it; the picture `shotName` is
    // taken after the step `shotStep`.
    void typeDoseSteps(const std::vector<DoseStep>& steps, const std::string& shotStep, const char* shotName)
    {
        for (const DoseStep& step : steps) {
            SCOPED_TRACE(step.what);
            for (const Notification::Shown& open : Notification::Open()) {
                Notification::Close(open.handle);
            }
            step.typing();
            EXPECT_EQ(shown(kDoses), step.box);
            EXPECT_EQ(shown("标签EX_门诊_处方总金额"), step.total);
            if (step.refusal != nullptr) {
                EXPECT_EQ(lastNotice(), step.refusal);
                EXPECT_FALSE(noticesOver(step.refusal, "分组框EX_19").empty()) << "the refusal is not drawn";
            } else {
                EXPECT_EQ(lastNotice(), "");
            }
            if (step.what == shotStep) {
                shot(shotName);
            }
        }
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
    oneHerbOf240();
    ASSERT_FALSE(HasFatalFailure());
    const char* const notWhole = "剂数只能填写整数，请重新填写！";
    const char* const notANumber = "剂数只能填写数字，请重新填写！";
    clickTheDoses();
    ASSERT_FALSE(HasFatalFailure());
    // The ways a person types a figure, one after another in the box.
    const std::vector<DoseStep> steps = {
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
    typeDoseSteps(steps, "2.9 over all, key by key", "doses-refused");

    Json::Value patient;
    Json::Value record;
    saveByOpeningTheNext(patient, record);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TextMember(record, "project_2_number"), "5");
}

// A point refused where nothing stands before it (first in the box, over all of it selected): the digits typed
// straight after it are its fraction and are refused with it, so that .25 doses never become 25 nor .5 become 5;
// neither is shown, priced nor saved.
TEST_F(ConsultationCounts, TheDigitsAfterARefusedPointAreRefusedWhereverItStands)
{
    oneHerbOf240();
    ASSERT_FALSE(HasFatalFailure());
    const char* const notANumber = "剂数只能填写数字，请重新填写！";
    clickTheDoses();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<DoseStep> steps = {
        {"8 over all",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys("8");
         },
         "8",
         "¥  19.20 元",
         nullptr},
        {".25 over all",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys(".25");
         },
         "8",
         "¥  19.20 元",
         notANumber},
        {"a digit more, straight on", [&] { typeKeys("5"); }, "8", "¥  19.20 元", notANumber},
        {".5 in the box emptied",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             pressKey(Qt::Key_Backspace);
             typeKeys(".5");
         },
         "",
         "¥  2.40 元",
         notANumber},
        // Another key ends the refused figure, in an empty box too.
        {"backspace, then 3",
         [&] {
             pressKey(Qt::Key_Backspace);
             typeKeys("3");
         },
         "3",
         "¥  7.20 元",
         nullptr},
    };
    typeDoseSteps(steps, ".25 over all", "doses-point-first-refused");

    Json::Value patient;
    Json::Value record;
    saveByOpeningTheNext(patient, record);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TextMember(record, "project_2_number"), "3");
    for (const Json::Value& save : sentFor("MZ20261217010")) {
        const Json::Value sent = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
        EXPECT_EQ(TextMember(sent, "project_2_number"), "3") << CompactJson(save);
    }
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

// A fee item's quantity is a count, typed in the box over its cell: what is no whole number is refused key by key as
// the doses are, told in a notice over the fee items, and neither shown in the row, summed into the visit's total nor
// saved; a whole number is all three.
TEST_F(ConsultationCounts, AFeeQuantityThatIsNoWholeNumberIsRefused)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    addFee("挂号");
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& items = p.fees.itemGrid;
    ASSERT_EQ(GridInspector::ElementText(items, 1, 1, 0).ToUtf8(), "医生挂号费");
    const char* const total = "编辑框EX_门诊_接诊_收费金额";
    const char* const quantityBox = "编辑框EX_门诊_输入_诊疗项目";
    ASSERT_EQ(shown(total), "30.00");
    // The quantity of the row clicked where it is drawn: the box opens over it, the keys in it.
    scrollFormTo([&] { return QRect(cellOnScreen(items, 1, 2), QSize(1, 1)); }, "the fee row's quantity");
    clickAt(cellOnScreen(items, 1, 2));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.fees.itemEntryEdit.GetVisual() && p.fees.itemEntryEdit.Widget()->hasFocus()
                   && p.consultation.itemCellColumn == 2;
        },
        3000));
    ASSERT_EQ(shown(quantityBox), "1");
    const char* const notANumber = "数量只能填写数字，请重新填写！";
    const char* const notWhole = "数量只能填写整数，请重新填写！";
    const struct
    {
        const char* what;
        std::function<void()> typing;
        // The box, the row's quantity cell under it, and the visit's total.
        const char* box;
        const char* total;
        const char* refusal;
    } steps[] = {
        {"abc over all",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys("abc");
         },
         "1",
         "30.00",
         notANumber},
        {".5 over all",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys(".5");
         },
         "1",
         "30.00",
         notANumber},
        {"2 over all",
         [&] {
             pressKey(Qt::Key_A, Qt::ControlModifier);
             typeKeys("2");
         },
         "2",
         "60.00",
         nullptr},
        {"a point and a digit after the 2", [&] { typeKeys(".5"); }, "2", "60.00", notWhole},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (const Notification::Shown& open : Notification::Open()) {
            Notification::Close(open.handle);
        }
        step.typing();
        EXPECT_EQ(shown(quantityBox), step.box);
        EXPECT_EQ(GridInspector::ElementText(items, 1, 2, 0).ToUtf8(), step.box);
        EXPECT_EQ(shown(total), step.total);
        if (step.refusal != nullptr) {
            EXPECT_EQ(lastNotice(), step.refusal);
            const std::vector<QRect> drawn = noticesOver(step.refusal, "分组框EX_诊疗项目标题");
            EXPECT_FALSE(drawn.empty()) << "the refusal is not drawn over the fee items";
            // The box being typed in stays in sight beside the refusal.
            for (const QRect& notice : drawn) {
                EXPECT_FALSE(notice.intersects(onScreen(quantityBox))) << "the refusal covers the box";
            }
        } else {
            EXPECT_EQ(lastNotice(), "");
        }
        if (std::string(step.what) == ".5 over all") {
            shot("fee-quantity-refused");
        }
    }

    const Json::Value save = saveAndLeave("MZ20261217010");
    ASSERT_FALSE(HasFailure());
    const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
    const std::string items1 = TextMember(record, "project_1");
    const std::optional<Json::Value> item = ParseJsonObject(items1.substr(0, items1.find('|')));
    ASSERT_TRUE(item.has_value()) << items1;
    EXPECT_EQ(TextMember(*item, "1"), "医生挂号费");
    EXPECT_EQ(TextMember(*item, "2"), "2");
    const Json::Value amounts = ParseJsonObject(TextMember(save, "amount_details")).value_or(Json::Value());
    EXPECT_EQ(TextMember(amounts, "charge_amount"), "60.00");
}
