#include "common/exui/MessageBox.h"
#include "core/ServerReply.h"
#include "shell/MainWindow.h"

int32_t MainWindow::OnClientReceive(
    void* /*sender*/, int32_t /*userValue*/, uint64_t /*connectionId*/, const ByteBuffer& body, int32_t /*length*/)
{
    return DispatchServerReply(body);
}

// The reply type is looked up exactly, case-sensitively, among the types the pages handle; a type that no page
// handles, a reply without a type, and one of a type paired with its requests that answers none of them, are
// dropped. The finished consultation goes to the outpatient page,
// which decides by its outcome. A box that a handler opens is shown after it has returned: no handler waits on a
// person, and the next reply is read while the box is open.
int32_t MainWindow::DispatchServerReply(const ByteBuffer& body)
{
    const MessageBox::Deferral boxesAfterTheHandler;
    const std::shared_ptr<const ServerReply> reply = ReceivedReply(body);
    if (ReplyAnswersNoRequest(*reply)) {
        return 0;
    }
    static const Text kFinished("outpatient_1007");
    if (reply->type == kFinished) {
        HandOver("ShowConsultationFinished", *reply);
        return 0;
    }
    if (const ReplyTable::Handler* handler = m_replies.Find(reply->type)) {
        (*handler)(*reply);
    }
    return 0;
}
