#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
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

constexpr const char* kOwner = "13800138000";
// The day's visits in the waiting list that wait for the doctor.
constexpr int kHeXiuzhen = 9;
constexpr int kLinWanqing = 10;

class ConsultationCounts : public ScreenClinicFixture
{
protected:
    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }

    QPoint cellOnScreen(AdvancedGridEx& grid, int row, int column)
    {
        const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, column);
        EXPECT_TRUE(at.has_value()) << "cell " << row << "," << column << " is not drawn";
        return at ? GridInspector::MouseTarget(grid)->mapToGlobal(*at) : QPoint();
    }

    void openVisit(int row, const char* number)
    {
        OutpatientPage& p = page();
        clickAt(cellOnScreen(p.waitingListGrid, row, 0));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return p.consultation.currentRecordNumber == Text(number) && !p.scrollRelayPanel.GetVisual()
                       && p.inConsultationStamp.GetVisual() && GridInspector::RowCount(p.form.recordModuleGrid) > 0;
            },
            10000))
            << "visit " << number << " did not open";
    }

    // Turns the wheel over the form until the box lies in the upper half of the form's view.
    void scrollFormTo(const char* layoutName)
    {
        const QRect view = onScreen("滚动布局框EX_门诊_中间布局");
        std::optional<QRect> last;
        for (int notch = 0; notch < 40; ++notch) {
            const QRect now = onScreen(layoutName);
            if ((now.top() >= view.top() + 10 && now.top() <= view.top() + view.height() / 2) || last == now) {
                return;
            }
            last = now;
            wheelAt(QPoint(view.right() - 17, view.center().y()), now.top() > view.top() + 10 ? 1 : -1);
        }
        ADD_FAILURE() << "the form does not scroll " << layoutName << " into view";
    }

    std::string shown(const char* layoutName) const { return ExuiInspector::TextOf(control(layoutName)).ToUtf8(); }
    static std::string lastNotice()
    {
        return Notification::Open().empty() ? std::string() : Notification::Open().back().text.ToUtf8();
    }
};

} // namespace

TEST_F(ConsultationCounts, AKeyThatMakesNoWholeNumberIsToldAndTakenBack)
{
    openPageAs(kOwner, "门诊");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(page().waitingListGrid) == 12; }, 10000));
    openVisit(kHeXiuzhen, "MZ20261217010");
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
