/*
 * Takes one question at a time to a chat client and feeds the answer into an edit box in paced,
 * bounded portions. The client's events are queued to the UI thread, where streamed pieces join
 * m_pending and the final reply is parked in m_reply. showNext is the gate through which each text
 * passes: waiting texts first, then the parked reply, then the release of the send button.
 * showSlice does the inserting and comes back to that gate, directly or through a timer.
 */
#include "outpatient/AiAssistantPart.h"

#include "common/exui/ExuiValue.h"
#include "common/exui/Notification.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// An empty result means there is nothing to tell, and endAnswer then queues no note. The notes for
// an answer broken off midway open with a line break, so that they stand apart from text already
// shown.
Text failureNote(const AiChatReply& reply)
{
    switch (reply.outcome) {
    case AiChatReply::Outcome::Completed:
    case AiChatReply::Outcome::Cancelled:
        return {};
    case AiChatReply::Outcome::Cut:
        return "\r\n（回答未能完整接收，请重新提问）\r\n";
    case AiChatReply::Outcome::Stalled:
        return "\r\n（AI服务长时间没有响应，回答已中断，请稍后重试）\r\n";
    case AiChatReply::Outcome::Unreachable:
        return "（无法连接AI服务，请检查网络后重试）\r\n";
    case AiChatReply::Outcome::Refused:
        return Text("（AI服务拒绝了本次提问，状态码 ") + Text::FromInt(static_cast<int32_t>(reply.status)) + "）\r\n";
    }
    return {};
}

} // namespace

AiAssistantPart::AiAssistantPart()
    : m_context(std::make_unique<QObject>())
    , m_pacer(std::make_unique<QTimer>())
    , m_slicer(std::make_unique<QTimer>())
{
    // Single shot: each start gives one gap, and showSlice starts it again after the next paced
    // piece.
    m_pacer->setSingleShot(true);
    m_pacer->setInterval(static_cast<int>(kPiecePace.count()));
    QObject::connect(m_pacer.get(), &QTimer::timeout, m_context.get(), [this] { showNext(); });
    m_slicer->setSingleShot(true);
    // With a zero interval the timer fires on a later turn of the event loop, which lets input and
    // painting in between two slices.
    m_slicer->setInterval(0);
    QObject::connect(m_slicer.get(), &QTimer::timeout, m_context.get(), [this] { showSlice(); });
}

AiAssistantPart::~AiAssistantPart()
{
    // The worker first: nothing is delivered once it has been joined.
    aiChat.reset();
}

const std::vector<Text>& AiAssistantPart::ModelNames()
{
    static const std::vector<Text> names = {"deepseek-r1-distill-qwen-1.5b",
                                            "deepseek-r1-distill-qwen-7b",
                                            "deepseek-r1-distill-qwen-14b",
                                            "deepseek-r1-distill-qwen-32b",
                                            "deepseek-r1-distill-llama-8b",
                                            "deepseek-r1-distill-llama-70b",
                                            "deepseek-r1",
                                            "deepseek-v3"};
    return names;
}

void AiAssistantPart::RegisterActions(ControlActionTable& actions)
{
    actions.Add(ControlEventKind::ButtonClicked, aiSendButton, this, &AiAssistantPart::onSendClicked);
}

void AiAssistantPart::Build()
{
    aiModelCombo.DeleteItems(-1, 0);
    for (const Text& name : ModelNames()) {
        aiModelCombo.InsertItem(-1, name);
    }
    aiModelCombo.SetAttribute(ComboBoxEx::kChosenIndex, ExuiValue(0));
    aiAnswerBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text("等待您的提问......")));
}

void AiAssistantPart::Layout(int32_t pageWidth, int32_t pageHeight)
{
    aiModelCombo.SetWidth(pageWidth - 10);
    aiAnswerBox.SetWidth(pageWidth - 10);
    // Worked out from the foot upwards, since the question box hangs on the button's new top. With
    // a page 700 high, a button of 40, a question box of 120 and an answer box at 50, the button
    // goes to 650, the question box to 520, and the answer box gets 465, ending 5 above the
    // question box.
    aiSendButton.SetTop(pageHeight - aiSendButton.GetHeight() - 10);
    aiQuestionBox.SetTop(aiSendButton.GetTop() - aiQuestionBox.GetHeight() - 10);
    aiSendButton.SetWidth(pageWidth - 10);
    aiQuestionBox.SetWidth(pageWidth - 10);
    aiAnswerBox.SetHeight(pageHeight - aiQuestionBox.GetHeight() - aiSendButton.GetHeight() - aiAnswerBox.GetTop()
                          - 25);
    aiWaitingPicture.SetLeft((pageWidth - aiWaitingPicture.GetWidth()) / 2);
}

int32_t AiAssistantPart::onSendClicked(const ControlEventArgs&)
{
    if (m_answering) {
        return 0;
    }
    const std::optional<AiServiceConfig> service = AiServiceConfig::Load();
    if (!service) {
        Notification::PopUp(aiSendButton,
                            Text("Vantiro智脑"),
                            Text("AI助手尚未设置：请在 config/ai.ini 中填写AI服务的地址和密钥。"),
                            Text("确认"),
                            1,
                            3000);
        return 0;
    }
    aiWaitingPicture.SetVisual(false);
    // The boxes are emptied only once the question has been accepted; a refused one stays in place
    // to be sent again. Clearing after the start wipes no piece, because deliveries wait in the
    // event loop until this handler has returned.
    if (AskAiAssistant(OneLineQuestion(aiQuestionBox.GetText()), *service)) {
        aiAnswerBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text()));
        aiQuestionBox.SetAttribute(EditBoxEx::kText, ExuiValue(Text()));
    }
    return 0;
}

// Also returns false when AskAsync does not take the question; the flag and the button are then
// left as they were.
bool AiAssistantPart::AskAiAssistant(const Text& question, const AiServiceConfig& service)
{
    if (m_answering) {
        return false;
    }
    const Text model = aiModelCombo.GetAttribute(ComboBoxEx::kText).ToText();
    // The previous client has raised its reply and is idle: replacing it only joins its ended worker.
    aiChat = std::make_unique<AiChatClient>(service, m_chatOptions);
    QObject* context = m_context.get();
    aiChat->BindStreamEvent([this, context](const ChatStreamPiece& piece) {
        QMetaObject::invokeMethod(
            context, [this, piece = piece]() mutable { onAiStreamPiece(std::move(piece)); }, Qt::QueuedConnection);
    });
    // The answer itself may be megabytes: it is copied on the worker (into a copy of its own, not const, so that
    // it can be moved) and moved from there on.
    aiChat->BindReplyEvent([this, context](const AiChatReply& reply) {
        QMetaObject::invokeMethod(
            context, [this, reply = reply]() mutable { onAiReply(std::move(reply)); }, Qt::QueuedConnection);
    });
    // A reply or flag left over here would make showNext end the new answer before its pieces had
    // come.
    m_pending.clear();
    m_showing.reset();
    m_reply.reset();
    m_closing = false;
    m_pacer->stop();
    m_slicer->stop();
    if (!aiChat->AskAsync(question, model)) {
        return false;
    }
    // The flag and the button change together here, and showNext turns both back when the answer
    // closes.
    m_answering = true;
    aiSendButton.SetDisabled(true);
    return true;
}

void AiAssistantPart::onAiStreamPiece(ChatStreamPiece piece)
{
    m_pending.push_back(Shown{std::move(piece.text), -1, true});
    showNext();
}

void AiAssistantPart::onAiReply(AiChatReply reply)
{
    // Only parked: showNext looks at m_pending first, so pieces delivered earlier are shown before
    // the reply is dealt with.
    m_reply = std::move(reply);
    showNext();
}

void AiAssistantPart::showNext()
{
    // m_showing stays set between two slices, so a piece arriving meanwhile cannot slip into the
    // middle of a long text.
    if (m_showing || m_pacer->isActive()) {
        return;
    }
    if (!m_pending.empty()) {
        m_showing = std::move(m_pending.front());
        m_pending.pop_front();
        showSlice();
    } else if (m_reply) {
        endAnswer();
    } else if (m_closing) {
        m_closing = false;
        m_answering = false;
        aiSendButton.SetDisabled(false);
    }
}

// Puts in one slice per call. A text of 150,000 code units goes in as 65,536, 65,536 and 18,928,
// if no cut has to be moved.
void AiAssistantPart::showSlice()
{
    if (!m_showing) {
        return;
    }
    Shown& shown = *m_showing;
    const size_t left = shown.text.Length() - shown.done;
    size_t count = std::min(left, kLongestSlice);
    // A slice ends neither between the CR and the LF of a line break nor inside a surrogate pair.
    if (count < left) {
        const char16_t last = shown.text.At(shown.done + count - 1);
        if (last == u'\r' || (last >= 0xD800 && last <= 0xDBFF)) {
            // The unit held back leads the next slice. A shortened slice still has 65,535 units,
            // so the text always moves on.
            --count;
        }
    }
    const Text slice = count == shown.text.Length() ? shown.text : shown.text.Mid(shown.done, count);
    // An insert position advances with what is already in: for a text at 0, the second slice goes
    // to 65,536 rather than in front of the first. The end marker -1 stays as it is.
    const int32_t position = shown.position < 0 ? -1 : shown.position + static_cast<int32_t>(shown.done);
    shown.done += count;
    aiAnswerBox.InsertText(position, slice);
    if (shown.done < shown.text.Length()) {
        m_slicer->start();
        return;
    }
    // `shown` refers into m_showing, so the flag is copied before the reset destroys it.
    const bool paced = shown.paced;
    m_showing.reset();
    if (paced) {
        m_pacer->start();
    } else {
        showNext();
    }
}

void AiAssistantPart::endAnswer()
{
    AiChatReply reply = std::move(*m_reply);
    // Moving the reply out leaves the optional engaged; without this reset showNext would come
    // back here again.
    m_reply.reset();
    // An answer that came whole raised no piece: it goes in at the start of the box, at once.
    if (!reply.streamed && reply.status == 200 && reply.outcome == AiChatReply::Outcome::Completed) {
        m_pending.push_back(Shown{std::move(reply.content), 0, false});
    }
    // The content may have been moved out by now; failureNote reads only the outcome and the
    // status.
    const Text note = failureNote(reply);
    if (!note.IsEmpty()) {
        m_pending.push_back(Shown{note, -1, false});
    }
    // The answer has ended once these are in.
    m_closing = true;
    // With nothing queued this call reaches the closing branch at once and frees the send button.
    showNext();
}
