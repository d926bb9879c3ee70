#include "inventory/screen/InventoryScreenFixture.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>

// The duplicate check of the new-drug form while the connection is down, as a stock keeper types on the real screen
// against the scripted clinic (clicks and keys only): a name and origin typed while the desk connects again are
// checked once it is back, and a duplicate is marked and refused as any is. The pictures are
// <size>-<suite>...-<state>.png.

namespace {

class DrugFormDuplicateCheck : public InventoryScreen
{
protected:
    void SetUp() override
    {
        InventoryScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A closed connection is made again after a short countdown, not five seconds of it.
        window->SetCountdownStepForTesting(50);
    }
};

} // namespace

// 甘草 of 内蒙古 is in the catalogue. The check of the name goes down with its connection; the origin is typed while
// the desk is connecting again.
TEST_F(DrugFormDuplicateCheck, TypedWhileTheDeskConnectsAgainIsAskedWhenItIsBack)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    DrugFormPart& f = page().drugForm;
    clickBox("按钮EX_库存_药品_操作_建档");
    clickBox("按钮EX_库存_药品_新建药品");
    ASSERT_TRUE(f.drugFormWindow.GetVisual());
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();
    clinic->DropConnectionInsteadOfReply("outpatient_6002");
    typeInto("编辑框EX_库存_新增药品_通用名称", "甘草");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->ServerConnected(); }, lookUpPromisedMs()));
    typeInto("编辑框EX_库存_新增药品_拼音简码", "GC");
    typeInto("编辑框EX_库存_新增药品_产地", "内蒙古");
    shot("typed-while-down");
    EXPECT_FALSE(f.duplicateLabel.GetVisual());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RequestsInFlight::OnTheConnection().Connection() > connection && window->ServerConnected(); },
        lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.duplicateLabel.GetVisual(); }, lookUpPromisedMs()))
        << "the check typed while the desk connected again was never asked";
    const std::vector<Json::Value> checks = clinic->Received("outpatient_6002");
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(TextMember(checks.back(), "name"), "甘草");
    EXPECT_EQ(TextMember(checks.back(), "origin"), "内蒙古");
    shot("duplicate-marked");

    clickBox("按钮EX_库存_药品_新增");
    EXPECT_EQ(noticeHolding("药品重复了"), "药品重复了（药品名称+产地）！");
    EXPECT_FALSE(f.drugStatusBox.GetVisual());
    allArrived();
    EXPECT_TRUE(clinic->Received("outpatient_6000").empty()) << "the duplicate went to the clinic";
}

// A check not answered, asked again on the connection made again and not answered either: the form says the check
// could not be made, and 新增药品 checks again instead of adding a drug nobody has checked.
TEST_F(DrugFormDuplicateCheck, NotAnsweredTwiceIsToldAndCheckedBeforeTheDrugIsAdded)
{
    RequestsInFlight::SetLookUpBound(std::chrono::milliseconds(1000));
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    DrugFormPart& f = page().drugForm;
    clickBox("按钮EX_库存_药品_操作_建档");
    clickBox("按钮EX_库存_药品_新建药品");
    typeInto("编辑框EX_库存_新增药品_拼音简码", "GC");
    typeInto("编辑框EX_库存_新增药品_产地", "内蒙古");
    // The origin's own check has reached the clinic: the next one is the name's.
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    const size_t asked = clinic->Received("outpatient_6002").size();
    clinic->DropOneReply("outpatient_6002");
    typeInto("编辑框EX_库存_新增药品_通用名称", "甘草");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clinic->Received("outpatient_6002").size() == asked + 1; }, lookUpPromisedMs()));
    clinic->DropOneReply("outpatient_6002");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noticeHolding("未能核对药品是否重复").empty(); }, lookUpPromisedMs()))
        << "a check never answered was not told";
    EXPECT_EQ(clinic->Received("outpatient_6002").size(), asked + 2);
    EXPECT_FALSE(f.duplicateLabel.GetVisual());
    shot("not-checked");

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected(); }, lookUpPromisedMs()));
    clickBox("按钮EX_库存_药品_新增");
    EXPECT_NE(noticeHolding("还没有核对药品是否重复"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.duplicateLabel.GetVisual(); }, lookUpPromisedMs()));
    clickBox("按钮EX_库存_药品_新增");
    EXPECT_EQ(noticeHolding("药品重复了"), "药品重复了（药品名称+产地）！");
    allArrived();
    EXPECT_TRUE(clinic->Received("outpatient_6000").empty()) << "a drug nobody checked went to the clinic";
}
