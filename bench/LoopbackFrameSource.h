#pragma once

// What the loopback throughput benchmarks share: the batches of 300-byte reply frames the test server sends, the
// loop that sends them and times their arrival, and the bare Asio reader the client is measured against.
// Header-only, so that the benchmarks' glob of *.cpp does not take it for a program of its own.

#include "support/LoopbackServer.h"
#include "support/TestFrames.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <json/reader.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback_bench {

inline constexpr size_t kFramesPerBatch = 2000;
inline constexpr size_t kBodyBytes = 300;
inline constexpr auto kBatchLimit = std::chrono::seconds(30);
// A run did not do what it measures (no connection, frames that did not arrive, replies that answered nothing): the
// program fails, whatever it printed.
inline bool g_missed = false;

// Pads `json`, a reply whose last string member is left open, to a body of kBodyBytes (UTF-16 code units count
// two bytes each) and closes it.
inline std::string paddedReply(std::string json)
{
    const size_t units = Utf8ToUtf16Le(json).size() / 2;
    const size_t wanted = kBodyBytes / 2 - 2; // the closing quote and brace
    json.append(wanted - units, 'p');
    json += "\"}";
    return json;
}

// kFramesPerBatch copies of the frame of `replyJson`, back to back, as one send.
inline std::vector<uint8_t> frameBatch(const std::string& replyJson)
{
    const auto frame = FrameFromJson(replyJson);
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

// Sends batches of `replyJson` and waits for each with `wait`, which returns false when the batch did not arrive
// in time; `rate` gets the frames per second, the best of the runs that lasted a second or more (a shorter one is the
// library finding how many batches fill its time): work beside a run on a shared machine slows it, never speeds it.
template <typename Wait>
// `ask`, when given, sends the requests a batch answers before the batch leaves, as the desk asks before the clinic
// answers; false when they could not leave.
void runBatches(benchmark::State& state,
                LoopbackServer& server,
                const std::string& replyJson,
                Wait wait,
                double& rate,
                const std::function<bool()>& ask = {})
{
    const auto stream = frameBatch(replyJson);
    uint64_t target = 0;
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration askingTime{0};
    for (auto _ : state) {
        target += kFramesPerBatch;
        if (ask) {
            // The asking is the desk's own work before the clinic answers, not the road measured.
            const auto asking = std::chrono::steady_clock::now();
            state.PauseTiming();
            const bool asked = ask();
            state.ResumeTiming();
            askingTime += std::chrono::steady_clock::now() - asking;
            if (!asked) {
                state.SkipWithError("the requests the frames answer could not be sent");
                g_missed = true;
                return;
            }
        }
        if (!server.SendRaw(stream) || !wait(target)) {
            state.SkipWithError("frames did not arrive, or answered none of the requests");
            g_missed = true;
            return;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started - askingTime;
    state.SetItemsProcessed(static_cast<int64_t>(target));
    state.SetBytesProcessed(static_cast<int64_t>(target * (kBodyBytes + 4)));
    if (elapsed.count() >= 1.0) {
        rate = std::max(rate, static_cast<double>(target) / elapsed.count());
    }
}

// Counts frames parsed on a reader's thread; the benchmark thread waits until a batch is through.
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

// The yardstick: the same batches through a BareReader; `rate` gets its frames per second.
inline void runBareReader(benchmark::State& state, const std::string& replyJson, double& rate)
{
    LoopbackServer server;
    Counter counter;
    BareReader reader(server.Port(), counter);
    if (!server.WaitForConnections(1)) {
        state.SkipWithError("no connection");
        g_missed = true;
        return;
    }
    runBatches(
        state, server, replyJson, [&counter](uint64_t wanted) { return counter.WaitFor(wanted); }, rate);
}

// The benchmarks' main after its set-up: runs what the command line selects and, when both ran, prints how the
// client's rate compares with the bare reader's.
inline int
runAndCompare(int argc, char** argv, const char* clientRoad, const double& clientRate, const double& bareRate)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (clientRate > 0 && bareRate > 0) {
        std::printf("%s: %.0f frames/s; bare Asio reader: %.0f frames/s; ratio %.2f\n",
                    clientRoad,
                    clientRate,
                    bareRate,
                    clientRate / bareRate);
    }
    if (g_missed) {
        std::printf("a run did not do what it measures\n");
    }
    return g_missed ? 1 : 0;
}

} // namespace loopback_bench
