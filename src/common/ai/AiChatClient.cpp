#include "common/ai/AiChatClient.h"

#include "common/ai/ChatAnswer.h"

#include <optional>
#include <string>
#include <utility>

AiChatClient::AiChatClient(AiServiceConfig service, Options options)
    : m_service(std::move(service))
    , m_options(std::move(options))
{}

AiChatClient::AiChatClient(AiServiceConfig service)
    : AiChatClient(std::move(service), Options{})
{}

AiChatClient::~AiChatClient()
{
    Cancel();
    const std::lock_guard lock(m_mutex);
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void AiChatClient::BindStreamEvent(StreamHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_streamHandler = std::move(handler);
}

void AiChatClient::BindReplyEvent(ReplyHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_replyHandler = std::move(handler);
}

std::string AiChatClient::Url() const
{
    return "https://" + m_service.host + kPath;
}

bool AiChatClient::AskAsync(const Text& question, const Text& model)
{
    const std::lock_guard lock(m_mutex);
    bool idle = false;
    if (!m_busy.compare_exchange_strong(idle, true)) {
        return false;
    }
    // The previous question's thread has raised its reply; it is past its last use of this object.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_cancelled = false;
    m_worker = std::thread([this, question, model, onPiece = m_streamHandler, onReply = m_replyHandler] {
        // No exception leaves the worker: a question that fails on the way is reported cut, once.
        bool replied = false;
        try {
            RunChatCompletion(question, model, onPiece, [&](const AiChatReply& reply) {
                replied = true;
                if (onReply) {
                    onReply(reply);
                }
            });
        } catch (...) {
            m_busy = false;
            if (!replied && onReply) {
                try {
                    onReply(AiChatReply{});
                } catch (...) {
                    // The asker's own failure: nothing more to report it to.
                }
            }
        }
    });
    return true;
}

void AiChatClient::Cancel()
{
    m_cancelled = true;
}

void AiChatClient::RunChatCompletion(const Text& question,
                                     const Text& model,
                                     const StreamHandler& onPiece,
                                     const ReplyHandler& onReply)
{
    AiChatReply reply;
    ChatStreamParser parser;
    const auto deliver = [&](const std::vector<ChatStreamPiece>& pieces) {
        for (const ChatStreamPiece& piece : pieces) {
            if (!piece.end) {
                reply.content += piece.text;
            }
            if (onPiece) {
                onPiece(piece);
            }
        }
    };

    HttpRequest request(Text::FromUtf8(Url()));
    request.SetMethod(HttpRequest::Method::Post);
    request.SetHeaders({"Authorization: Bearer " + m_service.key, "Content-Type: application/json"});
    request.SetPostBody(BuildChatRequestBody(question, model));
    request.SetTimeouts(m_options.timeouts);
    request.SetCaFile(m_options.caFile);
    // An error answer's body is not an event stream: it is not read. A service that ignores "stream" sends the
    // whole answer as one JSON object: its body is kept and read once it is complete.
    bool whole = false;
    std::string wholeBody;
    request.SetResponseCallback([&whole](const HttpResponseHead& head) {
        const bool accepted = head.status >= 200 && head.status < 300;
        whole = accepted && IsWholeAnswerContentType(head.Header("Content-Type").value_or(""));
        return accepted;
    });
    request.SetWriteCallback([&](const uint8_t* data, size_t size) {
        if (m_cancelled.load()) {
            return false;
        }
        if (whole) {
            if (wholeBody.size() + size > kMaxWholeAnswerBytes) {
                return false;
            }
            wholeBody.append(reinterpret_cast<const char*>(data), size);
            return true;
        }
        deliver(parser.Feed(data, size));
        // A stream the parser cannot read on is ended here; the reply reports it cut.
        return !parser.Unreadable();
    });
    request.SetProgressCallback([this](int64_t, int64_t) { return !m_cancelled.load(); });

    const HttpResult result = request.Perform();
    reply.status = result.head.status;
    reply.streamed = !whole;
    std::optional<ChatWholeAnswer> wholeAnswer;
    if (result.TransferCompleted() && whole) {
        wholeAnswer = ParseChatWholeAnswer(wholeBody);
        if (wholeAnswer) {
            reply.role = wholeAnswer->role;
            reply.content = wholeAnswer->content;
        }
    } else if (result.TransferCompleted()) {
        deliver(parser.Finish());
    }

    if (m_cancelled.load()) {
        reply.outcome = AiChatReply::Outcome::Cancelled;
    } else if (result.error == HttpError::TimedOut) {
        reply.outcome = AiChatReply::Outcome::Stalled;
    } else if (result.head.status == 0) {
        reply.outcome = AiChatReply::Outcome::Unreachable;
    } else if (result.head.status < 200 || result.head.status >= 300) {
        reply.outcome = AiChatReply::Outcome::Refused;
    } else if (parser.SawEnd() || wholeAnswer) {
        reply.outcome = AiChatReply::Outcome::Completed;
    } else {
        reply.outcome = AiChatReply::Outcome::Cut;
    }

    // Free before the reply is raised, so that the asker may ask again as soon as it has the reply.
    m_busy = false;
    if (onReply) {
        onReply(reply);
    }
}
