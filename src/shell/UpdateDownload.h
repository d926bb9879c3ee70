#pragma once

#include "common/http/HttpRequest.h"
#include "shell/UpdateFailure.h"
#include "shell/UpdateInstaller.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

// Downloads the new program on a thread of its own, resuming a partial download of the same link and the
// same version of the file, and installs it. Only a body whose end is known (a Content-Length, or a chunked
// body with its closing chunk) counts as the whole program. It never touches a control: it reports through
// the callbacks it is given, on its own thread, and the main window posts them to the UI thread. Destroying
// it cancels a running download promptly and joins its thread; a partial file stays for the next start.
class UpdateDownload
{
public:
    struct Callbacks
    {
        // The status text: the start and install texts and the "<now> KB   /   <total> KB" counters.
        std::function<void(const Text& text)> statusText;
        // The progress bar's position in thousandths.
        std::function<void(int position)> position;
        // Installed and the new program arranged to start: the window closes now.
        std::function<void()> finished;
        std::function<void(const UpdateFailure& failure)> failed;
    };

    // Differs from the program's file name by more than letter case, so the two never meet.
    static constexpr const char* kDownloadFileName = "vantiro.update";
    // Holds the link a partial download came from; a partial file is resumed only for the same link.
    static constexpr const char* kLinkFileSuffix = ".link";
    // Holds the version of the file a partial download holds the start of (its strong ETag or Last-Modified
    // date), asked with If-Range on resume; a partial file without it starts again from the beginning.
    static constexpr const char* kValidatorFileSuffix = ".validator";
    // The largest program accepted, and the end of the byte range asked for on resume.
    static constexpr uint64_t kMaxProgramSize = 104857600;
    static constexpr const char* kStartText = "即将为您下载，请稍候......";
    static constexpr const char* kInstallText = "下载完成，即将开始安装......";

    UpdateDownload(std::filesystem::path programFolder,
                   Callbacks callbacks,
                   UpdateInstaller::Launcher launcher = &UpdateInstaller::LaunchWhenThisProcessEnds);
    ~UpdateDownload();
    UpdateDownload(const UpdateDownload&) = delete;
    UpdateDownload& operator=(const UpdateDownload&) = delete;

    // Starts the download of `link` for the announced `version` (UI thread). Refused, with the reason, when
    // one is already running, when either text is empty or when the link is not an http or https address.
    std::optional<UpdateFailure> Start(const Text& version, const Text& link);
    // Stops a running download promptly and waits for its thread; once it returns no callback runs.
    void Cancel();
    bool IsRunning() const { return m_running.load(); }

    // Before Start only.
    void SetTimeouts(const HttpRequest::Timeouts& timeouts) { m_timeouts = timeouts; }

    std::filesystem::path DownloadPath() const { return m_folder / kDownloadFileName; }
    std::filesystem::path LinkPath() const;
    std::filesystem::path ValidatorPath() const;

    // "<nowKB> KB   /   <totalKB> KB".
    static Text ProgressText(int64_t nowKB, int64_t totalKB);
    // nowKB / totalKB rounded to three places, in thousandths; from the bytes while the total is under 1 KB.
    static int ProgressPosition(int64_t nowBytes, int64_t totalBytes);

private:
    enum class Outcome
    {
        Downloaded,
        Failed,
        Cancelled,
        StartAgain, // the partial file did not fit the server's file and was discarded
    };
    struct Attempt;

    void run(std::string url, std::string link);
    Outcome downloadOnce(const std::string& url, const std::string& link, UpdateFailure& failure);
    bool preparePartialFile(const std::string& link);
    void discardPartialFile();
    void report(int64_t nowBytes, int64_t totalBytes);

    std::filesystem::path m_folder;
    Callbacks m_callbacks;
    UpdateInstaller m_installer;
    HttpRequest::Timeouts m_timeouts{std::chrono::seconds(15), std::chrono::seconds(60), std::chrono::hours(1)};
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_cancel = false;
    std::thread m_thread;
    // Worker only: what was last reported, so that an unchanged state is not posted again.
    Text m_lastText;
    int m_lastPosition = -1;
};
