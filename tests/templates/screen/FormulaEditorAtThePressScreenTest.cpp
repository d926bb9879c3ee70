#include "common/exui/ExuiInspector.h"
#include "common/exui/Notification.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "templates/screen/FormulaEditorScreenFixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <string>
#include <vector>

// 添加方剂 takes the formula as the editor shows it at the press: a quantity typed into the box over a herb and not
// Entered goes with its herb, and a herb name typed and not taken from its list stops the press with the reason, the
// clinic sent nothing. Pictures: <size>-FormulaEditorAtThePress-*.png.

namespace {

constexpr const char* kSaveType = "outpatient_template_1003";

class FormulaEditorAtThePress : public FormulaEditorScreenFixture
{
protected:
    // The herb lines of the formula the clinic stored last, as it keeps them.
    Json::Value storedHerbs() const
    {
        Json::Value herbs;
        clinic->Inspect([&](const ClinicState& state) {
            const Json::Value& formulas = state.Data().Root()["formulas"];
            herbs = formulas[formulas.size() - 1]["ingredients"];
        });
        return herbs;
    }

    // 添加方剂 clicked where it is drawn, and the clinic's answer read in the editor's notice.
    void addAndWaitForTheAnswer(const char* name)
    {
        Editor& e = editor();
        clickDrawn(centreOf(e.addFormulaButton));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
        EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), std::string("新增方剂成功：") + name);
    }

    // The herb taken by Enter from its pick list: the box is over its quantity.
    void takeHerb()
    {
        Editor& e = editor();
        const size_t before = e.herbLineTexts.Count();
        pressInActiveWindow(Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return e.herbLineTexts.Count() == before + 1 && e.herbEntryPart == 1; }));
    }

    static bool noticeHolds(const std::string& part)
    {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8().find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

// "hq", Enter, "12" typed and no Enter, then 添加方剂: the formula the clinic stores holds 黄芪 12 克, as the editor
// shows it; typed over after the formula was added, and not Entered, the quantity goes as it then reads.
TEST_F(FormulaEditorAtThePress, AQuantityTypedAndNotEnteredGoesWithItsHerb)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeName("ordertest");
    ASSERT_FALSE(HasFatalFailure());
    typeHerb("hq", "黄芪");
    ASSERT_FALSE(HasFatalFailure());
    takeHerb();
    ASSERT_FALSE(HasFatalFailure());
    typeKeys("12");
    ASSERT_EQ(ExuiInspector::TextOf(e.herbEntryEdit).ToUtf8(), "12");
    shot("quantity-typed");
    addAndWaitForTheAnswer("ordertest");
    ASSERT_FALSE(HasFatalFailure());
    shot("added");

    const std::vector<Json::Value> sent = clinic->Received(kSaveType);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(TextMember(sent.back(), "data_2").find(R"("qty":"12")"), std::string::npos)
        << TextMember(sent.back(), "data_2");
    const Json::Value herbs = storedHerbs();
    ASSERT_EQ(herbs.size(), 1u);
    EXPECT_EQ(TextMember(herbs[0], "tcmname"), "黄芪");
    EXPECT_EQ(TextMember(herbs[0], "qty"), "12");
    EXPECT_EQ(TextMember(herbs[0], "sale_unit"), "克");

    // The quantity clicked again and typed over, not Entered: the formula, changed, goes as it now reads.
    clickDrawn(centreOf(e.stopAddingButton));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(e.savedNoticePanel); }));
    clickDrawn(gridElement(e.herbLineGrid, 0, 0, 1));
    ASSERT_TRUE(eventually([&] { return e.herbEntryPart == 1 && e.herbEntryEdit.Widget()->hasFocus(); }));
    typeKeys("15");
    ASSERT_EQ(ExuiInspector::TextOf(e.herbEntryEdit).ToUtf8(), "15");
    addAndWaitForTheAnswer("ordertest");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(clinic->Received(kSaveType).size(), 2u);
    EXPECT_EQ(TextMember(storedHerbs()[0], "qty"), "15");
}

// A herb name typed and not taken from its list: 添加方剂 says why and sends nothing, the name still in its box. Taken,
// with its quantity typed and not Entered, the next press adds the formula with both herbs: the one request the clinic
// received.
TEST_F(FormulaEditorAtThePress, AHerbNameNotTakenStopsThePressAndNothingIsSent)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeName("ordertest");
    ASSERT_FALSE(HasFatalFailure());
    addHerbLine("hq", "黄芪", "12");
    ASSERT_FALSE(HasFatalFailure());
    typeHerb("dg", "当归");
    ASSERT_FALSE(HasFatalFailure());

    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return noticeHolds("（dg）没有从列表中选择药材"); })) << "the press said nothing";
    shot("name-not-taken");
    EXPECT_FALSE(ExuiInspector::IsShown(e.savedNoticePanel));
    EXPECT_EQ(ExuiInspector::TextOf(e.herbEntryEdit).ToUtf8(), "dg");
    EXPECT_EQ(e.herbLineTexts.Count(), 1u);

    ASSERT_TRUE(eventually([&] { return e.herbEntryEdit.Widget()->hasFocus(); }));
    takeHerb();
    ASSERT_FALSE(HasFatalFailure());
    typeKeys("9");
    addAndWaitForTheAnswer("ordertest");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(kSaveType).size(), 1u) << "the refused press sent the formula";
    const Json::Value herbs = storedHerbs();
    ASSERT_EQ(herbs.size(), 2u);
    EXPECT_EQ(TextMember(herbs[1], "tcmname"), "当归");
    EXPECT_EQ(TextMember(herbs[1], "qty"), "9");
}
