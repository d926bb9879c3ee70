// Frames per second on loopback, 300-byte JSON bodies: (a) through PackClient to a callback that decodes,
// parses with JsonObject and reads "type" (what the reply dispatcher does), (b) through a bare Asio reader
// that decodes and parses the same frames with JsonCpp. The client should reach at least half of (b).

#include "LoopbackFrameSource.h"
#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/JsonObject.h"
#include "common/Text.h"
#include "common/pack/PackClient.h"
#include "support/LoopbackServer.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace loopback_bench;

// One 300-byte body (150 UTF-16 code units) shaped like a list reply, Chinese included.
std::string replyJson()
{
    return paddedReply(
        R"({"data":"{\"name\":\"张三\",\"phone\":\"13800000000\"}|","state":"1","type":"outpatient_1001","x":")");
}

double g_clientRate = 0;
double g_bareRate = 0;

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
        runBatches(
            state, server, replyJson(), [&counter](uint64_t wanted) { return counter.WaitFor(wanted); }, g_clientRate);
    }
    client.Stop();
    target->CloseForOwnerDestruction();
}

void BM_BareAsioReader(benchmark::State& state)
{
    runBareReader(state, replyJson(), g_bareRate);
}

BENCHMARK(BM_PackClientToDispatcher)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareAsioReader)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return loopback_bench::runAndCompare(argc, argv, "PackClient to dispatcher", g_clientRate, g_bareRate);
}
