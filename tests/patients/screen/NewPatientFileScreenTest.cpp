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
// scripted clinic with clicks and keys: it shows nothing of the patient looked at before, and its age is the
// text typed ("3个月", "1岁半", "45"). The pictures are <size>-NewPatientFile...-<state>.png.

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
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_患者_信息_姓名") == name; }, lookUpPromisedMs()));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("标签EX_患者_信息_套餐ID") == "13805710321"; }, lookUpPromisedMs()));

    // The press is served once her file has come whole.
    clickBox("按钮EX_患者_左布局_建档");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().profile.Mode() == Text("新增"); }, 5000));
    EXPECT_EQ(shown("标签EX_患者_信息_套餐ID"), "——");
    shot("new-file");

    // Added, the file goes back to an empty form, still with no account in it.
    fillNewFile(QStringLiteral("52"));
    clickBox("按钮EX_患者_信息_操作");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(page().patientListGrid) == 21; }, lookUpPromisedMs()));
    EXPECT_EQ(shown("标签EX_患者_信息_套餐ID"), "——");
}

TEST_F(NewPatientFile, AnAgeIsTakenAsTypedWithoutTheBlanksAroundIt)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        const char* typed;
        const char* sent;
    } ages[] = {
        {"3个月", "3个月"},
        {"1岁半", "1岁半"},
        {" 45 ", "45"},
    };
    for (const auto& a : ages) {
        SCOPED_TRACE(a.typed);
        const size_t before = patientsStored();
        clickBox("按钮EX_患者_左布局_建档");
        fillNewFile(QString::fromUtf8(a.typed));
        if (std::string(a.typed) == "3个月") {
            shot("age-in-months");
        }
        clickBox("按钮EX_患者_信息_操作");
        ASSERT_TRUE(QTest::qWaitFor([&] { return patientsStored() == before + 1; }, lookUpPromisedMs()));
        // The desk has the clinic's answer: the list shows the new file.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return GridInspector::RowCount(page().patientListGrid) == static_cast<int>(before) + 1; },
            lookUpPromisedMs()));
        const std::optional<Json::Value> sent =
            ParseJsonObject(TextMember(clinic->Received("outpatient_4001").back(), "data"));
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(TextMember(*sent, "age"), a.sent);
        Json::Value stored;
        clinic->Inspect([&](const ClinicState& state) {
            const Json::Value& patients = state.Data().Root()["patients"];
            stored = patients[patients.size() - 1];
        });
        EXPECT_EQ(TextMember(stored, "name"), "孔令辉");
        EXPECT_EQ(TextMember(stored, "age"), a.sent);
    }

    // Blanks only are no age: the file is incomplete, as with an empty box, and nothing is sent.
    const size_t sent = clinic->Received("outpatient_4001").size();
    clickBox("按钮EX_患者_左布局_建档");
    fillNewFile(QStringLiteral("  "));
    clickBox("按钮EX_患者_信息_操作");
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text.ToUtf8(), "患者信息未填写完善，无法新增！");
    EXPECT_EQ(page().profile.Mode(), Text("新增"));
    QTest::qWait(100);
    EXPECT_EQ(clinic->Received("outpatient_4001").size(), sent);
}

// A child's file whose age the clinic keeps as "1岁半" is changed and saved with that age.
TEST_F(NewPatientFile, AStoredAgeInWordsIsSavedAgain)
{
    clinic->Change([](ClinicState& state) {
        for (Json::Value& patient : state.Data().Root()["patients"]) {
            if (TextMember(patient, "name") == "张秀英") {
                patient["age"] = "1岁半";
            }
        }
    });
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    pickPatient(0, "张秀英");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("编辑框EX_患者_信息_年龄") == "1岁半"; }, lookUpPromisedMs()));
    clickBox("图片框EX_患者_修改患者信息");
    ASSERT_EQ(page().profile.Mode(), Text("保存"));
    clickBox("编辑框EX_患者_信息_手机号");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("13805710322"));
    clickBox("按钮EX_患者_信息_操作");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clinic->Received("outpatient_4003").empty(); }, lookUpPromisedMs()))
        << (Notification::Open().empty() ? std::string() : Notification::Open().back().text.ToUtf8());
    const std::optional<Json::Value> sent =
        ParseJsonObject(TextMember(clinic->Received("outpatient_4003").back(), "data"));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(TextMember(*sent, "age"), "1岁半");
    EXPECT_EQ(TextMember(*sent, "phone_number"), "13805710322");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page().profile.saveButton.GetVisual(); }, lookUpPromisedMs()));
    EXPECT_EQ(shown("编辑框EX_患者_信息_年龄"), "1岁半");
    shot("saved-age-in-words");
}
