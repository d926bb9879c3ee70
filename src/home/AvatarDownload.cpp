/*
 * Runs each picture fetch on its own thread and passes the result to the UI thread through a
 * queued call on m_context. Two mechanisms retire older fetches: a cancel flag stops the transfer,
 * and a generation number rejects a result that was already queued. Finished threads are collected
 * at the next Start, the rest in the destructor.
 */
#include "home/AvatarDownload.h"

#include "common/http/HttpRequest.h"

#include <QMetaObject>
#include <QObject>

AvatarDownload::AvatarDownload()
    : m_context(std::make_unique<QObject>())
    , m_generation(std::make_shared<std::atomic<uint64_t>>(0))
{}

AvatarDownload::~AvatarDownload()
{
    std::vector<Job> jobs;
    {
        // The list is taken out under the lock and the joins happen outside it.
        const std::lock_guard lock(m_mutex);
        jobs.swap(m_jobs);
    }
    // All flags are set before the first join, so the transfers wind down side by side and not one
    // after another.
    for (Job& job : jobs) {
        job.cancelled->store(true);
    }
    for (Job& job : jobs) {
        if (job.thread.joinable()) {
            job.thread.join();
        }
    }
    // Results already queued to the UI thread go with the context.
    m_context.reset();
}

// Takes m_mutex itself, so the caller must not hold it. Only jobs whose worker has set its
// finished flag, its last step, are joined, which keeps the wait short.
void AvatarDownload::joinFinished()
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void AvatarDownload::Start(const Text& url, Done done)
{
    joinFinished();
    const uint64_t generation = m_generation->fetch_add(1) + 1;
    Job job;
    job.cancelled = std::make_shared<std::atomic<bool>>(false);
    job.finished = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard lock(m_mutex);
        // Older fetches are told to stop but not waited for, so Start does not block on their
        // transfers.
        for (Job& older : m_jobs) {
            older.cancelled->store(true);
        }
    }
    // A plain pointer is enough, because the destructor joins the workers before it resets the
    // context.
    QObject* context = m_context.get();
    job.thread = std::thread([url,
                              done = std::move(done),
                              generation,
                              generations = m_generation,
                              cancelled = job.cancelled,
                              finished = job.finished,
                              context] {
        HttpRequest request(url);
        HttpRequest::Timeouts timeouts;
        timeouts.connect = kTimeout;
        timeouts.stall = kTimeout;
        // Four times 15000 ms bounds the whole transfer at one minute.
        timeouts.total = kTimeout * 4;
        request.SetTimeouts(timeouts);
        request.SetMaxBodySize(kMaxPictureSize);
        request.SetProgressCallback([cancelled](int64_t, int64_t) { return !cancelled->load(); });
        HttpResult result = request.Perform();
        if (result.Succeeded() && !cancelled->load()) {
            QMetaObject::invokeMethod(
                context,
                [done, picture = std::move(result.body), generation, generations] {
                    // Compared on delivery: if fetch 3 is queued when Start raises the counter to
                    // 4, its picture is dropped.
                    if (generations->load() == generation) {
                        done(picture);
                    }
                },
                Qt::QueuedConnection);
        }
        finished->store(true);
    });
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}
