#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "outpatient/OutpatientPage.h"
#include "outpatient/PickListNoAnswer.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The four searches of the consultation form (herbs, patients by name, fee items, delivery addresses) in a doctor's
// hands while the clinic answers two of them in reverse, or not at all: the pick list offers only the answer to the
// text now in its box, Enter takes nothing else, and what 保存退出 sends holds what that answer offered; a search the
// clinic does not answer within its bound says so in its list, and typing again asks again.

namespace {

constexpr std::chrono::milliseconds kLookUpBound{1500};
// The bound, the connection the desk makes again and a margin for a busy machine.
constexpr int kWithinBound = static_cast<int>(kLookUpBound.count()) + 8000;

enum class Box
{
    Herb,
    PatientName,
    FeeItem,
    Address,
};

struct SearchCase
{
    const char* type;
    Box box;
    // Typed first, then at once `more` after it: the box then holds both.
    const char* first;
    const char* more;
    // The first match of the answer to `first`, which is never taken, and of the answer to the text in the box.
    const char* firstMatch;
    const char* match;
};

void PrintTo(const SearchCase& search, std::ostream* out)
{
    *out << search.type;
}

const SearchCase kSearches[] = {
    {"outpatient_1002", Box::Herb, "g", "c", "当归", "甘草"},
    {"outpatient_1004", Box::PatientName, "秀", "珍", "张秀英", "何秀珍"},
    {"outpatient_1014", Box::FeeItem, "拿", "十", "推拿", "推拿十次卡"},
    {"outpatient_1015", Box::Address, "秀", "珍", "张秀英", "何秀珍"},
};

class SearchAnswerScreen : public OutpatientScreenFixture, public testing::WithParamInterface<SearchCase>
{
protected:
    void SetUp() override
    {
        OutpatientScreenFixture::SetUp();
        shortenLookUpBound(kLookUpBound);
    }

    // The visit whose form is searched: 何秀珍's, or a new walk-in's for the patient search, whose name is searched.
    const char* visit() const { return GetParam().box == Box::PatientName ? kWalkIn : kHerVisit; }

    // The visit opened and the keys in the box that searches, as a person brings them there.
    void openBox()
    {
        OutpatientPage& p = page();
        const SearchCase& search = GetParam();
        if (search.box == Box::PatientName) {
            openOutpatientPage();
            ASSERT_FALSE(HasFatalFailure());
            clickAt(onScreen("按钮EX_门诊_左布局_接诊").center());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return GridInspector::RowCount(p.waitingListGrid) == 13 && p.waitingListGrid.LockCount() == 0; },
                lookUpPromisedMs()));
            openVisit(12, kWalkIn);
            ASSERT_FALSE(HasFatalFailure());
            clickAt(onScreen("编辑框EX_门诊_接诊_患者姓名").center());
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return p.form.patientNameBox.Widget()->hasFocus(); }, lookUpPromisedMs()));
            pressKey(Qt::Key_A, Qt::ControlModifier);
            return;
        }
        openHerVisit();
        ASSERT_FALSE(HasFatalFailure());
        if (search.box == Box::Herb) {
            AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
            const auto tile = [&] {
                const std::optional<QPoint> at = GridInspector::ElementPoint(tiles, 0, 0, 0);
                return at ? GridInspector::MouseTarget(tiles)->mapToGlobal(*at) : QPoint(-1, -1);
            };
            scrollFormTo([&] { return QRect(tile(), QSize(1, 1)); }, "the first tile");
            clickAt(tile());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return p.prescription.herbEntryEdit.GetVisual()
                           && p.prescription.herbEntryEdit.Widget()->hasFocus();
                },
                lookUpPromisedMs()));
        } else if (search.box == Box::FeeItem) {
            AdvancedGridEx& fees = p.fees.itemGrid;
            const int entry = GridInspector::RowCount(fees) - 1;
            scrollFormTo([&] { return QRect(cellOnScreen(fees, entry, 1), QSize(1, 1)); }, "the fee entry row");
            clickAt(cellOnScreen(fees, entry, 1));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return p.fees.itemEntryEdit.GetVisual() && p.fees.itemEntryEdit.Widget()->hasFocus(); },
                lookUpPromisedMs()));
        } else {
            scrollFormTo("组合框EX_门诊_取药方式");
            pickFromCombo("组合框EX_门诊_取药方式", "快递到家");
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.deliveryGroup.GetVisual(); }, lookUpPromisedMs()));
            scrollFormTo("编辑框EX_门诊_搜索快递地址");
            clickAt(onScreen("编辑框EX_门诊_搜索快递地址").center());
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return p.form.addressSearchEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
        }
    }

    void typeInBox(const char* text)
    {
        if (GetParam().box == Box::Herb) {
            typeKeys(text);
        } else {
            typeText(text);
        }
    }

    // What the box that searches holds.
    std::string boxText() const
    {
        OutpatientPage& p = page();
        const EditBoxEx* box = &p.form.addressSearchEdit;
        switch (GetParam().box) {
        case Box::Herb:
            box = &p.prescription.herbEntryEdit;
            break;
        case Box::PatientName:
            box = &p.form.patientNameBox;
            break;
        case Box::FeeItem:
            box = &p.fees.itemEntryEdit;
            break;
        case Box::Address:
            break;
        }
        return box->GetAttribute(EditBoxEx::kText).ToText().ToUtf8();
    }

    AdvancedGridEx& list() const
    {
        OutpatientPage& p = page();
        switch (GetParam().box) {
        case Box::Herb:
            return p.prescription.herbPickerGrid;
        case Box::PatientName:
            return p.form.patientSearchGrid;
        case Box::FeeItem:
            return p.fees.itemPickerGrid;
        case Box::Address:
            break;
        }
        return p.form.addressPickerGrid;
    }

    // The list shows, picked in its first row, the match `name`.
    bool listOffers(const char* name) const
    {
        const AdvancedGridEx& shown = list();
        const int column = GetParam().box == Box::FeeItem ? 0 : 1;
        return shown.GetVisual() && GridInspector::RowCount(shown) > 1 && GridInspector::CurrentRow(shown) == 1
               && GridInspector::ElementText(shown, 1, column, 0) == Text(name);
    }

    // The list says that its search got no answer, and offers nothing.
    bool listTellsNoAnswer() const
    {
        const AdvancedGridEx& shown = list();
        return shown.GetVisual() && PickListNoAnswer::Shown(shown) && GridInspector::CurrentRow(shown) < 1
               && GridInspector::ElementText(shown, 1, 0, 1).ToUtf8() == "没有收到诊所的答复，请重新输入";
    }

    // What the form has taken from the list; none yet: the form as it was opened.
    std::vector<std::string> taken() const
    {
        const OutpatientPage& p = page();
        std::vector<std::string> names;
        switch (GetParam().box) {
        case Box::Herb:
            for (const Text& line : p.consultation.herbLines) {
                JsonObject herb;
                herb.Parse(line);
                if (!herb.GetString("tcmname").IsEmpty()) {
                    names.push_back(herb.GetString("tcmname").ToUtf8());
                }
            }
            break;
        case Box::PatientName:
            if (!p.consultation.currentPatientId.IsEmpty()) {
                names.push_back(shown("编辑框EX_门诊_接诊_患者姓名"));
            }
            break;
        case Box::FeeItem:
            // Below the header row.
            for (int row = 1; row < GridInspector::RowCount(p.fees.itemGrid); ++row) {
                const std::string name = GridInspector::ElementText(p.fees.itemGrid, row, 1, 0).ToUtf8();
                if (!name.empty()) {
                    names.push_back(name);
                }
            }
            break;
        case Box::Address:
            if (!shown("编辑框EX_门诊_收件人").empty()) {
                names.push_back(shown("编辑框EX_门诊_收件人"));
            }
            break;
        }
        return names;
    }

    // Enter in the box takes the first match; the herb is given its dose, as a person goes on.
    void takeWithEnter()
    {
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !taken().empty(); }, lookUpPromisedMs())) << "Enter took nothing";
        giveTheHerbItsDose();
    }

    void giveTheHerbItsDose()
    {
        OutpatientPage& p = page();
        if (GetParam().box == Box::Herb) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return p.consultation.herbCellElement == 1 && p.prescription.herbEntryEdit.Widget()->hasFocus();
                },
                lookUpPromisedMs()));
            typeKeys("6");
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbCellElement == 0; }, lookUpPromisedMs()));
        }
    }

    // An Enter while the list offers no answer to the text in the box takes nothing.
    void strayEnterTakesNothing()
    {
        pressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(taken().empty()) << taken().front();
    }

    // What the save of the visit sends of the search's matches.
    static std::vector<std::string> saved(const SearchCase& search, const Json::Value& save)
    {
        const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
        std::vector<std::string> names;
        switch (search.box) {
        case Box::Herb:
            for (const Text& line : Text::FromUtf8(TextMember(record, "project_2")).Split(Text("//"))) {
                names.push_back(TextMember(ParseJsonObject(line.ToUtf8()).value_or(Json::Value()), "tcmname"));
            }
            break;
        case Box::PatientName:
            names.push_back(
                TextMember(ParseJsonObject(TextMember(save, "data_patient")).value_or(Json::Value()), "name"));
            break;
        case Box::FeeItem:
            for (const Text& line : Text::FromUtf8(TextMember(record, "project_1")).Split(Text("|"))) {
                names.push_back(TextMember(ParseJsonObject(line.ToUtf8()).value_or(Json::Value()), "1"));
            }
            break;
        case Box::Address:
            names.push_back(TextMember(record["address_data"], "name"));
            break;
        }
        return names;
    }

    // 保存退出 sends the match taken, and nothing of the answer to another text.
    void theSaveHoldsTheMatch()
    {
        const SearchCase& search = GetParam();
        const Json::Value save = saveAndLeave(visit());
        ASSERT_FALSE(HasFailure());
        const std::vector<std::string> names = saved(search, save);
        EXPECT_NE(std::find(names.begin(), names.end(), search.match), names.end()) << CompactJson(save);
        EXPECT_EQ(std::find(names.begin(), names.end(), search.firstMatch), names.end()) << CompactJson(save);
        if (search.box == Box::PatientName) {
            EXPECT_NE(TextMember(save, "data_patient").find("P1017"), std::string::npos) << CompactJson(save);
        }
    }

    static constexpr const char* kHerVisit = "MZ20261217010";
    static constexpr const char* kWalkIn = "MZ20261217013";
    static constexpr const char* kHerNeighbour = "MZ20261217011";
};

// The answer to the first text held back until the answer to the second has gone (the desk, which asks for one text
// at a time, has then given the first up and asked for the text in the box on a connection made again, where the
// clinic holds its answer a while).
class SearchesAnsweredInReverse : public SearchAnswerScreen
{
};

TEST_P(SearchesAnsweredInReverse, EnterTakesOnlyTheAnswerToTheTextInTheBox)
{
    const SearchCase& search = GetParam();
    openBox();
    ASSERT_FALSE(HasFatalFailure());
    const size_t asked = clinic->Received(search.type).size();
    clinic->SwapNextTwoReplies(search.type);
    typeInBox(search.first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(search.type).size() == asked + 1; }, lookUpPromisedMs()));
    typeInBox(search.more);
    clinic->HoldReplies(search.type);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(search.type).size() == asked + 2; }, kWithinBound))
        << "the text in the box was not asked for on the connection made again";
    // An Enter now takes nothing yet: it is kept for the answer to the text in the box, and takes its first match.
    strayEnterTakesNothing();
    EXPECT_FALSE(listOffers(search.firstMatch));
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !taken().empty(); }, kWithinBound))
        << "the answer to the text in the box is not taken";
    shot("answer-to-the-box");
    giveTheHerbItsDose();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> names = taken();
    EXPECT_NE(std::find(names.begin(), names.end(), search.match), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), search.firstMatch), names.end());
    theSaveHoldsTheMatch();
}

// The reply lost with the connection kept: once the bound has passed the list says so; typing on asks again.
class SearchesNotAnswered : public SearchAnswerScreen
{
};

TEST_P(SearchesNotAnswered, TheListSaysSoAndTypingAgainAsksAgain)
{
    const SearchCase& search = GetParam();
    openBox();
    ASSERT_FALSE(HasFatalFailure());
    const size_t asked = clinic->Received(search.type).size();
    clinic->DropOneReply(search.type);
    typeInBox(search.first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(search.type).size() == asked + 1; }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listTellsNoAnswer(); }, kWithinBound))
        << "the list does not say that no answer came";
    shot("no-answer");
    strayEnterTakesNothing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, lookUpPromisedMs()));

    typeInBox(search.more);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listOffers(search.match); }, lookUpPromisedMs()))
        << "typing again does not offer the answer";
    EXPECT_FALSE(PickListNoAnswer::Shown(list()));
    takeWithEnter();
    ASSERT_FALSE(HasFatalFailure());
    theSaveHoldsTheMatch();
}

// An Enter before the answer, and the text typed after it, while the clinic never answers: once the bound has passed
// the list says so, and the keys kept meanwhile are in the box, none lost, none taken as a pick.
class SearchesNeverAnsweredWhileTypingAhead : public SearchAnswerScreen
{
};

TEST_P(SearchesNeverAnsweredWhileTypingAhead, TheListSaysSoAndTheKeptKeysAreInTheBox)
{
    const SearchCase& search = GetParam();
    openBox();
    ASSERT_FALSE(HasFatalFailure());
    const size_t asked = clinic->Received(search.type).size();
    clinic->HoldReplies(search.type);
    typeInBox(search.first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(search.type).size() == asked + 1; }, lookUpPromisedMs()));
    pressKey(Qt::Key_Return);
    typeInBox(search.more);
    EXPECT_EQ(boxText(), search.first) << "the keys after the Enter did not wait for its answer";
    const std::string both = std::string(search.first) + search.more;
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxText() == both && listTellsNoAnswer(); }, 2 * kWithinBound))
        << "the box holds \"" << boxText() << "\"";
    EXPECT_TRUE(taken().empty()) << taken().front();
    shot("kept-keys-in-the-box");
    clinic->ReleaseHeld();
}

// A walk-in's new name, which no patient has: the clinic answers at once with no match. No list is shown, nothing
// says that no answer came, and the record's modules below the patient's fields take clicks.
class WalkInNameWithoutMatch : public SearchAnswerScreen
{
};

TEST_P(WalkInNameWithoutMatch, NoListCoversTheFormAndNoAnswerIsNotTold)
{
    openBox();
    ASSERT_FALSE(HasFatalFailure());
    const size_t asked = clinic->Received("outpatient_1004").size();
    typeText("xyq");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_1004").size() == asked + 1; }, lookUpPromisedMs()));
    // Past the search's bound: what would say that no answer came has had its time.
    EXPECT_FALSE(QTest::qWaitFor([&] { return list().GetVisual(); }, static_cast<int>(kLookUpBound.count()) + 1500))
        << "a list covers the form";
    EXPECT_FALSE(PickListNoAnswer::Shown(list()));
    shot("walk-in-without-match");
    writeModule("主诉", "咳嗽三天");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(moduleText("主诉").ToUtf8(), "咳嗽三天");
    EXPECT_EQ(shown("编辑框EX_门诊_接诊_患者姓名"), "xyq");
}

// A search typed in one visit whose answers are still to come when the doctor picks another visit (every reply 4 s
// late): the text waiting for its turn never leaves, and the answer on its way opens no list and says nothing over
// the visit picked, also once every answer has had its time.
class SearchesOfAVisitLeft : public SearchAnswerScreen
{
};

TEST_P(SearchesOfAVisitLeft, NoListAndNoWordsOverTheNextVisit)
{
    const SearchCase& search = GetParam();
    openBox();
    ASSERT_FALSE(HasFatalFailure());
    // The desk's own bound, longer than the clinic's delay: the answers come, late.
    shortenLookUpBound(std::chrono::seconds(8));
    constexpr int kLateMs = 4000;
    const size_t asked = clinic->Received(search.type).size();
    clinic->DelayReplies(std::chrono::milliseconds(kLateMs));
    QElapsedTimer sinceTyped;
    sinceTyped.start();
    typeInBox(search.first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received(search.type).size() == asked + 1; }, 3000));
    // The second text waits for the answer to the first.
    typeInBox(search.more);
    const bool walkIn = search.box == Box::PatientName;
    openVisit(walkIn ? kHeXiuzhen : kLinWanqing, walkIn ? kHerVisit : kHerNeighbour);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(sinceTyped.elapsed(), 2 * kLateMs) << "the next visit opened too late to tell";
    // The first answer comes, then the second text's would have left and been answered, and its end been noticed.
    const auto remaining = static_cast<int>(std::max<qint64>(0, 2 * kLateMs + 2500 - sinceTyped.elapsed()));
    EXPECT_FALSE(QTest::qWaitFor([&] { return list().GetVisual() || PickListNoAnswer::Shown(list()); }, remaining))
        << "a list opened over the next visit";
    shot("next-visit");
    EXPECT_FALSE(list().GetVisual());
    EXPECT_FALSE(PickListNoAnswer::Shown(list()));
    EXPECT_EQ(clinic->Received(search.type).size(), asked + 1) << "the text typed in the visit left was sent";
    EXPECT_TRUE(recordShown(walkIn ? kHerVisit : kHerNeighbour));
    clinic->DelayReplies(std::chrono::milliseconds(0));
}

std::string caseName(const testing::TestParamInfo<SearchCase>& info)
{
    const std::string type = info.param.type;
    return type.substr(type.find('_') + 1);
}

INSTANTIATE_TEST_SUITE_P(Searches, SearchesAnsweredInReverse, testing::ValuesIn(kSearches), caseName);
INSTANTIATE_TEST_SUITE_P(Searches, SearchesNotAnswered, testing::ValuesIn(kSearches), caseName);
INSTANTIATE_TEST_SUITE_P(Searches, SearchesNeverAnsweredWhileTypingAhead, testing::ValuesIn(kSearches), caseName);
INSTANTIATE_TEST_SUITE_P(Searches, SearchesOfAVisitLeft, testing::ValuesIn(kSearches), caseName);
INSTANTIATE_TEST_SUITE_P(Searches, WalkInNameWithoutMatch, testing::Values(kSearches[1]), caseName);

} // namespace
