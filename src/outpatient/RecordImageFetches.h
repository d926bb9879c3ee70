#pragma once

#include "common/ByteBuffer.h"
#include "common/TextArray.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QImage;
class QObject;

// Fetches the pictures of a record's image links on worker threads and decodes them there, so that the window
// never waits for a link: only http and https addresses are fetched (redirects included), every transfer is
// bounded in time and size, and a picture is decoded with an allocation limit and scaled to a display size. The
// results reach the UI thread one by one as they come in. A new list supersedes the one before, whose fetches
// are cancelled and whose results are dropped; destroying the object cancels the fetches and waits for them.
class RecordImageFetches
{
public:
    struct Limits
    {
        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds stall{15000};
        std::chrono::milliseconds total{60000};
        uint64_t maxBytes = 16u * 1024u * 1024u;
        // What the decoder may allocate for one picture, in megabytes.
        int allocationLimitMb = 128;
        // The longer side of a decoded picture at most; a larger one is scaled down while it is decoded.
        int maxSide = 2048;
        long maxRedirects = 5;
        // Links fetched at the same time.
        size_t workers = 3;
    };

    // The file bytes as fetched (what "下载影像" saves) and the decoded picture.
    struct Picture
    {
        ByteBuffer bytes;
        std::shared_ptr<const QImage> image;
    };
    // On the UI thread: link `index` of the list, its picture or nothing when it could not be had.
    using Done = std::function<void(size_t index, std::optional<Picture> picture)>;

    // Must be made on the UI thread: results are delivered to it.
    RecordImageFetches();
    ~RecordImageFetches();
    RecordImageFetches(const RecordImageFetches&) = delete;
    RecordImageFetches& operator=(const RecordImageFetches&) = delete;

    void SetLimits(const Limits& limits) { m_limits = limits; }
    const Limits& CurrentLimits() const { return m_limits; }

    // Starts fetching every link of `urls`; `done` runs once per link that gets an answer, unless a later
    // Start or Cancel comes first.
    void Start(const TextArray& urls, Done done);
    // Drops the running list: its fetches stop promptly and their results are not delivered.
    void Cancel();
    // Worker threads that have not ended yet.
    size_t Running() const;

    // The picture of file bytes, decoded within the limits; null when the bytes are no picture or too large.
    static std::shared_ptr<const QImage> Decode(const ByteBuffer& bytes, const Limits& limits);

private:
    struct Batch;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void joinEnded();

    Limits m_limits;
    std::unique_ptr<QObject> m_context;
    std::shared_ptr<Batch> m_batch;
    mutable std::mutex m_mutex;
    std::vector<Worker> m_workers;
};
