#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/LateReplyText.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "templates/screen/FormulaEditorScreenFixture.h"

#include <QGuiApplication>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The formula editor while the clinic's answers are on their way: a herb's pick list offers only the answer to the
// letters now in its box, a formula being added takes no typing until its answer, and an answer that never comes
// leaves the result unknown without holding up the next press. Pictures: <size>-FormulaEditorReplies-*.png.

namespace {

constexpr const char* kSearchType = "outpatient_template_1002";
constexpr const char* kSaveType = "outpatient_template_1003";

class FormulaEditorReplies : public FormulaEditorScreenFixture
{
protected:
    // Keys a person types into whatever the window manager gave the keyboard, taken or not.
    static void typeInActiveWindow(const char* ascii)
    {
        QWindow* active = QGuiApplication::focusWindow();
        ASSERT_NE(active, nullptr) << "no window has the keyboard";
        for (const char* c = ascii; *c != '\0'; ++c) {
            QTest::keyClick(active, *c);
        }
        QTest::qWait(0);
    }

    // Whether the herb pick list shows `herb` in a row.
    bool listShows(const char* herb)
    {
        const AdvancedGridEx& list = editor().herbSearchGrid;
        for (int row = 1; row < GridInspector::RowCount(list); ++row) {
            if (cellText(list, row, 1) == herb) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

// "gc" (甘草's initials) typed into a herb tile while the clinic is slow: the search for "gc" waits for the answer to
// "g" (one search on its way at a time), and that answer comes while "gc" is still to be answered. 当归, which "g"
// matches, is neither listed nor picked by Enter; once the answer to "gc" comes, Enter adds 甘草, and 添加方剂 stores
// 甘草, never 当归.
TEST_F(FormulaEditorReplies, AnAnswerForEarlierLettersIsNeitherListedNorTaken)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeName("甘草汤");
    ASSERT_FALSE(HasFatalFailure());
    clickFreeHerbTile();
    ASSERT_FALSE(HasFatalFailure());

    clinic->HoldReplies(kSearchType);
    const size_t searches = clinic->Received(kSearchType).size();
    typeKeys("gc");
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; })) << clinic->HeldCount();
    ASSERT_EQ(e.herbEntryEdit.GetText(), Text("gc"));
    EXPECT_FALSE(QTest::qWaitFor([&] { return clinic->Received(kSearchType).size() > searches + 1; }, 300))
        << "\"gc\" was searched before the answer to \"g\"";
    int answers = 0;
    const ReplyWatch watch([&](const std::string& type) { answers += type == kSearchType ? 1 : 0; });
    clinic->ReleaseOldestHeld();
    ASSERT_TRUE(eventually([&] { return answers == 1; }));
    // The answer to "g" let the search for "gc" go; the clinic holds its answer.
    ASSERT_TRUE(eventually([&] { return clinic->Received(kSearchType).size() == searches + 2; }));
    QTest::qWait(0);
    EXPECT_FALSE(listShows("当归")) << "the answer for \"g\" is listed under \"gc\"";
    EXPECT_LE(GridInspector::CurrentRow(e.herbSearchGrid), 0) << "a row of the answer for \"g\" is picked";
    shot("earlier-answer-under-gc");
    // An Enter now is kept for the answer to "gc".
    pressInActiveWindow(Qt::Key_Return);
    EXPECT_FALSE(QTest::qWaitFor([&] { return e.herbLineTexts.Count() > 0; }, 500)) << e.herbLineTexts.Get(0).ToUtf8();
    EXPECT_EQ(e.herbEntryPart, 0);
    EXPECT_EQ(e.herbEntryEdit.GetText(), Text("gc"));

    // The answer to "gc": 甘草, taken by the Enter kept for it.
    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return answers == 2 && e.herbLineTexts.Count() == 1 && e.herbEntryPart == 1; }));
    EXPECT_FALSE(listShows("当归"));
    shot("answer-to-gc");
    enterQuantity("6");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "甘草");

    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "新增方剂成功：甘草汤");
    ASSERT_EQ(clinic->Received(kSaveType).size(), 1u);
    const std::string herbs = TextMember(clinic->Received(kSaveType).back(), "data_2");
    EXPECT_NE(herbs.find(R"("ID":"H0003")"), std::string::npos) << herbs;
    EXPECT_EQ(herbs.find("H0002"), std::string::npos) << herbs;
    EXPECT_EQ(herbs.find("当归"), std::string::npos) << herbs;
}

// 添加方剂 pressed while the clinic holds its answer: the editor says it is adding and takes no typing, neither in a
// field nor in a herb tile. The clinic refuses the formula (it has no name): everything typed is there and takes
// typing again, and the formula, named now, is added.
TEST_F(FormulaEditorReplies, AFormulaBeingAddedTakesNoTypingAndARefusalLeavesItToEdit)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    typeField(1, "《验方》");
    ASSERT_FALSE(HasFatalFailure());
    addHerbLine("HQ", "黄芪", "30");
    ASSERT_FALSE(HasFatalFailure());

    clinic->HoldReplies(kSaveType);
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    EXPECT_TRUE(eventually([&] { return ExuiInspector::TextOf(e.addFormulaButton).ToUtf8() == "正在添加方剂…"; }))
        << ExuiInspector::TextOf(e.addFormulaButton).ToUtf8();
    shot("adding");

    // A field clicked and typed into, a herb tile clicked and typed into: nothing of it is taken.
    const size_t searches = clinic->Received(kSearchType).size();
    clickDrawn(gridElement(e.formulaFieldGrid, 0, 1, 0));
    typeInActiveWindow("late");
    clickDrawn(gridElement(e.herbLineGrid, 0, 1, 0));
    typeInActiveWindow("dg");
    QTest::qWait(300);
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "") << "typed into the name while the formula was on its way";
    EXPECT_EQ(cellText(e.formulaFieldGrid, 1, 1), "《验方》");
    EXPECT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(clinic->Received(kSearchType).size(), searches) << "a herb was searched while the formula was on its way";
    shot("adding-typed-over");

    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "抱歉，新增方剂失败，请重新尝试！");
    EXPECT_EQ(ExuiInspector::TextOf(e.addFormulaButton).ToUtf8(), "添加方剂");
    EXPECT_EQ(cellText(e.formulaFieldGrid, 1, 1), "《验方》");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0, 1), "30");
    shot("refused");
    clickDrawn(centreOf(e.stopAddingButton));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(e.savedNoticePanel); }));

    typeName("验方汤");
    ASSERT_FALSE(HasFatalFailure());
    addHerbLine("DG", "当归", "9");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return e.addFormulaButton.Widget()->isEnabled(); }));
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "新增方剂成功：验方汤");
    const std::string herbs = TextMember(clinic->Received(kSaveType).back(), "data_2");
    EXPECT_NE(herbs.find("H0001"), std::string::npos) << herbs;
    EXPECT_NE(herbs.find("H0002"), std::string::npos) << herbs;
}

// 添加方剂 whose answer is lost on the network (the connection kept), or comes as a frame that cannot be read: the
// result is unknown (for a lost answer, at the bound), the desk makes its connection again, the library's list is asked
// for on the new one behind the editor and shows the formula the clinic stored, and the editor stays in front as it
// was typed. The next 添加方剂 gets its own answer, with no second "unknown" and no word of the first.
TEST_F(FormulaEditorReplies, AnAddFormulaLostOrUnreadableIsUnknownAndTheNextGetsItsOwnAnswer)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    Editor& e = editor();
    const std::chrono::milliseconds bound(1500);
    const ReplyBoundShortened shortened(bound);

    struct Case
    {
        const char* name;
        const char* formula;
        const char* next;
        std::function<void()> spoil;
        // The cause the box gives.
        const char* cause;
    };
    const Case cases[] = {
        {"lost", "失答方", "失答方二", [&] { clinic->DropOneReply(kSaveType); }, "没有答复"},
        {"unreadable", "乱码方", "乱码方二", [&] { clinic->UnreadableInsteadOfReply(kSaveType); }, "已重新连接"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeName(c.formula);
        ASSERT_FALSE(HasFatalFailure());
        if (e.herbLineTexts.Count() == 0) {
            addHerbLine("HQ", "黄芪", "30");
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_TRUE(eventually([&] { return e.addFormulaButton.Widget()->isEnabled(); }));
        const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
        c.spoil();
        // The list asked again waits until the box has been read.
        clinic->HoldReplies("outpatient_9001");
        size_t listsAsked = 0;
        const BoxAnswer answer(
            [&](QMessageBox&) {
                listsAsked = clinic->Received("outpatient_9001").size();
                shot(std::string("unknown-") + c.name);
            },
            [&](QPoint at) { clickDrawn(at); },
            "确定");
        const auto pressedAt = std::chrono::steady_clock::now();
        clickDrawn(centreOf(e.addFormulaButton));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Answered() && drawnKitBox() == nullptr; }, 15000))
            << "no box was shown";
        if (std::string(c.name) == "lost") {
            EXPECT_GE(std::chrono::steady_clock::now() - pressedAt, bound);
        }
        EXPECT_EQ(answer.Title(), "操作结果未知");
        EXPECT_NE(answer.Text().find("添加方剂的结果未知"), std::string::npos) << answer.Text();
        EXPECT_NE(answer.Text().find(c.cause), std::string::npos) << answer.Text();

        // The connection made again, the list asked for on it, and the stored formula listed, which the library says.
        clinic->ReleaseHeld();
        EXPECT_GT(RequestsInFlight::OnTheConnection().Connection(), connection);
        EXPECT_TRUE(eventually([&] { return clinic->Received("outpatient_9001").size() > listsAsked; }))
            << "the list was not asked for once the connection was back";
        EXPECT_TRUE(eventually([&] { return listed(c.formula) == 1; })) << listed(c.formula);
        const std::string foundOut = LateResultText(kSaveType, true)->ToUtf8();
        EXPECT_TRUE(eventually([&] {
            for (const Notification::Shown& shown : Notification::Open()) {
                if (shown.text.ToUtf8() == foundOut) {
                    return true;
                }
            }
            return false;
        })) << "the library did not say what the list shows";

        // The person stays in the editor, with the keyboard and the formula as it was typed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget())) << "the editor does not have the keyboard";
        EXPECT_TRUE(e.IsInFront());
        EXPECT_GT(coveredPoints(l.formulaListGrid), 0) << "the library came in front of the editor";
        EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), c.formula);
        EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "黄芪");
        EXPECT_EQ(cellText(e.herbLineGrid, 0, 0, 1), "30");

        // The next formula: its own answer.
        typeName(c.next);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(eventually([&] { return e.addFormulaButton.Widget()->isEnabled(); }));
        clickDrawn(centreOf(e.addFormulaButton));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
        EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), std::string("新增方剂成功：") + c.next);
        EXPECT_TRUE(eventually([&] { return listed(c.next) == 1; })) << listed(c.next);
        EXPECT_FALSE(QTest::qWaitFor([] { return drawnKitBox() != nullptr; }, bound.count() + 1000))
            << "a second \"unknown\" box";
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8() != foundOut) {
                EXPECT_EQ(shown.text.ToUtf8().find("先前"), std::string::npos) << shown.text.ToUtf8();
            }
        }
        shot(std::string("next-answered-") + c.name);
        clickDrawn(centreOf(e.stopAddingButton));
        ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(e.savedNoticePanel); }));
    }
}

// 添加方剂 on its way when the doctor closes the editor (Escape, then 确定 to the question): the answer comes after the
// editor has gone, and the library, open still, says what the clinic did over its list in the words of every answer
// whose result the person did not see, and lists the formula.
TEST_F(FormulaEditorReplies, AnAnswerAfterTheEditorClosedIsToldOverTheLibrary)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    Editor& e = editor();
    typeName("迟答方");
    ASSERT_FALSE(HasFatalFailure());

    clinic->HoldReplies(kSaveType);
    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.TopWidget()));
    EXPECT_EQ(pressAndAnswer(Qt::Key_Escape, "确定"), "当前填写的内容尚未保存，确定要关闭吗？");
    ASSERT_TRUE(eventually([&] { return !e.IsWindowOpen(); }));
    ASSERT_TRUE(l.IsLibraryOpen());

    clinic->ReleaseHeld();
    const std::string told = "先前结果未知的添加方剂，诊所已经办理，方剂模版的方剂列表已刷新。";
    const auto toldOverTheList = [&] {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8() == told && shown.anchorName == l.formulaListGrid.LayoutName()) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(eventually(toldOverTheList)) << "the answer was not told over the library";
    EXPECT_TRUE(eventually([&] { return listed("迟答方") == 1; })) << listed("迟答方");
    shot("answer-told-over-the-library");
}

// The clinic answers two herb searches in reverse: the answer to "g" is held until the answer after it has gone. The
// desk asks one search at a time, so "gc" waits behind "g"; at the look-up bound the desk gives "g" up, makes its
// connection again and asks "gc" there, where the clinic holds its answer a while. Meanwhile the list offers nothing
// and an Enter takes nothing; kept, it takes 甘草 once the answer to "gc" has come, and 当归 (which "g" matches) is
// never listed or taken.
TEST_F(FormulaEditorReplies, SearchesAnsweredInReverseNeverOfferAnotherTextsAnswer)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    clickFreeHerbTile();
    ASSERT_FALSE(HasFatalFailure());
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));
    bool earlierListed = false;
    const ReplyWatch watch(
        [&](const std::string& type) { earlierListed = earlierListed || (type == kSearchType && listShows("当归")); });

    clinic->SwapNextTwoReplies(kSearchType);
    const size_t asked = clinic->Received(kSearchType).size();
    typeKeys("gc");
    ASSERT_EQ(e.herbEntryEdit.GetText(), Text("gc"));
    clinic->HoldReplies(kSearchType);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(kSearchType).size() == asked + 2; }, 10000))
        << "\"gc\" was not asked for on the connection made again";
    pressInActiveWindow(Qt::Key_Return);
    EXPECT_FALSE(QTest::qWaitFor([&] { return e.herbLineTexts.Count() > 0; }, 300)) << e.herbLineTexts.Get(0).ToUtf8();
    clinic->ReleaseHeld();
    // The Enter kept takes 甘草 once the answer to "gc" has come.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return e.herbLineTexts.Count() == 1 && e.herbEntryPart == 1; }, lookUpPromisedMs()))
        << "the answer to \"gc\" never came";
    EXPECT_FALSE(earlierListed) << "the answer to \"g\" was listed under \"gc\"";
    shot("reverse-answer-to-gc");
    enterQuantity("6");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "甘草");
    EXPECT_FALSE(earlierListed);
}

// The answer to a herb search is lost on the network (the connection kept): at the look-up bound the pick list says so,
// whole, and neither Enter nor a double click takes anything from it. The letters typed again are answered.
TEST_F(FormulaEditorReplies, ASearchWithoutAnAnswerSaysSoInItsList)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    clickFreeHerbTile();
    ASSERT_FALSE(HasFatalFailure());
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));
    const std::string told = "没有收到诊所的答复，请重新输入";
    AdvancedGridEx& list = e.herbSearchGrid;
    typeKeys("dg");
    ASSERT_TRUE(eventually([&] { return listShows("当归") && list.LockCount() == 0; }));

    // The search for "d", the letters now in the box, gets no answer.
    clinic->DropOneReply(kSearchType);
    pressInActiveWindow(Qt::Key_Backspace);
    ASSERT_EQ(e.herbEntryEdit.GetText(), Text("d"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return GridInspector::ElementText(list, 1, 1, 1).ToUtf8() == told && list.LockCount() == 0; },
        lookUpPromisedMs()))
        << "the list did not say the search went unanswered";
    EXPECT_TRUE(ExuiInspector::IsShown(list));
    EXPECT_EQ(GridInspector::RowCount(list), 2);
    EXPECT_FALSE(listShows("当归"));
    // Drawn whole across the name, the origin and the details.
    const std::optional<QRect> drawn = GridInspector::ElementTextRect(list, 1, 1, 1);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_LE(drawn->width(), list.GetWidth()) << "the text is wider than its list";
    EXPECT_TRUE(GridInspector::MergedArea(list, 1, 1).has_value());
    EXPECT_TRUE(GridInspector::CutTexts(list).empty());
    shot("search-not-answered");

    pressInActiveWindow(Qt::Key_Return);
    doubleClickAt(gridCell(list, 1, 1));
    EXPECT_FALSE(QTest::qWaitFor([&] { return e.herbLineTexts.Count() > 0; }, 300)) << e.herbLineTexts.Get(0).ToUtf8();
    EXPECT_EQ(GridInspector::ElementText(list, 1, 1, 1).ToUtf8(), told);

    // Back in the herb's box, the letters typed again.
    clickDrawn(centreOf(e.herbEntryEdit));
    ASSERT_TRUE(eventually([&] { return e.herbEntryEdit.Widget()->hasFocus(); }));
    typeKeys("dg");
    ASSERT_TRUE(eventually([&] { return listShows("当归") && list.LockCount() == 0; }));
    EXPECT_TRUE(GridInspector::ElementText(list, 1, 1, 1).IsEmpty());
    takeHerbWithQuantity("9");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(cellText(e.herbLineGrid, 0, 0), "当归");
}
