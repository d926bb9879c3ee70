#pragma once

#include "common/Text.h"
#include "common/ai/AiServiceConfig.h"
#include "common/ai/ChatStream.h"
#include "common/http/HttpRequest.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// How a question ended, as the reply event reports it.
struct AiChatReply
{
    enum class Outcome
    {
        Completed,   // the stream ran to its end marker
        Cut,         // the stream ended (or failed) before its end marker
        Stalled,     // a time limit passed: nothing came for longer than the stall limit, or no connection in time
        Unreachable, // no answer came: connection, name or TLS failure
        Refused,     // the service answered with a status other than 2xx
        Cancelled,   // the asker cancelled (the window closes)
    };

    Outcome outcome = Outcome::Cut;
    // 0 when no response arrived.
    long status = 0;
    // The pieces received, reasoning first, without the end marker; or the whole answer when it did not stream.
    Text content;
    // False when the service answered with one whole JSON answer instead of a stream: no piece was raised, and
    // `content` and `role` are that answer's.
    bool streamed = true;
    Text role;
};

// The client of the AI chat service (an OpenAI-compatible chat-completions endpoint over HTTPS). Each question
// is sent alone, streamed, on a worker thread that the object owns; one question runs at a time. The stream
// and reply events are raised on that worker thread, in order: every piece, then the reply once. Destroying
// the object cancels a running question and joins its thread, so nothing is raised afterwards.
class AiChatClient
{
public:
    struct Options
    {
        HttpRequest::Timeouts timeouts{std::chrono::milliseconds(15000),
                                       std::chrono::milliseconds(60000),
                                       std::chrono::milliseconds(30 * 60 * 1000)};
        // The certificate authorities the service is checked against; empty for the system's. Tests name a CA
        // of their own; the check itself always stays on.
        std::string caFile;
    };

    using StreamHandler = std::function<void(const ChatStreamPiece& piece)>;
    using ReplyHandler = std::function<void(const AiChatReply& reply)>;

    static constexpr const char* kPath = "/compatible-mode/v1/chat/completions";

    AiChatClient(AiServiceConfig service, Options options);
    explicit AiChatClient(AiServiceConfig service);
    ~AiChatClient();
    AiChatClient(const AiChatClient&) = delete;
    AiChatClient& operator=(const AiChatClient&) = delete;

    // The handlers a question raises; a question takes those bound when it is asked.
    void BindStreamEvent(StreamHandler handler);
    void BindReplyEvent(ReplyHandler handler);

    // Starts the question on the worker and returns at once; false (nothing sent) while a question runs.
    bool AskAsync(const Text& question, const Text& model);
    // Stops a running question soon (within about a second); its reply reports Cancelled.
    void Cancel();
    bool Busy() const { return m_busy.load(); }

    std::string Url() const;

private:
    void RunChatCompletion(const Text& question,
                           const Text& model,
                           const StreamHandler& onPiece,
                           const ReplyHandler& onReply);

    AiServiceConfig m_service;
    Options m_options;
    std::mutex m_mutex;
    StreamHandler m_streamHandler;
    ReplyHandler m_replyHandler;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_cancelled{false};
    std::thread m_worker;
};
