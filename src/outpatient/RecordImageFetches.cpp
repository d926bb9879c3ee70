/*
 * Downloads linked pictures to disk, decodes them on worker threads and hands the results to the
 * UI thread. Start shares one Batch among its workers; each link passes through fetchOne and
 * decodeFile to Decode, and a call queued on m_context runs the callback. A batch is stopped by
 * its flag, a DecodeAt by a newer number, and both are checked in the worker and again at
 * delivery. m_mutex guards the current batch and the worker list. Ended threads are joined by the
 * next Start or DecodeAt, the others by the destructor.
 */
#include "outpatient/RecordImageFetches.h"

#include "common/Text.h"
#include "common/http/HttpRequest.h"
#include "common/platform/ProgramFolder.h"
#include "common/platform/SpilledBytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

// One list of links: the workers take the next link in turn until the list is done or cancelled.
struct RecordImageFetches::Batch
{
    TextArray urls;
    Limits limits;
    Done done;
    // Each increment hands one index to one worker, so no link is fetched twice. The counter may
    // run past the list's end; a worker that draws such an index stops.
    std::atomic<size_t> next = 0;
    std::atomic<bool> cancelled = false;
};

namespace {

// One decode at a time: a picture that cannot be decoded straight to its card's size briefly takes its whole size.
std::mutex& decodeMutex()
{
    // A function-local static, so the limit of one holds across all RecordImageFetches objects.
    // Decode itself does not take this lock; decodeFile does.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const QImage>
decodeFile(const SpilledBytes& file, int width, int height, const RecordImageFetches::Limits& limits)
{
    // Locked before the file is read back, so that only one file's bytes are in memory here at a
    // time.
    const std::lock_guard lock(decodeMutex());
    const std::optional<ByteBuffer> bytes = file.ReadAll();
    return bytes ? RecordImageFetches::Decode(*bytes, width, height, limits) : nullptr;
}

// The file of a fetch: in data/ under the program folder, else in the system's temporary folder.
std::unique_ptr<SpilledBytes> spillFile()
{
    if (std::unique_ptr<SpilledBytes> file =
            SpilledBytes::Create(ProgramFolder::ToNative(ProgramFolder::Path() + "data"))) {
        return file;
    }
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? nullptr : SpilledBytes::Create(temporary);
}

std::optional<RecordImageFetches::Picture>
fetchOne(const Text& url, const RecordImageFetches::Limits& limits, const std::atomic<bool>& cancelled)
{
    std::shared_ptr<SpilledBytes> file = spillFile();
    if (!file) {
        return std::nullopt;
    }
    HttpRequest request(url);
    HttpRequest::Timeouts timeouts;
    timeouts.connect = limits.connect;
    timeouts.stall = limits.stall;
    timeouts.total = limits.total;
    request.SetTimeouts(timeouts);
    request.SetMaxBodySize(limits.maxBytes);
    request.SetFollowRedirects(limits.maxRedirects);
    request.SetWriteCallback([&file](const uint8_t* data, size_t size) { return file->Append(data, size); });
    // Returns false once the list is cancelled, which is how a transfer already under way learns
    // of it.
    request.SetProgressCallback([&cancelled](int64_t, int64_t) { return !cancelled.load(); });
    const HttpResult result = request.Perform();
    // Checked again before decoding, so that a cancelled list does not queue for the decode lock.
    if (!result.Succeeded() || cancelled.load()) {
        return std::nullopt;
    }
    std::shared_ptr<const QImage> image = decodeFile(*file, limits.shownWidth, limits.shownHeight, limits);
    if (!image) {
        return std::nullopt;
    }
    return RecordImageFetches::Picture{std::move(file), std::move(image)};
}

} // namespace

RecordImageFetches::RecordImageFetches()
    : m_context(std::make_unique<QObject>())
    , m_latestDecode(std::make_shared<std::atomic<uint64_t>>(0))
{}

RecordImageFetches::~RecordImageFetches()
{
    // Cancelling first lets running transfers stop early; otherwise the joins below could last as
    // long as the transfers' time limits.
    Cancel();
    std::vector<Worker> workers;
    {
        const std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    // Joined before the context is reset, because the workers hold a plain pointer to it and may
    // still post to it. The list was swapped out, so the mutex is not held while waiting.
    for (Worker& worker : workers) {
        worker.thread.join();
    }
    // Results already queued to the UI thread go with the context.
    m_context.reset();
}

std::shared_ptr<const QImage>
RecordImageFetches::Decode(const ByteBuffer& bytes, int width, int height, const Limits& limits)
{
    if (bytes.IsEmpty() || width <= 0 || height <= 0) {
        return nullptr;
    }
    // fromRawData does not copy: `bytes` must outlive the reader, which it does because the reader
    // ends with this function.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.Data()), static_cast<qsizetype>(bytes.Size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QImageReader reader(&buffer);
    reader.setAllocationLimit(limits.allocationLimitMb);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Checked before any pixels are decoded; a picture whose size the reader cannot tell is
    // refused too. The product is 64-bit because 50000 by 50000 is 2.5 billion, beyond a 32-bit
    // int.
    if (!size.isValid() || size.isEmpty() || int64_t{size.width()} * size.height() > limits.maxPixels) {
        return nullptr;
    }
    // A photo taken on its side is turned as it is read: its box is turned with it.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        size.transpose();
    }
    if (size.width() > width || size.height() > height) {
        QSize fitted = size.scaled(width, height, Qt::KeepAspectRatio);
        // The scaled size applies before the turn, so it is turned back. A photo stored as
        // 4000x3000 with a quarter turn counts as 3000x4000, fits a 300x400 box as 300x400, and is
        // requested as 400x300. The flag is also part of the 270-degree value.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
            fitted.transpose();
        }
        // A very thin picture can round to nothing: 10000x10 fitted to a width of 300 gives a
        // height of 0, raised here to 1.
        reader.setScaledSize(fitted.expandedTo(QSize(1, 1)));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return nullptr;
    }
    return std::make_shared<const QImage>(std::move(image));
}

void RecordImageFetches::Cancel()
{
    // Makes every pending DecodeAt stale, so cancelling a list drops an enlarged view still being
    // decoded as well.
    ++*m_latestDecode;
    const std::lock_guard lock(m_mutex);
    if (m_batch) {
        m_batch->cancelled = true;
        // Drops only this object's reference; workers and queued results keep the batch alive
        // until they are done with it.
        m_batch.reset();
    }
}

void RecordImageFetches::Start(const TextArray& urls, Done done)
{
    Cancel();
    joinEnded();
    if (urls.empty()) {
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->urls = urls;
    // A copy, so a later SetLimits affects the next list and the workers read their limits without
    // a lock.
    batch->limits = m_limits;
    batch->done = std::move(done);
    QObject* context = m_context.get();
    // Taken only now because Cancel and joinEnded lock the same mutex, which is not recursive.
    const std::lock_guard lock(m_mutex);
    m_batch = batch;
    // Two links with three workers allowed start two threads; a setting of 0 still starts one.
    const size_t count = std::min(urls.size(), std::max<size_t>(1, m_limits.workers));
    for (size_t w = 0; w < count; ++w) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([batch, context, ended] {
            for (size_t index = batch->next++; index < batch->urls.size() && !batch->cancelled.load();
                 index = batch->next++) {
                std::optional<Picture> picture = fetchOne(batch->urls[index], batch->limits, batch->cancelled);
                if (batch->cancelled.load()) {
                    break;
                }
                // A failed fetch is posted too, as an empty picture, so the callback hears of that
                // link as well.
                QMetaObject::invokeMethod(
                    context,
                    [batch, index, picture = std::move(picture)]() mutable {
                        // A list superseded after this result was queued drops it.
                        if (!batch->cancelled.load()) {
                            batch->done(index, std::move(picture));
                        }
                    },
                    Qt::QueuedConnection);
            }
            // Set as the thread's last step, so that a join after seeing it hardly waits.
            ended->store(true);
        });
        m_workers.push_back({std::move(thread), std::move(ended)});
    }
}

void RecordImageFetches::DecodeAt(std::shared_ptr<const SpilledBytes> file, int width, int height, Decoded done)
{
    joinEnded();
    // Numbered before the null check, so a call without a file still supersedes the decode before
    // it.
    const uint64_t id = ++*m_latestDecode;
    if (!file) {
        return;
    }
    std::shared_ptr<std::atomic<uint64_t>> latest = m_latestDecode;
    QObject* context = m_context.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([file = std::move(file), width, height, limits = m_limits, latest, id, context, ended, done] {
        // If decode 8 is asked for before 7 gets here, 7 skips its work; if 7 is already decoding,
        // its result is dropped at delivery.
        if (latest->load() == id) {
            std::shared_ptr<const QImage> image = decodeFile(*file, width, height, limits);
            QMetaObject::invokeMethod(
                context,
                [latest, id, done, image = std::move(image)] {
                    if (latest->load() == id) {
                        done(image);
                    }
                },
                Qt::QueuedConnection);
        }
        ended->store(true);
    });
    const std::lock_guard lock(m_mutex);
    m_workers.push_back({std::move(thread), std::move(ended)});
}

size_t RecordImageFetches::Running() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_workers.begin(), m_workers.end(), [](const Worker& worker) { return !worker.ended->load(); }));
}

void RecordImageFetches::joinEnded()
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->ended->load()) {
            // Joined before it is erased: destroying a thread that is still joinable terminates
            // the program.
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}
