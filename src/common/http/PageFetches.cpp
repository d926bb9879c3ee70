/*
 * Runs each page fetch on its own thread and keeps the thread until it can be joined. Start first
 * clears away ended threads, then adds a new one; CancelAll raises a shared flag that the progress
 * callbacks poll, and joins the rest.
 */
#include "common/http/PageFetches.h"

#include "common/Text.h"

#include <algorithm>

PageFetches::~PageFetches()
{
    CancelAll();
}

void PageFetches::Start(const Text& url, size_t maxBytes, const HttpRequest::Timeouts& timeouts, Done done)
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled.load()) {
        return;
    }
    collectEnded();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, url, maxBytes, timeouts, done = std::move(done), ended] {
        HttpRequest request(url);
        request.SetTimeouts(timeouts);
        ByteBuffer body;
        bool cut = false;
        request.SetWriteCallback([&](const uint8_t* data, size_t size) {
            // With a bound of 100 and 80 held, a chunk of 50 adds 20 and stops the transfer.
            const size_t room = maxBytes - body.Size();
            body.Append(data, std::min(size, room));
            cut = size > room;
            return !cut;
        });
        request.SetProgressCallback([this](int64_t, int64_t) { return !m_cancelled.load(); });
        const HttpResult result = request.Perform();
        const bool answered = result.head.status >= 200 && result.head.status < 300;
        // Stopping at the bound surfaces as WriteFailed, yet the page counts as fetched.
        const bool ok = answered && (result.TransferCompleted() || (cut && result.error == HttpError::WriteFailed));
        if (!m_cancelled.load()) {
            done(ok, ok ? std::move(body) : ByteBuffer());
        }
        ended->store(true);
    });
    m_fetches.push_back({std::move(thread), std::move(ended)});
}

void PageFetches::CancelAll()
{
    std::vector<Fetch> fetches;
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a concurrent Start has either stored its thread already or sees
        // the flag.
        m_cancelled = true;
        fetches.swap(m_fetches);
    }
    // Joined without the mutex; `done` must not call this, as a thread cannot join itself.
    for (Fetch& fetch : fetches) {
        fetch.thread.join();
    }
}

size_t PageFetches::Running() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_fetches.begin(), m_fetches.end(), [](const Fetch& fetch) { return !fetch.ended->load(); }));
}

void PageFetches::collectEnded()
{
    for (auto it = m_fetches.begin(); it != m_fetches.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = m_fetches.erase(it);
        } else {
            ++it;
        }
    }
}
