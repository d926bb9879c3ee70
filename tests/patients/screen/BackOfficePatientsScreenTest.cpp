#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// The patient files as a clinic manager keeps them, on the real screen against the scripted clinic and with
// clicks and keys only: a new file is created and reopened from the end of the list, and a profile found by
// the list's search is changed and read back. The pictures are <size>-BackOfficePatients...-<state>.png.

namespace {

using ScreenShots::CountPixels;

bool ink(QRgb pixel)
{
    return qGray(pixel) < 90;
}

bool placeholderGrey(QRgb pixel)
{
    return qGray(pixel) >= 120 && qGray(pixel) <= 200;
}

class BackOfficePatients : public PatientsScreenFixture
{
protected:
    // The list row's point on the screen, which must lie where the list is drawn: inside its column.
    std::optional<QPoint> listRowOnScreen(int row)
    {
        AdvancedGridEx& grid = page().patientListGrid;
        const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, 0);
        if (!at) {
            return std::nullopt;
        }
        const QPoint global = GridInspector::MouseTarget(grid)->mapToGlobal(*at);
        const QRect column = onScreen("分组框EX_患者页面_左侧布局");
        // What the window shows of it: its inside on the screen (below its title bar, above the panel).
        const QWidget* inside = window->TopWidget();
        const QRect shown = column.intersected(QRect(inside->mapToGlobal(QPoint(0, 0)), inside->size()));
        // A person reads the name and clicks: the row's whole band must be in view.
        if (!shown.contains(global - QPoint(0, 20)) || !shown.contains(global + QPoint(0, 20))) {
            return std::nullopt;
        }
        return global;
    }

    Text nameShown() const { return page().profile.nameBox.GetAttribute(EditBoxEx::kText).ToText(); }

    // The patient of the data set by its file number, as the clinic holds it now.
    Json::Value clinicPatient(const std::string& id) const { return clinicRecord("patients", "patient_id", id); }
};

} // namespace

TEST_F(BackOfficePatients, ANewFileIsReopenedFromTheEndOfTheList)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();

    clickBox("按钮EX_患者_左布局_建档");
    ASSERT_EQ(p.profile.Mode(), Text("新增"));
    // The placeholders are grey hints, not values in the black of typed text.
    const QRect nameBox = onScreen("编辑框EX_患者_信息_姓名").adjusted(4, 4, -4, -4);
    QImage picture;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& shot) { return CountPixels(shot, nameBox, placeholderGrey) > 20; }, 5000, &picture));
    ScreenShots::Save(picture, sizeName() + "-BackOfficePatients-new-file");
    EXPECT_EQ(CountPixels(picture, nameBox, ink), 0);

    clickBox("编辑框EX_患者_信息_姓名");
    ScreenKeys::Type(QStringLiteral("钱多多"));
    clickBox("组合框EX_患者_信息_性别");
    ScreenKeys::Press(Qt::Key_Down);
    clickBox("编辑框EX_患者_信息_年龄");
    ScreenKeys::Type(QStringLiteral("36"));
    clickBox("编辑框EX_患者_信息_手机号");
    ScreenKeys::Type(QStringLiteral("13911112222"));
    EXPECT_EQ(nameShown(), Text("钱多多"));
    clickBox("按钮EX_患者_信息_操作");

    // The clinic keeps the file, and the list asked for again shows it last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientListGrid) == 21; }, lookUpPromisedMs()));
    const Json::Value stored = clinicPatient("P1021");
    EXPECT_EQ(TextMember(stored, "name"), "钱多多");
    EXPECT_EQ(TextMember(stored, "gender"), "0");
    EXPECT_EQ(TextMember(stored, "age"), "36");
    EXPECT_EQ(TextMember(stored, "phone_number"), "13911112222");
    EXPECT_EQ(GridInspector::ElementText(p.patientListGrid, 20, 0, 0), Text("钱多多"));

    // The first patient is clicked, then End goes to the end of the list, where the new file is drawn whole.
    const std::optional<QPoint> first = listRowOnScreen(0);
    ASSERT_TRUE(first.has_value());
    clickAt(*first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameShown() == Text("张秀英"); }, lookUpPromisedMs()));
    // The key is served once the patient's file has come whole.
    ScreenKeys::Press(Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::CurrentRow(p.patientListGrid) == 20; }, 5000));
    const std::optional<QPoint> last = listRowOnScreen(20);
    ASSERT_TRUE(last.has_value()) << "the last patient is not drawn inside the list";
    const QRect lastRow(QPoint(onScreen("分组框EX_患者页面_左侧布局").left(), last->y() - 20), QSize(300, 40));
    const bool drawn = ScreenShots::WaitUntilShown(
        [&](const QImage& shot) { return CountPixels(shot, lastRow, ScreenShots::Dark) > 30; }, 5000, &picture);
    ScreenShots::Save(picture, sizeName() + "-BackOfficePatients-list-end");
    ASSERT_TRUE(drawn);
    clickAt(*last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameShown() == Text("钱多多"); }, lookUpPromisedMs()));
    EXPECT_EQ(p.profile.phoneBox.GetAttribute(EditBoxEx::kText).ToText(), Text("13911112222"));
    EXPECT_EQ(p.selectedPatientId, Text("P1021"));
    // Up and Home move over the list as well.
    ScreenKeys::Press(Qt::Key_Up);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GridInspector::CurrentRow(p.patientListGrid) == 19; }, 5000));
    ScreenKeys::Press(Qt::Key_Home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GridInspector::CurrentRow(p.patientListGrid) == 0; }, 5000));
}

TEST_F(BackOfficePatients, AProfileFoundBySearchIsChangedAndReadBack)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();

    // The hint lies over the search box; a click on it starts the typing.
    clickBox("标签EX_患者_提示管理患者搜索");
    ScreenKeys::Type(QStringLiteral("郑"));
    int shown = 0;
    int row = -1;
    for (int r = 0; r < GridInspector::RowCount(p.patientListGrid); ++r) {
        if (GridInspector::RowHeight(p.patientListGrid, r) > 0) {
            ++shown;
            row = r;
        }
    }
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(GridInspector::ElementText(p.patientListGrid, row, 0, 0), Text("郑国栋"));
    const std::optional<QPoint> found = listRowOnScreen(row);
    ASSERT_TRUE(found.has_value());
    clickAt(*found);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameShown() == Text("郑国栋"); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; },
                                lookUpPromisedMs()));
    const Text id = p.selectedPatientId;

    clickBox("图片框EX_患者_修改患者信息");
    ASSERT_EQ(p.profile.Mode(), Text("保存"));
    // The identity-card box ends inside the form that holds it, on every screen.
    const QRect idBox = onScreen("编辑框EX_患者_信息_身份证号");
    const QRect form = onScreen("分组框EX_9");
    EXPECT_TRUE(form.contains(idBox)) << "the box [" << idBox.left() << ", " << idBox.right() << "] passes the form's "
                                      << "right edge " << form.right();
    clickBox("编辑框EX_患者_信息_身份证号");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("330102198001011234"));
    clickBox("编辑框EX_患者_信息_常住地址");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("杭州市上城区解放路 8 号"));
    clickBox("编辑框EX_患者_信息_过敏史");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Type(QStringLiteral("花粉过敏"));
    clickBox("按钮EX_患者_信息_操作");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(p.profile.saveButton) == 0; }, lookUpPromisedMs()));
    const Json::Value stored = clinicPatient(id.ToUtf8());
    EXPECT_EQ(TextMember(stored, "address"), "杭州市上城区解放路 8 号");
    EXPECT_EQ(TextMember(stored, "allergies"), "花粉过敏");
    EXPECT_EQ(TextMember(stored, "id_card_number"), "330102198001011234");
    EXPECT_EQ(TextMember(stored, "name"), "郑国栋");

    // The search emptied shows the whole list; another patient, then this one again: the saved values come back.
    clickBox("编辑框EX_患者_搜索患者");
    ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
    ScreenKeys::Press(Qt::Key_Backspace);
    ASSERT_EQ(GridInspector::RowHeight(p.patientListGrid, 0), 45);
    const std::optional<QPoint> other = listRowOnScreen(0);
    ASSERT_TRUE(other.has_value());
    clickAt(*other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameShown() == Text("张秀英"); }, lookUpPromisedMs()));
    ScreenKeys::Press(Qt::Key_End);
    const std::optional<QPoint> again = listRowOnScreen(row);
    ASSERT_TRUE(again.has_value());
    clickAt(*again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameShown() == Text("郑国栋"); }, lookUpPromisedMs()));
    EXPECT_EQ(p.profile.addressBox.GetAttribute(EditBoxEx::kText).ToText(), Text("杭州市上城区解放路 8 号"));
    EXPECT_EQ(p.profile.allergiesBox.GetAttribute(EditBoxEx::kText).ToText(), Text("花粉过敏"));
    shot("profile-read-back");
}

// What a patient's file lacks shows as a grey "-". A click into such a box empties it for typing, a box left
// empty takes the "-" back, and a box still showing it is saved as empty: the dash never reaches the clinic.
TEST_F(BackOfficePatients, TheDashOfAnEmptyFieldIsAPlaceholderNotAValue)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    const std::optional<QPoint> row = listRowOnScreen(1);
    ASSERT_TRUE(row.has_value());
    clickAt(*row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameShown() == Text("李建国"); }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("分组框EX_患者_顶部提示框")) == 0; },
                                lookUpPromisedMs()));
    const auto shownIn = [&](const EditBoxEx& box) { return box.GetAttribute(EditBoxEx::kText).ToText(); };
    ASSERT_EQ(shownIn(p.profile.allergiesBox), Text("-"));
    const QRect allergies = onScreen("编辑框EX_患者_信息_过敏史").adjusted(2, 2, -2, -2);
    QImage picture;
    const bool grey = ScreenShots::WaitUntilShown(
        [&](const QImage& shot) { return CountPixels(shot, allergies, placeholderGrey) >= 2; }, 5000, &picture);
    ScreenShots::Save(picture, std::to_string(screenW) + "x" + std::to_string(screenH) + "-BackOfficePatients-dashes");
    ASSERT_TRUE(grey) << CountPixels(picture, allergies, placeholderGrey);
    EXPECT_EQ(CountPixels(picture, allergies, ink), 0);

    clickBox("图片框EX_患者_修改患者信息");
    ASSERT_EQ(p.profile.Mode(), Text("保存"));
    clickBox("编辑框EX_患者_信息_过敏史");
    EXPECT_EQ(shownIn(p.profile.allergiesBox), Text());
    ScreenKeys::Type(QStringLiteral("青霉素过敏"));
    clickBox("编辑框EX_患者_信息_既往史");
    EXPECT_EQ(shownIn(p.profile.historyBox), Text());
    shot("dash-entered");
    clickBox("编辑框EX_患者_信息_备注");
    EXPECT_EQ(shownIn(p.profile.historyBox), Text("-"));
    EXPECT_EQ(shownIn(p.profile.notesBox), Text());
    clickBox("按钮EX_患者_信息_操作");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(p.profile.saveButton) == 0; }, lookUpPromisedMs()));

    const std::vector<Json::Value> saves = clinic->Received("outpatient_4003");
    ASSERT_EQ(saves.size(), 1u);
    const std::optional<Json::Value> sent = ParseJsonObject(TextMember(saves[0], "data"));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(TextMember(*sent, "allergies"), "青霉素过敏");
    EXPECT_EQ(TextMember(*sent, "medical_history"), "");
    EXPECT_EQ(TextMember(*sent, "notes"), "");
    EXPECT_EQ(TextMember(*sent, "address"), "浙江省杭州市拱墅区湖墅南路 56 号");
    const Json::Value stored = clinicPatient("P1002");
    EXPECT_EQ(TextMember(stored, "allergies"), "青霉素过敏");
    EXPECT_EQ(TextMember(stored, "notes"), "");
    shot("dash-saved");
}
