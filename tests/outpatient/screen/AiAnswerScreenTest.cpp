#include "common/IniFile.h"
#include "common/ai/AiServiceConfig.h"
#include "common/exui/WindowAnimation.h"
#include "common/platform/ProgramFolder.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/ChatAnswers.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestTls.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"
#include "support/ui/UiBounds.h"

#include <QAbstractAnimation>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// The AI assistant of the outpatient page as a doctor uses it, with the largest answers the client takes, each one
// unbroken text: the window keeps answering while the answer goes into the box, and the box shows it whole.

namespace {

// The longest one step of the window's own work may take. A sanitizer build on a loaded machine can run several
// steps between two ticks of a late timer, which count as one: its bound is that of a stall.
constexpr long long kLongestStepMs = UiBounds::kSanitizedBuild ? UiBounds::kLongestStallMs : 50;

using namespace std::chrono_literals;

// "风寒表证，营卫不和" and so on, over and over, with no line break: `bytes` bytes of UTF-8 at most.
std::string unbrokenChinese(size_t bytes)
{
    const std::string phrase = "风寒表证营卫不和治宜解肌发表调和营卫方用桂枝汤";
    std::string text;
    text.reserve(bytes);
    while (text.size() + phrase.size() <= bytes) {
        text += phrase;
    }
    return text;
}

class AiAnswerScreen : public BackOfficeScreenFixture
{
protected:
    AiAnswerScreen()
        : certificates(MakeTestCertificates())
        , service(LoopbackTls{certificates.serverCertificatePem, certificates.serverKeyPem})
    {}

    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }
    AiAssistantPart& assistant() const { return page().assistant; }

    // Logged in, the outpatient page and its AI sub-page chosen where they are drawn, the service set up.
    void openAssistant()
    {
        logInAsOwner();
        ASSERT_FALSE(HasFatalFailure());
        // The frame's nudges after the log-in have ended: the page stands where it is drawn to be, and the
        // measures below count the answer's work alone.
        ASSERT_TRUE(eventually([&] {
            const auto* nudges = window->mainFrame.Widget()->findChild<QAbstractAnimation*>();
            return WindowAnimationCount(window->mainFrame) >= 2
                   && (nudges == nullptr || nudges->state() != QAbstractAnimation::Running);
        }));
        clickDrawn(barItem(window->mainNavBar, 1));
        ASSERT_TRUE(eventually([&] { return page().outpatientSubNavBar.Widget()->isVisible(); }));
        clickDrawn(barItem(page().outpatientSubNavBar, 1));
        ASSERT_TRUE(eventually([&] { return assistant().aiAnswerBox.Widget()->isVisible(); }));

        ASSERT_TRUE(ProgramFolder::CreateFolder("config"));
        const Text file = AiServiceConfig::FilePath();
        ASSERT_TRUE(
            IniFile::Write(file, "service", "host", Text::FromUtf8("127.0.0.1:" + std::to_string(service.Port()))));
        ASSERT_TRUE(IniFile::Write(file, "service", "key", "sk-0123456789abcdef0123456789abcdef"));
        const std::filesystem::path authority = keys.Folder() / "test-ca.pem";
        std::ofstream(authority) << certificates.authorityPem;
        AiChatClient::Options options;
        options.caFile = authority.string();
        assistant().SetChatOptionsForTesting(options);
    }

    // A click into the question box and the question typed as an input method commits it.
    void typeQuestion(const char* question)
    {
        clickDrawn(centreOf("编辑框EX_门诊_辅助_AI咨询内容"));
        typeKeys(question, assistant().aiQuestionBox.Widget());
        ASSERT_EQ(assistant().aiQuestionBox.GetText(), Text::FromUtf8(question));
    }

    // Types the question as a person does and clicks the ask button where it is drawn.
    void ask(const char* question)
    {
        typeQuestion(question);
        ASSERT_FALSE(HasFatalFailure());
        clickDrawn(centreOf("按钮EX_门诊_辅助_请求AI"));
        ASSERT_TRUE(assistant().Answering());
    }

    TestCertificates certificates;
    LoopbackHttpServer service;
};

// A whole answer of 4 MiB: the window keeps serving its timers while the answer goes in, the answer is in within
// the bound, and the box shows its start, its end (scrolled there by keys) and every character of it.
TEST_F(AiAnswerScreen, AWholeAnswerOfTheLargestSizeIsShownWhileTheWindowAnswers)
{
    const std::string answer = unbrokenChinese(ChatAnswers::LargestWholeContent());
    LoopbackHttpResponse whole;
    whole.headers = {"Content-Type: application/json"};
    whole.body = ChatAnswers::WholeAnswer(answer);
    service.Serve(AiChatClient::kPath, whole);
    openAssistant();
    ASSERT_FALSE(HasFatalFailure());
    shot("asking");

    const auto start = std::chrono::steady_clock::now();
    ask("恶风汗出，脉浮缓，如何辨证");
    const auto stalls = UiBounds::StallsUntil([&] { return !assistant().Answering(); }, 300000);
    ASSERT_TRUE(stalls.has_value());
    const auto shown = std::chrono::steady_clock::now() - start;
    std::printf("the whole answer of %zu bytes: in after %lld ms, the longest step %lld ms, the longest wait %lld ms\n",
                whole.body.size(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(shown).count()),
                static_cast<long long>(stalls->busy.count()),
                static_cast<long long>(stalls->wall.count()));
    EXPECT_LE(stalls->busy.count(), kLongestStepMs);
    EXPECT_LE(stalls->wall.count(), UiBounds::kLongestStallMs);
    EXPECT_LE(shown, UiBounds::kSanitizedBuild ? 20s : 5s);
    EXPECT_TRUE(assistant().aiAnswerBox.GetText() == Text::FromUtf8(answer));
    EXPECT_FALSE(assistant().aiSendButton.GetDisabled());
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_NE(service.Requests()[0].body.find("恶风汗出，脉浮缓，如何辨证"), std::string::npos);
    shot("whole-answer");

    // The person reads on to the end: a click into the box and End.
    clickDrawn(centreOf("编辑框EX_辅助AI_回答"));
    pressKey(Qt::Key_End);
    shot("whole-answer-end");
}

// An answer streamed in large pieces: while the pieces go in, paced, the person types the next question into its
// box, and the letters arrive as typed.
TEST_F(AiAnswerScreen, WhileALargeAnswerStreamsInTheQuestionBoxTakesTyping)
{
    std::string stream;
    const std::string piece = unbrokenChinese(300000);
    for (int i = 0; i < 12; ++i) {
        stream += R"(data: {"choices":[{"delta":{"content":")" + piece + "\"}}]}\n\n";
    }
    stream += "data: [DONE]\n\n";
    LoopbackHttpResponse streamed;
    streamed.headers = {"Content-Type: text/event-stream"};
    streamed.body = stream;
    service.Serve(AiChatClient::kPath, streamed);
    openAssistant();
    ASSERT_FALSE(HasFatalFailure());

    ask("舌淡苔白，脉浮紧");
    ASSERT_TRUE(eventually([&] { return assistant().aiAnswerBox.GetText().Length() > 0; }));
    typeQuestion("再问一次");
    EXPECT_TRUE(assistant().Answering());
    shot("typing-while-streaming");

    const auto stalls = UiBounds::StallsUntil([&] { return !assistant().Answering(); }, 300000);
    ASSERT_TRUE(stalls.has_value());
    std::printf("the streamed answer: the longest step %lld ms, the longest wait %lld ms\n",
                static_cast<long long>(stalls->busy.count()),
                static_cast<long long>(stalls->wall.count()));
    EXPECT_LE(stalls->busy.count(), kLongestStepMs);
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        expected += piece;
    }
    EXPECT_TRUE(assistant().aiAnswerBox.GetText() == Text::FromUtf8(expected + "\r\n"));
    shot("streamed-answer");
}

} // namespace
