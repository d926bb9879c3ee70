/*
 * Chooses items on the main navigation bar and compares the page shown, the selected item and the
 * requests that reach the server. The fixture gathers those requests by sending a version request
 * behind them as an end mark. One test runs logged out and expects no requests, the home page and
 * a notice; the other logs in and walks through the pages.
 */
#include "common/exui/Notification.h"
#include "common/exui/ToolBarEx.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "shell/MainWindow.h"
#include "support/ui/MainWindowFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The main navigation bar: nobody passes it before logging in, and each page it shows asks for what fills it.
class MainNavigationTest : public MainWindowFixture
{
protected:
    // The login flag is static and would outlive the test.
    void TearDown() override
    {
        LoginSession::loggedIn = 0;
        MainWindowFixture::TearDown();
    }

    int32_t currentPage() const { return window->CurrentPage(); }

    // Returns the whole list, so that a second item left selected by mistake shows up in the
    // comparison.
    std::vector<int32_t> selectedItems() const
    {
        std::vector<int32_t> selected;
        for (int32_t i = 0; i < window->mainNavBar.GetButtonCount(); ++i) {
            if (window->mainNavBar.GetButtonSelected(i)) {
                selected.push_back(i);
            }
        }
        return selected;
    }

    // The frames the server has received since `from`, by type.
    std::vector<std::string> typesSince(size_t from) const
    {
        std::vector<std::string> types;
        const std::vector<LoopbackServer::Frame> frames = server.Frames();
        for (size_t i = from; i < frames.size(); ++i) {
            types.push_back(TypeOfFrame(frames[i]));
        }
        return types;
    }

    // Sends a "version" request after the page's own and waits for it: every request the page sent has arrived.
    std::vector<std::string> requestsOfChoosing(int32_t item)
    {
        const size_t before = server.FrameCount();
        window->mainNavBar.ChooseButton(item);
        Request_version();
        // At least one frame is due, the version request itself, even when the page asks for
        // nothing.
        EXPECT_TRUE(server.WaitForFrameCount(before + 1));
        std::vector<std::string> types;
        for (;;) {
            types = typesSince(before);
            if (!types.empty() && types.back() == "version") {
                break;
            }
            // The mark has not come yet, so wait for one frame more than was seen. For item 0 the
            // list grows to outpatient_100, outpatient_101, version, and the first two are
            // returned.
            if (!server.WaitForFrameCount(before + types.size() + 1)) {
                ADD_FAILURE() << "no version reply after " << testing::PrintToString(types);
                return types;
            }
        }
        types.pop_back();
        return types;
    }
};

TEST_F(MainNavigationTest, BeforeLogInEveryItemLeavesTheHomePageWithTheNotice)
{
    openConnected();
    for (int32_t item : {1, 5, 8}) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(requestsOfChoosing(item).empty());
        EXPECT_EQ(currentPage(), 0);
        EXPECT_EQ(selectedItems(), std::vector<int32_t>{0});
        // Asserted, not expected, because back() on an empty list is undefined.
        ASSERT_FALSE(Notification::Open().empty());
        EXPECT_EQ(Notification::Open().back().text, Text("请先登录账号"));
    }
}

TEST_F(MainNavigationTest, EachPageIsShownAloneWithItsFirstRequests)
{
    openConnected();
    LoginSession::loggedIn = 1;
    struct Case
    {
        int32_t item;
        std::vector<std::string> requests;
    };
    const std::vector<Case> cases = {
        {1, {"outpatient_1001"}},
        {2, {"outpatient_2000"}},
        {3, {"outpatient_3000"}},
        {5, {}},
        {0, {"outpatient_100", "outpatient_101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The order of the requests counts as well as their types. For item 5 an empty list means
        // that the version request came first, not that a wait ran out.
        EXPECT_EQ(requestsOfChoosing(c.item), c.requests);
        EXPECT_EQ(currentPage(), c.item);
        EXPECT_EQ(selectedItems(), std::vector<int32_t>{c.item});
    }
}

} // namespace
