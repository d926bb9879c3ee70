/*
 * Runs AiChatClient against a loopback TLS server and checks the request it posts, the pieces and
 * the reply it raises, and how an answer ends when it stalls, is cut, refused, cancelled or
 * abandoned. The fixture makes the certificates, starts the server with them and gives the client
 * the matching authority file. A request test sets the server's response, binds the Recorder,
 * asks, and waits for the reply, because the events arrive on the client's worker thread. The last
 * test needs no server: it writes ini files and checks which hosts and keys AiServiceConfig
 * accepts.
 */
#include "common/ai/AiChatClient.h"

#include "common/IniFile.h"
#include "common/platform/ProgramFolder.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"
#include "support/TestTls.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Also serves as the good key in the AiServiceConfig cases, so it must hold no blank: a key with
// one is refused there.
constexpr const char* kKey = "sk-0123456789abcdef0123456789abcdef";

// One server-sent event with a single delta member, closed by the blank line. The text goes in
// unescaped, so it must hold no quote, backslash or line break.
std::string chunkOf(const char* member, const std::string& text)
{
    return std::string("data: {\"choices\":[{\"delta\":{\"") + member + "\":\"" + text + "\"}}]}\n\n";
}

// What the client raised, from its worker thread.
class Recorder
{
public:
    // Call this before AskAsync, or early events are lost. The handlers keep a pointer to this
    // recorder, so it must outlive the client; the tests hold it in the fixture and the client in
    // a local that goes first.
    void Bind(AiChatClient& client)
    {
        client.BindStreamEvent([this](const ChatStreamPiece& piece) {
            const std::lock_guard lock(m_mutex);
            // Both handlers check that no reply is there yet, which makes the reply the last event
            // of a question and a single one.
            EXPECT_FALSE(m_reply) << "a piece after the reply";
            m_pieces.push_back(piece);
            // Both waits share this condition variable but test different things, so each event
            // wakes all waiters and each looks at its own condition again.
            m_changed.notify_all();
        });
        client.BindReplyEvent([this](const AiChatReply& reply) {
            const std::lock_guard lock(m_mutex);
            EXPECT_FALSE(m_reply) << "a second reply";
            m_reply = reply;
            m_changed.notify_all();
        });
    }
    // Returns a copy of the reply, or nothing if the limit passes. The condition is tested before
    // waiting, so a reply that came earlier is not missed, and a limit of zero asks whether it is
    // already there.
    std::optional<AiChatReply> WaitForReply(std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [&] { return m_reply.has_value(); });
        return m_reply;
    }
    // True as soon as at least count pieces have come, false if the limit passes first.
    bool WaitForPieces(size_t count, std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_pieces.size() >= count; });
    }
    // A copy, so the caller can go through the pieces without the lock while the worker thread may
    // still add some.
    std::vector<ChatStreamPiece> Pieces()
    {
        const std::lock_guard lock(m_mutex);
        return m_pieces;
    }
    // Needed between two questions on one recorder. A reply left over would make the next
    // WaitForReply return at once with the old answer, and the handlers would report a second
    // reply.
    void Reset()
    {
        const std::lock_guard lock(m_mutex);
        m_pieces.clear();
        m_reply.reset();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ChatStreamPiece> m_pieces;
    std::optional<AiChatReply> m_reply;
};

class AiChatClientTest : public testing::Test
{
protected:
    AiChatClientTest()
        : certificates(MakeTestCertificates())
        , server(LoopbackTls{certificates.serverCertificatePem, certificates.serverKeyPem})
    {
        folder.WriteBytes("ca.pem", certificates.authorityPem);
        // The authority that signed the server's certificate; without it as the trusted file the
        // client would turn the server away.
        options.caFile = (folder.Path() / "ca.pem").string();
        options.timeouts.connect = 5000ms;
        // Short, because two cases wait for this limit to run out. It must stay well below the 10
        // seconds WaitForReply allows, or those cases would see no reply at all.
        options.timeouts.stall = 1000ms;
    }

    // Host and port without a scheme or a path, the form that AiServiceConfig accepts.
    AiServiceConfig service() const { return {"127.0.0.1:" + std::to_string(server.Port()), kKey}; }

    // The chunks are written one after the other, so a test decides where the stream is cut.
    void serveStream(std::vector<std::string> chunks)
    {
        LoopbackHttpResponse response;
        response.headers = {"Content-Type: text/event-stream"};
        response.chunks = std::move(chunks);
        server.Serve(AiChatClient::kPath, response);
    }

    TempFolder folder;
    // Must stay declared before the server: members are built in this order, and the server takes
    // its certificate and key from here.
    TestCertificates certificates;
    LoopbackHttpServer server;
    AiChatClient::Options options;
    Recorder recorder;
};

} // namespace

TEST_F(AiChatClientTest, PostsTheHeadersInOrderAndTheBodyBytes)
{
    serveStream({"data: [DONE]\n\n"});
    AiChatClient client(service(), options);
    recorder.Bind(client);
    // OneLineQuestion turns the CR LF pair into one full stop, so the expected body holds no line
    // break. The quotes and the backslash pass through and are escaped for JSON.
    const Text question = OneLineQuestion(Text::FromUtf8("他说\"头痛\"\\发热\r\n已两天"));
    ASSERT_TRUE(client.AskAsync(question, "deepseek-r1-distill-qwen-7b"));
    // With the reply in hand, the server has received the request, and its list can be read.
    ASSERT_TRUE(recorder.WaitForReply());

    const std::vector<LoopbackHttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const LoopbackHttpRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/compatible-mode/v1/chat/completions");
    // Gives the end iterator when the name is missing, hence the ASSERT_NE lines before anything
    // is dereferenced. Names are compared with their exact case.
    const auto position = [&](const char* name) {
        return std::find_if(
            request.headers.begin(), request.headers.end(), [&](const auto& header) { return header.first == name; });
    };
    ASSERT_NE(position("Authorization"), request.headers.end());
    ASSERT_NE(position("Content-Type"), request.headers.end());
    // Both iterators point into the same list, so the smaller one is the header that was sent
    // first.
    EXPECT_LT(position("Authorization"), position("Content-Type"));
    EXPECT_EQ(position("Authorization")->second, std::string("Bearer ") + kKey);
    EXPECT_EQ(position("Content-Type")->second, "application/json");
    EXPECT_EQ(
        request.body,
        "{\"model\":\"deepseek-r1-distill-qwen-7b\",\"messages\":[{\"role\":\"user\",\"content\":"
        "\"他说\\\"头痛\\\"\\\\发热。已两天\"}],\"stream\":true,\"stream_options\":{\"include_usage\":true}}\r\n");
}

TEST_F(AiChatClientTest, StreamsReasoningThenContentInOrderWithPiecesSplitAcrossWrites)
{
    const std::string stream = chunkOf("reasoning_content", "患者头痛，") + chunkOf("reasoning_content", "考虑风寒。")
                               + chunkOf("content", "建议：") + chunkOf("content", "桂枝汤加减。")
                               + "data: {\"choices\":[],\"usage\":{\"total_tokens\":9}}\n\ndata: [DONE]\n\n";
    // Writes cut inside "data:", inside the JSON and inside a three-byte character.
    const std::vector<size_t> cuts = {3, 40, 71, 72, 150, 200, stream.size() - 4};
    std::vector<std::string> writes;
    size_t from = 0;
    // The cuts must ascend and lie inside the stream, or cut - from would wrap round. Seven cuts
    // make eight writes, and the last one holds only "E]" and the two line breaks.
    for (const size_t cut : cuts) {
        writes.push_back(stream.substr(from, cut - from));
        from = cut;
    }
    writes.push_back(stream.substr(from));
    serveStream(writes);

    AiChatClient client(service(), options);
    recorder.Bind(client);
    ASSERT_TRUE(client.AskAsync("头痛怎么办", "deepseek-r1"));
    const std::optional<AiChatReply> reply = recorder.WaitForReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->outcome, AiChatReply::Outcome::Completed);
    EXPECT_EQ(reply->status, 200);
    // Reasoning and content are joined in the order they came. The line break of the closing piece
    // is not part of it.
    EXPECT_EQ(reply->content.ToUtf8(), "患者头痛，考虑风寒。建议：桂枝汤加减。");
    // The chunk with empty choices gives no piece; the end marker gives the closing one, whose
    // flag is true.
    EXPECT_EQ(
        recorder.Pieces(),
        (std::vector<ChatStreamPiece>{
            {"患者头痛，", false}, {"考虑风寒。", false}, {"建议：", false}, {"桂枝汤加减。", false}, {"\r\n", true}}));
    // Read without any further wait: the client must be free by the time a waiter sees the reply.
    EXPECT_FALSE(client.Busy());
}

// One way an answer can end. A status of 0 means that no response arrived. The piece count covers
// the text raised before the end; a closing piece would make it one higher.
struct EndCase
{
    const char* name;
    LoopbackHttpResponse response;
    AiChatReply::Outcome outcome;
    long status;
    size_t pieces;
};

TEST_F(AiChatClientTest, HowAnAnswerEnds)
{
    const std::string first = chunkOf("content", "一");
    const std::string stream = first + chunkOf("content", "二") + "data: [DONE]\n\n";
    std::vector<EndCase> cases;
    {
        LoopbackHttpResponse stalled;
        stalled.omitContentLength = true;
        stalled.body = stream;
        // The server sends exactly the first event and then goes quiet with the connection open,
        // so the client's stall limit has to end the answer.
        stalled.stallAfter = first.size();
        cases.push_back({"stalled after a piece", stalled, AiChatReply::Outcome::Stalled, 200, 1});
    }
    {
        LoopbackHttpResponse cut;
        // Without a Content-Length no byte count can show that the body is short; the missing end
        // marker has to tell.
        cut.omitContentLength = true;
        cut.body = stream;
        cut.closeAfter = first.size();
        cases.push_back({"closed before the end marker", cut, AiChatReply::Outcome::Cut, 200, 1});
    }
    {
        LoopbackHttpResponse refused;
        refused.status = 404;
        refused.body = "{\"error\":{\"message\":\"no such model\"}}";
        // The error body is JSON, but its text is not raised as a piece. The caller gets the
        // status instead.
        cases.push_back({"refused", refused, AiChatReply::Outcome::Refused, 404, 0});
    }
    {
        LoopbackHttpResponse silent;
        silent.neverAnswer = true;
        // The outcome is the same as for a stall in mid-answer; status 0 and the lack of pieces
        // tell the two apart.
        cases.push_back({"never answered", silent, AiChatReply::Outcome::Stalled, 0, 0});
    }
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Reset();
        server.Serve(AiChatClient::kPath, c.response);
        // Built anew for each case and destroyed at the end of the pass, so no late event of the
        // previous client can reach the recorder after Reset.
        AiChatClient client(service(), options);
        recorder.Bind(client);
        ASSERT_TRUE(client.AskAsync("问", "deepseek-v3"));
        const std::optional<AiChatReply> reply = recorder.WaitForReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->outcome, c.outcome);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(recorder.Pieces().size(), c.pieces);
    }
}

// A service that ignores "stream" answers with one JSON object: no piece is raised, and the reply carries the
// whole answer, reasoning first, marked as not streamed. A JSON body that holds no answer, or one cut short, is
// reported as cut.
TEST_F(AiChatClientTest, AWholeAnswerThatDidNotStreamComesWithTheReply)
{
    const std::string answer = R"({"id":"c1","object":"chat.completion","choices":[{"index":0,"message":)"
                               R"({"role":"assistant","reasoning_content":"风寒表证，","content":"可用桂枝汤。"},)"
                               R"("finish_reason":"stop"}],"usage":{"total_tokens":9}})";
    struct Case
    {
        const char* name;
        std::string contentType;
        std::string body;
        std::optional<size_t> closeAfter;
        AiChatReply::Outcome outcome;
        const char* content;
    };
    // The second case shows that neither the case of the header name and media type nor a charset
    // behind them matters. In the last one the connection closes at half the body, which leaves
    // JSON that cannot be read.
    const Case cases[] = {
        {"whole",
         "Content-Type: application/json",
         answer,
         std::nullopt,
         AiChatReply::Outcome::Completed,
         "风寒表证，可用桂枝汤。"},
        {"with a charset",
         "content-type: Application/JSON; charset=utf-8",
         answer,
         std::nullopt,
         AiChatReply::Outcome::Completed,
         "风寒表证，可用桂枝汤。"},
        {"no answer in it",
         "Content-Type: application/json",
         R"({"choices":[]})",
         std::nullopt,
         AiChatReply::Outcome::Cut,
         ""},
        {"cut short", "Content-Type: application/json", answer, answer.size() / 2, AiChatReply::Outcome::Cut, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Reset();
        LoopbackHttpResponse response;
        response.headers = {c.contentType};
        response.body = c.body;
        response.closeAfter = c.closeAfter;
        server.Serve(AiChatClient::kPath, response);
        AiChatClient client(service(), options);
        recorder.Bind(client);
        ASSERT_TRUE(client.AskAsync("恶风汗出", "deepseek-v3"));
        const std::optional<AiChatReply> reply = recorder.WaitForReply();
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->streamed);
        EXPECT_EQ(reply->outcome, c.outcome);
        // The status stays 200 even when the outcome is Cut, so it does not tell by itself whether
        // there is an answer.
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->content.ToUtf8(), c.content);
        // The role is filled in only with a completed answer, like the content.
        EXPECT_EQ(reply->role.ToUtf8(), c.outcome == AiChatReply::Outcome::Completed ? "assistant" : "");
        EXPECT_TRUE(recorder.Pieces().empty());
    }
}

TEST_F(AiChatClientTest, AServerThatTheTrustedAuthorityDidNotSignIsNotAsked)
{
    serveStream({"data: [DONE]\n\n"});
    // A second call makes another authority, one that did not sign the certificate the running
    // server uses, so the TLS handshake must fail.
    folder.WriteBytes("other.pem", MakeTestCertificates().authorityPem);
    options.caFile = (folder.Path() / "other.pem").string();
    AiChatClient client(service(), options);
    recorder.Bind(client);
    ASSERT_TRUE(client.AskAsync("问", "deepseek-v3"));
    const std::optional<AiChatReply> reply = recorder.WaitForReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->outcome, AiChatReply::Outcome::Unreachable);
    EXPECT_EQ(reply->status, 0);
    // No recorded request means that neither the question nor the key was sent.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AiChatClientTest, OneQuestionAtATimeAndCancelEndsIt)
{
    LoopbackHttpResponse stalled;
    stalled.omitContentLength = true;
    stalled.body = chunkOf("content", "一");
    // The stall point is the full length of the body: the piece arrives, then nothing more, and
    // the connection stays open.
    stalled.stallAfter = stalled.body.size();
    server.Serve(AiChatClient::kPath, stalled);
    // Far longer than the waits of this test, so only Cancel can end the answer in time.
    options.timeouts.stall = 60s;
    AiChatClient client(service(), options);
    recorder.Bind(client);
    ASSERT_TRUE(client.AskAsync("第一问", "deepseek-v3"));
    // Makes sure that Cancel meets an answer already under way, not a connection still being set
    // up.
    ASSERT_TRUE(recorder.WaitForPieces(1));
    EXPECT_TRUE(client.Busy());
    // The second question is turned down, not queued: the server still counts one request after
    // the cancel.
    EXPECT_FALSE(client.AskAsync("第二问", "deepseek-v3"));

    const auto start = std::chrono::steady_clock::now();
    client.Cancel();
    const std::optional<AiChatReply> reply = recorder.WaitForReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->outcome, AiChatReply::Outcome::Cancelled);
    // Five seconds against a stall limit of sixty: passing shows that Cancel ended the answer, not
    // the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(server.Requests().size(), 1u);

    // Free again: the next question is sent.
    recorder.Reset();
    serveStream({chunkOf("content", "二"), "data: [DONE]\n\n"});
    ASSERT_TRUE(client.AskAsync("第二问", "deepseek-v3"));
    ASSERT_TRUE(recorder.WaitForReply());
    EXPECT_EQ(recorder.Pieces().front(), (ChatStreamPiece{"二", false}));
}

TEST_F(AiChatClientTest, DestroyingTheClientDuringAnAnswerEndsItWithoutWaitingForTheService)
{
    LoopbackHttpResponse stalled;
    stalled.omitContentLength = true;
    stalled.body = chunkOf("content", "一");
    stalled.stallAfter = stalled.body.size();
    server.Serve(AiChatClient::kPath, stalled);
    options.timeouts.stall = 60s;
    // Held by a pointer so that it can be destroyed in mid-answer while the recorder lives on.
    auto client = std::make_unique<AiChatClient>(service(), options);
    recorder.Bind(*client);
    ASSERT_TRUE(client->AskAsync("问", "deepseek-v3"));
    ASSERT_TRUE(recorder.WaitForPieces(1));
    const auto start = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // A limit of zero allows no waiting: the Cancelled reply must have been raised before the
    // destructor returned.
    const std::optional<AiChatReply> reply = recorder.WaitForReply(0ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->outcome, AiChatReply::Outcome::Cancelled);
}

TEST(AiServiceConfig, ReadsHostAndKeyAndRefusesWhatCouldRedirectTheQuestion)
{
    TempFolder folder;
    // The folder is static state shared by the whole test program, so it is set again at the end,
    // before the temporary folder goes away.
    ProgramFolder::SetForTesting(Text::FromUtf8(folder.Path().string() + "/"));
    EXPECT_FALSE(AiServiceConfig::Load()) << "no file";
    ASSERT_TRUE(ProgramFolder::CreateFolder("config"));

    struct Case
    {
        const char* host;
        const char* key;
        bool usable;
    };
    const Case cases[] = {
        {"dashscope.example.com", kKey, true},
        {"127.0.0.1:8443", kKey, true},
        {"[::1]:8443", kKey, true},
        {"", kKey, false},
        {"evil.example.com/steal?x=", kKey, false},
        {"user@evil.example.com", kKey, false},
        {"example.com#", kKey, false},
        {"example.com", "", false},
        {"example.com", "sk-1 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.key);
        // Host and key are both written on each pass, so no case sees a value left by the one
        // before.
        ASSERT_TRUE(IniFile::Write(AiServiceConfig::FilePath(), "service", "host", c.host));
        ASSERT_TRUE(IniFile::Write(AiServiceConfig::FilePath(), "service", "key", c.key));
        const std::optional<AiServiceConfig> config = AiServiceConfig::Load();
        ASSERT_EQ(config.has_value(), c.usable);
        if (config) {
            EXPECT_EQ(config->host, c.host);
            EXPECT_EQ(config->key, c.key);
        }
    }
    ProgramFolder::SetForTesting(Text());
}
