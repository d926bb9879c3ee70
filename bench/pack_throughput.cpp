// Frames per second on loopback, 300-byte JSON bodies: (a) through PackClient to a callback that decodes,
// parses with JsonObject and reads "type" (what the reply dispatcher does), (b) through a bare Asio reader
// that decodes and parses the same frames with JsonCpp. The client should reach at least half of (b).

#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/JsonObject.h"
#include "common/Text.h"
#include "common/pack/PackClient.h"
#include "support/LoopbackServer.h"
#include "support/TestFrames.h"

#include <asio.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <json/reader.h>
#include <mutex>
#include <thread>

namespace {

constexpr size_t kFramesPerBatch = 2000;
constexpr size_t kBodyBytes = 300;

// One 300-byte body (150 UTF-16 code units) shaped like a list reply, Chinese included.
std::string replyJson()
{
    std::string json =
        R"({"data":"{\"name\":\"张三\",\"phone\":\"13800000000\"}|","state":"1","type":"outpatient_1001","x":")";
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

// Counts parsed frames; the benchmark thread waits until a batch is through.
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
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_count.load() >= target; });
    }

private:
    std::atomic<uint64_t> m_count{0};
    std::atomic<uint64_t> m_target{~uint64_t{0}};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

double g_clientRate = 0;
double g_bareRate = 0;

void runBatches(benchmark::State& state, LoopbackServer& server, Counter& counter, double& rate)
{
    const auto stream = batch();
    uint64_t target = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        target += kFramesPerBatch;
        if (!server.SendRaw(stream) || !counter.WaitFor(target)) {
            state.SkipWithError("frames did not arrive");
            return;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.SetItemsProcessed(static_cast<int64_t>(target));
    state.SetBytesProcessed(static_cast<int64_t>(target * (kBodyBytes + 4)));
    rate = static_cast<double>(target) / elapsed.count();
}

void BM_PackClientToDispatcher(benchmark::State& state)
{
    LoopbackServer server;
    Counter counter;
    PackClient client;
    struct Receiver
    {
        Counter* counter;
    } receiver{&counter};
    EventTarget* target = EventTarget::Create(&receiver);
    client.received.Bind(
        [](void* self, void*, int32_t, uint64_t, const ByteBuffer& body, int32_t) {
            // The dispatcher's receive step.
            JsonObject reply;
            reply.Parse(Text::FromUtf16Bytes(body));
            benchmark::DoNotOptimize(reply.GetString("type"));
            static_cast<Receiver*>(self)->counter->Add();
            return 0;
        },
        target);
    if (!client.Start(LoopbackServer::Address(), server.Port()) || !server.WaitForConnections(1)) {
        state.SkipWithError("no connection");
    } else {
        runBatches(state, server, counter, g_clientRate);
    }
    client.Stop();
    target->CloseForOwnerDestruction();
}

// The least a reader can do: blocking reads, a header and body split, UTF-16LE to UTF-8, JsonCpp.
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
                const uint32_t header = pending[pos] | (pending[pos + 1] << 8) | (pending[pos + 2] << 16)
                                        | (static_cast<uint32_t>(pending[pos + 3]) << 24);
                const size_t length = header & 0x3FFFFF;
                if (pending.size() - pos - 4 < length) {
                    break;
                }
                const uint8_t* body = pending.data() + pos + 4;
                utf8 = Utf16LeToUtf8(body, length);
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
    runBatches(state, server, counter, g_bareRate);
}

BENCHMARK(BM_PackClientToDispatcher)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareAsioReader)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_clientRate > 0 && g_bareRate > 0) {
        std::printf("PackClient to dispatcher: %.0f frames/s; bare Asio reader: %.0f frames/s; ratio %.2f\n",
                    g_clientRate,
                    g_bareRate,
                    g_clientRate / g_bareRate);
    }
    return 0;
}
