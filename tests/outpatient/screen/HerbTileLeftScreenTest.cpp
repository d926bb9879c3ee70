#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "outpatient/OutpatientPage.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/OutpatientScreenFixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A doctor leaves a herb tile of 何秀珍's prescription without taking what was typed in it: the tile and the line the
// save sends are the same. Text typed and not taken from the list leaves the herb the tile held (and says so); a name
// box emptied leaves the tile without its herb; a herb refused as already in the prescription leaves its tile as it
// was before the pick. The pictures are <size>-HerbTileLeft...-<state>.png.

namespace {

using Herbs = std::vector<std::pair<std::string, std::string>>;

class HerbTileLeft : public OutpatientScreenFixture
{
protected:
    static constexpr const char* kHerVisit = "MZ20261217010";

    AdvancedGridEx& tiles() const { return page().prescription.prescriptionGrid; }

    // Where element `element` of the first row's tile `column` is drawn (0 its name, 1 its dose).
    QPoint tile(int column, int element = 0) const
    {
        const std::optional<QPoint> at = GridInspector::ElementPoint(tiles(), 0, column, element);
        return at ? GridInspector::MouseTarget(tiles())->mapToGlobal(*at) : QPoint(-1, -1);
    }

    // What tile `column` of the first row draws: its name and its dose.
    std::pair<std::string, std::string> drawn(int column) const
    {
        return {GridInspector::ElementText(tiles(), 0, column, 0).ToUtf8(),
                GridInspector::ElementText(tiles(), 0, column, 1).ToUtf8()};
    }

    // The herbs of the prescription with their doses, a line without its herb as empty.
    Herbs lines() const
    {
        Herbs herbs;
        for (const Text& line : page().consultation.herbLines) {
            JsonObject herb;
            herb.Parse(line);
            herbs.emplace_back(herb.GetString("tcmname").ToUtf8(), herb.GetString("qty").ToUtf8());
        }
        return herbs;
    }

    // The herbs the save carries, in order.
    static Herbs saved(const Json::Value& save)
    {
        const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
        Herbs herbs;
        for (const Text& line : Text::FromUtf8(TextMember(record, "project_2")).Split(Text("//"))) {
            const Json::Value herb = ParseJsonObject(line.ToUtf8()).value_or(Json::Value());
            if (!TextMember(herb, "tcmname").empty()) {
                herbs.emplace_back(TextMember(herb, "tcmname"), TextMember(herb, "qty"));
            }
        }
        return herbs;
    }

    // Her visit open and the first tile's name box open, the keys in it.
    void openTheFirstTile()
    {
        openHerVisit();
        ASSERT_FALSE(HasFatalFailure());
        scrollFormTo([&] { return QRect(tile(0), QSize(1, 1)); }, "the first tile");
        clickTileName(0);
    }

    void clickTileName(int column)
    {
        EditBoxEx& box = page().prescription.herbEntryEdit;
        clickAt(tile(column));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return box.GetVisual() && box.Widget()->hasFocus() && page().consultation.herbCellElement == 0
                       && page().consultation.herbCellColumn == column;
            },
            3000))
            << "tile " << column << "'s name box did not open";
    }

    // Herbs typed into the tiles as a doctor types them: initials, Enter, the dose, Enter.
    void typeHerbs(const char* keys, const Herbs& expected)
    {
        typeAtAPersonsPace(keys);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return lines() == expected && page().consultation.herbCellElement == 0; }, 10000));
    }

    static bool noticeSays(const std::string& text)
    {
        for (const Notification::Shown& open : Notification::Open()) {
            if (open.text.ToUtf8() == text) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

// 黄芪 10 and 甘草 5. 甘草's box emptied and the tile left by a click on 黄芪's dose: 甘草 is out of the tile and the
// prescription. 黄芪's box emptied, "hq" typed and the tile left by a click on 主诉: the tile and the save keep
// 黄芪 10.
TEST_F(HerbTileLeft, TheTileAndTheSaveAgree)
{
    openTheFirstTile();
    ASSERT_FALSE(HasFatalFailure());
    typeHerbs("hq\n10\ngc\n5\n", {{"黄芪", "10"}, {"甘草", "5"}});
    ASSERT_FALSE(HasFatalFailure());

    clickTileName(1);
    ASSERT_FALSE(HasFatalFailure());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_Backspace);
    clickAt(tile(0, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().consultation.herbCellElement == 1; }, 3000));
    EXPECT_EQ(drawn(1), (std::pair<std::string, std::string>{"药名", "剂量"}));
    EXPECT_EQ(lines(), (Herbs{{"黄芪", "10"}, {"", ""}}));

    clickTileName(0);
    ASSERT_FALSE(HasFatalFailure());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_Backspace);
    typeKeys("hq");
    AdvancedGridEx& list = page().prescription.herbPickerGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.GetVisual() && GridInspector::RowCount(list) > 1
                   && GridInspector::ElementText(list, 1, 1, 0) == Text("黄芪");
        },
        5000));
    writeModule("主诉", "abc");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(page().prescription.herbEntryEdit.GetVisual());
    EXPECT_FALSE(list.GetVisual());
    EXPECT_EQ(drawn(0), (std::pair<std::string, std::string>{"黄芪", "10"}));
    EXPECT_EQ(lines(), (Herbs{{"黄芪", "10"}, {"", ""}}));
    EXPECT_TRUE(noticeSays("（hq）没有选择药材，这一格仍是黄芪"));
    EXPECT_EQ(shown("标签EX_门诊_处方总金额"), "¥  1.20 元");
    scrollFormTo([&] { return QRect(tile(0), QSize(1, 1)); }, "the first tile");
    shot("tile-left");

    const Json::Value save = saveAndLeave(kHerVisit);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(saved(save), (Herbs{{"黄芪", "10"}})) << CompactJson(save);
}

// 甘草 10 in the first tile, then "gc" and Enter in the second: refused as a duplicate, the second tile shows no herb
// under the list, and none once the list is closed; the save carries one 甘草.
TEST_F(HerbTileLeft, AHerbRefusedAsADuplicateLeavesItsTileAsItWas)
{
    openTheFirstTile();
    ASSERT_FALSE(HasFatalFailure());
    typeHerbs("gc\n10\n", {{"甘草", "10"}});
    ASSERT_FALSE(HasFatalFailure());
    typeAtAPersonsPace("gc\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeSays("（甘草）药材重复 !"); }, 5000));
    EXPECT_EQ(drawn(1), (std::pair<std::string, std::string>{"药名", "剂量"}));
    shot("duplicate-refused");

    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page().prescription.herbPickerGrid.GetVisual(); }, 3000));
    EXPECT_FALSE(page().prescription.herbEntryEdit.GetVisual());
    EXPECT_EQ(drawn(1), (std::pair<std::string, std::string>{"药名", "剂量"}));
    EXPECT_EQ(lines(), (Herbs{{"甘草", "10"}}));
    shot("duplicate-list-closed");

    const Json::Value save = saveAndLeave(kHerVisit);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(saved(save), (Herbs{{"甘草", "10"}})) << CompactJson(save);
}
