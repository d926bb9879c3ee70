#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// A new patient file made on the patients page as a receptionist makes it, on the real screen against the
// scripted clinic with clicks and keys: it shows nothing of the patient looked at before, and its age takes a
// whole number only. The pictures are <size>-NewPatientFile...-<state>.png.

namespace {

class NewPatientFile : public PatientsScreenFixture
{
protected:
    // Clicks a row of the patient list where it is drawn and waits for that patient's profile.
    void pickPatient(int row, const char* name)
    {
        AdvancedGridEx& grid = page().patientListGrid;
        const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, 0);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(grid)->mapToGlobal(*at));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_患者_信息_姓名") == name; }, 5000));
    }

    // Fills a new file's four boxes that must be filled: name, gender (the first entry), age and phone.
    void fillNewFile(const QString& age)
    {
        clickBox("编辑框EX_患者_信息_姓名");
        ScreenKeys::Type(QStringLiteral("孔令辉"));
        clickBox("组合框EX_患者_信息_性别");
        ScreenKeys::Press(Qt::Key_Down);
        clickBox("编辑框EX_患者_信息_手机号");
        ScreenKeys::Type(QStringLiteral("13922223333"));
        typeAge(age);
    }

    void typeAge(const QString& age)
    {
        clickBox("编辑框EX_患者_信息_年龄");
        ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
        ScreenKeys::Type(age);
    }

    size_t patientsStored() const
    {
        size_t count = 0;
        clinic->Inspect([&](const ClinicState& state) { count = state.Data().Root()["patients"].size(); });
        return count;
    }
};

} // namespace

TEST_F(NewPatientFile, ANewFileShowsNoPackageAccountOfThePatientBefore)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    // 张秀英 has a package of her own: her file shows its account.
    pickPatient(0, "张秀英");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("标签EX_患者_信息_套餐ID") == "13805710321"; }, 5000));

    clickBox("按钮EX_患者_左布局_建档");
    ASSERT_EQ(page().profile.Mode(), Text("新增"));
    EXPECT_EQ(shown("标签EX_患者_信息_套餐ID"), "——");
    shot("new-file");

    // Added, the file goes back to an empty form, still with no account in it.
    fillNewFile(QStringLiteral("52"));
    clickBox("按钮EX_患者_信息_操作");
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(page().patientListGrid) == 21; }, 5000));
    EXPECT_EQ(shown("标签EX_患者_信息_套餐ID"), "——");
}

TEST_F(NewPatientFile, AnAgeThatIsNoWholeNumberIsRefusedAndNothingIsSent)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    const size_t before = patientsStored();
    clickBox("按钮EX_患者_左布局_建档");
    fillNewFile(QStringLiteral("4x"));

    const struct
    {
        const char* typed;
        const char* notice;
    } refused[] = {
        {"4x", "年龄只能填写数字，请重新填写！"},
        {"4.5", "年龄只能填写整数，请重新填写！"},
        {"-3", "年龄不能小于0，请重新填写！"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        typeAge(QString::fromUtf8(r.typed));
        clickBox("按钮EX_患者_信息_操作");
        ASSERT_FALSE(Notification::Open().empty());
        EXPECT_EQ(Notification::Open().back().text.ToUtf8(), r.notice);
        // The form stays as typed, for the age to be mended.
        EXPECT_EQ(shown("编辑框EX_患者_信息_年龄"), r.typed);
        EXPECT_EQ(page().profile.Mode(), Text("新增"));
        if (std::string(r.typed) == "4x") {
            shot("refused-age");
        }
    }
    QTest::qWait(100);
    EXPECT_TRUE(clinic->Received("outpatient_4001").empty());
    EXPECT_EQ(patientsStored(), before);

    // Mended, the file goes with the number and nothing around it.
    typeAge(QStringLiteral(" 4 "));
    clickBox("按钮EX_患者_信息_操作");
    ASSERT_TRUE(QTest::qWaitFor([&] { return patientsStored() == before + 1; }, 5000));
    Json::Value stored;
    clinic->Inspect([&](const ClinicState& state) {
        const Json::Value& patients = state.Data().Root()["patients"];
        stored = patients[patients.size() - 1];
    });
    EXPECT_EQ(TextMember(stored, "name"), "孔令辉");
    EXPECT_EQ(TextMember(stored, "age"), "4");
    EXPECT_EQ(clinic->Received("outpatient_4001").size(), 1u);
}
