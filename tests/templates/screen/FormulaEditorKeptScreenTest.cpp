#include "common/exui/ExuiInspector.h"
#include "support/clinic/ClinicServer.h"
#include "templates/screen/FormulaEditorScreenFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// 添加方剂 whose answer is lost on the network: the result is unknown, and the editor stays in front with the formula
// as it was typed while the library's list is asked for again behind it (its answer slow to come, so that the formula
// stays in doubt). Closed to look in that list, the editor steps aside with the formula; the library's 添加方剂 brings
// it back in front, where a box asks what becomes of the formula kept: 保留这个方剂 keeps it whole, 清空表单 gives an
// empty form, 取消 puts it aside again (asked once more at the next opening). Pictures:
// <size>-FormulaEditorKept-<case>-*.png.

namespace {

constexpr const char* kSaveType = "outpatient_template_1003";

enum class Then
{
    Kept,
    Empty,
    AskedAgain,
};

struct KeptCase
{
    const char* name;
    const char* answer;
    Then then;
};

void PrintTo(const KeptCase& kept, std::ostream* out)
{
    *out << kept.name;
}

class FormulaEditorKept : public FormulaEditorScreenFixture, public testing::WithParamInterface<KeptCase>
{
protected:
    // The library's 添加方剂 clicked; the box that asks is read (its picture taken, its buttons noted) and answered by
    // its button `answer`, where it is drawn.
    void reopenAndAnswer(const char* answer, const std::string& picture)
    {
        m_title.clear();
        m_text.clear();
        m_buttons.clear();
        m_editorBehind = false;
        Editor& e = editor();
        const BoxAnswer box(
            [&](QMessageBox& shown) {
                for (const QAbstractButton* button : shown.buttons()) {
                    m_buttons.push_back(button->text().toStdString());
                }
                // The formula the box names stands in the editor behind it.
                m_editorBehind = e.TopWidget()->isVisible() && cellText(e.formulaFieldGrid, 0, 1) == "失答方";
                shot(picture);
            },
            [&](QPoint at) { clickDrawn(at); },
            answer);
        ASSERT_TRUE(QTest::qWaitForWindowActive(library().TopWidget()));
        clickDrawn(centreOf(library().newFormulaButton));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.Answered() && drawnKitBox() == nullptr; }, lookUpPromisedMs()))
            << "reopened, the editor asked nothing";
        m_title = box.Title();
        m_text = box.Text();
    }

    std::string m_title;
    std::string m_text;
    std::vector<std::string> m_buttons;
    bool m_editorBehind = false;
};

} // namespace

TEST_P(FormulaEditorKept, ReopenedAfterAnUnknownAddTheEditorAsksWhatBecomesOfTheFormula)
{
    const KeptCase& k = GetParam();
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    Editor& e = editor();
    typeName("失答方");
    ASSERT_FALSE(HasFatalFailure());
    typeField(1, "《验方》");
    ASSERT_FALSE(HasFatalFailure());
    addHerbLine("HQ", "黄芪", "30");
    ASSERT_FALSE(HasFatalFailure());

    const ReplyBoundShortened bound(std::chrono::milliseconds(1500));
    clinic->DropOneReply(kSaveType);
    clinic->HoldReplies("outpatient_9001");
    const size_t listsBefore = clinic->Received("outpatient_9001").size();
    bool boxOverTheEditor = false;
    const BoxAnswer unknown(
        [&](QMessageBox& box) {
            boxOverTheEditor = e.TopWidget()->frameGeometry().contains(box.frameGeometry().center());
            shot("unknown-box");
        },
        [&](QPoint at) { clickDrawn(at); },
        "确定");
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unknown.Answered() && drawnKitBox() == nullptr; }, 15000))
        << "no box was shown";
    ASSERT_EQ(unknown.Title(), "操作结果未知");
    EXPECT_TRUE(boxOverTheEditor) << "the box was not read over the editor";
    // The person stays in the editor with what was typed; the list is asked for again behind it, and shows what the
    // clinic stored.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    EXPECT_TRUE(e.IsInFront());
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "失答方");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
    EXPECT_TRUE(eventually([&] { return clinic->Received("outpatient_9001").size() > listsBefore; }))
        << "the list was not asked for again";

    // Closed by Escape to look in the list: nothing is asked, the editor steps aside with the formula, and the library
    // comes in front with the keyboard.
    pressInActiveWindow(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !e.TopWidget()->isVisible(); })) << "the editor did not step aside";
    EXPECT_TRUE(e.IsWindowOpen());
    EXPECT_TRUE(eventually([&] { return coveredPoints(l.formulaListGrid) == 0; }));
    shot("library-in-front");

    reopenAndAnswer(k.answer, "asked");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_title, "添加结果未知");
    EXPECT_NE(m_text.find("失答方"), std::string::npos) << m_text;
    EXPECT_NE(m_text.find("方剂列表"), std::string::npos) << m_text;
    EXPECT_EQ(m_buttons, (std::vector<std::string>{"保留这个方剂", "清空表单", "取消"}));
    EXPECT_TRUE(m_editorBehind) << "the box was not read over the formula it names";

    if (k.then == Then::AskedAgain) {
        // Put aside again: the library is in front, and the next opening asks once more.
        ASSERT_TRUE(eventually([&] { return !e.TopWidget()->isVisible(); })) << "the editor did not step aside";
        EXPECT_TRUE(e.IsWindowOpen());
        EXPECT_TRUE(eventually([&] { return coveredPoints(l.formulaListGrid) == 0; }));
        shot("put-aside");
        reopenAndAnswer("保留这个方剂", "asked-again");
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(m_title, "添加结果未知");
    }
    ASSERT_TRUE(eventually([&] { return e.IsWindowOpen() && e.TopWidget()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    ASSERT_TRUE(eventually([&] { return drawnWhole(e.addFormulaButton); }));
    if (k.then == Then::Empty) {
        EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "");
        EXPECT_EQ(cellText(e.formulaFieldGrid, 1, 1), "");
        EXPECT_EQ(e.herbLineTexts.Count(), 0u);
        EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "药名");
        EXPECT_FALSE(e.HoldsUnsavedTyping());
    } else {
        EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "失答方");
        EXPECT_EQ(cellText(e.formulaFieldGrid, 1, 1), "《验方》");
        ASSERT_EQ(e.herbLineTexts.Count(), 1u);
        EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
        EXPECT_EQ(cellText(e.herbLineGrid, 0, 0, 1), "30");
    }
    shot("after-answer");

    // The form takes typing: a name typed, and 添加方剂 gets its own answer.
    typeName(k.then == Then::Empty ? "新方" : "失答方二");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return e.addFormulaButton.Widget()->isEnabled(); }));
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(clinic->Received(kSaveType).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Answers,
                         FormulaEditorKept,
                         testing::Values(KeptCase{"keep", "保留这个方剂", Then::Kept},
                                         KeptCase{"clear", "清空表单", Then::Empty},
                                         KeptCase{"put_off", "取消", Then::AskedAgain}),
                         [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });
