#include "common/IniFile.h"
#include "common/ai/AiServiceConfig.h"
#include "common/ai/ChatAnswer.h"
#include "common/ai/ChatStream.h"
#include "common/exui/Notification.h"
#include "common/exui/TabPanelEx.h"
#include "common/platform/ProgramFolder.h"
#include "outpatient/OutpatientPage.h"
#include "support/ChatAnswers.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestTls.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"
#include "support/ui/UiBounds.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr const char* kKey = "sk-0123456789abcdef0123456789abcdef";

std::string chunkOf(const char* member, const std::string& text)
{
    return std::string("data: {\"choices\":[{\"delta\":{\"") + member + "\":\"" + text + "\"}}]}\n\n";
}

class AiAssistantTest : public MainWindowFixture
{
protected:
    AiAssistantTest()
        : certificates(MakeTestCertificates())
        , service(LoopbackTls{certificates.serverCertificatePem, certificates.serverKeyPem})
    {}

    AiAssistantPart& openAssistant()
    {
        open();
        AiAssistantPart& part = PageOf<OutpatientPage>(*window).assistant;
        folder.WriteBytes("test-ca.pem", certificates.authorityPem);
        AiChatClient::Options options;
        options.caFile = (folder.Path() / "test-ca.pem").string();
        options.timeouts.stall = stall;
        part.SetChatOptionsForTesting(options);
        return part;
    }

    void writeConfig()
    {
        ASSERT_TRUE(ProgramFolder::CreateFolder("config"));
        const Text file = AiServiceConfig::FilePath();
        ASSERT_TRUE(
            IniFile::Write(file, "service", "host", Text::FromUtf8("127.0.0.1:" + std::to_string(service.Port()))));
        ASSERT_TRUE(IniFile::Write(file, "service", "key", kKey));
    }

    void send(AiAssistantPart& part)
    {
        window->ServeControlEvent(ControlEventKind::ButtonClicked, &part.aiSendButton, {});
    }

    static Text answerOf(const AiAssistantPart& part) { return part.aiAnswerBox.GetText(); }

    TestCertificates certificates;
    LoopbackHttpServer service;
    std::chrono::milliseconds stall{60000};
};

} // namespace

TEST_F(AiAssistantTest, ThePanelOffersTheModelsAndWaitsForAQuestion)
{
    AiAssistantPart& part = openAssistant();
    ASSERT_EQ(part.aiModelCombo.ItemCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(part.aiModelCombo.ItemText(i), AiAssistantPart::ModelNames()[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(part.aiModelCombo.GetAttribute(ComboBoxEx::kText).ToText().ToUtf8(), "deepseek-r1-distill-qwen-1.5b");
    EXPECT_EQ(answerOf(part).ToUtf8(), "等待您的提问......");
}

TEST_F(AiAssistantTest, WithoutTheServiceSetUpNothingIsSent)
{
    AiAssistantPart& part = openAssistant();
    part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("头痛怎么办")));
    send(part);
    const std::vector<Notification::Shown> shown = Notification::Open();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().text.ToUtf8().find("config/ai.ini"), std::string::npos);
    EXPECT_FALSE(part.Answering());
    EXPECT_EQ(part.aiQuestionBox.GetText().ToUtf8(), "头痛怎么办");
    EXPECT_EQ(answerOf(part).ToUtf8(), "等待您的提问......");
    EXPECT_TRUE(service.Requests().empty());
    for (const Notification::Shown& notice : shown) {
        Notification::Close(notice.handle);
    }
}

TEST_F(AiAssistantTest, TheAnswerStreamsInReasoningFirstOnePieceAtATime)
{
    const std::string stream = chunkOf("reasoning_content", "风寒表证，") + chunkOf("reasoning_content", "营卫不和。")
                               + chunkOf("content", "可用") + chunkOf("content", "桂枝汤。") + "data: [DONE]\n\n";
    LoopbackHttpResponse response;
    response.headers = {"Content-Type: text/event-stream"};
    // Writes cut inside lines and inside characters.
    for (size_t at = 0; at < stream.size(); at += 37) {
        response.chunks.push_back(stream.substr(at, 37));
    }
    service.Serve(AiChatClient::kPath, response);

    AiAssistantPart& part = openAssistant();
    writeConfig();
    part.aiModelCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(6));
    part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8("恶风\"汗出\"\\脉浮缓\r\n怎么治")));
    const auto start = std::chrono::steady_clock::now();
    send(part);
    EXPECT_TRUE(part.Answering());
    EXPECT_TRUE(part.aiSendButton.GetDisabled());
    EXPECT_FALSE(part.aiWaitingPicture.GetVisual());
    EXPECT_EQ(part.aiQuestionBox.GetText().ToUtf8(), "");
    EXPECT_EQ(answerOf(part).ToUtf8(), "");

    // A second question while the answer runs is not sent.
    part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("再问")));
    send(part);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !part.Answering(); }, 10000));
    // Five pieces, the first at once and each next one a pace later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4 * AiAssistantPart::kPiecePace);
    EXPECT_EQ(answerOf(part).ToUtf8(), "风寒表证，营卫不和。可用桂枝汤。\r\n");
    EXPECT_FALSE(part.aiSendButton.GetDisabled());
    EXPECT_EQ(part.aiQuestionBox.GetText().ToUtf8(), "再问");

    const std::vector<LoopbackHttpRequest> requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(
        requests[0].body,
        "{\"model\":\"deepseek-r1\",\"messages\":[{\"role\":\"user\",\"content\":"
        "\"恶风\\\"汗出\\\"\\\\脉浮缓。怎么治\"}],\"stream\":true,\"stream_options\":{\"include_usage\":true}}\r\n");
}

// A service that answers without streaming sends the whole answer at once: it goes into the emptied box in one
// piece, reasoning first, and the next question can be asked.
TEST_F(AiAssistantTest, AnAnswerThatDidNotStreamGoesInWhole)
{
    LoopbackHttpResponse response;
    response.headers = {"Content-Type: application/json"};
    response.body = R"({"choices":[{"index":0,"message":{"role":"assistant","reasoning_content":"风寒表证，",)"
                    R"("content":"可用桂枝汤。"},"finish_reason":"stop"}]})";
    service.Serve(AiChatClient::kPath, response);

    AiAssistantPart& part = openAssistant();
    writeConfig();
    part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("恶风汗出")));
    send(part);
    EXPECT_TRUE(part.Answering());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !part.Answering(); }, 10000));
    EXPECT_EQ(answerOf(part).ToUtf8(), "风寒表证，可用桂枝汤。");
    EXPECT_FALSE(part.aiSendButton.GetDisabled());
    EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(AiAssistantTest, AStalledStreamEndsWithAMessageAndAsksCanResume)
{
    LoopbackHttpResponse stalled;
    stalled.omitContentLength = true;
    stalled.body = chunkOf("content", "可用桂枝汤");
    stalled.stallAfter = stalled.body.size();
    LoopbackHttpResponse refused;
    refused.status = 401;
    refused.body = "{\"error\":{\"message\":\"Invalid API-key\"}}";
    service.Script(AiChatClient::kPath, {stalled, refused});
    stall = 1000ms;

    AiAssistantPart& part = openAssistant();
    writeConfig();
    part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("问")));
    send(part);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !part.Answering(); }, 10000));
    const std::string stalledAnswer = answerOf(part).ToUtf8();
    EXPECT_TRUE(stalledAnswer.starts_with("可用桂枝汤\r\n（AI服务长时间没有响应")) << stalledAnswer;
    EXPECT_FALSE(part.aiSendButton.GetDisabled());

    send(part);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !part.Answering(); }, 10000));
    const std::string refusedAnswer = answerOf(part).ToUtf8();
    EXPECT_NE(refusedAnswer.find("状态码 401"), std::string::npos) << refusedAnswer;
    // The key stays in its file: nothing shown holds it.
    EXPECT_EQ(refusedAnswer.find(kKey), std::string::npos);
    EXPECT_EQ(service.Requests().size(), 2u);
}

TEST_F(AiAssistantTest, ClosingTheWindowDuringAnAnswerEndsItWithoutWaitingForTheService)
{
    LoopbackHttpResponse stalled;
    stalled.omitContentLength = true;
    stalled.body = chunkOf("reasoning_content", "思考中");
    stalled.stallAfter = stalled.body.size();
    service.Serve(AiChatClient::kPath, stalled);

    AiAssistantPart& part = openAssistant();
    writeConfig();
    send(part);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerOf(part).ToUtf8() == "思考中"; }, 10000));
    ASSERT_TRUE(part.Answering());

    const auto start = std::chrono::steady_clock::now();
    TearDown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // The fixture's own TearDown runs again at the end: it needs a window.
    SetUp();
}

// A line of the answer nested 1,200 deep is no chunk the reader takes: the answer ends there with the note of an
// answer cut short, the program goes on, and the next question is answered.
TEST_F(AiAssistantTest, ALineNestedTooDeepEndsTheAnswerWithANote)
{
    LoopbackHttpResponse hostile;
    hostile.headers = {"Content-Type: text/event-stream"};
    hostile.body = chunkOf("content", "可用") + "data: {\"choices\":" + std::string(1200, '[') + std::string(1200, ']')
                   + "}\n\n" + chunkOf("content", "桂枝汤") + "data: [DONE]\n\n";
    LoopbackHttpResponse plain;
    plain.headers = {"Content-Type: text/event-stream"};
    plain.body = chunkOf("content", "桂枝汤") + "data: [DONE]\n\n";
    service.Script(AiChatClient::kPath, {hostile, plain});

    AiAssistantPart& part = openAssistant();
    writeConfig();
    part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("问")));
    send(part);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !part.Answering(); }, 10000));
    EXPECT_EQ(answerOf(part).ToUtf8(), "可用\r\n（回答未能完整接收，请重新提问）\r\n");

    part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("再问")));
    send(part);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !part.Answering(); }, 10000));
    EXPECT_EQ(answerOf(part).ToUtf8(), "桂枝汤\r\n");
}

// Large answers up to the largest the client takes, each one unbroken text: whole answers of 256 KiB, 1 MiB and
// 4 MiB, and a streamed piece of a million characters. They are shown whole and in order, while the window keeps
// serving its timers: no step of the UI thread takes longer than the bound, and the answer is in within two
// seconds.
TEST_F(AiAssistantTest, TheLargestAnswersAreShownWhileTheWindowKeepsAnswering)
{
    const auto unbroken = [](size_t length) {
        std::string text(length, 'a');
        for (size_t i = 0; i < length; ++i) {
            text[i] = static_cast<char>('a' + i % 26);
        }
        return text;
    };
    const auto wholeOf = [](const std::string& content) {
        LoopbackHttpResponse answer;
        answer.headers = {"Content-Type: application/json"};
        answer.body = ChatAnswers::WholeAnswer(content);
        return answer;
    };
    const std::string quarter = unbroken(256 * 1024);
    const std::string mebibyte = unbroken(1024 * 1024);
    const std::string largest = unbroken(ChatAnswers::LargestWholeContent());
    ASSERT_EQ(wholeOf(largest).body.size(), kMaxWholeAnswerBytes);

    const std::string piece = unbroken(1000000);
    LoopbackHttpResponse streamed;
    streamed.headers = {"Content-Type: text/event-stream"};
    streamed.body = chunkOf("content", piece) + "data: [DONE]\n\n";
    ASSERT_LT(streamed.body.size(), ChatStreamParser::kMaxLineBytes);

    const struct
    {
        const char* name;
        LoopbackHttpResponse response;
        std::string shown;
    } cases[] = {{"whole answer of 256 KiB", wholeOf(quarter), quarter},
                 {"whole answer of 1 MiB", wholeOf(mebibyte), mebibyte},
                 {"whole answer of 4 MiB", wholeOf(largest), largest},
                 {"streamed piece of a million characters", streamed, piece + "\r\n"}};

    // The longest the window's own work may hold it at a time; and, wider, the longest a timer may wait, which
    // includes the time other programs hold the processor. A sanitizer build on a loaded machine can run several
    // steps between two ticks of a late timer, which count as one: its bound is that of a stall.
    constexpr int kLongestStepMs = UiBounds::kSanitizedBuild ? UiBounds::kLongestStallMs : 50;
    constexpr int kLongestStallMs = UiBounds::kLongestStallMs;
    constexpr auto kLongestShowing = UiBounds::kSanitizedBuild ? 20s : 2s;
    AiAssistantPart& part = openAssistant();
    writeConfig();
    // The answer box is shown, as a person has it: the outpatient page on its AI sub-page.
    SetAttribute_TabPanelEx(window->pageContainer, TabPanelEx::kCurrentPage, 1);
    OutpatientPage& page = PageOf<OutpatientPage>(*window);
    page.LayoutOutpatientPage();
    ControlEventArgs item;
    item.values[0] = 1;
    window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &page.outpatientSubNavBar, item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return part.aiAnswerBox.Widget()->isVisible(); }, 5000));
    // What opening the window posted has run: the measure starts from a window at rest.
    QCoreApplication::processEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.Serve(AiChatClient::kPath, c.response);
        part.aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("问")));
        const auto start = std::chrono::steady_clock::now();
        send(part);
        ASSERT_TRUE(part.Answering());
        const auto stalls = UiBounds::StallsUntil([&] { return !part.Answering(); }, 60000);
        ASSERT_TRUE(stalls.has_value());
        const auto shown = std::chrono::steady_clock::now() - start;
        std::printf("%s: in after %lld ms, the longest step %lld ms, the longest wait %lld ms\n",
                    c.name,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(shown).count()),
                    static_cast<long long>(stalls->busy.count()),
                    static_cast<long long>(stalls->wall.count()));
        EXPECT_LE(stalls->busy.count(), kLongestStepMs);
        EXPECT_LE(stalls->wall.count(), kLongestStallMs);
        EXPECT_LE(shown, kLongestShowing);
        EXPECT_TRUE(answerOf(part).ToUtf8() == c.shown) << answerOf(part).Length() << " units shown";
    }
}
