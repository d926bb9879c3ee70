// The maker's update-notes page on the home page: fetched over HTTP on a worker thread and shown by the
// browser control as a static page (no script runs; links open outside the program).
#include "common/exui/WebBrowserEx.h"
#include "common/http/HttpRequest.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

#include <thread>

namespace {

constexpr uint64_t kMaxPageSize = 2u * 1024u * 1024u;

} // namespace

Text rg_ExuiQiDongChuangKou::UpdateNotesAddress()
{
    return Text("http://") + Text(VANTIRO_NOTES_HOST) + Text("/update/update_pc.html");
}

void rg_ExuiQiDongChuangKou::InstallPageFetcher()
{
    WebBrowserEx::SetFetcher([](const Text& url, std::function<void(bool ok, ByteBuffer body)> done) {
        // Bounded in time and size, so the detached worker always ends; `done` carries the page back to the
        // browser on the UI thread.
        std::thread([url, done = std::move(done)] {
            HttpRequest request(url);
            HttpRequest::Timeouts timeouts;
            timeouts.connect = std::chrono::milliseconds(10000);
            timeouts.stall = std::chrono::milliseconds(15000);
            timeouts.total = std::chrono::milliseconds(30000);
            request.SetTimeouts(timeouts);
            request.SetMaxBodySize(kMaxPageSize);
            HttpResult result = request.Perform();
            if (result.Succeeded()) {
                done(true, std::move(result.body));
            } else {
                done(false, ByteBuffer());
            }
        }).detach();
    });
}

Text rg_ExuiQiDongChuangKou::NotesPageAddress() const
{
    return UpdateNotesAddress();
}
