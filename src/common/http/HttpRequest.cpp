/*
 * Runs one HTTP request over a fresh libcurl handle and turns its outcome into an HttpResult.
 * Perform checks the address and header lines, sets the options, then blocks in curl_easy_perform
 * while libcurl calls back into the Transfer on its stack. There onHeader gathers the head and
 * submits it to the response callback, onWrite bounds and passes on the body, and onProgress
 * watches for stalls and cancellation. A callback that stops the transfer leaves a flag, which
 * errorOf reads before libcurl's own code.
 */
#include "common/http/HttpRequest.h"

#include "common/Text.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <curl/curl.h>
#include <mutex>
#include <string_view>

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    // Requests may be created on several threads at once; call_once makes the others wait until
    // the first has finished the global set-up.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isHexDigit(char c)
{
    // The cast matters: a negative char passed to isxdigit is undefined behaviour.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// "HTTP/1.1 404 Not Found" gives 404; anything else 0.
long statusOfStatusLine(std::string_view line)
{
    const size_t space = line.find(' ');
    // Three characters must follow the space: "HTTP/2 200" has its space at 6 and a length of 10,
    // just enough.
    if (space == std::string_view::npos || line.size() < space + 4)
        return 0;
    long status = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

std::string_view withoutLineBreak(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

} // namespace

// The state of one Perform, reached from libcurl's callbacks.
struct HttpRequest::Transfer
{
    HttpRequest* request = nullptr;
    HttpResult result;
    // Body bytes accepted so far, counted here because result.body stays empty when a write
    // callback takes them.
    uint64_t received = 0;
    // True from a status line to the blank line that ends its head.
    bool inHead = false;
    // Set even when the head is refused, so the response callback runs at most once per transfer.
    bool headDelivered = false;
    // This flag and those below record why a callback ended the transfer, since libcurl's code
    // alone cannot tell the reasons apart.
    bool tooLarge = false;
    bool writeRefused = false;
    bool responseRefused = false;
    bool cancelled = false;
    bool stalled = false;
    curl_off_t lastDownloaded = 0;
    // Starts with the Transfer, so a wait before the first byte counts towards the stall time as
    // well.
    std::chrono::steady_clock::time_point lastMovement = std::chrono::steady_clock::now();

    // False stops the transfer.
    bool deliverHead()
    {
        headDelivered = true;
        if (request->m_response && !request->m_response(result.head)) {
            responseRefused = true;
            return false;
        }
        return true;
    }

    // libcurl passes one complete header line per call; returning anything but its byte count
    // aborts the transfer.
    static size_t onHeader(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        const std::string_view line(buffer, bytes);
        if (line.starts_with("HTTP/")) {
            // A new response begins: an interim one (100 Continue) is replaced by the final one.
            self->result.head = HttpResponseHead{statusOfStatusLine(line), {}};
            self->inHead = true;
            return bytes;
        }
        if (!self->inHead || self->headDelivered)
            return bytes; // trailers of a chunked body
        const std::string_view content = withoutLineBreak(line);
        if (!content.empty()) {
            self->result.head.headerLines.emplace_back(content);
            return bytes;
        }
        // The blank line ends this head. After a 1xx status nothing is delivered, and the next
        // status line starts the head afresh.
        self->inHead = false;
        if (self->result.head.status >= 100 && self->result.head.status < 200)
            return bytes;
        return self->deliverHead() ? bytes : 0;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        // Catches a body that starts before onHeader has delivered a head, so the response
        // callback still comes first.
        if (!self->headDelivered && !self->deliverHead())
            return 0;
        // Compares with the room left instead of adding, so the sum cannot overflow: with a bound
        // of 100 and 90 received, a chunk of 20 exceeds the 10 left and is refused whole.
        if (bytes > self->request->m_maxBodySize - std::min(self->received, self->request->m_maxBodySize)) {
            self->tooLarge = true;
            return 0;
        }
        self->received += bytes;
        const auto* begin = reinterpret_cast<const uint8_t*>(data);
        if (self->request->m_write) {
            if (!self->request->m_write(begin, bytes)) {
                self->writeRefused = true;
                return 0;
            }
        } else {
            self->result.body.Append(begin, bytes);
        }
        return bytes;
    }

    // Any result other than 0 makes libcurl abort. The stall is judged before the progress
    // callback is asked.
    static int onProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadedNow, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Transfer*>(user);
        // libcurl's own low-speed check averages over several seconds; a stall is judged here instead.
        const auto now = std::chrono::steady_clock::now();
        if (downloadedNow != self->lastDownloaded) {
            self->lastDownloaded = downloadedNow;
            self->lastMovement = now;
        } else if (now - self->lastMovement >= self->request->m_timeouts.stall) {
            self->stalled = true;
            return 1;
        }
        if (self->request->m_progress && !self->request->m_progress(downloadTotal, downloadedNow)) {
            self->cancelled = true;
            return 1;
        }
        return 0;
    }

    // The flags go first: a refused write would otherwise fall to Network, and a stall would pass
    // for Cancelled. A head refused after the transfer itself ended well is also reported,
    // although the code is then CURLE_OK.
    HttpError errorOf(CURLcode code) const
    {
        if (tooLarge)
            return HttpError::TooLarge;
        if (cancelled)
            return HttpError::Cancelled;
        if (stalled)
            return HttpError::TimedOut;
        if (responseRefused)
            return HttpError::Refused;
        if (writeRefused)
            return HttpError::WriteFailed;
        switch (code) {
        case CURLE_OK:
            return HttpError::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HttpError::BadUrl;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::TimedOut;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpError::TooLarge;
        case CURLE_PARTIAL_FILE:
            return HttpError::Incomplete;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpError::Cancelled;
        default:
            return HttpError::Network;
        }
    }
};

HttpRequest::HttpRequest()
{
    initialiseCurlOnce();
}

HttpRequest::HttpRequest(const Text& url)
    : HttpRequest()
{
    SetUrl(url);
}

void HttpRequest::SetUrl(const Text& url)
{
    m_url = EncodeUrl(url);
}

std::string HttpRequest::EncodeUrl(const Text& url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kNotInUrl = "\"<>\\^`{|}";
    const std::string utf8 = url.ToUtf8();
    std::string encoded;
    encoded.reserve(utf8.size());
    // Works on UTF-8 bytes, so a two-byte character becomes two escapes: C3 A9 gives "%C3%A9".
    // "%41" is kept, while "5% x" becomes "5%25%20x".
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // An escape already present stays; a lone "%" is escaped itself.
        const bool escape = byte == '%' && i + 2 < utf8.size() && isHexDigit(utf8[i + 1]) && isHexDigit(utf8[i + 2]);
        if (byte <= 0x20 || byte >= 0x7F || kNotInUrl.find(static_cast<char>(byte)) != std::string_view::npos
            || (byte == '%' && !escape)) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

bool HttpRequest::IsHttpUrl(const std::string& url)
{
    std::string lower;
    lower.reserve(std::min<size_t>(url.size(), 8));
    for (size_t i = 0; i < url.size() && i < 8; ++i)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    size_t hostStart = 0;
    if (lower.starts_with("http://"))
        hostStart = 7;
    else if (lower.starts_with("https://"))
        hostStart = 8;
    else
        return false;
    return url.size() > hostStart && url[hostStart] != '/' && url[hostStart] != '?' && url[hostStart] != '#';
}

HttpResult HttpRequest::Perform()
{
    Transfer transfer;
    transfer.request = this;
    // Checked before a handle exists, so these early returns have nothing to release.
    if (!IsHttpUrl(m_url)) {
        transfer.result.error = HttpError::BadUrl;
        transfer.result.reason = "only http and https addresses are allowed";
        // The result is a member of a local, which a plain return would copy; the move avoids
        // copying the body.
        return std::move(transfer.result);
    }
    for (const std::string& line : m_headers) {
        // The explicit length of 3 keeps the zero byte in the set. A zero byte inside a line would
        // cut it short at c_str() below.
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            transfer.result.error = HttpError::BadHeader;
            transfer.result.reason = "a header line holds a line break";
            return std::move(transfer.result);
        }
    }

    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        transfer.result.error = HttpError::Network;
        transfer.result.reason = "libcurl could not create a transfer";
        return std::move(transfer.result);
    }
    curl_slist* headers = nullptr;
    for (const std::string& line : m_headers)
        headers = curl_slist_append(headers, line.c_str());

    // libcurl writes to this buffer during the transfer, so it must live until the handle is
    // cleaned up.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect is therefore the final response, and the caller sees its 3xx status and header
    // lines.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.c_str());
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without this a proxy's answer to CONNECT would reach onHeader and be delivered as the final
    // head.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeouts.connect.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeouts.total.count()));
    // Lets libcurl reject a body whose announced size is too large; onWrite enforces the bound
    // when no size is announced. A bound above INT64_MAX does not fit curl_off_t and is left to
    // onWrite.
    if (m_maxBodySize <= static_cast<uint64_t>(INT64_MAX))
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBodySize));
    if (m_method == Method::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size must be set before COPYPOSTFIELDS, which otherwise measures the body as a C
        // string and stops at its first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_postBody.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, m_postBody.c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    if (headers != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!m_range.empty())
        curl_easy_setopt(curl, CURLOPT_RANGE, m_range.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls the progress function only when NOPROGRESS is off; stall detection and
    // cancellation depend on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);
    // No status was read from a status line, so libcurl's own response code is used.
    if (code == CURLE_OK && !transfer.headDelivered && transfer.result.head.status == 0) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        transfer.result.head.status = status;
    }
    // A response without body still has its head judged.
    if (code == CURLE_OK && !transfer.headDelivered)
        transfer.deliverHead();
    transfer.result.error = transfer.errorOf(code);
    // The error buffer has the more specific text but may be empty; the general text for the code
    // then stands in.
    if (transfer.result.error != HttpError::None)
        transfer.result.reason = errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(code));

    // The handle refers to this list without copying it, so it is freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return std::move(transfer.result);
}
