// The body of the main window's four worker threads: each thread object has its own job.
#include "core/Requests.h"
#include "shell/MainWindow.h"

int32_t MainWindow::RunWorkerThread(void* thread, int64_t userValue)
{
    if (thread == &noticeThread) {
        // The panel lives on the UI thread, which also owns noticeText: the thread hands over only the mode it
        // was started with.
        const auto mode = static_cast<int32_t>(userValue);
        PostToUi([this, mode] { ShowNotice(noticeText, mode); });
    }
    if (thread == &versionThread) {
        Request_version();
    }
    if (thread == &installThread && installJob) {
        installJob();
    }
    return 0;
}
