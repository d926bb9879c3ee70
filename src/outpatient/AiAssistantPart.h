#pragma once

#include "common/Text.h"
#include "common/ai/AiChatClient.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/PictureBoxEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QTimer;

// The AI consultation sub-page of the outpatient page: the model, the question, the send button and the answer
// box. A question goes to the AI chat service on the chat object's own worker; its pieces come back to the UI
// thread in order and are shown one per 50 ms by a timer, reasoning first, then the line break of the end.
// A long text (a large piece, an answer that came whole) goes into the box a slice at a time, one slice per
// turn of the event loop, so that the window keeps answering while it is shown; the next piece's 50 ms start
// when the last slice is in.
// One answer at a time: the send button stays disabled until the answer has ended, failed or been cancelled.
class AiAssistantPart : public ControlSet
{
public:
    AiAssistantPart();
    ~AiAssistantPart() override;

    void RegisterActions(ControlActionTable& actions);
    // The models on offer (the first chosen) and the answer box's waiting text.
    void Build();
    // The sub-page is `pageWidth` by `pageHeight`.
    void Layout(int32_t pageWidth, int32_t pageHeight);

    // Sends `question` with the chosen model to `service`; the answer streams into the answer box. False when an
    // answer is still running.
    bool AskAiAssistant(const Text& question, const AiServiceConfig& service);
    // Until the answer's last piece is shown, or its failure.
    bool Answering() const { return m_answering; }

    // The model identifiers of the service, in the order offered.
    static const std::vector<Text>& ModelNames();
    static constexpr std::chrono::milliseconds kPiecePace{50};
    // The most code units that go into the answer box in one turn of the event loop.
    static constexpr size_t kLongestSlice = 64 * 1024;

    // Tests point the chat client at their own server and certificate authority and shorten its limits.
    void SetChatOptionsForTesting(const AiChatClient::Options& options) { m_chatOptions = options; }

    Bound<ComboBoxEx> aiModelCombo{this, "组合框EX_门诊_辅助_AI模型选择"};
    Bound<EditBoxEx> aiAnswerBox{this, "编辑框EX_辅助AI_回答"};
    Bound<ButtonEx> aiSendButton{this, "按钮EX_门诊_辅助_请求AI"};
    Bound<EditBoxEx> aiQuestionBox{this, "编辑框EX_门诊_辅助_AI咨询内容"};
    Bound<PictureBoxEx> aiWaitingPicture{this, "图片框EX_门诊_辅助_等待图片"};

private:
    // A text waiting to go into the answer box: at the end (`position` -1) or at a position of the box's text.
    // A streamed piece is paced: the next text waits kPiecePace after it.
    struct Shown
    {
        Text text;
        int32_t position = -1;
        bool paced = false;
        // Code units already in the box.
        size_t done = 0;
    };

    int32_t onSendClicked(const ControlEventArgs& args);
    // On the UI thread, for each event of the chat object, in the order raised.
    void onAiStreamPiece(ChatStreamPiece piece);
    void onAiReply(AiChatReply reply);
    // Starts the next waiting text unless one is going in or the pace runs; ends the answer once all is shown.
    void showNext();
    void showSlice();
    void endAnswer();

    // Deliveries from the chat worker land here; destroying it drops those not yet run.
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QTimer> m_pacer;
    std::unique_ptr<QTimer> m_slicer;
    std::deque<Shown> m_pending;
    std::optional<Shown> m_showing;
    std::optional<AiChatReply> m_reply;
    // The reply's own texts are queued: the answer ends once they are in.
    bool m_closing = false;
    bool m_answering = false;
    AiChatClient::Options m_chatOptions;
    // Last, so that it goes first: its destruction cancels a running question and joins its worker.
    std::unique_ptr<AiChatClient> aiChat;
};
