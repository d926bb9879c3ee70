#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// Fetches a WeChat profile picture from the address a reply carries, on a worker thread, and hands the
// picture to the UI thread. The picture is taken only from a completed transfer with a 2xx status; a failed
// fetch is dropped silently, as the picture is a decoration. A newer fetch supersedes an older one, whose
// result is then dropped. Destroying the object cancels the fetches still running and waits for them.
class AvatarDownload
{
public:
    using Done = std::function<void(const ByteBuffer& picture)>;

    // Each phase of the transfer is bounded by this time.
    static constexpr std::chrono::milliseconds kTimeout{15000};
    static constexpr uint64_t kMaxPictureSize = 4u * 1024u * 1024u;

    // Must be made on the UI thread: results are delivered to it.
    AvatarDownload();
    ~AvatarDownload();
    AvatarDownload(const AvatarDownload&) = delete;
    AvatarDownload& operator=(const AvatarDownload&) = delete;

    // Starts fetching `url`; `done` runs later on the UI thread with the picture, only for the latest fetch.
    void Start(const Text& url, Done done);

private:
    struct Job
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinished();

    std::unique_ptr<QObject> m_context;
    std::shared_ptr<std::atomic<uint64_t>> m_generation;
    std::mutex m_mutex;
    std::vector<Job> m_jobs;
};
