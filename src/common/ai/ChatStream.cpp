/*
 * Writes the JSON body of a chat request by hand, and turns the event stream that answers it into
 * text pieces. Feed cuts the incoming blocks at LF and gives each complete line to readLine, which
 * adds at most one piece; an unfinished tail waits in m_pending for the next block. Finish reads
 * that tail, so it belongs after the last Feed. m_sawEnd and m_unreadable are never reset here, so
 * one parser serves one answer.
 */
#include "common/ai/ChatStream.h"

#include "common/JsonReader.h"

#include <array>
#include <json/value.h>
#include <string_view>

namespace {

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8.
void appendJsonString(std::string& out, const std::string& utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        // Where char is signed, a UTF-8 byte would be negative, count as below 0x20 and index kHex
        // out of range.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Cuts bytes up to 0x20 at both ends, which includes the CR left when a CR LF line is split at LF.
// The result still points into the caller's bytes.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
        text.remove_suffix(1);
    }
    return text;
}

// The result points into `chunk` and is valid only while that lives. Each level's type is checked
// before it is indexed, because jsoncpp's operator[] fails on a value of the wrong type.
const Json::Value* deltaMember(const Json::Value& chunk, const char* name)
{
    if (!chunk.isObject()) {
        return nullptr;
    }
    const Json::Value& choices = chunk["choices"];
    if (!choices.isArray() || choices.empty() || !choices[0].isObject()) {
        return nullptr;
    }
    const Json::Value& delta = choices[0]["delta"];
    if (!delta.isObject() || !delta.isMember(name)) {
        return nullptr;
    }
    return &delta[name];
}

} // namespace

std::string BuildChatRequestBody(const Text& question, const Text& model)
{
    std::string body = R"({"model":)";
    appendJsonString(body, model.ToUtf8());
    body += R"(,"messages":[{"role":"user","content":)";
    appendJsonString(body, question.ToUtf8());
    body += R"(}],"stream":true,"stream_options":{"include_usage":true}})";
    body += "\r\n";
    return body;
}

Text OneLineQuestion(const Text& typed)
{
    // CR LF has to go first: "a\r\nb" becomes "a。b", while replacing the lone CR first would leave
    // two marks.
    return typed.Replaced("\r\n", "。").Replaced("\r", "。").Replaced("\n", "。");
}

std::vector<ChatStreamPiece> ChatStreamParser::Feed(const uint8_t* data, size_t size)
{
    std::vector<ChatStreamPiece> pieces;
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < block.size() && !m_unreadable) {
        const size_t lineEnd = block.find('\n', start);
        if (lineEnd == std::string_view::npos) {
            if (!m_skippingLongLine) {
                m_pending.append(block.substr(start));
                if (m_pending.size() > kMaxLineBytes) {
                    m_pending.clear();
                    // Without this flag the rest of the dropped line would be taken for a line of
                    // its own when its LF comes.
                    m_skippingLongLine = true;
                }
            }
            break;
        }
        // The LF found here ends the dropped line; normal reading resumes behind it.
        if (m_skippingLongLine) {
            m_skippingLongLine = false;
        } else if (m_pending.empty()) {
            // A line that lies whole in this block is read in place, without a copy.
            readLine(block.substr(start, lineEnd - start), pieces);
        } else {
            m_pending.append(block.substr(start, lineEnd - start));
            const std::string line = std::move(m_pending);
            m_pending.clear();
            readLine(line, pieces);
        }
        start = lineEnd + 1;
    }
    return pieces;
}

std::vector<ChatStreamPiece> ChatStreamParser::Finish()
{
    std::vector<ChatStreamPiece> pieces;
    if (!m_pending.empty() && !m_skippingLongLine && !m_unreadable) {
        const std::string line = std::move(m_pending);
        readLine(line, pieces);
    }
    // A second Finish therefore gives no pieces.
    m_pending.clear();
    m_skippingLongLine = false;
    return pieces;
}

void ChatStreamParser::readLine(std::string_view line, std::vector<ChatStreamPiece>& pieces)
{
    line = trimmed(line);
    if (!line.starts_with("data:")) {
        return;
    }
    // Trimming again lets "data:[DONE]" and "data: [DONE]" both match.
    const std::string_view payload = trimmed(line.substr(5));
    if (payload == "[DONE]") {
        m_sawEnd = true;
        pieces.push_back({Text("\r\n"), true});
        return;
    }
    Json::Value chunk;
    const JsonReader::Outcome outcome = JsonReader::Read(payload, chunk);
    if (outcome == JsonReader::Outcome::TooDeep) {
        // No chat chunk nests so deep: what follows is no answer either. The answer ends here, cut.
        m_unreadable = true;
        return;
    }
    // Any other failed read costs just this line; the stream goes on.
    if (outcome != JsonReader::Outcome::Read) {
        return;
    }
    // Non-empty reasoning ends the search; an empty string, null or missing member falls through
    // to the content.
    const Json::Value* reasoning = deltaMember(chunk, "reasoning_content");
    if (reasoning != nullptr && reasoning->isString() && !reasoning->asString().empty()) {
        pieces.push_back({Text::FromUtf8(reasoning->asString()), false});
        return;
    }
    const Json::Value* content = deltaMember(chunk, "content");
    if (content != nullptr && content->isString() && !content->asString().empty()) {
        pieces.push_back({Text::FromUtf8(content->asString()), false});
    }
}
