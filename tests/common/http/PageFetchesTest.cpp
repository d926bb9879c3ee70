/*
 * Runs page fetches against a loopback HTTP server and checks what each hands back. Start gets a
 * callback from an Outcome, which stores the result under a mutex and wakes the waiting test. The
 * first test reads results through Wait; the second cancels hanging fetches and checks that no
 * result came.
 */
#include "common/http/PageFetches.h"

#include "common/Text.h"
#include "support/LoopbackHttpServer.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

// What a fetch handed back, waited for.
class Outcome
{
public:
    PageFetches::Done Done()
    {
        // The callback keeps a pointer to this Outcome, so the Outcome must outlive any call to
        // it.
        return [this](bool ok, ByteBuffer body) {
            std::lock_guard lock(m_mutex);
            m_result = std::make_pair(ok, std::string(reinterpret_cast<const char*>(body.Data()), body.Size()));
            // Notified with the mutex held, so a waiter cannot return and destroy the condition
            // variable before this call is done.
            m_changed.notify_all();
        };
    }
    std::optional<std::pair<bool, std::string>> Wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers a result stored before the wait began as well as spurious wakeups;
        // after 10 s without one, the returned optional is empty.
        m_changed.wait_for(lock, 10s, [&] { return m_result.has_value(); });
        return m_result;
    }
    bool Arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_result.has_value();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::pair<bool, std::string>> m_result;
};

TEST(PageFetches, APageArrivesWholeOrCutAtTheBoundAndAnErrorAnswerFails)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse page;
    page.body = "<p>说明</p>";
    LoopbackHttpResponse large;
    large.body = std::string(100000, 'y');
    LoopbackHttpResponse missing;
    missing.status = 404;
    missing.body = "not here";
    server.Serve("/page", page);
    server.Serve("/large", large);
    server.Serve("/missing", missing);
    struct Case
    {
        const char* target;
        bool ok;
        std::string body;
    };
    // With the bound of 4096 bytes, the 100000-byte page still counts as a success but keeps its
    // first 4096; the 404 drops its "not here" text.
    const Case cases[] = {
        {"/page", true, page.body}, {"/large", true, std::string(4096, 'y')}, {"/missing", false, ""}};
    PageFetches fetches;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Outcome outcome;
        fetches.Start(Text::FromUtf8(server.Url(c.target)), 4096, HttpRequest::Timeouts{}, outcome.Done());
        const auto result = outcome.Wait();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->first, c.ok);
        EXPECT_EQ(result->second, c.body);
    }
}

// The program's end does not wait for a server that never answers, and no fetch runs on after it.
TEST(PageFetches, CancelAllStopsHangingFetchesPromptlyAndNothingStartsAfter)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse silent;
    silent.neverAnswer = true;
    server.Serve("/silent", silent);
    PageFetches fetches;
    Outcome first;
    Outcome second;
    fetches.Start(Text::FromUtf8(server.Url("/silent")), 4096, HttpRequest::Timeouts{}, first.Done());
    fetches.Start(Text::FromUtf8(server.Url("/silent")), 4096, HttpRequest::Timeouts{}, second.Done());
    // Both requests must have reached the server first, so that CancelAll meets fetches already
    // waiting for an answer.
    ASSERT_TRUE(server.WaitForRequests(2, 5s));
    EXPECT_EQ(fetches.Running(), 2u);

    const auto start = std::chrono::steady_clock::now();
    fetches.CancelAll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(fetches.Running(), 0u);
    // Arrived does not wait, so this shows that no callback had run by the time CancelAll
    // returned.
    EXPECT_FALSE(first.Arrived());
    EXPECT_FALSE(second.Arrived());

    Outcome late;
    fetches.Start(Text::FromUtf8(server.Url("/silent")), 4096, HttpRequest::Timeouts{}, late.Done());
    EXPECT_EQ(fetches.Running(), 0u);
    // Still the two requests from before the cancel: the late Start sent none.
    EXPECT_EQ(server.Requests().size(), 2u);
}

} // namespace
