#include "outpatient/OutpatientPage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <json/value.h>
#include <string>

// The patient-settings panel (the picture beside the patient's fields) in a doctor's hands on the real screen: opened
// for the next patient while the clinic holds back her details, it shows nothing of the patient before and takes no
// typing until they come; what is typed after they came stays, in the panel and in the save; and one click opens it
// on a visit after one left with it open. The pictures are <size>-PatientSettings...-<state>.png.

namespace {

constexpr const char* kPicture = "图片框EX_门诊_就诊_添加患者";
constexpr const char* kName = "编辑框EX_门诊_管理患者_患者姓名";
constexpr const char* kAge = "编辑框EX_门诊_管理患者_患者年龄";
constexpr const char* kPhone = "编辑框EX_门诊_管理患者_患者手机号";
constexpr const char* kWeight = "编辑框EX_门诊_管理患者_体重";
constexpr const char* kLinVisit = "MZ20261217011";

class PatientSettings : public OutpatientScreenFixture
{
protected:
    bool panelOpen() const { return page().patientEditPanel.GetVisual() && page().patientEditPanel.GetWidth() > 0; }

    // A click on the picture opens the panel with 何秀珍's details.
    void openWithHerDetails()
    {
        clickBox(kPicture);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panelOpen() && shown(kName) == "何秀珍" && shown(kWeight) == "59"; },
                                    lookUpPromisedMs()))
            << "her details are not shown";
    }
};

TEST_F(PatientSettings, DetailsOnTheirWayShowNothingOfThePatientBeforeAndTakeNoTyping)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    openWithHerDetails();
    ASSERT_FALSE(HasFatalFailure());
    clickBox("按钮EX_门诊_管理患者_关闭");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panelOpen(); }, lookUpPromisedMs()));

    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    const size_t asked = clinic->Received("outpatient_1006").size();
    clinic->HoldReplies("outpatient_1006");
    clickBox(kPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelOpen() && clinic->Received("outpatient_1006").size() == asked + 1; },
                                lookUpPromisedMs()));
    for (const char* box : {kName, kAge, kPhone, kWeight, "组合框EX_门诊_管理患者_患者性别"}) {
        EXPECT_EQ(shown(box), "") << box;
    }
    shot("details-on-their-way");
    // Keys into the panel go nowhere while her details are on their way.
    clickBox(kPhone);
    typeKeys("99");
    EXPECT_EQ(shown(kPhone), "");

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(kName) == "林婉清" && shown(kWeight) == "73"; }, lookUpPromisedMs()))
        << "her details did not come";
    EXPECT_EQ(shown(kPhone), "18667021948");
    // What is typed once they came stays: opening the panel again asks nothing over it.
    clickBox(kWeight);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().form.patientWeightBox.Widget()->hasFocus(); }, lookUpPromisedMs()));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("80");
    EXPECT_EQ(shown(kWeight), "80");
    clickBox("按钮EX_门诊_管理患者_关闭");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panelOpen(); }, lookUpPromisedMs()));
    clickBox(kPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelOpen(); }, lookUpPromisedMs()));
    EXPECT_EQ(shown(kWeight), "80");
    EXPECT_EQ(clinic->Received("outpatient_1006").size(), asked + 1);
    clickBox("按钮EX_门诊_管理患者_关闭");

    const Json::Value save = saveAndLeave(kLinVisit);
    ASSERT_FALSE(HasFailure());
    const Json::Value patient = ParseJsonObject(TextMember(save, "data_patient")).value_or(Json::Value());
    EXPECT_EQ(TextMember(patient, "weight"), "80") << CompactJson(patient);
    EXPECT_EQ(TextMember(patient, "patient_id"), "P1019") << CompactJson(patient);
}

// A visit left with the panel open: on the next one, the first click on the picture asks for that patient's details
// and opens the panel with them.
TEST_F(PatientSettings, OneClickOpensThePanelAfterAVisitLeftWithItOpen)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    openWithHerDetails();
    ASSERT_FALSE(HasFatalFailure());

    openVisit(kLinWanqing, kLinVisit);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(panelOpen());
    const size_t asked = clinic->Received("outpatient_1006").size();
    clickBox(kPicture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelOpen() && shown(kName) == "林婉清" && shown(kWeight) == "73"; },
                                lookUpPromisedMs()))
        << "one click did not open the panel with her details";
    EXPECT_EQ(clinic->Received("outpatient_1006").size(), asked + 1);
    shot("opened-with-one-click");
}

} // namespace
