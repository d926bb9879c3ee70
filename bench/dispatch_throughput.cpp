// needs: qt
// Frames per second on loopback, 300-byte JSON bodies, in one run:
//  (a) the program's own road: PackClient, the queued call to the UI thread, the start-up object's relay, the
//      main window's receive handler and its reply dispatcher (decode, parse, type table) down to a handler
//      that does nothing with the reply (a failed "outpatient_6007", which fills nothing);
//  (b) a bare Asio reader that decodes and parses the same frames with JsonCpp on its own thread.
// The client should reach at least half of (b).

#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/Text.h"
#include "core/AppGlobals.h"
#include "core/rg_startup_class.h"
#include "shell/rg_ExuiQiDongChuangKou.h"
#include "support/LoopbackServer.h"
#include "support/TestFrames.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <asio.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <json/reader.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr size_t kFramesPerBatch = 2000;
constexpr size_t kBodyBytes = 300;
constexpr auto kBatchLimit = std::chrono::seconds(30);

// One 300-byte body (150 UTF-16 code units), Chinese included.
std::string replyJson()
{
    std::string json =
        R"({"data":"{\"name\":\"张三\",\"phone\":\"13800000000\"}","state":"0","type":"outpatient_6007","x":")";
    const size_t units = Utf8ToUtf16Le(json).size() / 2;
    const size_t wanted = kBodyBytes / 2 - 2; // the closing quote and brace
    json.append(wanted - units, 'p');
    json += "\"}";
    return json;
}

std::vector<uint8_t> batch()
{
    const auto frame = FrameFromJson(replyJson());
    if (frame.size() != 4 + kBodyBytes) {
        std::fprintf(stderr, "body is %zu bytes, not %zu\n", frame.size() - 4, kBodyBytes);
        std::abort();
    }
    std::vector<uint8_t> stream;
    stream.reserve(frame.size() * kFramesPerBatch);
    for (size_t i = 0; i < kFramesPerBatch; ++i) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

double g_clientRate = 0;
double g_bareRate = 0;

// Sends batches and waits for each with `wait`, which returns false when the batch did not arrive in time.
template <typename Wait> void runBatches(benchmark::State& state, LoopbackServer& server, Wait wait, double& rate)
{
    const auto stream = batch();
    uint64_t target = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        target += kFramesPerBatch;
        if (!server.SendRaw(stream) || !wait(target)) {
            state.SkipWithError("frames did not arrive");
            return;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.SetItemsProcessed(static_cast<int64_t>(target));
    state.SetBytesProcessed(static_cast<int64_t>(target * (kBodyBytes + 4)));
    rate = static_cast<double>(target) / elapsed.count();
}

void BM_ClientToReplyDispatcher(benchmark::State& state)
{
    LoopbackServer server;
    serverAddress = LoopbackServer::Address();
    serverPort = server.Port();
    rg_startup_class::SetEnvironment(
        [] { return std::make_unique<rg_ExuiQiDongChuangKou>(); },
        [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection); });
    auto app = std::make_unique<rg_startup_class>();
    auto* window = dynamic_cast<rg_ExuiQiDongChuangKou*>(app->MainWindow());

    // The window's receive handler, bound as the window binds it, counting what it has dispatched.
    struct Receiver
    {
        rg_ExuiQiDongChuangKou* window;
        uint64_t dispatched = 0;
    } receiver{window};
    EventTarget* target = EventTarget::Create(&receiver);
    rg_TongXunShiJianLei* copy = app->SubscribeClientEvents(window->eventSubscriber, window->subscriptionIndex);
    copy->DataReceived.Bind(
        [](void* self, void* sender, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t length) {
            auto* r = static_cast<Receiver*>(self);
            r->window->OnClientReceive(sender, userValue, id, body, length);
            ++r->dispatched;
            return 0;
        },
        target);

    app->ConnectServer();
    if (!server.WaitForConnections(1)) {
        state.SkipWithError("no connection");
    } else {
        // This thread is the UI thread: it runs the queued deliveries while it waits.
        auto wait = [&receiver](uint64_t wanted) {
            const auto deadline = std::chrono::steady_clock::now() + kBatchLimit;
            while (receiver.dispatched < wanted && std::chrono::steady_clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            }
            return receiver.dispatched >= wanted;
        };
        runBatches(state, server, wait, g_clientRate);
    }
    app->UnsubscribeClientEvents(window->subscriptionIndex);
    target->CloseForOwnerDestruction();
    app.reset();
    rg_startup_class::SetEnvironment({}, {});
}

// Counts frames parsed on the reader's thread; the benchmark thread waits until a batch is through.
class Counter
{
public:
    void Add()
    {
        if (m_count.fetch_add(1) + 1 >= m_target.load()) {
            std::lock_guard lock(m_mutex);
            m_changed.notify_all();
        }
    }
    bool WaitFor(uint64_t target)
    {
        m_target = target;
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBatchLimit, [&] { return m_count.load() >= target; });
    }

private:
    std::atomic<uint64_t> m_count{0};
    std::atomic<uint64_t> m_target{~uint64_t{0}};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// The least a reader can do: blocking reads, a header and body split, UTF-16LE to UTF-8, JsonCpp, "type".
class BareReader
{
public:
    BareReader(uint16_t port, Counter& counter)
        : m_socket(m_io)
        , m_counter(counter)
    {
        m_socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        m_socket.set_option(asio::ip::tcp::no_delay(true));
        m_thread = std::thread([this] { run(); });
    }
    ~BareReader()
    {
        asio::error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        m_thread.join();
    }
    BareReader(const BareReader&) = delete;
    BareReader& operator=(const BareReader&) = delete;

private:
    void run()
    {
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        std::vector<uint8_t> buffer(64 * 1024);
        std::vector<uint8_t> pending;
        std::string utf8;
        Json::Value root;
        std::string errors;
        for (;;) {
            asio::error_code error;
            const size_t got = m_socket.read_some(asio::buffer(buffer), error);
            if (error) {
                return;
            }
            pending.insert(pending.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
            size_t pos = 0;
            while (pending.size() - pos >= 4) {
                const uint32_t header =
                    static_cast<uint32_t>(pending[pos]) | (static_cast<uint32_t>(pending[pos + 1]) << 8)
                    | (static_cast<uint32_t>(pending[pos + 2]) << 16) | (static_cast<uint32_t>(pending[pos + 3]) << 24);
                const size_t length = header & 0x3FFFFF;
                if (pending.size() - pos - 4 < length) {
                    break;
                }
                utf8 = Utf16LeToUtf8(pending.data() + pos + 4, length);
                reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors);
                benchmark::DoNotOptimize(root["type"].asString());
                m_counter.Add();
                pos += 4 + length;
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
        }
    }

    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    Counter& m_counter;
    std::thread m_thread;
};

void BM_BareAsioReader(benchmark::State& state)
{
    LoopbackServer server;
    Counter counter;
    BareReader reader(server.Port(), counter);
    if (!server.WaitForConnections(1)) {
        state.SkipWithError("no connection");
        return;
    }
    runBatches(
        state, server, [&counter](uint64_t wanted) { return counter.WaitFor(wanted); }, g_bareRate);
}

BENCHMARK(BM_ClientToReplyDispatcher)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareAsioReader)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_clientRate > 0 && g_bareRate > 0) {
        std::printf("client to reply dispatcher: %.0f frames/s; bare Asio reader: %.0f frames/s; ratio %.2f\n",
                    g_clientRate,
                    g_bareRate,
                    g_clientRate / g_bareRate);
    }
    return 0;
}
