#include "common/exui/ExuiInspector.h"
#include "common/exui/ExuiOperations.h"
#include "inventory/InventoryPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>
#include <string>

// The drug form's two pricing methods as a stock keeper uses them, on the real screen against the scripted
// clinic: under 固定售价 the retail price typed stays whatever the cost or the markup becomes afterwards, and is
// the one saved; under 进价加成 the form works the retail price out from them. The pictures are
// <size>-DrugPricing...-<state>.png.

namespace {

constexpr const char* kOwner = "13800138000";

class DrugPricing : public ScreenClinicFixture
{
protected:
    InventoryPage& page() const { return PageOf<InventoryPage>(*window); }

    // Clicks a box of the form, selects what it holds and types over it.
    void typeInto(const char* layoutName, const QString& text)
    {
        clickBox(layoutName);
        ScreenKeys::Press(Qt::Key_A, Qt::ControlModifier);
        ScreenKeys::Type(text);
    }

    // Opens the inventory page and a new drug's form, with its name, initials and origin typed.
    void openNewDrug(const QString& name)
    {
        openPageAs(kOwner, "库存");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().drugCatalogueGrid.GetItemCount() == 51; }, lookUpPromisedMs()));
        clickBox("按钮EX_库存_药品_操作_建档");
        clickBox("按钮EX_库存_药品_新建药品");
        ASSERT_TRUE(page().drugForm.drugFormWindow.GetVisual());
        typeInto("编辑框EX_库存_新增药品_通用名称", name);
        typeInto("编辑框EX_库存_新增药品_拼音简码", QStringLiteral("CS"));
        typeInto("编辑框EX_库存_新增药品_产地", QStringLiteral("四川"));
    }

    // Saves the form and gives the drug as the clinic then holds it.
    Json::Value saveAndRead(const std::string& name)
    {
        clickBox("按钮EX_库存_药品_新增");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return ExuiInspector::TextOf(control("标签EX_52")) == Text("恭喜您，药品添加成功！"); },
            lookUpPromisedMs()));
        return clinicRecord("herbs", "name", name);
    }
};

} // namespace

TEST_F(DrugPricing, AFixedRetailPriceStaysWhenTheCostOrMarkupChanges)
{
    openNewDrug(QStringLiteral("川芎片"));
    ASSERT_FALSE(HasFatalFailure());
    // 固定售价 is the form's first choice: the retail box takes what is typed.
    EXPECT_FALSE(page().drugForm.pricingValueBox.GetDisabled());
    typeInto("编辑框EX_库存_新增药品_零售价格", QStringLiteral("30"));
    typeInto("编辑框EX_库存_新增药品_成本价格", QStringLiteral("12"));
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "30");
    typeInto("编辑框EX_库存_新增药品_加成倍数", QStringLiteral("3"));
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "30");
    shot("fixed-price");
    const Json::Value saved = saveAndRead("川芎片");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(TextMember(saved, "pricing_method"), "固定售价");
    EXPECT_EQ(TextMember(saved, "sale_price"), "0.03000");
    EXPECT_EQ(TextMember(saved, "purchase_price"), "0.01200");
}

TEST_F(DrugPricing, AMarkupWorksTheRetailPriceOutFromTheCost)
{
    openNewDrug(QStringLiteral("白芷片"));
    ASSERT_FALSE(HasFatalFailure());
    typeInto("编辑框EX_库存_新增药品_零售价格", QStringLiteral("30"));
    clickBox("单选框EX_进价加成");
    ASSERT_TRUE(page().drugForm.pricingValueBox.GetDisabled());
    // The markup is the form's 5 until it is typed over.
    typeInto("编辑框EX_库存_新增药品_成本价格", QStringLiteral("12"));
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "60.00");
    typeInto("编辑框EX_库存_新增药品_加成倍数", QStringLiteral("1.5"));
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "18.00");
    shot("markup-price");
    const Json::Value saved = saveAndRead("白芷片");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(TextMember(saved, "pricing_method"), "进价加成");
    EXPECT_EQ(TextMember(saved, "sale_price"), "0.01800");
    EXPECT_EQ(TextMember(saved, "markup_percentage"), "1.5");
}

// The order a stock keeper often takes: the cost and the markup first, then 进价加成. The retail price is worked
// out at once, follows the markup changed after, and is the one saved; back on 固定售价 the box keeps the price it
// shows and takes a typed one.
TEST_F(DrugPricing, AMarkupChosenAfterTheCostPricesTheDrugAtOnce)
{
    openNewDrug(QStringLiteral("赤芍片"));
    ASSERT_FALSE(HasFatalFailure());
    typeInto("编辑框EX_库存_新增药品_成本价格", QStringLiteral("20"));
    typeInto("编辑框EX_库存_新增药品_加成倍数", QStringLiteral("5"));
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "0");
    clickBox("单选框EX_进价加成");
    ASSERT_TRUE(page().drugForm.pricingValueBox.GetDisabled());
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "100.00");
    shot("markup-after-cost");

    clickBox("单选框EX_固定售价");
    ASSERT_FALSE(page().drugForm.pricingValueBox.GetDisabled());
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "100.00");
    typeInto("编辑框EX_库存_新增药品_零售价格", QStringLiteral("90"));
    typeInto("编辑框EX_库存_新增药品_成本价格", QStringLiteral("30"));
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "90");

    clickBox("单选框EX_进价加成");
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "150.00");
    typeInto("编辑框EX_库存_新增药品_加成倍数", QStringLiteral("4"));
    EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), "120.00");
    const Json::Value saved = saveAndRead("赤芍片");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(TextMember(saved, "pricing_method"), "进价加成");
    EXPECT_EQ(TextMember(saved, "purchase_price"), "0.03000");
    EXPECT_EQ(TextMember(saved, "sale_price"), "0.12000");
}

// A cost typed as ".5" is no figure of money: the save is refused with a notice over the form, and no drug
// reaches the clinic until the cost is one.
TEST_F(DrugPricing, ACostThatIsNoFigureOfMoneyIsRefused)
{
    openNewDrug(QStringLiteral("丹参片"));
    ASSERT_FALSE(HasFatalFailure());
    typeInto("编辑框EX_库存_新增药品_成本价格", QStringLiteral(".5"));
    clickBox("按钮EX_库存_药品_新增");
    const char* notice = "成本价格只能填写数字，请重新填写！";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !noticesOver(notice, "分组框EX_库存_药品_新增药品窗口").empty(); },
                                lookUpPromisedMs()));
    EXPECT_FALSE(page().drugForm.drugStatusBox.GetVisual());
    shot("refused-cost");
    EXPECT_TRUE(clinic->Received("outpatient_6000").empty());

    typeInto("编辑框EX_库存_新增药品_成本价格", QStringLiteral("0.5"));
    const Json::Value saved = saveAndRead("丹参片");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(TextMember(saved, "purchase_price"), "0.00050");
}

// Under 进价加成 the retail price is worked out only from a cost and a markup the save takes: a cost of "1e3" or of a
// full-width digit, or a markup of "1.5倍", shows no price (never 5000.00); typed as numbers they show it, and it
// is the one saved.
TEST_F(DrugPricing, AMarkupPricesOnlyFromACostAndMarkupTheSaveTakes)
{
    openNewDrug(QStringLiteral("黄精片"));
    ASSERT_FALSE(HasFatalFailure());
    clickBox("单选框EX_进价加成");
    ASSERT_TRUE(page().drugForm.pricingValueBox.GetDisabled());
    const struct
    {
        const char* box;
        QString typed;
        const char* price;
    } steps[] = {{"编辑框EX_库存_新增药品_成本价格", QStringLiteral("12"), "60.00"},
                 {"编辑框EX_库存_新增药品_成本价格", QStringLiteral("1e3"), ""},
                 {"编辑框EX_库存_新增药品_成本价格", QStringLiteral("１2"), ""},
                 {"编辑框EX_库存_新增药品_成本价格", QStringLiteral("12"), "60.00"},
                 {"编辑框EX_库存_新增药品_加成倍数", QStringLiteral("1.5倍"), ""},
                 {"编辑框EX_库存_新增药品_加成倍数", QStringLiteral("1.5"), "18.00"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed.toStdString());
        typeInto(step.box, step.typed);
        EXPECT_EQ(shown("编辑框EX_库存_新增药品_零售价格"), step.price);
        if (step.typed == QStringLiteral("1e3")) {
            shot("no-price-from-1e3");
        }
    }
    const Json::Value saved = saveAndRead("黄精片");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(TextMember(saved, "sale_price"), "0.01800");
}
