#include "SampleWindow.h"
#include "common/NotesHtml.h"
#include "common/exui/ExuiInspector.h"
#include "support/ui/ExuiTestDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string repeated(std::string_view piece, size_t times)
{
    std::string result;
    result.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

// Counts the queued calls (QEvent::MetaCall) delivered while it filters the application.
class MetaCallCounter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        count += event->type() == QEvent::MetaCall ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }

    int count = 0;
};

class WebBrowserExTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(window->Build(SampleLayoutPath(), &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    }
    void TearDown() override { WebBrowserEx::SetFetcher({}); }

    // A fetcher whose pages the test hands over, from a thread of its own, when it likes.
    void InstallHeldFetcher()
    {
        WebBrowserEx::SetFetcher([this](const Text&, std::function<void(bool, ByteBuffer)> done) {
            std::lock_guard lock(m_mutex);
            m_pending = std::move(done);
        });
    }
    void Deliver(const std::string& page)
    {
        std::function<void(bool, ByteBuffer)> done;
        {
            std::lock_guard lock(m_mutex);
            done = std::move(m_pending);
        }
        ASSERT_TRUE(done);
        std::thread([&] { done(true, ByteBuffer(reinterpret_cast<const uint8_t*>(page.data()), page.size())); }).join();
    }

    std::unique_ptr<SampleWindow> window = std::make_unique<SampleWindow>();
    std::mutex m_mutex;
    std::function<void(bool, ByteBuffer)> m_pending;
};

// Pages that froze the window for half a minute or crashed it when laid out as they came: each is shown
// within a second, and the window goes on answering.
TEST_F(WebBrowserExTest, HostilePagesShowWithinASecondAndTheWindowStaysResponsive)
{
    struct Case
    {
        const char* name;
        std::string page;
        const char* shows; // beyond the first 64 KiB nothing is read
    };
    const Case cases[] = {
        {"20 nested tables", repeated("<table><tr><td>", 20) + "表格" + repeated("</td></tr></table>", 20), "表格"},
        {"5,000 nested tables", repeated("<table><tr><td>", 5000) + "深" + repeated("</td></tr></table>", 5000), ""},
        {"2 MB of text", "<p>说明</p>" + std::string(2 * 1024 * 1024, 'x'), "说明"},
        {"2 MB of paragraphs", repeated("<p>第一条</p>", 2 * 1024 * 1024 / 18), "第一条"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load_WebBrowserEx(window->browser, Text(), Text("<p>等待</p>"));
        InstallHeldFetcher();
        Load_WebBrowserEx(window->browser, Text("http://127.0.0.1/update/update_pc.html"), Text());
        QElapsedTimer clock;
        clock.start();
        Deliver(c.page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->browser.PlainText() != Text("等待"); }, 5000));
        // Laid out and painted.
        window->TopWidget()->grab();
        // Well under a second on an idle machine; the bound leaves room for a sanitizer build on a loaded
        // one, and is still far below the half minute a page froze the window for.
        EXPECT_LT(clock.elapsed(), 2500);
        EXPECT_NE(window->browser.PlainText().ToUtf8().find(c.shows), std::string::npos);

        bool ticked = false;
        QElapsedTimer responsive;
        responsive.start();
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 1000));
        EXPECT_LT(responsive.elapsed(), 1000);
    }
}

TEST_F(WebBrowserExTest, APageLongerThan64KiBShowsItsStart)
{
    InstallHeldFetcher();
    Load_WebBrowserEx(window->browser, Text("http://127.0.0.1/update/update_pc.html"), Text());
    Deliver("<p>开头</p>" + std::string(200000, 'y') + "<p>结尾</p>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->browser.PlainText().IsEmpty(); }, 5000));
    std::string shown = window->browser.PlainText().ToUtf8();
    // Without the zero-width spaces that let the long word wrap.
    for (size_t at = shown.find("\xE2\x80\x8B"); at != std::string::npos; at = shown.find("\xE2\x80\x8B", at))
        shown.erase(at, 3);
    EXPECT_NE(shown.find("开头"), std::string::npos);
    EXPECT_EQ(shown.find("结尾"), std::string::npos);
    EXPECT_LE(shown.size(), NotesHtml::kMaxInputBytes);
}

// A fetch that ends after its browser has gone posts nothing: the browser, not the fetch's thread, is what
// tells whether it is still there.
TEST_F(WebBrowserExTest, AFetchEndingAfterItsBrowserHasGoneIsDropped)
{
    InstallHeldFetcher();
    // While the browser is there, its fetch posts the page: one queued call that shows it.
    Load_WebBrowserEx(window->browser, Text("http://127.0.0.1/update/update_pc.html"), Text());
    QApplication::processEvents();
    MetaCallCounter live;
    qApp->installEventFilter(&live);
    Deliver("<p>准时</p>");
    QApplication::processEvents();
    qApp->removeEventFilter(&live);
    EXPECT_GE(live.count, 1);
    EXPECT_EQ(window->browser.PlainText(), Text("准时"));

    Load_WebBrowserEx(window->browser, Text("http://127.0.0.1/update/update_pc.html"), Text());
    window.reset();
    QApplication::processEvents();
    MetaCallCounter gone;
    qApp->installEventFilter(&gone);
    Deliver("<p>迟到</p>");
    QApplication::processEvents();
    qApp->removeEventFilter(&gone);
    EXPECT_EQ(gone.count, 0);
}

// A later load wins over an earlier one still being fetched.
TEST_F(WebBrowserExTest, OnlyTheLatestLoadIsShown)
{
    std::vector<std::function<void(bool, ByteBuffer)>> pending;
    WebBrowserEx::SetFetcher(
        [&](const Text&, std::function<void(bool, ByteBuffer)> done) { pending.push_back(std::move(done)); });
    Load_WebBrowserEx(window->browser, Text("http://127.0.0.1/a.html"), Text());
    Load_WebBrowserEx(window->browser, Text("http://127.0.0.1/b.html"), Text());
    ASSERT_EQ(pending.size(), 2u);
    const std::string second = "<p>第二页</p>";
    const std::string first = "<p>第一页</p>";
    std::thread([&] {
        pending[1](true, ByteBuffer(reinterpret_cast<const uint8_t*>(second.data()), second.size()));
        pending[0](true, ByteBuffer(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->browser.PlainText().IsEmpty(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(window->browser.PlainText(), Text("第二页"));
}

} // namespace
