#pragma once

#include "common/exui/ExuiInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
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
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The entries of the inventory page that store something.
enum class Storing
{
    StockIn,
    NewDrug,
    DrugChange,
    DrugDeletion,
};

// The inventory page on the real screen against the scripted clinic, as a stock keeper works it: the catalogue and
// the receipt list opened by their bars, a receipt and a drug typed in, and the kit's boxes read and answered where
// they are drawn. Each test leaves the reply bounds as it found them.
class InventoryScreen : public BackOfficeScreenFixture
{
protected:
    static constexpr const char* kOwner = "13800138000";

    // What a box said, once a person has read it and clicked one of its buttons.
    struct Told
    {
        bool answered = false;
        std::string title;
        std::string text;
    };

    void TearDown() override
    {
        // A box a test waited for in vain is not answered in a later test.
        for (const QPointer<QTimer>& watch : m_watches) {
            delete watch.data();
        }
        PressGuard::SetReplyBound(m_bound);
        RequestsInFlight::SetLookUpBound(m_lookUpBound);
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
            lookUpPromisedMs()));
    }

    // The catalogue asked again where it stands after a save in doubt (`asked` lists asked before its press), and
    // answered: its search and page as the person left them, its count of drugs the clinic's own now.
    void waitForRefreshedCatalogue(size_t asked, int rows, const char* count)
    {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return clinic->Received("outpatient_6001").size() > asked; }, lookUpPromisedMs()))
            << "the catalogue was not asked again";
        ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(page().drugCountLabel) == count; }, lookUpPromisedMs()))
            << textOf(page().drugCountLabel);
        waitForCatalogue(rows);
    }

    void openReceiptList()
    {
        clickAt(ScreenKeys::BarItem(control("工具条EX_库存_总导航"), QStringLiteral("采购入库")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page().receiptListGrid.GetItemCount() == 4 && !page().receiptListGrid.GetDisabled(); },
            lookUpPromisedMs()));
    }

    // A drug added to the open stock-in window by its name typed into the search, its quantity and price per
    // kilogram typed, each taken with Enter.
    void addLine(const QString& name, const QString& quantity, const QString& price)
    {
        takeDrug(name);
        ASSERT_FALSE(HasFatalFailure());
        for (const QString& typed : {quantity, price}) {
            ScreenKeys::Type(typed);
            ScreenKeys::Press(Qt::Key_Return);
        }
    }

    // A drug added to the open stock-in window by its name typed into the search and Enter: the keys go to the
    // new line's quantity.
    void takeDrug(const QString& name)
    {
        StockInPart& s = page().stockIn;
        const int lines = s.stockInGrid.GetItemCount();
        clickBox(s.stockInSearchHint.GetVisual() ? "标签EX_库存_入库_提示搜索入库药品"
                                                 : "编辑框EX_库存_入库_入库搜索药品");
        ScreenKeys::Type(name,
                         [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered(); }, lookUpPromisedMs())); });
        ASSERT_EQ(textOf(s.stockInSearchEdit), name.toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.SearchAnswered(); }, lookUpPromisedMs()));
        ASSERT_GE(s.stockInSearchGrid.GetItemCount(), 2);
        ScreenKeys::Press(Qt::Key_Return);
        ASSERT_EQ(s.stockInGrid.GetItemCount(), lines + 1);
    }

    // The stock-in window opened from the receipt list by 采购入库; with `receiptSearch`, the list searched for that
    // one receipt first (typed into its box, and Enter).
    void openStockIn(const char* receiptSearch = nullptr)
    {
        openInventoryPage();
        ASSERT_FALSE(HasFatalFailure());
        openReceiptList();
        ASSERT_FALSE(HasFatalFailure());
        if (receiptSearch != nullptr) {
            typeInto("编辑框EX_库存_入库_搜索内容", receiptSearch);
            ScreenKeys::Press(Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return receiptListShows(2); }, lookUpPromisedMs()));
        }
        clickBox("按钮EX_库存_入库_操作_采购入库");
        ASSERT_TRUE(page().stockIn.stockInWindow.GetVisual());
    }

    // The stock-in window opened from the receipt list, a line of 500 g 甘草 at 40.00 typed into it.
    void enterLiquoriceReceipt(const char* receiptSearch = nullptr)
    {
        openStockIn(receiptSearch);
        ASSERT_FALSE(HasFatalFailure());
        StockInPart& s = page().stockIn;
        addLine(QStringLiteral("甘草"), QStringLiteral("500"), QStringLiteral("40"));
        ASSERT_FALSE(HasFatalFailure());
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
                lookUpPromisedMs()));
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

    // The catalogue searched by its box, as a person types there and presses Enter.
    void searchCatalogue(const char* text, int rows)
    {
        typeInto("编辑框EX_库存_药品_查询内容", text);
        ScreenKeys::Press(Qt::Key_Return);
        waitForCatalogue(rows);
    }

    // Once the kit's box is drawn, reads it, takes its picture and clicks its button captioned `answer` (its first
    // button when none is named) where it is drawn. The watch ends with the test when no box comes.
    QPointer<QTimer> answerWhenTold(Told& told, const std::string& picture, const char* answer = nullptr)
    {
        auto* watch = new QTimer(qApp);
        m_watches.emplace_back(watch);
        watch->setInterval(20);
        const QString caption = answer == nullptr ? QString() : QString::fromUtf8(answer);
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, &told, picture, caption] {
            auto* box = MessageBox::Front();
            if (box == nullptr || box->objectName() != QLatin1String(MessageBox::kObjectName) || !box->isVisible()) {
                return;
            }
            watch->stop();
            watch->deleteLater();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            told.title = box->windowTitle().toStdString();
            told.text = box->text().toStdString();
            // The picture only: the screen redraws the window behind a box just opened a moment later.
            QTest::qWait(500);
            shot(picture);
            const QAbstractButton* button = box->buttons().front();
            for (const QAbstractButton* each : box->buttons()) {
                if (!caption.isEmpty() && each->text() == caption) {
                    button = each;
                }
            }
            EXPECT_TRUE(caption.isEmpty() || button->text() == caption) << "the box has no button " << picture;
            clickAt(button->mapToGlobal(button->rect().center()));
            told.answered = true;
        });
        watch->start();
        return watch;
    }

    // 采购入库 clicked while the lines of a booking whose result is unknown wait in the window: the box that names
    // them is read, pictured and answered with `answer`.
    Told reopenStockIn(const char* answer)
    {
        Told asked;
        answerWhenTold(
            asked, std::string("reopened-") + (std::string(answer) == "保留这些药品" ? "keep" : "drop"), answer);
        clickBox("按钮EX_库存_入库_操作_采购入库");
        EXPECT_TRUE(QTest::qWaitFor([&] { return asked.answered; }, lookUpPromisedMs()))
            << "the window opened on the kept lines without naming them";
        keyboardBack();
        return asked;
    }

    // A box just closed: the window manager gives the keyboard back to the main window a moment later, and a person
    // types once it has.
    static void keyboardBack()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, lookUpPromisedMs()));
    }

    static void expectUnknown(const Told& told, const char* list)
    {
        EXPECT_EQ(told.title, "操作结果未知");
        EXPECT_NE(told.text.find("结果未知"), std::string::npos) << told.text;
        EXPECT_NE(told.text.find(list), std::string::npos) << told.text;
        EXPECT_EQ(told.text.find("重试"), std::string::npos) << told.text;
        EXPECT_EQ(told.text.find("重新保存"), std::string::npos) << told.text;
    }

    // Every request sent so far has reached the clinic: one connection keeps their order, so a request sent now
    // arrives after them.
    void allArrived()
    {
        const std::string marker = "arrived-" + std::to_string(++m_markers);
        // A decoction method: it has no reply and waits for nothing, so it leaves at once, after every request before
        // it.
        Request_outpatient_1005(Text::FromUtf8(marker), Text());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const Json::Value& request : clinic->Received("outpatient_1005")) {
                    if (TextMember(request, "herbid") == marker) {
                        return true;
                    }
                }
                return false;
            },
            lookUpPromisedMs()));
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

    size_t receiptCount() const
    {
        size_t count = 0;
        clinic->Inspect([&](const ClinicState& state) { count = state.Data().Root()["purchase_receipts"].size(); });
        return count;
    }

    bool receiptListShows(int rows) const
    {
        const AdvancedGridEx& list = page().receiptListGrid;
        return list.GetItemCount() == rows && !list.GetDisabled() && list.GetVisual();
    }

    static std::string textOf(const ExuiControl& control) { return ExuiInspector::TextOf(control).ToUtf8(); }

    // The text of a notice open now that holds `part`; empty when none does.
    static std::string noticeHolding(const std::string& part)
    {
        for (const Notification::Shown& notice : Notification::Open()) {
            const std::string text = notice.text.ToUtf8();
            if (text.find(part) != std::string::npos) {
                return text;
            }
        }
        return {};
    }

    // 编辑 of a catalogue row, clicked where it is drawn.
    void editRow(int row) { clickDrawn(gridElement(page().drugCatalogueGrid, row, InventoryPage::kActionsColumn, 1)); }

    // The drug form shows that drug, read or kept, and takes a press of its save button.
    bool formHolds(const char* name) const
    {
        const DrugFormPart& form = page().drugForm;
        return form.drugFormWindow.GetVisual() && textOf(form.drugNameEdit) == name
               && !form.drugSaveButton.GetDisabled();
    }

    // The drug form typed up to its save: 甘草 opened by 编辑 with its 功效 changed, or a new drug entered.
    void enterDrugToSave(bool change)
    {
        if (!change) {
            enterNewDrug();
            return;
        }
        searchCatalogue("甘草", 2);
        ASSERT_FALSE(HasFatalFailure());
        editRow(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return formHolds("甘草"); }, lookUpPromisedMs()));
        typeInto("编辑框EX_库存_新增药品_功效", "补脾益气");
    }

private:
    std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
    std::chrono::milliseconds m_lookUpBound = RequestsInFlight::LookUpBound();
    int m_markers = 0;
    std::vector<QPointer<QTimer>> m_watches;
};
