#pragma once

#include "common/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The chat-completions request body: model, the one question as the user's message, streamed with usage, then
// CR LF. Both texts are written as JSON strings, so that quotes, backslashes and control characters in them
// stay text and the members stay in their order.
std::string BuildChatRequestBody(const Text& question, const Text& model);

// The question as the service gets it: one line, each line break (CR LF, or a lone CR or LF) made "。".
Text OneLineQuestion(const Text& typed);

// One piece of a streamed answer: reasoning or answer text, or the end marker (the text CR LF).
struct ChatStreamPiece
{
    Text text;
    bool end = false;

    bool operator==(const ChatStreamPiece&) const = default;
};

// Turns the bytes of a server-sent event stream, in whatever blocks they arrive, into the answer's pieces.
// Bytes are kept until their line is complete, so a line (or a UTF-8 character) split across blocks is read
// whole. From each "data:" line's JSON chunk the piece is "/choices/0/delta/reasoning_content" when that is a
// non-empty string, else "/choices/0/delta/content" when a string; chunks with neither (the usage chunk) give
// no piece. "data: [DONE]" gives the end marker. Other lines (comments, event names, ids) are skipped.
class ChatStreamParser
{
public:
    // The pieces completed by these bytes, in order.
    std::vector<ChatStreamPiece> Feed(const uint8_t* data, size_t size);
    // The stream has ended: a last line without its line break is read too.
    std::vector<ChatStreamPiece> Finish();

    bool SawEnd() const { return m_sawEnd; }
    // A line nested past any chat chunk's depth came: nothing after it is read, and the answer is cut there.
    bool Unreadable() const { return m_unreadable; }

    // A line longer than this is not a chunk of a chat answer; it is dropped rather than kept growing.
    static constexpr size_t kMaxLineBytes = 1024 * 1024;

private:
    void readLine(std::string_view line, std::vector<ChatStreamPiece>& pieces);

    std::string m_pending;
    bool m_skippingLongLine = false;
    bool m_sawEnd = false;
    bool m_unreadable = false;
};
