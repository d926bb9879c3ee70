/*
 * Downloads an update on a worker thread, resuming a cut transfer where it can, and hands the
 * complete file to the installer. Start checks its input and launches run, which calls
 * downloadOnce, at most twice, and then installs. Beside the download lie two small files, the
 * link it came from and the validator of its version; together they decide whether a partial file
 * may be continued. The callbacks given to the constructor are called on the worker thread, and
 * m_cancel is the flag through which Cancel reaches it.
 */
#include "shell/UpdateDownload.h"

#include "common/platform/BoundedFile.h"

#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kRequestHeaders = {
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/87.0.4280.141 Safari/537.36",
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.9",
    "Accept-Language: zh-CN,zh;q=0.9",
};

struct ContentRange
{
    uint64_t first = 0;
    uint64_t last = 0;
    std::optional<uint64_t> total; // none for "*"
};

std::optional<uint64_t> parseNumber(const std::string& text)
{
    // Nineteen digits always fit into 64 unsigned bits, so stoull cannot overflow and throw.
    // Signs, spaces and an empty text are refused.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// "bytes 3000000-4999999/5000000".
std::optional<ContentRange> parseContentRange(const std::optional<std::string>& value)
{
    if (!value || !value->starts_with("bytes "))
        return std::nullopt;
    const std::string rangeText = value->substr(6);
    const size_t dash = rangeText.find('-');
    const size_t slash = rangeText.find('/');
    if (dash == std::string::npos || slash == std::string::npos || dash > slash)
        return std::nullopt;
    const auto first = parseNumber(rangeText.substr(0, dash));
    const auto last = parseNumber(rangeText.substr(dash + 1, slash - dash - 1));
    const std::string total = rangeText.substr(slash + 1);
    if (!first || !last || *last < *first)
        return std::nullopt;
    ContentRange range{*first, *last, std::nullopt};
    // An unknown total is valid syntax and parses, but downloadOnce does not resume on it, because
    // the finished size could not be checked.
    if (total != "*") {
        range.total = parseNumber(total);
        if (!range.total)
            return std::nullopt;
    }
    return range;
}

// What identifies the version of the file a response carries, in the form If-Range takes it: a strong ETag,
// else the Last-Modified date; empty when the response has neither (a weak ETag cannot guard a range).
std::string validatorOf(const HttpResponseHead& head)
{
    // A weak ETag starts with W/, so the opening quote tells the strong ones apart.
    if (const std::optional<std::string> etag = head.Header("ETag"); etag && etag->starts_with('"'))
        return *etag;
    if (const std::optional<std::string> modified = head.Header("Last-Modified"))
        return *modified;
    return {};
}

bool isChunked(const HttpResponseHead& head)
{
    const std::optional<std::string> coding = head.Header("Transfer-Encoding");
    if (!coding)
        return false;
    // The header may be written in any case and may list several codings, so it is lowered and
    // searched. The cast matters because tolower is undefined for negative values.
    std::string lower;
    for (char c : *coding)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("chunked") != std::string::npos;
}

std::optional<std::string> readWholeFile(const fs::path& path)
{
    BoundedFile::Result read = BoundedFile::Read(path, BoundedFile::kMostSettingsBytes);
    if (!read.Read())
        return std::nullopt;
    return std::move(read.bytes);
}

// Writes to a neighbouring file and renames it over the target, so a reader finds the old content
// or the new, not half of it. The neighbour lies in the same folder because a rename cannot cross
// file systems.
bool writeFileAtomically(const fs::path& path, const std::string& content)
{
    const fs::path temporary = fs::path(path).concat(".part");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out)
            return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // A write may take fewer bytes than asked, so the loop moves on by what was taken; one
        // interrupted by a signal is repeated.
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

// The state of one transfer into the download file, shared by the request's callbacks.
struct UpdateDownload::Attempt
{
    int fd = -1;
    // The bytes the file held before this response's body.
    int64_t offset = 0;
    // Body bytes written from this response; offset + written is the size the file should have.
    int64_t written = 0;
    std::optional<ContentRange> range;
    // The body's end is known: a Content-Length, or the closing chunk of a chunked body.
    bool lengthKnown = false;
    std::optional<uint64_t> contentLength;
    // The reasons a callback stopped the transfer. A callback can only return false to the
    // request, so it leaves the cause here for downloadOnce to read after Perform.
    bool startAgain = false;
    bool unknownLength = false;
    bool badStatus = false;
    bool tooLarge = false;
    bool writeFailed = false;
};

UpdateDownload::UpdateDownload(fs::path programFolder, Callbacks callbacks, UpdateInstaller::Launcher launcher)
    : m_folder(std::move(programFolder))
    , m_callbacks(std::move(callbacks))
    , m_installer(m_folder, std::move(launcher))
{}

UpdateDownload::~UpdateDownload()
{
    // A std::thread destroyed while joinable ends the program, so the worker is joined first.
    Cancel();
}

fs::path UpdateDownload::LinkPath() const
{
    return fs::path(DownloadPath()).concat(kLinkFileSuffix);
}

fs::path UpdateDownload::ValidatorPath() const
{
    return fs::path(DownloadPath()).concat(kValidatorFileSuffix);
}

// Gives a failure only for what can be told before the transfer begins; later ones arrive through
// the failed callback.
std::optional<UpdateFailure> UpdateDownload::Start(const Text& version, const Text& link)
{
    if (m_running.load())
        return UpdateFailure::Of(UpdateError::AlreadyRunning);
    if (version.Trimmed().IsEmpty())
        return UpdateFailure::Of(UpdateError::MissingVersion);
    if (link.Trimmed().IsEmpty())
        return UpdateFailure::Of(UpdateError::MissingLink);
    std::string url = HttpRequest::EncodeUrl(link);
    if (!HttpRequest::IsHttpUrl(url))
        return UpdateFailure::Of(UpdateError::BadLink);
    // A thread that has run to its end is only collected here.
    if (m_thread.joinable())
        m_thread.join();
    m_cancel = false;
    // Set before the thread exists, so a second Start is refused even if the worker has not run
    // yet.
    m_running = true;
    m_thread = std::thread(&UpdateDownload::run, this, std::move(url), link.ToUtf8());
    return std::nullopt;
}

// Blocks until the worker has ended, and leaves the partial file for a later resume. It must not
// be called from one of the callbacks, since the worker would then join itself.
void UpdateDownload::Cancel()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

Text UpdateDownload::ProgressText(int64_t nowKB, int64_t totalKB)
{
    return Text::FromUtf8(std::to_string(nowKB) + " KB   /   " + std::to_string(totalKB) + " KB");
}

// Gives the progress in thousandths, from 0 to 1000, counted in whole kilobytes: 2000 KB of 3000
// KB is 4003000 / 6000, which gives 667.
int UpdateDownload::ProgressPosition(int64_t nowBytes, int64_t totalBytes)
{
    int64_t now = nowBytes / 1024;
    int64_t total = totalBytes / 1024;
    // A total under 1 KB would divide by zero, so such a file is measured in bytes.
    if (total == 0) {
        now = nowBytes;
        total = totalBytes;
    }
    if (total <= 0 || now <= 0)
        return 0;
    // Rounded half up to three places of the ratio, in thousandths.
    const int64_t position = (now * 2000 + total) / (2 * total);
    // The cap holds when more has arrived than was announced.
    return static_cast<int>(std::min<int64_t>(position, 1000));
}

// Passes on only what changed since the last call, so frequent progress calls do not repeat the
// same text or position to the listener.
void UpdateDownload::report(int64_t nowBytes, int64_t totalBytes)
{
    if (m_cancel.load())
        return;
    Text text = ProgressText(nowBytes / 1024, totalBytes / 1024);
    if (text != m_lastText) {
        m_lastText = text;
        if (m_callbacks.statusText)
            m_callbacks.statusText(text);
    }
    const int position = ProgressPosition(nowBytes, totalBytes);
    if (position != m_lastPosition) {
        m_lastPosition = position;
        if (m_callbacks.position)
            m_callbacks.position(position);
    }
}

void UpdateDownload::run(std::string url, std::string link)
{
    m_lastText = Text(kStartText);
    m_lastPosition = 0;
    if (m_callbacks.statusText)
        m_callbacks.statusText(m_lastText);
    if (m_callbacks.position)
        m_callbacks.position(0);

    UpdateFailure failure = UpdateFailure::Of(UpdateError::Network);
    Outcome outcome = downloadOnce(url, link, failure);
    // StartAgain comes after the partial file was discarded, so the second request normally asks
    // for the whole file. If it comes once more it becomes a failure instead of a loop.
    if (outcome == Outcome::StartAgain)
        outcome = downloadOnce(url, link, failure);
    if (outcome == Outcome::StartAgain) {
        failure = UpdateFailure::Of(UpdateError::HttpStatus);
        outcome = Outcome::Failed;
    }
    if (outcome == Outcome::Downloaded && !m_cancel.load()) {
        if (m_callbacks.statusText)
            m_callbacks.statusText(Text(kInstallText));
        const std::optional<UpdateFailure> installFailure = m_installer.Install(DownloadPath());
        // After a failed backup or rename the complete download stays; otherwise it is gone or useless.
        if (!installFailure || installFailure->error != UpdateError::InstallFailed)
            discardPartialFile();
        if (installFailure) {
            failure = *installFailure;
            outcome = Outcome::Failed;
        }
    }
    // Not running any more once the outcome is told, so that whoever hears it may start again.
    m_running = false;
    // A cancelled run ends without telling either outcome.
    if (!m_cancel.load()) {
        if (outcome == Outcome::Failed && m_callbacks.failed)
            m_callbacks.failed(failure);
        else if (outcome == Outcome::Downloaded && m_callbacks.finished)
            m_callbacks.finished();
    }
}

// Leaves a partial file in place only if it can be resumed. False means that an unusable one could
// not be removed or that the link could not be saved.
bool UpdateDownload::preparePartialFile(const std::string& link)
{
    std::error_code error;
    const fs::path download = DownloadPath();
    const std::optional<std::string> savedLink = readWholeFile(LinkPath());
    const bool sameLink = savedLink && *savedLink == link;
    // symlink_status looks at the link itself, so even one that points nowhere counts as present
    // and is removed rather than followed.
    const bool hasPartial = fs::exists(fs::symlink_status(download, error));
    // A partial file of another link, one that already reached the largest size, or one whose version is not
    // known (nothing to ask If-Range with, so the rest could come from another file) cannot be resumed.
    const bool hasValidator = fs::exists(fs::symlink_status(ValidatorPath(), error));
    if (hasPartial && (!sameLink || !hasValidator || fs::file_size(download, error) >= kMaxProgramSize || error)) {
        if (!fs::remove(download, error))
            return false;
    }
    // A validator without the partial file it was saved for says nothing about the bytes to come.
    if (!sameLink || !hasPartial)
        fs::remove(ValidatorPath(), error);
    // The link is saved before the first byte arrives, so a download cut at any point can be
    // matched to its link next time.
    return sameLink || writeFileAtomically(LinkPath(), link);
}

void UpdateDownload::discardPartialFile()
{
    std::error_code error;
    fs::remove(DownloadPath(), error);
    fs::remove(LinkPath(), error);
    fs::remove(ValidatorPath(), error);
}

// Makes one request and judges it afterwards: the callbacks write the body and note in attempt
// what went wrong, and the checks after Perform turn that into an outcome.
UpdateDownload::Outcome
UpdateDownload::downloadOnce(const std::string& url, const std::string& link, UpdateFailure& failure)
{
    if (!preparePartialFile(link)) {
        failure = UpdateFailure::Of(UpdateError::FileFailed);
        return Outcome::Failed;
    }
    Attempt attempt;
    // With O_APPEND each write goes to the current end, so after ftruncate to 0 the body starts at
    // the beginning without a seek. O_NOFOLLOW makes the open fail on a symbolic link.
    attempt.fd = open(DownloadPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat status
    {
    };
    if (attempt.fd < 0 || fstat(attempt.fd, &status) != 0) {
        if (attempt.fd >= 0)
            close(attempt.fd);
        failure = UpdateFailure::Of(UpdateError::FileFailed);
        return Outcome::Failed;
    }
    attempt.offset = status.st_size;
    const std::string savedValidator = attempt.offset > 0 ? readWholeFile(ValidatorPath()).value_or("") : "";
    // The validator becomes part of a header line, so one with a line break is not used. Without a
    // usable one the held bytes are dropped and the whole file is asked for.
    const bool resuming =
        attempt.offset > 0 && !savedValidator.empty() && savedValidator.find_first_of("\r\n") == std::string::npos;
    if (attempt.offset > 0 && !resuming) {
        if (ftruncate(attempt.fd, 0) != 0) {
            close(attempt.fd);
            failure = UpdateFailure::Of(UpdateError::FileFailed);
            return Outcome::Failed;
        }
        attempt.offset = 0;
    }

    HttpRequest request(Text::FromUtf8(url));
    std::vector<std::string> headers = kRequestHeaders;
    if (resuming) {
        // The rest only of the same file: if it changed on the server, the whole new file comes instead.
        headers.push_back("If-Range: " + savedValidator);
        // The upper end is only a bound; a server cuts the range at the end of its file. With
        // 3000000 bytes held of 5000000, it answers with 3000000-4999999.
        request.SetRange(std::to_string(attempt.offset) + "-" + std::to_string(kMaxProgramSize));
    }
    request.SetHeaders(std::move(headers));
    request.SetTimeouts(m_timeouts);
    request.SetMaxBodySize(kMaxProgramSize);
    request.SetResponseCallback([&](const HttpResponseHead& head) {
        if (head.status == 200 || (resuming && head.status == 206)) {
            // A body that ends only where the connection does cannot be told from one cut short.
            attempt.contentLength = parseNumber(head.Header("Content-Length").value_or(""));
            attempt.lengthKnown = attempt.contentLength.has_value() || isChunked(head);
            if (!attempt.lengthKnown) {
                attempt.unknownLength = true;
                return false;
            }
        }
        if (resuming && head.status == 206) {
            attempt.range = parseContentRange(head.Header("Content-Range"));
            // The part must continue this very file: where it stopped, of a known whole, of the same version.
            if (!attempt.range || attempt.range->first != static_cast<uint64_t>(attempt.offset) || !attempt.range->total
                || validatorOf(head) != savedValidator) {
                attempt.startAgain = true;
                return false;
            }
            return true;
        }
        if (head.status == 200) {
            // The server sent the whole file instead of the rest: it replaces the partial content.
            if (resuming && ftruncate(attempt.fd, 0) != 0) {
                attempt.writeFailed = true;
                return false;
            }
            // From here on the size limit, the progress and the final size count from the start of
            // the file.
            attempt.offset = 0;
            // What a later resume asks If-Range with; without it, a cut download starts again from the start.
            const std::string validator = validatorOf(head);
            std::error_code ignored;
            if (validator.empty() || validator.find_first_of("\r\n") != std::string::npos)
                fs::remove(ValidatorPath(), ignored);
            else if (!writeFileAtomically(ValidatorPath(), validator))
                fs::remove(ValidatorPath(), ignored);
            return true;
        }
        // The range starts at or past the end of the server's file, as it does for a complete
        // download kept after a failed install. The file is then fetched afresh.
        if (resuming && head.status == 416) {
            attempt.startAgain = true;
            return false;
        }
        attempt.badStatus = true;
        return false;
    });
    request.SetWriteCallback([&](const uint8_t* data, size_t size) {
        // The limit is on the whole file, bytes from earlier attempts included, and is tested
        // before writing.
        if (static_cast<uint64_t>(attempt.offset + attempt.written) + size > kMaxProgramSize) {
            attempt.tooLarge = true;
            return false;
        }
        if (!writeAll(attempt.fd, data, size)) {
            attempt.writeFailed = true;
            return false;
        }
        attempt.written += static_cast<int64_t>(size);
        return true;
    });
    request.SetProgressCallback([&](int64_t downloadTotal, int64_t downloadedNow) {
        // Returning false here is how Cancel stops a running transfer.
        if (m_cancel.load())
            return false;
        // The request's figures are taken as this response's alone, so the held bytes are added to
        // both: 1000000 of 2000000 after 3000000 held is reported as 4000000 of 5000000, position
        // 800. Without a total nothing is reported.
        if (downloadTotal > 0)
            report(attempt.offset + downloadedNow, attempt.offset + downloadTotal);
        return true;
    });
    const HttpResult result = request.Perform();

    const int64_t size = attempt.offset + attempt.written;
    bool complete = result.TransferCompleted() && size > 0 && attempt.lengthKnown;
    // Content-Length covers only this response's body, so it is compared with written; the total
    // in Content-Range covers the whole file, so it is compared with size.
    if (complete && attempt.contentLength)
        complete = static_cast<uint64_t>(attempt.written) == *attempt.contentLength;
    if (complete && attempt.range)
        complete = attempt.range->total && static_cast<uint64_t>(size) == *attempt.range->total;
    // The data is forced to disk before the installer gets the file, and a delayed write error
    // shows up here or at close.
    const bool flushed = complete && fsync(attempt.fd) == 0;
    const bool closed = close(attempt.fd) == 0;

    // Tested first, so that a cancelled transfer is not reported as a failure.
    if (m_cancel.load())
        return Outcome::Cancelled;
    if (attempt.startAgain) {
        discardPartialFile();
        return Outcome::StartAgain;
    }
    // The flags are tested before the other values of result.error, so a transfer that a callback
    // stopped is told with that callback's reason.
    if (attempt.tooLarge || result.error == HttpError::TooLarge) {
        discardPartialFile();
        failure = UpdateFailure::Of(UpdateError::TooLarge);
        return Outcome::Failed;
    }
    if (attempt.badStatus || attempt.unknownLength) {
        failure = UpdateFailure::Of(UpdateError::HttpStatus);
        return Outcome::Failed;
    }
    if (attempt.writeFailed) {
        failure = UpdateFailure::Of(UpdateError::FileFailed);
        return Outcome::Failed;
    }
    // After these failures the files stay, so the next Start with the same link can go on from the
    // bytes already held if a validator was saved.
    switch (result.error) {
    case HttpError::None:
        break;
    case HttpError::TimedOut:
        failure = UpdateFailure::Of(UpdateError::TimedOut);
        return Outcome::Failed;
    case HttpError::Incomplete:
        failure = UpdateFailure::Of(UpdateError::Incomplete);
        return Outcome::Failed;
    case HttpError::BadUrl:
        failure = UpdateFailure::Of(UpdateError::BadLink);
        return Outcome::Failed;
    default:
        failure = UpdateFailure::Of(UpdateError::Network);
        return Outcome::Failed;
    }
    if (!complete) {
        failure = UpdateFailure::Of(UpdateError::Incomplete);
        return Outcome::Failed;
    }
    if (!flushed || !closed) {
        failure = UpdateFailure::Of(UpdateError::FileFailed);
        return Outcome::Failed;
    }
    // Brings the display to the full size, also for a chunked body whose total was not known on
    // the way.
    report(size, size);
    return Outcome::Downloaded;
}
