#pragma once

#include "common/ByteBuffer.h"
#include "common/http/HttpRequest.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Text;

// Fetches of pages over HTTP, each on a thread of its own that this object keeps: none outlives CancelAll or
// the object, so none can run on while the program ends. A page longer than its bound is cut there (a page
// is shown from its start), so a fetch never holds more than that.
class PageFetches
{
public:
    // Called on the fetch's thread: whether a 2xx answer came, and the body (at most the bound).
    using Done = std::function<void(bool ok, ByteBuffer body)>;

    PageFetches() = default;
    ~PageFetches();
    PageFetches(const PageFetches&) = delete;
    PageFetches& operator=(const PageFetches&) = delete;

    // Starts fetching `url`; `done` runs once when the fetch ends, unless CancelAll stops it first. Nothing
    // starts after CancelAll.
    void Start(const Text& url, size_t maxBytes, const HttpRequest::Timeouts& timeouts, Done done);
    // Stops every running fetch promptly and waits for its thread; once it returns no `done` runs.
    void CancelAll();
    // Fetches whose thread has not ended yet.
    size_t Running() const;

private:
    struct Fetch
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // With the mutex held: joins the threads that have ended.
    void collectEnded();

    mutable std::mutex m_mutex;
    std::vector<Fetch> m_fetches;
    std::atomic<bool> m_cancelled = false;
};
