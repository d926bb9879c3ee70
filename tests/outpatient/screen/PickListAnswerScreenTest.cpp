#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "outpatient/OutpatientPage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdint>
#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>
#include <string>
#include <vector>

// The herb pick list of the prescription in a doctor's hands while the clinic answers the searches typed out of step
// with the keys: the list offers only the answer to the text now in the herb box; while that answer is on its way,
// no row of an earlier text's answer is offered, and neither Enter (after the arrow keys) nor a double click takes
// one; the Enter is kept, and takes the herb of the answer once it has come.

namespace {

class PickListAnswerScreen : public OutpatientScreenFixture
{
protected:
    // Where the name of the prescription's tile is drawn (the first row of tiles).
    QPoint tileName(int column)
    {
        AdvancedGridEx& tiles = page().prescription.prescriptionGrid;
        const std::optional<QPoint> at = GridInspector::ElementPoint(tiles, 0, column, 0);
        return at ? GridInspector::MouseTarget(tiles)->mapToGlobal(*at) : QPoint(-1, -1);
    }

    // The names of the herbs the prescription holds, in order.
    std::vector<std::string> herbNames() const
    {
        std::vector<std::string> names;
        for (const Text& line : page().consultation.herbLines) {
            JsonObject herb;
            herb.Parse(line);
            names.push_back(herb.GetString("tcmname").ToUtf8());
        }
        return names;
    }

    // The herb list shows the answer to the box's text: `first` in its first row, picked.
    bool listShows(const char* first) const
    {
        const AdvancedGridEx& list = page().prescription.herbPickerGrid;
        return list.GetVisual() && GridInspector::RowCount(list) > 1 && GridInspector::CurrentRow(list) == 1
               && GridInspector::ElementText(list, 1, 1, 0) == Text(first);
    }

    // Down, Down and Enter in the herb box, as a person picks the first row of the list; the Enter the box passes
    // on to the list is served before this returns.
    void pickWithKeys()
    {
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The dose typed for the herb just taken; the box moves on to the next tile's name.
    void enterDose(const char* dose)
    {
        OutpatientPage& p = page();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return p.consultation.herbCellElement == 1 && p.prescription.herbEntryEdit.Widget()->hasFocus(); },
            lookUpPromisedMs()));
        typeKeys(dose);
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbCellElement == 0; }, lookUpPromisedMs()));
    }
};

TEST_F(PickListAnswerScreen, TheHerbListOffersOnlyTheAnswerToTheTextInItsBox)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& list = p.prescription.herbPickerGrid;
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    scrollFormTo([&] { return QRect(tileName(0), QSize(1, 1)); }, "the first tile");
    ASSERT_GE(tileName(0).x(), 0) << "the first tile's name is not drawn";
    clickAt(tileName(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()));

    // "gc" (甘草's initials) typed while the answer to "g" (当归 first) is held: the search for "gc" waits for it, and
    // leaves when it has come, its own answer held in turn.
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    clinic->HoldReplies("outpatient_1002");
    const size_t asked = clinic->Received("outpatient_1002").size();
    typeKeys("g");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    const uint64_t forG = inFlight.LastId();
    typeKeys("c");
    QCoreApplication::processEvents();
    EXPECT_EQ(clinic->Received("outpatient_1002").size(), asked + 1) << "the search for gc did not wait";
    clinic->ReleaseOldestHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inFlight.OnItsWay(forG); }, lookUpPromisedMs()))
        << "the answer to g was not read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()))
        << "the search for gc did not leave";
    EXPECT_FALSE(listShows("当归"));
    shot("earlier-answer-held-back");
    // The Enter takes nothing of the earlier answer: it is kept for the answer to gc.
    pickWithKeys();
    EXPECT_TRUE(herbNames().empty()) << herbNames().front();
    clinic->ReleaseNewestHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return herbNames().size() == 1; }, lookUpPromisedMs()))
        << "the answer to gc is not taken";
    EXPECT_EQ(herbNames().front(), "甘草");
    enterDose("6");
    ASSERT_FALSE(HasFatalFailure());
    clinic->ReleaseHeld();

    // The next tile: "h" answered and shown (黄芪 first), then "l" typed while the answer to "hl" is held: the list
    // of "h" is offered no more, to the keys or to a double click where its first row was drawn.
    ASSERT_TRUE(herb.Widget()->hasFocus());
    typeKeys("h");
    ASSERT_TRUE(QTest::qWaitFor([&] { return listShows("黄芪"); }, lookUpPromisedMs()))
        << "the answer to h is not listed";
    const QPoint firstRow = cellOnScreen(list, 1, 1);
    clinic->HoldReplies("outpatient_1002");
    typeKeys("l");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_FALSE(listShows("黄芪"));
    doubleClickAt(firstRow);
    QCoreApplication::processEvents();
    EXPECT_EQ(herbNames().size(), 1u) << herbNames().back();
    shot("earlier-list-not-offered");
    // The answer to hl, once it has come, is taken with Enter.
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listShows("黄连"); }, lookUpPromisedMs()))
        << "the answer to hl is not listed";
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return herbNames().size() == 2; }, lookUpPromisedMs()))
        << "the answer to hl is not taken";
    EXPECT_EQ(herbNames().back(), "黄连");
    enterDose("3");
    ASSERT_FALSE(HasFatalFailure());

    // Her save, when the next visit is opened, carries the herbs taken and none of the earlier lists'.
    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<Json::Value> sent = sentFor("MZ20261217010");
    ASSERT_FALSE(sent.empty());
    const Json::Value record = ParseJsonObject(TextMember(sent.back(), "data")).value_or(Json::Value());
    const std::string herbs = TextMember(record, "project_2");
    EXPECT_NE(herbs.find("甘草"), std::string::npos) << herbs;
    EXPECT_NE(herbs.find("黄连"), std::string::npos) << herbs;
    EXPECT_EQ(herbs.find("当归"), std::string::npos) << herbs;
    EXPECT_EQ(herbs.find("黄芪"), std::string::npos) << herbs;
}

} // namespace
