#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The patient's age and the number of doses on the consultation form, typed by a doctor on the real screen
// against the scripted clinic: a key that makes either anything but a whole number is told and taken back, and
// the save that follows when the next patient is opened carries the numbers. The pictures are
// <size>-ConsultationCounts...-<state>.png.

namespace {

class ConsultationCounts : public OutpatientScreenFixture
{
protected:
    static std::string lastNotice()
    {
        return Notification::Open().empty() ? std::string() : Notification::Open().back().text.ToUtf8();
    }
};

} // namespace

TEST_F(ConsultationCounts, AKeyThatMakesNoWholeNumberIsToldAndTakenBack)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());

    // The age: typed over whole, a letter after the number is refused and the number stays.
    const char* const age = "编辑框EX_门诊_接诊_患者年龄";
    scrollFormTo(age);
    clickAt(onScreen(age).center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("4");
    EXPECT_EQ(shown(age), "4");
    typeKeys("x");
    EXPECT_EQ(lastNotice(), "年龄只能填写数字，请重新填写！");
    EXPECT_EQ(shown(age), "4");
    shot("age-refused");
    typeKeys(".");
    EXPECT_EQ(lastNotice(), "年龄只能填写整数，请重新填写！");
    EXPECT_EQ(shown(age), "4");

    // The doses: letters typed over the 1 leave the 1; a number stands and multiplies the prescription.
    const char* const doses = "编辑框EX_门诊_方剂数量";
    scrollFormTo(doses);
    clickAt(onScreen(doses).center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("ab");
    EXPECT_EQ(lastNotice(), "剂数只能填写数字，请重新填写！");
    EXPECT_EQ(shown(doses), "1");
    shot("doses-refused");
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("3");
    EXPECT_EQ(shown(doses), "3");

    // Opening the next patient saves this one with the numbers.
    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    std::optional<Json::Value> patient;
    std::optional<Json::Value> record;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Json::Value& save : clinic->Received("outpatient_1009")) {
                if (TextMember(save, "medical_record_number") == "MZ20261217010") {
                    patient = ParseJsonObject(TextMember(save, "data_patient"));
                    record = ParseJsonObject(TextMember(save, "data"));
                }
            }
            return patient.has_value() && record.has_value();
        },
        5000));
    EXPECT_EQ(TextMember(*patient, "age"), "4");
    EXPECT_EQ(TextMember(*record, "project_2_number"), "3");
}
