#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/screen/TemplatesScreenFixture.h"
#include "support/ui/BoundsShortened.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The prescription-template library as a doctor works it with the mouse and the keyboard, against the scripted
// clinic: a formula looked at, another top category chosen, a new formula saved and found in its list, and formulas
// picked while the clinic is slow to send them, loses their answer or sends them out of order.
// Pictures: <size>-BackOfficeTemplatesScreen-*.png.

namespace {

using Library = HerbTemplateLibraryWindow;
using Editor = HerbTemplateEditorWindow;

// Past two look-up bounds of 1.5 s, each with its connection made again (the watchdog looks every five seconds), with
// room for a loaded machine.
constexpr int kAfterTwoBoundsMs = 30000;
// What a list says over its rows: that they may be out of date; over its empty rows: that it is being read, and that it
// was not read.
constexpr const char* kOutOfDate = "列表可能不是最新的，请稍后再进入本页";
constexpr const char* kReading = "正在读取列表...";
constexpr const char* kNotRead = "没有收到诊所的答复，没有读到这个列表，请稍后再选一次";

class BackOfficeTemplatesScreen : public TemplatesScreenFixture
{
protected:
    void choosePair(int top, int left, size_t formulas)
    {
        Library& l = library();
        // A click the window system delivers before the window manager has given the library the keyboard may be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(l.TopWidget()));
        clickDrawn(barItem(l.topCategoryBar, top));
        ASSERT_TRUE(eventually([&] { return l.leftCategoryBar.GetButtonCount() == 3; }));
        clickDrawn(barItem(l.leftCategoryBar, left));
        ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == formulas; })) << l.formulaRows.Count();
    }

    // The library open as the owner at the first top and left categories, whose three formulas are 四君子汤, 四物汤
    // and 六味地黄丸.
    void openTheThreeFormulas()
    {
        openLibraryAsOwner();
        ASSERT_FALSE(HasFatalFailure());
        choosePair(0, 0, 3);
        ASSERT_FALSE(HasFatalFailure());
        const Library& l = library();
        ASSERT_EQ(cellText(l.formulaListGrid, 1, 0), "四君子汤");
        ASSERT_EQ(cellText(l.formulaListGrid, 2, 0), "四物汤");
        ASSERT_EQ(cellText(l.formulaListGrid, 3, 0), "六味地黄丸");
    }

    // The herb names the library's herb grid shows.
    std::vector<std::string> herbsShown()
    {
        std::vector<std::string> names;
        const AdvancedGridEx& grid = library().herbGrid;
        for (int row = 0; row < GridInspector::RowCount(grid); ++row) {
            for (int column = 0; column < 5; ++column) {
                const std::string name = cellText(grid, row, column);
                if (!name.empty() && name != "药名") {
                    names.push_back(name);
                }
            }
        }
        return names;
    }

    // What of `formula` (its name, its indications, its herbs) the library shows now.
    std::vector<std::string> shownOf(const std::string& formula)
    {
        const Json::Value record = clinicRecord("formulas", "name", formula);
        std::vector<std::string> shown;
        const Library& l = library();
        for (int row = 0; row < 5; ++row) {
            const std::string value = cellText(l.formulaDetailGrid, row, 1);
            if (row != 1 && !value.empty()
                && (value == TextMember(record, "name") || value == TextMember(record, "indications")
                    || value == TextMember(record, "functions_and_effects")
                    || value == TextMember(record, "adjustment_rules"))) {
                shown.push_back(value);
            }
        }
        const std::vector<std::string> herbs = herbsShown();
        for (const Json::Value& herb : record["ingredients"]) {
            if (std::find(herbs.begin(), herbs.end(), TextMember(herb, "tcmname")) != herbs.end()) {
                shown.push_back(TextMember(herb, "tcmname"));
            }
        }
        return shown;
    }

    // All that the library shows of `formula` when it shows it whole: its name, its non-empty texts and its herbs.
    size_t wholeOf(const std::string& formula)
    {
        const Json::Value record = clinicRecord("formulas", "name", formula);
        size_t whole = 1 + record["ingredients"].size();
        for (const char* key : {"indications", "functions_and_effects", "adjustment_rules"}) {
            whole += TextMember(record, key).empty() ? 0 : 1;
        }
        return whole;
    }

    // The whole panel as it stands: the five values and the herbs.
    std::vector<std::string> panel()
    {
        std::vector<std::string> shown;
        for (int row = 0; row < 5; ++row) {
            shown.push_back(cellText(library().formulaDetailGrid, row, 1));
        }
        const std::vector<std::string> herbs = herbsShown();
        shown.insert(shown.end(), herbs.begin(), herbs.end());
        return shown;
    }
};

// The controls over which a notice whose text is `text` is open now.
std::vector<std::string> noticesSaying(const std::string& text)
{
    std::vector<std::string> over;
    for (const Notification::Shown& shown : Notification::Open()) {
        if (shown.text.ToUtf8() == text) {
            over.push_back(shown.anchorName.ToUtf8());
        }
    }
    return over;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts) {
        all += (all.empty() ? "" : "、") + text;
    }
    return all;
}

} // namespace

TEST_F(BackOfficeTemplatesScreen, ANewFormulaIsSavedAndFoundInItsList)
{
    openLibraryAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    // On any screen the window's foot row is drawn whole, inside the screen, where a click finds it.
    for (const ExuiControl* button : {static_cast<const ExuiControl*>(&l.addCategoryButton),
                                      static_cast<const ExuiControl*>(&l.newFormulaButton),
                                      static_cast<const ExuiControl*>(&l.useFormulaButton)}) {
        EXPECT_TRUE(eventually([&] { return drawnWhole(*button); })) << button->LayoutName().ToUtf8();
    }
    choosePair(0, 0, 3);
    ASSERT_FALSE(HasFatalFailure());

    // A formula looked at, then another top category: the detail panel no longer shows it, and the list is the
    // new top category's at the left position kept.
    const std::string first = cellText(l.formulaListGrid, 1, 0);
    clickDrawn(gridCell(l.formulaListGrid, 1, 0));
    ASSERT_TRUE(eventually([&] { return cellText(l.formulaDetailGrid, 0, 1) == first; }));
    ASSERT_TRUE(
        eventually([&] { return !cellText(l.herbGrid, 0, 0).empty() && cellText(l.herbGrid, 0, 0) != "药名"; }));
    shot("formula");
    clickDrawn(barItem(l.topCategoryBar, 1));
    ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == 1 && cellText(l.formulaDetailGrid, 0, 1).empty(); }))
        << cellText(l.formulaDetailGrid, 0, 1);
    EXPECT_EQ(cellText(l.formulaListGrid, 1, 0), "健脾和胃方");
    EXPECT_EQ(cellText(l.formulaDetailGrid, 0, 0), "方剂名称");
    EXPECT_EQ(cellText(l.herbGrid, 0, 0), "药名");
    shot("other-top-category");

    choosePair(0, 0, 3);
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(centreOf(l.newFormulaButton));
    Editor& e = l.templateEditor;
    ASSERT_TRUE(eventually([&] { return e.IsWindowOpen() && e.TopWidget()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.TopWidget()));
    // The save button is drawn whole at the foot of the editor.
    ASSERT_TRUE(eventually([&] { return drawnWhole(e.addFormulaButton); }))
        << ExuiInspector::Rect(e.addFormulaButton).y() << "+" << ExuiInspector::Rect(e.addFormulaButton).height();

    clickDrawn(gridElement(e.formulaFieldGrid, 0, 1, 0));
    typeKeys("黄芪当归汤");
    clickDrawn(gridElement(e.formulaFieldGrid, 1, 1, 0));
    typeKeys("《内外伤辨惑论》");
    clickDrawn(gridElement(e.formulaFieldGrid, 2, 1, 0));
    typeKeys("血虚发热证");
    EXPECT_EQ(cellText(e.formulaFieldGrid, 0, 1), "黄芪当归汤");
    shot("editor");

    clickDrawn(centreOf(e.addFormulaButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(e.savedNoticePanel); }));
    EXPECT_EQ(ExuiInspector::TextOf(e.savedNoticeMessage).ToUtf8(), "新增方剂成功：黄芪当归汤");
    EXPECT_EQ(TextMember(clinicRecord("formulas", "name", "黄芪当归汤"), "source"), "《内外伤辨惑论》");
    shot("saved");
    clickDrawn(centreOf(e.stopAddingButton));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(e.savedNoticePanel); }));

    // The library's list of the pair holds the new formula without another click.
    ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == 4; })) << l.formulaRows.Count();
    bool listed = false;
    for (int row = 1; row < GridInspector::RowCount(l.formulaListGrid); ++row) {
        listed = listed || cellText(l.formulaListGrid, row, 0) == "黄芪当归汤";
    }
    EXPECT_TRUE(listed);
    e.CloseWindow();
    shot("listed");
}

// The clinic slow to send a formula (its answer held): 四君子汤 shown, then 四物汤 picked and, while its answer is on
// its way, 六味地黄丸, whose look-up waits for that answer (one formula on its way at a time). Neither pick shows
// anything of the formula shown before; 四物汤's answer, when it comes, fills nothing, and 六味地黄丸's own answer
// shows it whole.
TEST_F(BackOfficeTemplatesScreen, AFormulaPickShowsNoOtherFormulaUntilItsOwnAnswer)
{
    openTheThreeFormulas();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    clickDrawn(gridCell(l.formulaListGrid, 1, 0));
    ASSERT_TRUE(eventually([&] { return shownOf("四君子汤").size() == 8; })) << joined(shownOf("四君子汤"));

    clinic->HoldReplies("outpatient_9002");
    clickDrawn(gridCell(l.formulaListGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    EXPECT_TRUE(eventually([&] { return shownOf("四君子汤").empty(); }))
        << "四物汤 picked, still shown of 四君子汤: " << joined(shownOf("四君子汤"));
    shot("first-pick-on-its-way");
    const size_t asked = clinic->Received("outpatient_9002").size();
    clickDrawn(gridCell(l.formulaListGrid, 3, 0));
    ASSERT_TRUE(eventually([&] { return cellText(l.formulaDetailGrid, 0, 1) == "六味地黄丸"; }));
    EXPECT_FALSE(QTest::qWaitFor([&] { return clinic->Received("outpatient_9002").size() > asked; }, 300))
        << "六味地黄丸 was asked for before 四物汤's answer";
    EXPECT_EQ(clinic->HeldCount(), 1u);
    EXPECT_TRUE(shownOf("四君子汤").empty()) << joined(shownOf("四君子汤"));
    EXPECT_TRUE(shownOf("四物汤").empty()) << joined(shownOf("四物汤"));

    // Each answer as the library leaves it, before the next comes.
    std::vector<std::vector<std::string>> ofTheFirst;
    std::vector<std::vector<std::string>> ofTheSecond;
    const ReplyWatch watch([&](const std::string& type) {
        if (type == "outpatient_9002") {
            ofTheFirst.push_back(shownOf("四物汤"));
            ofTheSecond.push_back(shownOf("六味地黄丸"));
        }
    });
    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return ofTheFirst.size() == 2; })) << ofTheFirst.size();
    EXPECT_TRUE(ofTheFirst[0].empty()) << "四物汤's late answer filled: " << joined(ofTheFirst[0]);
    // 六味地黄丸 whole: its name, three texts and six herbs.
    EXPECT_EQ(ofTheSecond[1].size(), 10u) << joined(ofTheSecond[1]);
    EXPECT_EQ(cellText(l.formulaDetailGrid, 0, 1), "六味地黄丸");
    shot("second-pick-answered");
}

// The answer to a formula picked is lost on the network: once the look-up bound has passed the library says so over the
// formula's panel, which shows nothing of it. A frame that cannot be read in its place costs the order of the
// connection: the desk makes it again and asks there, and the formula shows whole, with nothing told. Either way the
// doctor picks another formula and the same one again, each filled whole from its own answer.
TEST_F(BackOfficeTemplatesScreen, AFormulaWhoseAnswerNeverComesIsToldAndCanBePickedAgain)
{
    openLibraryAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    choosePair(0, 0, 3);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(cellText(l.formulaListGrid, 2, 0), "四物汤");
    ASSERT_EQ(cellText(l.formulaListGrid, 3, 0), "六味地黄丸");
    const std::chrono::milliseconds bound(1500);
    const LookUpBoundShortened shortened(bound);
    const std::string told = "没有读到“四物汤”的方剂内容，请再点一次。";

    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        // Whether the pick is told not read (otherwise it is read on the connection made again).
        bool toldNotRead;
    };
    const Case cases[] = {
        {"lost", [&] { clinic->DropOneReply("outpatient_9002"); }, true},
        {"unreadable", [&] { clinic->UnreadableInsteadOfReply("outpatient_9002"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Notification::Shown& open : Notification::Open()) {
            Notification::Close(open.handle);
        }
        const size_t asked = clinic->Received("outpatient_9002").size();
        c.spoil();
        const auto pickedAt = std::chrono::steady_clock::now();
        clickDrawn(gridCell(l.formulaListGrid, 2, 0));
        ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_9002").size() == asked + 1; }));
        if (c.toldNotRead) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !noticesSaying(told).empty(); }, lookUpPromisedMs()))
                << "the lost pick was not told";
            EXPECT_GE(std::chrono::steady_clock::now() - pickedAt, bound);
            EXPECT_EQ(noticesSaying(told).front(), l.formulaDetailGrid.LayoutName().ToUtf8());
            EXPECT_TRUE(shownOf("四物汤").empty()) << joined(shownOf("四物汤"));
            EXPECT_TRUE(herbsShown().empty()) << joined(herbsShown());
            shot(std::string("pick-told-") + c.name);
        } else {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return shownOf("四物汤").size() == wholeOf("四物汤"); }, lookUpPromisedMs()))
                << joined(shownOf("四物汤"));
            EXPECT_EQ(clinic->Received("outpatient_9002").size(), asked + 2);
            EXPECT_TRUE(noticesSaying(told).empty());
            shot(std::string("pick-read-again-") + c.name);
        }

        // Another formula, then the same one again: each whole.
        clickDrawn(gridCell(l.formulaListGrid, 3, 0));
        EXPECT_TRUE(eventually([&] { return shownOf("六味地黄丸").size() == wholeOf("六味地黄丸"); }))
            << joined(shownOf("六味地黄丸"));
        clickDrawn(gridCell(l.formulaListGrid, 2, 0));
        EXPECT_TRUE(eventually([&] { return shownOf("四物汤").size() == wholeOf("四物汤"); }))
            << joined(shownOf("四物汤"));
        EXPECT_EQ(cellText(l.formulaDetailGrid, 0, 1), "四物汤");
    }
    shot("picked-again");
}

// Two formulas answered out of their order: the clinic holds 四物汤's answer until the answer after it has gone. The
// desk asks one formula at a time, so 六味地黄丸, picked meanwhile, waits; at the look-up bound the desk gives 四物汤
// up, makes its connection again and asks for 六味地黄丸 there. The panel shows 六味地黄丸 whole, never 四物汤's
// contents (its answer, held on the connection ended, never comes), and 四物汤, no longer the pick, is not told; nor
// does an answer that names a formula nobody picked change the panel.
TEST_F(BackOfficeTemplatesScreen, FormulaAnswersOutOfOrderShowOnlyTheFormulaPickedNow)
{
    openLibraryAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    choosePair(0, 0, 3);
    ASSERT_FALSE(HasFatalFailure());
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));

    // The whole panel as each answer leaves it.
    std::vector<std::vector<std::string>> panels;
    const ReplyWatch watch([&](const std::string& type) {
        if (type == "outpatient_9002") {
            panels.push_back(panel());
        }
    });
    clinic->SwapNextTwoReplies("outpatient_9002");
    clickDrawn(gridCell(l.formulaListGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    clickDrawn(gridCell(l.formulaListGrid, 3, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels.size() == 1; }, lookUpPromisedMs())) << panels.size();
    EXPECT_EQ(shownOf("六味地黄丸").size(), wholeOf("六味地黄丸")) << joined(shownOf("六味地黄丸"));
    ASSERT_EQ(panels[0].front(), "六味地黄丸");
    EXPECT_FALSE(QTest::qWaitFor([&] { return panels.size() > 1; }, 1000)) << "四物汤's answer came";
    EXPECT_TRUE(noticesSaying("没有读到“四物汤”的方剂内容，请再点一次。").empty());
    shot("out-of-order-answered");

    // An answer for 四君子汤, which nobody picked.
    Json::Value stray(Json::objectValue);
    stray["type"] = "outpatient_9002";
    stray["state"] = "1";
    stray["data"] = R"({"ID":"FM01","name":"四君子汤","source":"《太平惠民和剂局方》","indications":"脾胃气虚证",)"
                    R"("ingredients":"{\"ID\":\"H0004\",\"tcmname\":\"党参\",\"qty\":\"9\"}&&"})";
    clinic->SendUnasked(stray);
    ASSERT_TRUE(eventually([&] { return panels.size() == 2; }));
    EXPECT_EQ(joined(panels[1]), joined(panels[0])) << "an answer nobody asked for changed the panel";
    shot("out-of-order");
}

// The clinic sends its formulas without their "ID". 四君子汤 picked, and 0.4 s later, while its answer is still on its
// way, 四物汤: the second pick waits for the first answer (one formula on its way at a time) and shows only its row's
// name meanwhile; 四君子汤's answer fills nothing, 四物汤's shows it whole, and nothing is told "not read". A formula
// picked 10 s later, past the look-up bound, shows its own.
TEST_F(BackOfficeTemplatesScreen, FormulasWithoutTheirIdShowTheOnePickedNow)
{
    openTheThreeFormulas();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    clinic->StripMember("outpatient_9002", "ID");
    const size_t asked = clinic->Received("outpatient_9002").size();

    clinic->HoldReplies("outpatient_9002");
    clickDrawn(gridCell(l.formulaListGrid, 1, 0));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; }));
    QTest::qWait(400);
    clickDrawn(gridCell(l.formulaListGrid, 2, 0));
    ASSERT_TRUE(eventually([&] { return cellText(l.formulaDetailGrid, 0, 1) == "四物汤"; }));
    EXPECT_TRUE(shownOf("四君子汤").empty()) << joined(shownOf("四君子汤"));
    EXPECT_TRUE(herbsShown().empty()) << joined(herbsShown());
    EXPECT_EQ(clinic->Received("outpatient_9002").size(), asked + 1) << "the second pick left before the first answer";
    shot("strip-second-pick-waits");

    // What each answer leaves on the panel, before the next comes.
    std::vector<size_t> ofTheFirst;
    std::vector<size_t> ofTheSecond;
    const ReplyWatch watch([&](const std::string& type) {
        if (type == "outpatient_9002") {
            ofTheFirst.push_back(shownOf("四君子汤").size());
            ofTheSecond.push_back(shownOf("四物汤").size());
        }
    });
    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return ofTheSecond.size() == 2; })) << ofTheSecond.size();
    EXPECT_EQ(ofTheFirst[0], 0u) << "四君子汤's answer filled the panel of 四物汤";
    EXPECT_EQ(ofTheSecond[1], wholeOf("四物汤")) << joined(shownOf("四物汤"));
    EXPECT_EQ(cellText(l.formulaDetailGrid, 0, 1), "四物汤");
    shot("strip-second-pick-whole");

    // Ten seconds on, past the look-up bound: nothing was told, and the next pick shows its own formula whole.
    const auto toldNotRead = [] {
        for (const Notification::Shown& shown : Notification::Open()) {
            if (shown.text.ToUtf8().find("没有读到") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(QTest::qWaitFor(toldNotRead, 10000)) << "a pick was told not read";
    EXPECT_EQ(shownOf("四物汤").size(), wholeOf("四物汤")) << joined(shownOf("四物汤"));
    clickDrawn(gridCell(l.formulaListGrid, 3, 0));
    EXPECT_TRUE(eventually([&] { return shownOf("六味地黄丸").size() == wholeOf("六味地黄丸"); }))
        << joined(shownOf("六味地黄丸"));
    EXPECT_EQ(cellText(l.formulaDetailGrid, 0, 1), "六味地黄丸");
    EXPECT_FALSE(toldNotRead());
    shot("strip-later-pick-whole");
}

// The formulas of a pair chosen are lost on the network (the connection kept): at the look-up bound the desk makes its
// connection again and asks for the list once more, and the pair's formulas show.
TEST_F(BackOfficeTemplatesScreen, ALostFormulaListIsAskedAgainOnceAndShowsItsPair)
{
    openLibraryAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));
    choosePair(0, 1, 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_9001", 0); }));
    ASSERT_EQ(cellText(l.formulaListGrid, 1, 0), "小柴胡汤");

    const size_t asked = clinic->Received("outpatient_9001").size();
    clinic->DropOneReply("outpatient_9001");
    clickDrawn(barItem(l.leftCategoryBar, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return l.formulaRows.Count() == 3; }, kAfterTwoBoundsMs))
        << l.formulaRows.Count();
    EXPECT_EQ(cellText(l.formulaListGrid, 1, 0), "四君子汤");
    EXPECT_EQ(clinic->Received("outpatient_9001").size(), asked + 2);
    EXPECT_TRUE(noticesSaying(std::string(kOutOfDate)).empty());
    EXPECT_TRUE(noticesSaying(std::string(kNotRead)).empty());
    shot("list-asked-again");
}

// 补益剂 clicked while 解表剂's formulas are listed, and its list lost twice: at no moment does the list show 桂枝汤
// or 麻黄汤 under 补益剂. It says it is being read, then that it was not read, in words over its empty rows that
// cover no header, row or box; 补益剂 stays marked, nothing more is asked, and a click on it asks anew.
TEST_F(BackOfficeTemplatesScreen, AnotherCategorysFormulasLostTwiceShowNoneOfTheCategoryBefore)
{
    openLibraryAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));
    choosePair(0, 2, 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_9001", 0); }));
    ASSERT_EQ(cellText(l.formulaListGrid, 1, 0), "桂枝汤");
    ASSERT_EQ(cellText(l.formulaListGrid, 2, 0), "麻黄汤");

    const size_t asked = clinic->Received("outpatient_9001").size();
    clinic->DropOneReply("outpatient_9001");
    clickDrawn(barItem(l.leftCategoryBar, 0));
    ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_9001").size() == asked + 1; }));
    clinic->DropOneReply("outpatient_9001");
    const std::string reading = std::string(kReading);
    const std::string notRead = std::string(kNotRead);
    std::string shownBefore;
    bool saidReading = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int row = 1; row < GridInspector::RowCount(l.formulaListGrid); ++row) {
                const std::string name = cellText(l.formulaListGrid, row, 0);
                if (name == "桂枝汤" || name == "麻黄汤") {
                    shownBefore = name;
                }
            }
            saidReading = saidReading || !noticesSaying(reading).empty();
            return !noticesSaying(notRead).empty();
        },
        kAfterTwoBoundsMs))
        << "the list lost twice did not say so";
    EXPECT_EQ(shownBefore, "") << "解表剂's formula showed under 补益剂";
    EXPECT_TRUE(saidReading) << "the empty list did not say it was being read";
    EXPECT_EQ(GridInspector::RowCount(l.formulaListGrid), 1);
    EXPECT_EQ(l.formulaRows.Count(), 0u);
    EXPECT_EQ(ExuiInspector::Current(l.leftCategoryBar), 0) << "补益剂 is no longer marked";
    EXPECT_EQ(joined(noticesSaying(notRead)), l.formulaListGrid.LayoutName().ToUtf8());
    EXPECT_TRUE(noticesSaying(reading).empty());
    ASSERT_TRUE(eventually([&] { return !NoticeCover::Drawn(notRead).isEmpty(); }));
    EXPECT_EQ(NoticeCover::Covered(notRead), "") << "the words cover what a person reads";
    EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(notRead)));
    EXPECT_FALSE(QTest::qWaitFor([&] { return clinic->Received("outpatient_9001").size() > asked + 2; }, 3000))
        << "the list was asked a third time";
    shot("another-category-not-read");

    clickDrawn(barItem(l.leftCategoryBar, 0));
    EXPECT_TRUE(eventually([&] { return l.formulaRows.Count() == 3 && noticesSaying(notRead).empty(); }))
        << l.formulaRows.Count();
    EXPECT_EQ(cellText(l.formulaListGrid, 1, 0), "四君子汤");
}

// The category whose formulas are listed, clicked again, and its list lost twice: the formulas stay, those a click
// acts on, and the window says over the bar above the list, clear of every header, row and box, that they may be out
// of date, until the list is answered again.
TEST_F(BackOfficeTemplatesScreen, TheCategoryShownAskedAgainAndLostTwiceKeepsItsFormulasToldOutOfDate)
{
    openLibraryAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    Library& l = library();
    const LookUpBoundShortened shortened(std::chrono::milliseconds(1500));
    choosePair(0, 0, 3);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_9001", 0); }));

    const size_t asked = clinic->Received("outpatient_9001").size();
    clinic->DropOneReply("outpatient_9001");
    clickDrawn(barItem(l.leftCategoryBar, 0));
    ASSERT_TRUE(eventually([&] { return clinic->Received("outpatient_9001").size() == asked + 1; }));
    clinic->DropOneReply("outpatient_9001");
    const std::string outOfDate = std::string(kOutOfDate);
    bool emptied = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            emptied = emptied || l.formulaRows.Count() != 3;
            return !noticesSaying(outOfDate).empty();
        },
        kAfterTwoBoundsMs))
        << "the list lost twice was not told";
    EXPECT_FALSE(emptied) << "the formulas of the category shown went";
    EXPECT_EQ(cellText(l.formulaListGrid, 1, 0), "四君子汤");
    EXPECT_TRUE(noticesSaying(std::string(kReading)).empty());
    ASSERT_TRUE(eventually([&] { return !NoticeCover::Drawn(outOfDate).isEmpty(); }));
    EXPECT_EQ(NoticeCover::Covered(outOfDate), "") << "the notice covers what a person reads";
    EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(outOfDate)));
    EXPECT_TRUE(
        QRect(l.TopWidget()->mapToGlobal(QPoint(0, 0)), l.TopWidget()->size()).contains(NoticeCover::Drawn(outOfDate)));
    shot("list-out-of-date");

    clickDrawn(barItem(l.leftCategoryBar, 0));
    EXPECT_TRUE(eventually([&] { return noticesSaying(outOfDate).empty(); }));
    EXPECT_EQ(l.formulaRows.Count(), 3u);
}
