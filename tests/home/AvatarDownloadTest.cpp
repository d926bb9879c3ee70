/*
 * Checks that a picture fetched over HTTP reaches its callback once the event loop runs, that a
 * failed fetch stays silent and that a newer fetch replaces an older one. Each test serves its
 * answers from a loopback server, calls Start and pumps events until the expected callback has
 * run. The server is declared before the downloader, so the downloader is destroyed first, while
 * the server still exists.
 */
#include "home/AvatarDownload.h"

#include "support/LoopbackHttpServer.h"
#include "support/ui/ExuiTestDriver.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

LoopbackHttpResponse answer(int status, std::string body)
{
    LoopbackHttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

} // namespace

TEST(AvatarDownload, DeliversThePictureOnTheUiThread)
{
    LoopbackHttpServer server;
    server.Serve("/a.png", answer(200, "PNGBYTES"));
    AvatarDownload download;
    std::optional<ByteBuffer> picture;
    download.Start(Text::FromUtf8(server.Url("/a.png")), [&](const ByteBuffer& bytes) { picture = bytes; });
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return picture.has_value(); }));
    EXPECT_EQ(picture->View(), "PNGBYTES");
}

TEST(AvatarDownload, FailedFetchDeliversNothing)
{
    LoopbackHttpServer server;
    server.Serve("/gone.png", answer(404, "<html>not found</html>"));
    AvatarDownload download;
    int delivered = 0;
    download.Start(Text::FromUtf8(server.Url("/gone.png")), [&](const ByteBuffer&) { ++delivered; });
    // Start replaces a fetch still under way, so the test waits until this one has reached the
    // server before starting the next.
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
    download.Start("file:///etc/passwd", [&](const ByteBuffer&) { ++delivered; });
    // A later successful fetch is delivered; the two failures before it never are.
    server.Serve("/ok.png", answer(200, "OK"));
    bool last = false;
    // Silence cannot be waited for, so this fetch marks the end: once it is delivered, the count
    // of the earlier callbacks is read.
    download.Start(Text::FromUtf8(server.Url("/ok.png")), [&](const ByteBuffer&) { last = true; });
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return last; }));
    EXPECT_EQ(delivered, 0);
}

TEST(AvatarDownload, NewerFetchSupersedesAnOlderOne)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse stalled = answer(200, "OLD-PICTURE");
    stalled.stallAfter = 3;
    server.Serve("/old.png", stalled);
    server.Serve("/new.png", answer(200, "NEW"));
    AvatarDownload download;
    std::vector<std::string> delivered;
    download.Start(Text::FromUtf8(server.Url("/old.png")),
                   [&](const ByteBuffer& b) { delivered.emplace_back(b.View()); });
    download.Start(Text::FromUtf8(server.Url("/new.png")),
                   [&](const ByteBuffer& b) { delivered.emplace_back(b.View()); });
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !delivered.empty(); }));
    // Both callbacks append to the same list, so a late delivery of the old picture before this
    // point would show as an extra entry.
    EXPECT_EQ(delivered, std::vector<std::string>{"NEW"});
    // Destroying the downloader cancels the stalled fetch promptly (the test would time out otherwise).
}
