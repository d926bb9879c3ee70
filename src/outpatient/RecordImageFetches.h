#pragma once

#include "common/ByteBuffer.h"
#include "common/TextArray.h"
#include "shell/api/PageGeometry.h"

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
class SpilledBytes;

// Fetches the pictures of a record's image links on worker threads and decodes them there, so that the window
// never waits for a link: only http and https addresses are fetched (redirects included), every transfer is
// bounded in time and size, and a picture is decoded with an allocation limit. What a record's list keeps stays
// small whatever the list: a file goes to disk as it arrives (an unnamed file under data/, for "下载影像"), and
// its picture is decoded straight to the size of its card; one decode runs at a time. The results reach the UI
// thread one by one as they come in. A new list supersedes the one before, whose fetches are cancelled and whose
// results are dropped; destroying the object cancels the fetches and waits for them.
class RecordImageFetches
{
public:
    struct Limits
    {
        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds stall{15000};
        std::chrono::milliseconds total{60000};
        uint64_t maxBytes = 16u * 1024u * 1024u;
        // What the decoder may allocate for one picture, in megabytes: a whole phone photo of a kind that cannot
        // be decoded straight to a smaller size.
        int allocationLimitMb = 64;
        // The most pixels a picture may have, decoded straight to a smaller size or not: the largest phone
        // cameras take about 108 million; a file that claims more is a bomb that would keep a decoder busy.
        int64_t maxPixels = 128 * 1000 * 1000;
        // The size a picture is kept at: a larger one is scaled down to fit it while it is decoded.
        int shownWidth = PageGeometry::kRecordImagePictureWidth;
        int shownHeight = PageGeometry::kRecordImagePictureHeight;
        long maxRedirects = 5;
        // Links fetched at the same time.
        size_t workers = 3;
    };

    // The file as fetched (what "下载影像" saves), on disk; and the picture at the size it is shown.
    struct Picture
    {
        std::shared_ptr<const SpilledBytes> file;
        std::shared_ptr<const QImage> image;
    };
    // On the UI thread: link `index` of the list, its picture or nothing when it could not be had.
    using Done = std::function<void(size_t index, std::optional<Picture> picture)>;
    // On the UI thread: a picture decoded again at another size; null when it could not be.
    using Decoded = std::function<void(std::shared_ptr<const QImage> image)>;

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
    // Decodes a fetched file again to fit `width` by `height` (the enlarged view) on a worker; `done` runs
    // unless another such decode is asked for first.
    void DecodeAt(std::shared_ptr<const SpilledBytes> file, int width, int height, Decoded done);
    // Worker threads that have not ended yet.
    size_t Running() const;

    // The picture of file bytes, decoded within the limits and fitted into `width` by `height` (never enlarged)
    // as it is decoded; null when the bytes are no picture or too large.
    static std::shared_ptr<const QImage> Decode(const ByteBuffer& bytes, int width, int height, const Limits& limits);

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
    // The latest DecodeAt; an earlier one's result is dropped.
    std::shared_ptr<std::atomic<uint64_t>> m_latestDecode;
    mutable std::mutex m_mutex;
    std::vector<Worker> m_workers;
};
