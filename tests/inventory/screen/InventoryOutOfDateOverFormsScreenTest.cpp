#include "InventoryScreenFixture.h"
#include "common/exui/ExuiControl.h"
#include "inventory/InventoryPage.h"
#include "shell/api/ListRequest.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/NoticeCover.h"
#include "support/ui/BoundsShortened.h"

#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// The stock page with the new-drug form or the stock-in window open, its list asked again on coming back to the page
// and not answered twice: the words that the list may be out of date lie where a person reads them, over no box or
// button of what is open. Pictures: <size>-...-<state>.png.

namespace {

// Long enough for a list given up, the connection made again and the list asked again on it, under load.
constexpr int kReconnectMs = 20000;

class InventoryOutOfDateOverForms;

struct OpenState
{
    const char* name;
    // What a person opens and fills, from the log-in on.
    std::function<void(InventoryOutOfDateOverForms&)> open;
    // The list asked on coming back.
    const char* list;
    // The window that stays open.
    std::function<ExuiControl&(InventoryPage&)> window;
};

class InventoryOutOfDateOverForms : public InventoryScreen, public testing::WithParamInterface<OpenState>
{
public:
    void openDrugForm()
    {
        openInventoryPage();
        if (!HasFatalFailure()) {
            enterNewDrug();
        }
    }
    void openStockInWindow() { enterLiquoriceReceipt(); }

private:
    LookUpBoundShortened m_bound{std::chrono::milliseconds(2000)};
};

TEST_P(InventoryOutOfDateOverForms, TheWordsLieOverNoBoxOrButtonOfWhatIsOpen)
{
    const OpenState& state = GetParam();
    state.open(*this);
    ASSERT_FALSE(HasFatalFailure());
    clinic->HoldReplies(state.list);
    leaveAndComeBack("首页", "库存");
    ASSERT_FALSE(HasFatalFailure());
    const std::string words = ListRequest::OutOfDateText().ToUtf8();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NoticeCover::Drawn(words).isEmpty(); }, 2 * kReconnectMs))
        << "the list was not told out of date";
    ASSERT_TRUE(state.window(page()).Widget()->isVisible()) << "closed on coming back";
    shot(std::string("out-of-date-over-") + state.name);
    EXPECT_EQ(NoticeCover::Covered(words), "") << "the notice covers what a person reads or uses";
    EXPECT_TRUE(workArea().contains(NoticeCover::Drawn(words))) << "the notice is not where a person sees it";
    clinic->ReleaseHeld();
}

INSTANTIATE_TEST_SUITE_P(
    OpenStates,
    InventoryOutOfDateOverForms,
    testing::Values(OpenState{"drug_form",
                              [](InventoryOutOfDateOverForms& t) { t.openDrugForm(); },
                              "outpatient_6001",
                              [](InventoryPage& p) -> ExuiControl& { return p.drugForm.drugFormWindow; }},
                    OpenState{"stock_in",
                              [](InventoryOutOfDateOverForms& t) { t.openStockInWindow(); },
                              "outpatient_6008",
                              [](InventoryPage& p) -> ExuiControl& { return p.stockIn.stockInWindow; }}),
    [](const testing::TestParamInfo<OpenState>& info) { return std::string(info.param.name); });

} // namespace
