// The maker's update-notes page on the home page: fetched over HTTP on a worker thread and shown by the
// browser control as a static page, reduced to what a notes page needs (no script runs; links open outside
// the program).
#include "common/NotesHtml.h"
#include "common/exui/WebBrowserEx.h"
#include "common/http/PageFetches.h"
#include "shell/MainWindow.h"

#include <QCoreApplication>

#include <mutex>

namespace {

// The fetches of pages; the application's end cancels them and waits for their threads, so none outlives it.
PageFetches& pageFetches()
{
    static PageFetches fetches;
    return fetches;
}

void cancelPageFetches()
{
    pageFetches().CancelAll();
}

} // namespace

Text MainWindow::NotesPageAddress() const
{
    return Text("http://") + Text(VANTIRO_NOTES_HOST) + Text("/update/update_pc.html");
}

void MainWindow::InstallPageFetcher()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance() != nullptr) {
            qAddPostRoutine(&cancelPageFetches);
        }
    });
    WebBrowserEx::SetFetcher([](const Text& url, std::function<void(bool ok, ByteBuffer body)> done) {
        // Bounded in time, and in size: only the start of a longer page is shown.
        HttpRequest::Timeouts timeouts;
        timeouts.connect = std::chrono::milliseconds(10000);
        timeouts.stall = std::chrono::milliseconds(15000);
        timeouts.total = std::chrono::milliseconds(30000);
        pageFetches().Start(url, NotesHtml::kMaxInputBytes, timeouts, std::move(done));
    });
}
