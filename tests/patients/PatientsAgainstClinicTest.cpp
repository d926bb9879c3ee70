/*
 * Runs two scenarios through the real main window and a clinic server object, so a check covers
 * the request, the server's answer and what the page shows. The fixture logs in, opens the page
 * and waits for its list; each test then delivers control events directly and waits for a result
 * that only a reply can bring before it reads the rest. Row caches are globals shared with the
 * page, so teardown empties them between tests.
 */
#include "common/exui/ExuiEvents.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/Requests.h"
#include "core/RowCaches.h"
#include "home/HomePage.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/RsaTestKeys.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

// The patients page in-process against the scripted clinic (tests/support/clinic/clinic_data.json): the
// receptionist lists the clinic's twenty patients, opens one, looks at a past record, files a new patient and
// edits the file.

namespace {

class PatientsAgainstClinic : public ClinicWindowFixture
{
protected:
    PatientsAgainstClinic()
        : ClinicWindowFixture("patients")
    {}

    void TearDown() override
    {
        // The caches outlive the fixture's window; rows left in them would be seen by the next
        // test in the same process.
        ClinicWindowFixture::TearDown();
        patientListRows.Clear();
        patientPackageRows.Clear();
        patientPackageFields.Clear();
    }

    // The program on a 1920 by 1080 screen, logged in by SMS code and on the patients page.
    void startOnPatientsPage()
    {
        startProgram();
        // Shortened timing lets the test that waits for the loading notice to disappear finish
        // quickly.
        window->SetNoticeTimingForTesting(10, 10);
        PageOf<HomePage>(*window).FillHomePage();
        logInBySms();
        window->mainNavBar.ChooseButton(4);
        // The list comes by reply, so its row count is the sign that the page is ready. A failed
        // ASSERT here leaves only this helper, not the calling test.
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(page().patientListGrid) == 20; }));
    }

    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }

    static Text textOf(const ExuiControl& control) { return ExuiInspector::TextOf(control); }

    static void raise(AdvancedGridEx& grid, int own, int32_t row)
    {
        // A grid's own events are numbered after the common ones, hence kCount + own. The page
        // acts on a pick only when the last argument is kItemPickCode; with another code the event
        // is ignored.
        grid.Own(own).Deliver(&grid, &grid, ExuiCommonEvent::kCount + own, row, 0, 0, AdvancedGridEx::kItemPickCode);
    }

    static void click(ExuiControl& control)
    {
        control.Common(ExuiCommonEvent::kClick).Deliver(&control, &control, ExuiCommonEvent::kClick, 1, 1, 0, 0);
    }

    // The row of the list that shows `name`; -1 when there is none.
    int rowOf(const char* name) const
    {
        // Compares the first element of column 0, where the list keeps the name. The first match
        // wins, so a name used in a lookup should be unique in the clinic's data.
        for (int row = 0; row < GridInspector::RowCount(page().patientListGrid); ++row) {
            if (GridInspector::ElementText(page().patientListGrid, row, 0, 0) == Text(name)) {
                return row;
            }
        }
        return -1;
    }
};

} // namespace

TEST_F(PatientsAgainstClinic, APatientOpensWithProfilePackagesVisitsAndAPastRecord)
{
    startOnPatientsPage();
    PatientsPage& p = page();
    const AdvancedGridEx& list = p.patientListGrid;
    // One list row is a single cell with four elements: name, gender word, age and creation date.
    // The date is shown without leading zeros, as in 2月4日.
    const char* first[] = {"张秀英", "女", "58", "2026年2月4日"};
    const char* second[] = {"李建国", "男", "63", "2026年3月7日"};
    for (int element = 0; element < 4; ++element) {
        EXPECT_EQ(GridInspector::ElementText(list, 0, 0, element).ToUtf8(), first[element]);
        EXPECT_EQ(GridInspector::ElementText(list, 1, 0, element).ToUtf8(), second[element]);
    }
    EXPECT_EQ(GridInspector::ElementText(list, 10, 0, 3), Text("2026年1月7日"));
    EXPECT_EQ(patientListRows.size(), 20u);

    // The id and the loading notice are set while the event is handled, so they are checked
    // without waiting; the profile needs its reply.
    raise(p.patientListGrid, AdvancedGridEx::kOwnItemSelected, 0);
    EXPECT_EQ(p.selectedPatientId, Text("P1001"));
    EXPECT_TRUE(window->noticePanelPatients.GetVisual());
    EXPECT_EQ(textOf(window->noticeLabelPatients), Text("正在加载患者信息，请稍后......"));
    const PatientProfileForm& form = p.profile;
    // The name box serves as the signal for the whole profile: the fields below are filled from
    // the same reply and need no wait of their own.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(form.nameBox) == Text("张秀英"); }));
    EXPECT_EQ(textOf(form.genderCombo), Text("女"));
    EXPECT_EQ(textOf(form.ageBox), Text("58"));
    EXPECT_EQ(textOf(form.phoneBox), Text("13805710321"));
    EXPECT_EQ(textOf(form.idCardBox), Text("330106196802081131"));
    EXPECT_EQ(textOf(form.weightBox), Text("52"));
    EXPECT_EQ(textOf(form.maritalCombo), Text("已婚"));
    EXPECT_EQ(textOf(form.allergiesBox), Text("青霉素过敏"));
    EXPECT_EQ(textOf(form.packageIdLabel), Text("13805710321"));
    const AdvancedGridEx& packages = p.patientPackageGrid;
    // Row 0 is the header, so two rows mean one package. Its balance cell joins the remaining
    // amount and the gift: 6 and 2 give "6（ + 2 ）".
    ASSERT_EQ(GridInspector::RowCount(packages), 2);
    EXPECT_EQ(GridInspector::ElementText(packages, 1, 0, 0), Text("推拿十次卡"));
    EXPECT_EQ(GridInspector::ElementText(packages, 1, 1, 0), Text("6（ + 2 ）"));
    EXPECT_EQ(patientPackageFields, TextArray{Text("张秀英")});

    // The day's visit first, then the two stored records; the notice says so and goes.
    const AdvancedGridEx& visits = p.patientVisitGrid;
    // Four rows are the header and three visits. Visits have their own reply, separate from the
    // profile's, and the notice changes to finished only when both are in.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(visits) == 4; }));
    EXPECT_EQ(GridInspector::ElementText(visits, 1, 0, 0), Text("2026-12-17 08:10:00"));
    EXPECT_EQ(GridInspector::ElementText(visits, 2, 3, 0), Text("眩晕（气血亏虚证）"));
    // Column 5 carries the record number, which a double click on the row sends to ask for that
    // record.
    EXPECT_EQ(GridInspector::ElementText(visits, 2, 5, 0), Text("MZ20261105003"));
    EXPECT_EQ(textOf(window->noticeLabelPatients), Text("患者资料加载完毕！"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !window->noticePanelPatients.GetVisual(); }));

    p.patientDetailNavBar.ChooseButton(1);
    EXPECT_EQ(ExuiInspector::Current(p.patientDetailPages), 1);
    // Row 2 is the second visit below the header, the one with number MZ20261105003. The view
    // opens at once and is filled when the record arrives.
    raise(p.patientVisitGrid, AdvancedGridEx::kOwnItemDoubleClicked, 2);
    EXPECT_TRUE(p.recordViewBox.GetVisual());
    // Unlike the visit grid, this one has no header row: each row is one module of the record,
    // title in column 0 and text in column 1.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(p.recordViewGrid) == 7; }));
    EXPECT_EQ(GridInspector::ElementText(p.recordViewGrid, 1, 0, 0), Text("望闻问切"));
    EXPECT_EQ(GridInspector::ElementText(p.recordViewGrid, 1, 1, 0), Text("面色少华，舌淡苔薄白\r\n脉细弱"));
    // A header and three charged items.
    EXPECT_EQ(GridInspector::RowCount(p.recordViewItemGrid), 4);
    EXPECT_EQ(GridInspector::ElementText(p.recordViewItemGrid, 2, 1, 0), Text("针灸治疗"));
    // Herbs run five to a row. Counting from 0, herb n stands at row n / 5, column n % 5, so 茯苓 at
    // (0, 4) is herb 4 and 甘草 at (1, 1) is herb 6. Element 4 of a cell is the herb's decoction
    // note.
    ASSERT_EQ(GridInspector::RowCount(p.recordViewHerbGrid), 2);
    EXPECT_EQ(GridInspector::ElementText(p.recordViewHerbGrid, 0, 4, 0), Text("茯苓"));
    EXPECT_EQ(GridInspector::ElementText(p.recordViewHerbGrid, 1, 0, 4), Text("后下"));
    EXPECT_EQ(GridInspector::ElementText(p.recordViewHerbGrid, 1, 1, 0), Text("甘草"));
    EXPECT_EQ(textOf(p.recordViewDoctorBox), Text("接诊医生：沈济仁"));
    EXPECT_EQ(textOf(p.recordViewUsageBox), Text("服药说明：1日1剂   1日2次   每次150ml   饭后服用"));
    click(p.recordViewClosePicture);
    EXPECT_FALSE(p.recordViewBox.GetVisual());
}

TEST_F(PatientsAgainstClinic, ANewPatientIsFiledThenChanged)
{
    startOnPatientsPage();
    PatientsPage& p = page();
    PatientProfileForm& form = p.profile;
    click(p.newFileButton);
    form.nameBox.SetAttribute(EditBoxEx::kText, Text("钱多多"));
    // Index 0 is 男, as the list row shows later; index 0 of the marital combo below is 未婚. Name,
    // gender, age and phone must all be filled in, or the form refuses to send a new file.
    form.genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
    form.ageBox.SetAttribute(EditBoxEx::kText, Text("33"));
    form.phoneBox.SetAttribute(EditBoxEx::kText, Text("13700001111"));
    form.maritalCombo.SetAttribute(ComboBoxEx::kChosenIndex, 0);
    click(form.saveButton);
    // The clinic files it, the form is reset, and the list comes again with the new patient.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(p.patientListGrid) == 21; }));
    EXPECT_EQ(textOf(form.nameBox), Text("姓名"));
    // Looked up by name, so the test does not depend on where the clinic places the new patient.
    const int row = rowOf("钱多多");
    ASSERT_GE(row, 0);
    EXPECT_EQ(GridInspector::ElementText(p.patientListGrid, row, 0, 1), Text("男"));

    // After the reset the form belongs to no patient. Picking the row loads the stored file, and
    // the wait matters because the edit picture does nothing until that profile has come.
    raise(p.patientListGrid, AdvancedGridEx::kOwnItemSelected, row);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return textOf(form.nameBox) == Text("钱多多"); }));
    EXPECT_EQ(textOf(form.maritalCombo), Text("未婚"));
    // The identity card was never typed, so the file lacks it and the box shows a dash.
    EXPECT_EQ(textOf(form.idCardBox), Text("-"));
    EXPECT_EQ(textOf(form.packageIdLabel), Text("暂无套餐"));
    click(form.editPicture);
    form.ageBox.SetAttribute(EditBoxEx::kText, Text("34"));
    click(form.saveButton);
    // The change ended: read-only again, the values kept.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return form.editPicture.GetVisual(); }));
    EXPECT_TRUE(form.ageBox.GetDisabled());
    EXPECT_EQ(textOf(form.ageBox), Text("34"));
    // Stays empty if the clinic holds no patient of that name, which makes the last check fail.
    std::string age;
    // Reads the server's own data: the form keeps what was typed, so its text alone would not
    // prove that the change was stored.
    clinic->Inspect([&](const ClinicState& state) {
        for (const Json::Value& patient : state.Data().Root()["patients"]) {
            if (TextMember(patient, "name") == "钱多多") {
                age = TextMember(patient, "age");
            }
        }
    });
    EXPECT_EQ(age, "34");
}
