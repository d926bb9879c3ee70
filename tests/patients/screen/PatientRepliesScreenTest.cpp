#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/PatientsScreenFixture.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

// A patient's visits and a past record when the clinic answers two of a kind in reverse, or leaves out the record's
// number, worked by clicks on the real screen: each patient's file lists that patient's own visits, and a double click
// opens the record of the visit clicked. The pictures are <size>-...-file-waiting.png, ...-own-visits.png,
// ...-own-record.png, ...-record-waiting.png and ...-second-record.png.

namespace {

// Long enough for a look-up given up, the connection made again and the look-up asked again on it, under load.
constexpr int kReconnectMs = 20000;

class PatientRepliesScreen : public PatientsScreenFixture
{
protected:
    std::string noticeText() const { return textIn(window->noticeLabelPatients); }
    bool noticeShown() const { return control("分组框EX_患者_顶部提示框").GetVisual(); }

    // The record numbers the visit list shows, top to bottom.
    std::vector<std::string> visitNumbers()
    {
        std::vector<std::string> numbers;
        const AdvancedGridEx& grid = page().patientVisitGrid;
        for (int r = 1; r < GridInspector::RowCount(grid); ++r) {
            numbers.push_back(cellText(grid, r, 5));
        }
        return numbers;
    }

    // The numbers of the visits the clinic holds for the patient of that name: stored records and the day's visits.
    std::set<std::string> visitsOf(const char* name) const
    {
        std::set<std::string> numbers;
        clinic->Inspect([&](const ClinicState& state) {
            const Json::Value& root = state.Data().Root();
            std::string id;
            for (const Json::Value& patient : root["patients"]) {
                if (patient["name"].asString() == name) {
                    id = patient["patient_id"].asString();
                }
            }
            for (const char* list : {"records", "visits"}) {
                for (const Json::Value& visit : root[list]) {
                    if (!id.empty() && visit["patient_id"].asString() == id) {
                        numbers.insert(visit["medical_record_number"].asString());
                    }
                }
            }
        });
        return numbers;
    }

    // The visit list's tab clicked where it is drawn.
    void openVisits()
    {
        clickDrawn(barItem(page().patientDetailNavBar, 1));
        ASSERT_TRUE(eventually([&] { return page().patientVisitGrid.Widget()->isVisible(); }));
    }

    // The record view closed by its 取消 button, where it is drawn.
    void closeRecordView()
    {
        clickDrawn(centreOf(page().recordViewCloseButton));
        ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(page().recordViewBox); }));
    }

    // The record view shows a record of 孙海涛 whose diagnosis is `diagnosis`.
    bool recordShown(const char* diagnosis)
    {
        PatientsPage& p = page();
        if (!ExuiInspector::IsShown(p.recordViewBox) || textIn(p.recordViewNameBox) != "孙海涛") {
            return false;
        }
        const AdvancedGridEx& modules = p.recordViewGrid;
        for (int r = 0; r < GridInspector::RowCount(modules); ++r) {
            if (cellText(modules, r, 0) == "诊断") {
                return cellText(modules, r, 1) == diagnosis;
            }
        }
        return false;
    }
};

} // namespace

// 陈静 is picked, then 孙海涛 at once, and the clinic would answer their visits in reverse: the click on 孙海涛 waits
// for 陈静's file, whose visits do not come within their bound; it is served once her file has been given up, and his
// file is read on the connection made again. His file lists his own four visits, a double click on one of them asks for
// that visit's record, and 陈静 picked again shows hers.
TEST_F(PatientRepliesScreen, EachPatientsFileListsItsOwnVisitsWhenTheClinicAnswersThemInReverse)
{
    const LookUpBoundShortened bound{std::chrono::milliseconds(2000)};
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    const std::set<std::string> his = visitsOf("孙海涛");
    const std::set<std::string> hers = visitsOf("陈静");
    ASSERT_EQ(his.size(), 4U);
    ASSERT_EQ(hers.size(), 1U);
    clinic->SwapNextTwoReplies("outpatient_4004");

    clickPatient("陈静");
    ASSERT_FALSE(HasFatalFailure());
    clickPatient("孙海涛");
    ASSERT_FALSE(HasFatalFailure());
    // His click waits behind her file: the page says it is loading, and his file is not asked for.
    static_cast<void>(eventually([&] { return window->noticePanelPatients.GetTransparency() == 255; }));
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(noticeText(), "正在加载患者信息，请稍后......");
    EXPECT_NE(textIn(p.profile.nameBox), "孙海涛") << "his click did not wait for her file";
    shot("file-waiting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return textIn(p.profile.nameBox) == "孙海涛"; }, kReconnectMs));
    openVisits();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientVisitGrid) > 1 && !noticeShown(); },
                                kReconnectMs));
    const std::vector<std::string> shownNumbers = visitNumbers();
    EXPECT_EQ(std::set<std::string>(shownNumbers.begin(), shownNumbers.end()), his)
        << "孙海涛's file lists another patient's visits";
    EXPECT_EQ(shownNumbers.size(), his.size());
    EXPECT_EQ(textIn(p.profile.nameBox), "孙海涛");
    shot("own-visits");

    // His last visit in the list, a stored record, double-clicked where it is drawn.
    const int row = GridInspector::RowCount(p.patientVisitGrid) - 1;
    ASSERT_GT(row, 0);
    const size_t asked = clinic->Received("outpatient_4005").size();
    doubleClickAt(gridCell(p.patientVisitGrid, row, 0));
    ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_4005").size() == asked + 1; }));
    const std::string number = clinic->Received("outpatient_4005").back()["medical_record_number"].asString();
    EXPECT_EQ(his.count(number), 1U) << number << " is not a visit of 孙海涛";
    EXPECT_EQ(number, "MZ2026091801");
    EXPECT_TRUE(eventually([&] { return recordShown("喉痹（风热证）"); }));
    shot("own-record");
    closeRecordView();
    ASSERT_FALSE(HasFatalFailure());

    clickPatient("陈静");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return textIn(p.profile.nameBox) == "陈静" && !noticeShown(); }));
    openVisits();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> herNumbers = visitNumbers();
    EXPECT_EQ(std::set<std::string>(herNumbers.begin(), herNumbers.end()), hers);
}

// The clinic's records come without their number: two of 孙海涛's visits double-clicked 0.4 s apart (the view closed
// between them), while the clinic is slow with the first: the close and the second double click wait for the first
// record, and then the second's record is shown; one double-clicked 10 s later shows its own.
TEST_F(PatientRepliesScreen, ARecordWithoutItsNumberShowsTheVisitDoubleClickedLast)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    clinic->StripMember("outpatient_4005", "medical_record_number");
    pick("孙海涛");
    ASSERT_FALSE(HasFatalFailure());
    openVisits();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return GridInspector::RowCount(p.patientVisitGrid) == 5; }));
    ASSERT_EQ(cellText(p.patientVisitGrid, 2, 5), "MZ20261105012");
    ASSERT_EQ(cellText(p.patientVisitGrid, 3, 5), "MZ20260918011");
    ASSERT_EQ(cellText(p.patientVisitGrid, 4, 5), "MZ2026091801");

    clinic->HoldReplies("outpatient_4005");
    const size_t asked = clinic->Received("outpatient_4005").size();
    const auto first = std::chrono::steady_clock::now();
    const QPoint secondVisit = gridCell(p.patientVisitGrid, 3, 0);
    doubleClickAt(gridCell(p.patientVisitGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.recordViewBox); }));
    clickDrawn(centreOf(p.recordViewCloseButton));
    const auto apart = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first);
    if (apart.count() < 400) {
        QTest::qWait(static_cast<int>(400 - apart.count()));
    }
    doubleClickAt(secondVisit);
    // The close and the second double click wait for the answer to the first, the view empty.
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() >= 1; }));
    EXPECT_TRUE(ExuiInspector::IsShown(p.recordViewBox));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_4005").size(), asked + 1)
        << "a second record left before the first's answer";
    EXPECT_EQ(GridInspector::RowCount(p.recordViewGrid), 0);
    EXPECT_EQ(textIn(p.recordViewNameBox), "");
    shot("record-waiting");

    clinic->ReleaseHeld();
    EXPECT_TRUE(eventually([&] { return recordShown("感冒（风寒束表证）"); }))
        << "the record of the visit double-clicked last is not shown";
    EXPECT_EQ(noticeText().find("没有读到"), std::string::npos) << noticeText();
    shot("second-record");
    EXPECT_EQ(clinic->Received("outpatient_4005").back()["medical_record_number"].asString(), "MZ20260918011");
    closeRecordView();
    ASSERT_FALSE(HasFatalFailure());

    QTest::qWait(10000);
    doubleClickAt(gridCell(p.patientVisitGrid, 4, 0));
    EXPECT_TRUE(eventually([&] { return recordShown("喉痹（风热证）"); }))
        << "a record double-clicked 10 s later is not shown";
    EXPECT_EQ(clinic->Received("outpatient_4005").back()["medical_record_number"].asString(), "MZ2026091801");
}

// The clinic's file of 孙海涛 comes without a gender, after 陈静's (女): the gender box shows none, neither hers nor
// 男, and a change of his file is not saved until a gender is chosen, so that no gender he never had is stored.
TEST_F(PatientRepliesScreen, AFileWithoutAGenderShowsNoneAndIsNotSavedWithOne)
{
    openPatientsPage();
    ASSERT_FALSE(HasFatalFailure());
    PatientsPage& p = page();
    pick("陈静");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(textIn(p.profile.genderCombo), "女");

    clinic->StripMember("outpatient_4002", "gender");
    pick("孙海涛");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(textIn(p.profile.genderCombo), "性别") << "a gender the file does not have";
    EXPECT_EQ(p.profile.genderCombo.GetAttribute(ComboBoxEx::kChosenIndex).ToInt(), -1);
    shot("file-without-gender");

    clickDrawn(centreOf("图片框EX_患者_修改患者信息"));
    ASSERT_TRUE(eventually([&] { return p.profile.Mode() == Text("保存"); }));
    typeInto("编辑框EX_患者_信息_过敏史", "none");
    clickDrawn(centreOf("按钮EX_患者_信息_操作"));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(clinic->Received("outpatient_4003").empty()) << "saved with a gender the file did not have";
}
