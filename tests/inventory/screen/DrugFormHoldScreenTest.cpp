#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "inventory/screen/InventoryScreenFixture.h"
#include "support/clinic/ClinicData.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// The drug form while its save is on its way, and a new drug kept from a save in doubt, as a stock keeper works them
// on the real screen against the scripted clinic (clicks and keys only): the form being saved takes no typing and
// says what is on its way, a refusal leaves everything typed to put right, and a kept new drug is never dropped
// unasked, whatever drug the form shows meanwhile. The pictures are <size>-<suite>...-<state>.png.

namespace {

constexpr std::chrono::milliseconds kShortBound{1500};

struct SaveCase
{
    const char* name;
    const char* type;
    bool change;
};

class DrugFormHold : public InventoryScreen, public testing::WithParamInterface<SaveCase>
{
protected:
    DrugFormPart& form() const { return page().drugForm; }
};

class KeptNewDrug : public InventoryScreen
{
protected:
    DrugFormPart& form() const { return page().drugForm; }

    // 新建档案 → 新建药品; a box that asks about the kept drug is read and answered with `answer`.
    Told openNewDrugForm(const char* answer, const std::string& picture)
    {
        Told asked;
        answerWhenTold(asked, picture, answer);
        clickBox("按钮EX_库存_药品_操作_建档");
        clickBox("按钮EX_库存_药品_新建药品");
        // A box that comes has been answered by now or soon; the wait is short where none comes.
        if (QTest::qWaitFor([&] { return asked.answered; }, 2000)) {
            keyboardBack();
        }
        return asked;
    }
};

} // namespace

// While the clinic holds the save's reply the form says what is on its way and takes no key, nor can it be left;
// the clinic refuses, and everything typed is there to put right once the outcome is closed.
TEST_P(DrugFormHold, TheFormBeingSavedTakesNoTypingAndARefusalLeavesItToEdit)
{
    const SaveCase& c = GetParam();
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    DrugFormPart& f = form();
    enterDrugToSave(c.change);
    ASSERT_FALSE(HasFatalFailure());
    // The clinic refuses what it is sent: the drug changed is gone from its catalogue, the new one is there already.
    clinic->Change([&](ClinicState& state) {
        Json::Value& herbs = state.Data().Root()["herbs"];
        if (c.change) {
            Json::Value removed;
            herbs.removeIndex(2, &removed);
        } else {
            Json::Value twin = herbs[0];
            twin["herbid"] = "H0099";
            twin["name"] = "紫苏叶";
            twin["origin"] = "江苏";
            herbs.append(twin);
        }
    });
    clinic->HoldReplies(c.type);
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, lookUpPromisedMs()));
    EXPECT_TRUE(f.drugStatusBox.GetVisual());
    EXPECT_EQ(textOf(f.drugStatusLabel), c.change ? "正在修改药品..." : "正在新增药品...");

    // A person goes on typing, and tries to leave the form.
    clickAt(onScreen("编辑框EX_库存_新增药品_通用名称").center());
    ScreenKeys::Type(QStringLiteral("某药"));
    clickAt(onScreen("编辑框EX_库存_新增药品_功效").center());
    ScreenKeys::Type(QStringLiteral("清热"));
    clickAt(onScreen("编辑框EX_库存_新增药品_拼音简码").center());
    ScreenKeys::Type(QStringLiteral("xx"));
    shot("typing-while-saving");
    clickBox("按钮EX_库存_药品_取消新增药品");
    EXPECT_TRUE(f.drugFormWindow.GetVisual()) << "the form was left while its save was on its way";
    EXPECT_EQ(textOf(f.drugNameEdit), c.change ? "甘草" : "紫苏叶");
    EXPECT_EQ(textOf(f.effectEdit), c.change ? "补脾益气" : "");
    EXPECT_EQ(textOf(f.acronymEdit), c.change ? "GC" : "ZSY");
    EXPECT_EQ(textOf(page().drugSearchEdit).find("某药"), std::string::npos) << "the keys went behind the form";

    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.drugFailurePicture.GetVisual(); }, lookUpPromisedMs()))
        << textOf(f.drugStatusLabel);
    EXPECT_EQ(textOf(f.drugStatusLabel), c.change ? "药品信息修改失败！" : "抱歉，药品新增失败！");
    shot("refused");
    // Closed, the outcome leaves the form with what was typed, to be put right.
    clickBox("图片框EX_库存_药品_关闭新增");
    ASSERT_TRUE(f.drugFormWindow.GetVisual()) << "the refusal took the typed entry away";
    EXPECT_FALSE(f.drugStatusBox.GetVisual());
    EXPECT_EQ(textOf(f.drugNameEdit), c.change ? "甘草" : "紫苏叶");
    EXPECT_EQ(textOf(f.drugCostEdit), c.change ? "40.00" : "30");
    typeInto("编辑框EX_库存_新增药品_用法", "水煎服");
    EXPECT_EQ(textOf(f.usageEdit), "水煎服");
    EXPECT_FALSE(f.drugSaveButton.GetDisabled());
    shot("to-put-right");
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryDrugSave,
                         DrugFormHold,
                         testing::Values(SaveCase{"NewDrug", "outpatient_6000", false},
                                         SaveCase{"DrugChange", "outpatient_6007", true}),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// A new drug whose reply was lost is kept; reopened, then left for 编辑 of 党参, it is still there at the next
// 新建药品 (asked about, by name), and only the person's own choice drops it.
TEST_F(KeptNewDrug, SurvivesTheEditingOfAnotherDrug)
{
    PressGuard::SetReplyBound(kShortBound);
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    enterNewDrug();
    ASSERT_FALSE(HasFatalFailure());
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    const size_t lists = clinic->Received("outpatient_6001").size();
    clinic->DropOneReply("outpatient_6000");
    Told told;
    answerWhenTold(told, "told-unknown");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, lookUpPromisedMs())) << "nobody was told";
    expectUnknown(told, "药品目录");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RequestsInFlight::OnTheConnection().Connection() > connection && window->ServerConnected(); },
        lookUpPromisedMs()));
    // Refreshed where it stands, unsearched on its first page: the clinic added the drug, and the catalogue counts it.
    waitForRefreshedCatalogue(lists, 51, "共 51 个品种");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(textOf(page().drugSearchEdit), "");
    EXPECT_EQ(window->CurrentPage(), page().Index());

    openNewDrugForm("保留这个药品", "first-reopening");
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    EXPECT_EQ(textOf(form().drugNameEdit), "紫苏叶");
    clickBox("按钮EX_库存_药品_取消新增药品");
    searchCatalogue("党参", 2);
    ASSERT_FALSE(HasFatalFailure());
    editRow(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("党参"); }, lookUpPromisedMs()));
    clickBox("按钮EX_库存_药品_取消新增药品");

    const Told asked = openNewDrugForm("保留这个药品", "kept-drug-named");
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    EXPECT_EQ(textOf(form().drugNameEdit), "紫苏叶") << "the kept drug is gone";
    EXPECT_EQ(textOf(form().acronymEdit), "ZSY");
    EXPECT_EQ(textOf(form().drugOriginEdit), "江苏");
    EXPECT_EQ(textOf(form().drugCostEdit), "30");
    EXPECT_EQ(textOf(form().drugSaveButton), "新增药品");
    ASSERT_TRUE(asked.answered) << "the kept drug came back unnamed";
    EXPECT_EQ(asked.title, "新增结果未知");
    EXPECT_NE(asked.text.find("紫苏叶"), std::string::npos) << asked.text;
    EXPECT_NE(asked.text.find("药品目录"), std::string::npos) << asked.text;
    // The clinic added it before the reply was lost: the form says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().duplicateLabel.GetVisual(); }, lookUpPromisedMs()));
    shot("kept-drug");

    // Dropped by the person's choice, it is gone, and the next form starts empty without a question.
    clickBox("按钮EX_库存_药品_取消新增药品");
    openNewDrugForm("清空表单", "dropped");
    ASSERT_TRUE(form().drugFormWindow.GetVisual());
    EXPECT_EQ(textOf(form().drugNameEdit), "");
    clickBox("按钮EX_库存_药品_取消新增药品");
    const Told none = openNewDrugForm("保留这个药品", "unexpected-box");
    EXPECT_FALSE(none.answered) << none.text;
    EXPECT_EQ(textOf(form().drugNameEdit), "");
    EXPECT_EQ(clinic->Received("outpatient_6000").size(), 1u);
}
