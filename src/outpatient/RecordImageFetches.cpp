#include "outpatient/RecordImageFetches.h"

#include "common/Text.h"
#include "common/http/HttpRequest.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

// One list of links: the workers take the next link in turn until the list is done or cancelled.
struct RecordImageFetches::Batch
{
    TextArray urls;
    Limits limits;
    Done done;
    std::atomic<size_t> next = 0;
    std::atomic<bool> cancelled = false;
};

namespace {

std::optional<RecordImageFetches::Picture>
fetchOne(const Text& url, const RecordImageFetches::Limits& limits, const std::atomic<bool>& cancelled)
{
    HttpRequest request(url);
    HttpRequest::Timeouts timeouts;
    timeouts.connect = limits.connect;
    timeouts.stall = limits.stall;
    timeouts.total = limits.total;
    request.SetTimeouts(timeouts);
    request.SetMaxBodySize(limits.maxBytes);
    request.SetFollowRedirects(limits.maxRedirects);
    request.SetProgressCallback([&cancelled](int64_t, int64_t) { return !cancelled.load(); });
    HttpResult result = request.Perform();
    if (!result.Succeeded() || cancelled.load()) {
        return std::nullopt;
    }
    std::shared_ptr<const QImage> image = RecordImageFetches::Decode(result.body, limits);
    if (!image) {
        return std::nullopt;
    }
    return RecordImageFetches::Picture{std::move(result.body), std::move(image)};
}

} // namespace

RecordImageFetches::RecordImageFetches()
    : m_context(std::make_unique<QObject>())
{}

RecordImageFetches::~RecordImageFetches()
{
    Cancel();
    std::vector<Worker> workers;
    {
        const std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (Worker& worker : workers) {
        worker.thread.join();
    }
    // Results already queued to the UI thread go with the context.
    m_context.reset();
}

std::shared_ptr<const QImage> RecordImageFetches::Decode(const ByteBuffer& bytes, const Limits& limits)
{
    if (bytes.IsEmpty()) {
        return nullptr;
    }
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.Data()), static_cast<qsizetype>(bytes.Size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QImageReader reader(&buffer);
    reader.setAllocationLimit(limits.allocationLimitMb);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return nullptr;
    }
    if (size.width() > limits.maxSide || size.height() > limits.maxSide) {
        reader.setScaledSize(size.scaled(limits.maxSide, limits.maxSide, Qt::KeepAspectRatio));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return nullptr;
    }
    return std::make_shared<const QImage>(std::move(image));
}

void RecordImageFetches::Cancel()
{
    const std::lock_guard lock(m_mutex);
    if (m_batch) {
        m_batch->cancelled = true;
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
    batch->limits = m_limits;
    batch->done = std::move(done);
    QObject* context = m_context.get();
    const std::lock_guard lock(m_mutex);
    m_batch = batch;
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
            ended->store(true);
        });
        m_workers.push_back({std::move(thread), std::move(ended)});
    }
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
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}
