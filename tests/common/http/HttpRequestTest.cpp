/*
 * Runs HTTP transfers against a server on the loopback interface and checks how each one ends. A
 * typical test registers a response under a path, builds a request for that address, configures it
 * and calls Perform, which returns once the transfer is over. The result keeps the error, the
 * response head and the body apart, so a transfer can complete without being a success. What was
 * really sent is read from the requests the server recorded. Tests for refused addresses and
 * headers start no server.
 */
#include "common/http/HttpRequest.h"

#include "common/Text.h"
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

HttpRequest requestFor(const std::string& url)
{
    return HttpRequest(Text::FromUtf8(url));
}

// Uses the steady clock, so a change of the system time cannot upset the time bounds.
std::chrono::milliseconds elapsedSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

TEST(HttpRequest, GetCollectsTheBodyAndSendsTheHeaderLinesInOrder)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse response;
    // The control bytes show that the body is handed over byte for byte.
    response.body = "hello \x01\x02 world";
    response.headers = {"X-Kind: test"};
    server.Serve("/file.bin", response);

    HttpRequest request = requestFor(server.Url("/file.bin"));
    request.SetHeaders({"User-Agent: Agent/1.0", "Accept: */*", "Accept-Language: zh-CN,zh;q=0.9"});
    const HttpResult result = request.Perform();

    ASSERT_TRUE(result.Succeeded()) << result.reason;
    EXPECT_EQ(result.head.status, 200);
    EXPECT_EQ(result.body.View(), response.body);
    // Header names are looked up without regard to case: the server sent X-Kind.
    EXPECT_EQ(result.head.Header("x-kind"), "test");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "GET /file.bin HTTP/1.1");
    std::vector<std::string> names;
    for (const auto& [name, value] : requests[0].headers)
        names.push_back(name);
    // The order is checked from User-Agent onwards, because other headers may stand before it.
    const auto userAgent = std::find(names.begin(), names.end(), "User-Agent");
    ASSERT_NE(userAgent, names.end());
    // Both names read below have to exist, so userAgent + 2 may be the last element at most.
    ASSERT_LE(userAgent + 2, names.end() - 1);
    EXPECT_EQ(*(userAgent + 1), "Accept");
    EXPECT_EQ(*(userAgent + 2), "Accept-Language");
    EXPECT_EQ(requests[0].Header("Accept-Language"), "zh-CN,zh;q=0.9");
    EXPECT_FALSE(requests[0].Header("Range").has_value());
}

TEST(HttpRequest, AnErrorStatusCompletesTheTransferButIsNotASuccess)
{
    // A completed transfer only means that the whole answer arrived; success also depends on the
    // status. The 302 is reported like the two errors, as the final status.
    for (const int status : {404, 500, 302}) {
        SCOPED_TRACE(status);
        LoopbackHttpServer server;
        LoopbackHttpResponse response;
        response.status = status;
        response.body = "<html>error page</html>";
        server.Serve("/x", response);

        const HttpResult result = requestFor(server.Url("/x")).Perform();
        EXPECT_TRUE(result.TransferCompleted()) << result.reason;
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.head.status, status);
    }
}

TEST(HttpRequest, ARefusedResponseHeadDeliversNoBody)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse response;
    response.status = 404;
    // Long enough that a body let through would show up in the written count.
    response.body = std::string(100000, 'e');
    server.Serve("/x", response);

    HttpRequest request = requestFor(server.Url("/x"));
    long seenStatus = 0;
    size_t written = 0;
    // Called with the head before any of the body is delivered. Returning false ends the transfer
    // with Refused, while the result still keeps the head.
    request.SetResponseCallback([&](const HttpResponseHead& head) {
        seenStatus = head.status;
        return head.status == 200;
    });
    request.SetWriteCallback([&](const uint8_t*, size_t size) {
        written += size;
        return true;
    });
    const HttpResult result = request.Perform();

    EXPECT_EQ(result.error, HttpError::Refused);
    EXPECT_EQ(seenStatus, 404);
    EXPECT_EQ(result.head.status, 404);
    EXPECT_EQ(written, 0u);
}

TEST(HttpRequest, PostSendsItsBodyAndStreamsTheAnswerAsItArrives)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse response;
    response.headers = {"Content-Type: text/event-stream"};
    response.chunks = {"data: {\"a\":1}\n\n", "data: {\"a\":2}\n\n", "data: [DONE]\n\n"};
    server.Serve("/v1/chat", response);

    HttpRequest request = requestFor(server.Url("/v1/chat"));
    request.SetMethod(HttpRequest::Method::Post);
    request.SetHeaders({"Authorization: Bearer k", "Content-Type: application/json"});
    // Non-ASCII text and a trailing line break must reach the server unchanged.
    const std::string body = "{\"q\":\"问题\"}\r\n";
    request.SetPostBody(body);
    std::string streamed;
    int pieces = 0;
    // With a write callback set, the body goes there piece by piece and result.body stays empty.
    request.SetWriteCallback([&](const uint8_t* data, size_t size) {
        streamed.append(reinterpret_cast<const char*>(data), size);
        ++pieces;
        return true;
    });
    const HttpResult result = request.Perform();

    ASSERT_TRUE(result.Succeeded()) << result.reason;
    EXPECT_EQ(streamed, "data: {\"a\":1}\n\ndata: {\"a\":2}\n\ndata: [DONE]\n\n");
    // The network may join or split the three chunks, so only the joined text and a minimum of one
    // piece are certain.
    EXPECT_GE(pieces, 1);
    EXPECT_TRUE(result.body.IsEmpty());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
}

TEST(HttpRequest, ARangeAsksForPartOfTheResource)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse response;
    response.body = "0123456789";
    response.honourRange = true;
    server.Serve("/f", response);

    HttpRequest request = requestFor(server.Url("/f"));
    // The end lies far past the resource of 10 bytes, so the answer stops at its last byte: bytes
    // 4 to 9, six in all. Status 206 counts as a success, and the "bytes=" prefix is added by the
    // request.
    request.SetRange("4-104857600");
    const HttpResult result = request.Perform();

    ASSERT_TRUE(result.Succeeded()) << result.reason;
    EXPECT_EQ(result.head.status, 206);
    EXPECT_EQ(result.body.View(), "456789");
    EXPECT_EQ(result.head.Header("Content-Range"), "bytes 4-9/10");
    EXPECT_EQ(server.Requests().at(0).Header("Range"), "bytes=4-104857600");
}

TEST(HttpRequest, ABodyPastTheSizeBoundFails)
{
    struct Case
    {
        const char* name;
        bool chunked;
    };
    // An announced body of 1200 bytes gives its length away in the head. A chunked one does not,
    // so there the bound of 1000 is only passed while receiving, when the second chunk brings 600
    // to 1200.
    for (const Case& c : {Case{"announced", false}, Case{"chunked", true}}) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        LoopbackHttpResponse response;
        if (c.chunked)
            response.chunks = {std::string(600, 'a'), std::string(600, 'b')};
        else
            response.body = std::string(1200, 'a');
        server.Serve("/big", response);

        HttpRequest request = requestFor(server.Url("/big"));
        request.SetMaxBodySize(1000);
        const HttpResult result = request.Perform();
        EXPECT_EQ(result.error, HttpError::TooLarge);
        EXPECT_FALSE(result.Succeeded());
        // Whatever was collected before the failure stays within the bound.
        EXPECT_LE(result.body.Size(), 1000u);
    }
}

TEST(HttpRequest, ABodyCutShortOfItsLengthIsIncomplete)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse response;
    response.body = std::string(50000, 'x');
    // The connection closes after 20000 of the 50000 bytes, which must not pass for a short but
    // whole body.
    response.closeAfter = 20000;
    server.Serve("/cut", response);

    const HttpResult result = requestFor(server.Url("/cut")).Perform();
    EXPECT_EQ(result.error, HttpError::Incomplete);
    EXPECT_FALSE(result.Succeeded());
}

TEST(HttpRequest, OnlyHttpAndHttpsAddressesAreUsed)
{
    // Covers other schemes, an empty address, a missing host and a missing scheme. Status 0 means
    // that no response head was received.
    for (const char* url : {"ftp://127.0.0.1/x",
                            "file:///etc/passwd",
                            "gopher://127.0.0.1/",
                            "",
                            "http:///x",
                            "127.0.0.1/x",
                            "javascript:alert(1)",
                            "smb://host/share"}) {
        SCOPED_TRACE(url);
        const HttpResult result = requestFor(url).Perform();
        EXPECT_EQ(result.error, HttpError::BadUrl);
        EXPECT_EQ(result.head.status, 0);
    }
    // The scheme is matched without regard to case.
    EXPECT_TRUE(HttpRequest::IsHttpUrl("HTTPS://example.com/a"));
    EXPECT_TRUE(HttpRequest::IsHttpUrl("http://127.0.0.1:8080"));
}

TEST(HttpRequest, AHeaderLineWithALineBreakIsRefused)
{
    HttpRequest request = requestFor("http://127.0.0.1:9/x");
    // Sent as it is, this value would end its own line and add a second header. The whole request
    // is refused for it, and with BadHeader rather than a network error, as no server was set up
    // here.
    request.SetHeaders({"X-A: 1\r\nX-Injected: 2"});
    EXPECT_EQ(request.Perform().error, HttpError::BadHeader);
}

TEST(HttpRequest, UrlsAreSentAsPercentEncodedUtf8)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    // Bytes outside the allowed set become %XX, so the first character of the file name turns into
    // %E5%9B%BE. An escape already there, such as %2F, is not encoded twice, while a % without two
    // hex digits becomes %25. Encoded line breaks cannot end the request line, and the separators
    // ? & = # stay as they are.
    const Case cases[] = {
        {"http://h/图片 1.png", "http://h/%E5%9B%BE%E7%89%87%201.png"},
        {"http://h/a%2Fb?x=1&y=2#f", "http://h/a%2Fb?x=1&y=2#f"},
        {"http://h/50%", "http://h/50%25"},
        {"http://h/a|b\"c", "http://h/a%7Cb%22c"},
        {"http://h/a\r\nHost: evil", "http://h/a%0D%0AHost:%20evil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(HttpRequest::EncodeUrl(Text::FromUtf8(c.input)), c.expected);
    }
}

TEST(HttpRequest, AChineseTargetReachesTheServerEncoded)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse response;
    response.body = "img";
    // Registered under the encoded path, so the request only finds it if the client encodes the
    // address in the same way.
    server.Serve("/%E5%9B%BE.png", response);

    const HttpResult result = requestFor(server.Url("/图.png")).Perform();
    EXPECT_TRUE(result.Succeeded()) << result.reason;
    EXPECT_EQ(result.body.View(), "img");
}

TEST(HttpRequest, TimeOutsBoundAServerThatDoesNotAnswer)
{
    struct Case
    {
        const char* name;
        LoopbackHttpResponse response;
        HttpRequest::Timeouts timeouts;
    };
    LoopbackHttpResponse silent;
    silent.neverAnswer = true;
    LoopbackHttpResponse stalled;
    stalled.body = std::string(10000, 's');
    stalled.stallAfter = 100;
    // In each case one limit is short enough to strike. The silent server runs into the total
    // limit of 400 ms; the stalled one sends 100 of its 10000 bytes and then runs into the limit
    // of 1000 ms without data, long before its total of 60 s.
    const Case cases[] = {
        {"total", silent, {5000ms, 30000ms, 400ms}},
        {"stall", stalled, {5000ms, 1000ms, 60000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        server.Serve("/slow", c.response);
        HttpRequest request = requestFor(server.Url("/slow"));
        request.SetTimeouts(c.timeouts);
        const auto start = std::chrono::steady_clock::now();
        const HttpResult result = request.Perform();
        EXPECT_EQ(result.error, HttpError::TimedOut);
        // Well below the 30 s and 60 s of the longer limits, so ending in time shows that the
        // short one worked.
        EXPECT_LT(elapsedSince(start), 5000ms);
    }
}

TEST(HttpRequest, TheProgressCallbackCancelsPromptly)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse silent;
    silent.neverAnswer = true;
    server.Serve("/wait", silent);

    // Atomic because the canceller thread sets it while the progress callback reads it during
    // Perform.
    std::atomic<bool> cancel = false;
    HttpRequest request = requestFor(server.Url("/wait"));
    // Returning false cancels the transfer; the callback has to be called even while no data
    // arrives, as the server never answers.
    request.SetProgressCallback([&](int64_t, int64_t) { return !cancel.load(); });
    std::thread canceller([&] {
        // Waits for the request to reach the server, so the cancel hits a transfer under way.
        // After 10 s it cancels anyway, which keeps Perform from hanging on.
        server.WaitForRequests(1, 10s);
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const HttpResult result = request.Perform();
    // The thread uses the server and the flag by reference, so it must end before they go out of
    // scope.
    canceller.join();
    EXPECT_EQ(result.error, HttpError::Cancelled);
    EXPECT_LT(elapsedSince(start), 5000ms);
}

TEST(HttpRequest, AWriteCallbackThatRefusesStopsTheTransfer)
{
    LoopbackHttpServer server;
    LoopbackHttpResponse response;
    response.body = "abc";
    server.Serve("/w", response);

    HttpRequest request = requestFor(server.Url("/w"));
    // A refusal by the write callback has its own error, distinct from Refused for the head and
    // Cancelled for the progress callback.
    request.SetWriteCallback([](const uint8_t*, size_t) { return false; });
    EXPECT_EQ(request.Perform().error, HttpError::WriteFailed);
}

TEST(HttpRequest, ARefusedConnectionIsANetworkFailure)
{
    // A bound socket that does not listen makes the system refuse connections to its port.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system pick a free one at bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Reads back the port that was picked; it is in network byte order, hence the ntohs below.
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

    const HttpResult result = requestFor("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/").Perform();
    // Closed only after the request, so that no other process can take the port and answer in the
    // meantime.
    close(holder);
    EXPECT_EQ(result.error, HttpError::Network);
    EXPECT_EQ(result.head.status, 0);
    // A failure without any response still has to explain itself in words.
    EXPECT_FALSE(result.reason.empty());
}
