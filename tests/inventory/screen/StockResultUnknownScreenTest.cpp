#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "inventory/InventoryPage.h"
#include "shell/MainWindow.h"
#include "shell/api/PressGuard.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// What the stock keeper sees when the clinic may have stored a stock-in or a drug without the desk hearing so: the
// connection drops after the clinic acted, or its reply never comes. The desk says that the result is unknown, shows
// the list where the receipt or the drug would stand (again once the connection is back), keeps what was typed, and
// sends nothing again without a new press. Clicks and keys only, on the real screen against the scripted clinic; the
// pictures are <size>-StockResultUnknown...-<state>.png.

namespace {

constexpr const char* kOwner = "13800138000";
// The client's watchdog connects again every 5 s; a loaded machine may take a round more.
constexpr int kReconnectMs = 20000;

// What the box that ended the wait said, once a person has read it and clicked its button.
struct Told
{
    bool answered = false;
    std::string title;
    std::string text;
};

class StockResultUnknown : public BackOfficeScreenFixture
{
protected:
    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        BackOfficeScreenFixture::TearDown();
    }

    InventoryPage& page() const { return PageOf<InventoryPage>(*window); }

    void openInventoryPage()
    {
        openPageAs(kOwner, "库存");
        ASSERT_FALSE(HasFatalFailure());
        waitForCatalogue(51);
    }

    void waitForCatalogue(int rows)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page().drugCatalogueGrid.GetItemCount() == rows && !page().drugCatalogueGrid.GetDisabled(); },
            5000));
    }

    void openReceiptList()
    {
        clickAt(ScreenKeys::BarItem(control("工具条EX_库存_总导航"), QStringLiteral("采购入库")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page().receiptListGrid.GetItemCount() == 4 && !page().receiptListGrid.GetDisabled(); }, 5000));
    }

    // The stock-in window opened from the receipt list, a line of 500 g 甘草 at 40.00 typed into it.
    void enterLiquoriceReceipt()
    {
        openInventoryPage();
        ASSERT_FALSE(HasFatalFailure());
        openReceiptList();
        ASSERT_FALSE(HasFatalFailure());
        clickBox("按钮EX_库存_入库_操作_采购入库");
        StockInPart& s = page().stockIn;
        ASSERT_TRUE(s.stockInWindow.GetVisual());
        clickBox("标签EX_库存_入库_提示搜索入库药品");
        ScreenKeys::Type(QStringLiteral("甘草"), [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInSearchGrid.LockCount() == 0; }, 5000));
        });
        ASSERT_GE(s.stockInSearchGrid.GetItemCount(), 2);
        ScreenKeys::Press(Qt::Key_Return);
        ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
        for (const QString& typed : {QStringLiteral("500"), QStringLiteral("40")}) {
            ScreenKeys::Type(typed);
            ScreenKeys::Press(Qt::Key_Return);
        }
        ASSERT_EQ(s.receiptTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("入库单总金额：20.00 元"));
    }

    // The new-drug form opened by 新建档案 → 新建药品, 紫苏叶 of 江苏 typed into it.
    void enterNewDrug()
    {
        clickBox("按钮EX_库存_药品_操作_建档");
        clickBox("按钮EX_库存_药品_新建药品");
        ASSERT_TRUE(page().drugForm.drugFormWindow.GetVisual());
        typeInto("编辑框EX_库存_新增药品_通用名称", "紫苏叶");
        typeInto("编辑框EX_库存_新增药品_拼音简码", "ZSY");
        typeInto("编辑框EX_库存_新增药品_产地", "江苏");
        typeInto("编辑框EX_库存_新增药品_成本价格", "30");
    }

    // The catalogue searched by its box, as a person types there and presses Enter.
    void searchCatalogue(const char* text, int rows)
    {
        typeInto("编辑框EX_库存_药品_查询内容", text);
        ScreenKeys::Press(Qt::Key_Return);
        waitForCatalogue(rows);
    }

    // Once the kit's box is drawn, reads it, takes its picture and clicks its first button where it is drawn.
    void answerWhenTold(Told& told, const std::string& picture)
    {
        auto* watch = new QTimer(qApp);
        watch->setInterval(20);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, &told, picture] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->objectName() != QLatin1String(MessageBox::kObjectName) || !box->isVisible()) {
                return;
            }
            watch->stop();
            watch->deleteLater();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            told.title = box->windowTitle().toStdString();
            told.text = box->text().toStdString();
            // The picture only: the screen redraws the window behind a box just opened a moment later, and the
            // list that took the place of the stock-in window shows then.
            QTest::qWait(500);
            shot(picture);
            const QAbstractButton* button = box->buttons().front();
            clickAt(button->mapToGlobal(button->rect().center()));
            told.answered = true;
        });
        watch->start();
    }

    static void expectUnknown(const Told& told, const char* list)
    {
        EXPECT_EQ(told.title, "操作结果未知");
        EXPECT_NE(told.text.find("结果未知"), std::string::npos) << told.text;
        EXPECT_NE(told.text.find(list), std::string::npos) << told.text;
        EXPECT_EQ(told.text.find("重试"), std::string::npos) << told.text;
        EXPECT_EQ(told.text.find("重新保存"), std::string::npos) << told.text;
    }

    // Every request sent so far has reached the clinic: one connection keeps their order, so a look-up sent now
    // arrives after them.
    void allArrived()
    {
        const std::string marker = "arrived-" + std::to_string(++m_markers);
        Request_outpatient_6009(Text::FromUtf8(marker));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const Json::Value& request : clinic->Received("outpatient_6009")) {
                    if (TextMember(request, "id") == marker) {
                        return true;
                    }
                }
                return false;
            },
            5000));
    }

    Json::Value lastReceipt() const
    {
        Json::Value found;
        clinic->Inspect([&](const ClinicState& state) {
            const Json::Value& receipts = state.Data().Root()["purchase_receipts"];
            found = receipts[receipts.size() - 1];
        });
        return found;
    }

    bool receiptListShows(int rows) const
    {
        const AdvancedGridEx& list = page().receiptListGrid;
        return list.GetItemCount() == rows && !list.GetDisabled() && list.GetVisual();
    }

private:
    std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
    int m_markers = 0;
};

} // namespace

// The clinic books the receipt and the connection drops before its reply: the person is told that nobody knows
// whether it was booked, the receipt list shows it once the connection is back, the typed lines wait in the window,
// and only a new press books them again.
TEST_F(StockResultUnknown, AConnectionDroppedAfterTheClinicBookedAStockInShowsTheReceiptList)
{
    enterLiquoriceReceipt();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    const QPoint book = centreOf("按钮EX_库存_入库_确认入库");

    clinic->DropConnectionInsteadOfReply("outpatient_6004");
    Told told;
    answerWhenTold(told, "told-unknown");
    clickAt(book);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, 10000)) << "nobody was told";
    expectUnknown(told, "入库单列表");
    ASSERT_EQ(clinic->Received("outpatient_6004").size(), 1u);
    const std::string booked = TextMember(lastReceipt(), "id");
    ASSERT_EQ(TextMember(lastReceipt()["lines"][0], "name"), "甘草");

    // No window says the receipt was not booked; the list stands in its place, and shows the receipt once the
    // connection is back.
    EXPECT_FALSE(s.stockInWindow.GetVisual());
    EXPECT_FALSE(s.stockInResultBox.GetVisual() && s.stockInWindow.GetVisual());
    EXPECT_EQ(ExuiInspector::TextOf(s.stockInResultLabel).ToUtf8().find("重试"), std::string::npos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ServerConnected() && receiptListShows(5); }, kReconnectMs))
        << "the receipt list does not show the booked receipt";
    EXPECT_EQ(cellText(page().receiptListGrid, 1, 1), booked);
    EXPECT_EQ(cellText(page().receiptListGrid, 1, 7), "20.00");
    shot("receipt-list");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u) << "the receipt went again without a press";

    // The window opens again with the line as typed; a new press, the person's own decision, books it again.
    clickBox("按钮EX_库存_入库_操作_采购入库");
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kName), "甘草");
    EXPECT_EQ(cellText(s.stockInGrid, 1, StockInPart::kQuantity), "500");
    EXPECT_FALSE(s.stockInResultBox.GetVisual());
    shot("lines-kept");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u);
    clickAt(book);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, 5000));
    EXPECT_EQ(ExuiInspector::TextOf(s.stockInResultLabel), Text("恭喜您，药品入库成功！"));
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 2u);
}

// The clinic adds the drug and the connection drops: nothing says to save again; the catalogue shows the drug, and
// the form, opened again, holds what was typed, marked as a duplicate now that the clinic has it.
TEST_F(StockResultUnknown, AConnectionDroppedAfterTheClinicAddedADrugShowsTheCatalogue)
{
    openInventoryPage();
    ASSERT_FALSE(HasFatalFailure());
    InventoryPage& p = page();
    DrugFormPart& form = p.drugForm;
    enterNewDrug();
    ASSERT_FALSE(HasFatalFailure());

    clinic->DropConnectionInsteadOfReply("outpatient_6000");
    Told told;
    answerWhenTold(told, "told-unknown-drug");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, 10000)) << "nobody was told";
    expectUnknown(told, "药品目录");
    ASSERT_FALSE(clinicRecord("herbs", "name", "紫苏叶").isNull());
    EXPECT_EQ(ExuiInspector::TextOf(form.drugStatusLabel).ToUtf8().find("重新保存"), std::string::npos);
    EXPECT_FALSE(form.drugStatusBox.GetVisual() && form.drugFormWindow.GetVisual());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->ServerConnected() && p.drugCatalogueGrid.GetItemCount() == 2
                   && !p.drugCatalogueGrid.GetDisabled() && p.drugCatalogueGrid.GetVisual();
        },
        kReconnectMs))
        << "the catalogue does not show the added drug";
    EXPECT_EQ(cellText(p.drugCatalogueGrid, 1, InventoryPage::kNameColumn), "紫苏叶");
    shot("catalogue");
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6000").size(), 1u);

    // 新建药品 brings the form back as typed; the clinic has the drug, so saving it again is refused.
    clickBox("按钮EX_库存_药品_操作_建档");
    clickBox("按钮EX_库存_药品_新建药品");
    ASSERT_TRUE(form.drugFormWindow.GetVisual());
    EXPECT_EQ(form.drugNameEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("紫苏叶"));
    EXPECT_EQ(form.acronymEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("ZSY"));
    EXPECT_EQ(form.drugCostEdit.GetAttribute(EditBoxEx::kText).ToText(), Text("30"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.duplicateLabel.GetVisual(); }, 5000));
    shot("form-kept");
    clickBox("按钮EX_库存_药品_新增");
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text, Text("药品重复了（药品名称+产地）！"));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6000").size(), 1u);
}

// The clinic books the receipt and keeps its reply: after the bound the person is told that the result is unknown,
// the receipt list shows the receipt, and 确认入库 takes a press again.
TEST_F(StockResultUnknown, AReplyThatNeverComesIsToldAndTheBookButtonTakesPressesAgain)
{
    PressGuard::SetReplyBound(std::chrono::milliseconds(1500));
    enterLiquoriceReceipt();
    ASSERT_FALSE(HasFatalFailure());
    StockInPart& s = page().stockIn;
    const QPoint book = centreOf("按钮EX_库存_入库_确认入库");

    clinic->HoldReplies("outpatient_6004");
    Told told;
    answerWhenTold(told, "told-no-reply");
    clickAt(book);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->HeldCount() == 1; }, 5000));
    EXPECT_TRUE(s.bookButton.GetDisabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.answered; }, 10000)) << "nobody was told";
    expectUnknown(told, "入库单列表");
    EXPECT_NE(told.text.find("没有答复"), std::string::npos) << told.text;
    EXPECT_FALSE(s.bookButton.GetDisabled()) << "确认入库 stays shut";
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiptListShows(5); }, 5000))
        << "the receipt list does not show the booked receipt";
    EXPECT_EQ(cellText(page().receiptListGrid, 1, 1), TextMember(lastReceipt(), "id"));
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received("outpatient_6004").size(), 1u);

    // Opened again, the window books its lines with one press.
    clickBox("按钮EX_库存_入库_操作_采购入库");
    ASSERT_TRUE(s.stockInWindow.GetVisual());
    ASSERT_EQ(s.stockInGrid.GetItemCount(), 2);
    clickAt(book);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_6004").size() == 2; }, 5000));
    clinic->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.stockInResultBox.GetVisual(); }, 5000));
    EXPECT_EQ(ExuiInspector::TextOf(s.stockInResultLabel), Text("恭喜您，药品入库成功！"));
}

namespace {

enum class Storing
{
    StockIn,
    NewDrug,
    DrugChange,
    DrugDeletion,
};

struct SlowCase
{
    const char* name;
    Storing what;
    const char* type;
    // The button that sends it.
    const char* button;
};

class SlowClinic : public StockResultUnknown, public testing::WithParamInterface<SlowCase>
{
protected:
    // The entry made as a person makes it, up to the press that sends it.
    void enter(Storing what)
    {
        InventoryPage& p = page();
        switch (what) {
        case Storing::StockIn:
            enterLiquoriceReceipt();
            return;
        case Storing::NewDrug:
            openInventoryPage();
            ASSERT_FALSE(HasFatalFailure());
            enterNewDrug();
            return;
        case Storing::DrugChange:
            openInventoryPage();
            ASSERT_FALSE(HasFatalFailure());
            searchCatalogue("甘草", 2);
            ASSERT_FALSE(HasFatalFailure());
            clickDrawn(gridElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 1));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return p.drugForm.drugNameEdit.GetAttribute(EditBoxEx::kText).ToText() == Text("甘草")
                           && !p.drugForm.drugSaveButton.GetDisabled();
                },
                5000));
            typeInto("编辑框EX_库存_新增药品_功效", "补脾益气");
            return;
        case Storing::DrugDeletion:
            openInventoryPage();
            ASSERT_FALSE(HasFatalFailure());
            searchCatalogue("甘草", 2);
            ASSERT_FALSE(HasFatalFailure());
            clickDrawn(gridElement(p.drugCatalogueGrid, 1, InventoryPage::kActionsColumn, 2));
            ASSERT_TRUE(p.drugDeleteBox.GetVisual());
            return;
        }
    }

    // The clinic's reply has been taken in as usual.
    bool answered(Storing what)
    {
        InventoryPage& p = page();
        switch (what) {
        case Storing::StockIn:
            return p.stockIn.stockInResultBox.GetVisual()
                   && ExuiInspector::TextOf(p.stockIn.stockInResultLabel) == Text("恭喜您，药品入库成功！");
        case Storing::NewDrug:
            return p.drugForm.drugSuccessPicture.GetVisual()
                   && ExuiInspector::TextOf(p.drugForm.drugStatusLabel) == Text("恭喜您，药品添加成功！");
        case Storing::DrugChange:
            return !p.drugForm.drugFormWindow.GetVisual() && p.drugCatalogueGrid.GetItemCount() == 2
                   && !p.drugCatalogueGrid.GetDisabled();
        case Storing::DrugDeletion:
            return !p.drugDeleteBox.GetVisual() && p.drugCatalogueGrid.GetItemCount() == 1
                   && !p.drugCatalogueGrid.GetDisabled();
        }
        return false;
    }
};

} // namespace

// While the clinic keeps its reply back, three presses 0.7 s apart where the button is drawn send one request;
// the reply, once it comes, is taken as usual.
TEST_P(SlowClinic, ThreePressesWhileTheReplyIsHeldSendOneRequest)
{
    const SlowCase& c = GetParam();
    enter(c.what);
    ASSERT_FALSE(HasFatalFailure());
    const QPoint button = centreOf(c.button);
    clinic->HoldReplies(c.type);

    for (int press = 0; press < 3; ++press) {
        if (press > 0) {
            // The spacing is what is under test: a person who clicks again because nothing seems to happen.
            QTest::qWait(700);
        }
        clickAt(button);
    }
    allArrived();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
    EXPECT_EQ(clinic->HeldCount(), 1u);

    clinic->ReleaseHeld();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered(c.what); }, 5000)) << "the held reply was not taken";
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStoringPress,
    SlowClinic,
    testing::Values(SlowCase{"StockIn", Storing::StockIn, "outpatient_6004", "按钮EX_库存_入库_确认入库"},
                    SlowCase{"NewDrug", Storing::NewDrug, "outpatient_6000", "按钮EX_库存_药品_新增"},
                    SlowCase{"DrugChange", Storing::DrugChange, "outpatient_6007", "按钮EX_库存_药品_新增"},
                    SlowCase{"DrugDeletion", Storing::DrugDeletion, "outpatient_6005", "按钮EX_库存_药品_确认删除"}),
    [](const testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });
