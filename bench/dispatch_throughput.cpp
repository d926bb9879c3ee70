// needs: qt
// Frames per second on loopback, 300-byte JSON bodies, in one run:
//  (a) the program's own road: PackClient, the hand-over of each read's frames to the UI thread, the start-up
//      object's relay, the main window's receive handler and its reply dispatcher (decode, parse, pairing with its
//      request, type table) down to a handler that does nothing with the reply: a failed "outpatient_6007"
//      answering a change the drug form did not send and nobody was told is in doubt, so it has no form to change
//      and nothing to tell;
//  (b) the same road while 2000 more storing requests of another kind are on their way, unanswered: the cost of one
//      reply does not grow with the requests on their way;
//  (c) a bare Asio reader that decodes and parses the same frames with JsonCpp on its own thread.
// The client should reach at least 0.7 of (c), and (b) as much as (a); each is the best of three runs. As at the desk,
// the client asks before the clinic answers: each batch answers as many requests sent before it, and a batch that
// leaves any of them unanswered fails the run.

#include "LoopbackFrameSource.h"
#include "app/pages.h"
#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/Text.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "support/LoopbackServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace loopback_bench;

// One 300-byte body (150 UTF-16 code units), Chinese included.
std::string replyJson()
{
    return paddedReply(
        R"({"data":"{\"name\":\"张三\",\"phone\":\"13800000000\"}","state":"0","type":"outpatient_6007","x":")");
}

double g_clientRate = 0;
double g_crowdedRate = 0;
double g_bareRate = 0;

// The storing requests kept on their way in the crowded run, of a kind the batches do not answer.
constexpr size_t kStoringOnTheirWay = 2000;

// Sends `count` additions of a drug, storing requests whose replies the batches do not bring, and keeps them on their
// way for the run: their bound is put past it.
bool keepOnTheirWay(LoopbackServer& server, size_t count)
{
    if (count == 0) {
        return true;
    }
    RequestsInFlight::SetStoringBound(std::chrono::hours(1));
    RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
    const uint64_t before = inFlight.LastId();
    const size_t onTheirWay = inFlight.Count();
    const size_t received = server.FrameCount();
    for (size_t i = 0; i < count; ++i) {
        Request_outpatient_6000(Text("{}"));
    }
    return inFlight.LastId() - before == count && inFlight.Count() == onTheirWay + count
           && server.WaitForFrameCount(received + count, kBatchLimit);
}

// `onTheirWay` storing requests of another kind are sent before the batches and stay unanswered; `rate` gets the
// frames per second.
void clientToReplyDispatcher(benchmark::State& state, size_t onTheirWay, double& rate)
{
    LoopbackServer server;
    serverAddress = LoopbackServer::Address();
    serverPort = server.Port();
    ClientApplication::SetEnvironment(
        [] { return std::make_unique<MainWindow>(); },
        [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection); });
    auto app = std::make_unique<ClientApplication>();
    auto* window = dynamic_cast<MainWindow*>(app->MainWindow());

    // The window's receive handler, bound as the window binds it, counting what it has dispatched.
    struct Receiver
    {
        MainWindow* window;
        uint64_t dispatched = 0;
    } receiver{window};
    EventTarget* target = EventTarget::Create(&receiver);
    ConnectionEvents* copy = app->SubscribeClientEvents(window->eventSubscriber, window->subscriptionIndex);
    copy->DataReceived.Bind(
        [](void* self, void* sender, int32_t userValue, uint64_t id, const ByteBuffer& body, int32_t length) {
            auto* r = static_cast<Receiver*>(self);
            r->window->OnClientReceive(sender, userValue, id, body, length);
            ++r->dispatched;
            return 0;
        },
        target);

    app->ConnectServer();
    // The connection is up for the client once its connect has been delivered: until then nothing it asks leaves.
    const auto connecting = std::chrono::steady_clock::now() + kBatchLimit;
    while (!window->ServerConnected() && std::chrono::steady_clock::now() < connecting) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    if (!server.WaitForConnections(1) || !window->ServerConnected()) {
        state.SkipWithError("no connection");
        g_missed = true;
    } else if (const size_t kept = RequestsInFlight::OnTheConnection().Count(); !keepOnTheirWay(server, onTheirWay)) {
        state.SkipWithError("the storing requests to keep on their way could not be sent");
        g_missed = true;
    } else {
        // The drug changes the batch's replies answer, each sent as the drug form sends one.
        uint64_t askedAfter = 0;
        uint64_t askedUpTo = 0;
        // The clinic has read them all before its replies leave: its reading is not the road measured.
        auto ask = [&server, &askedAfter, &askedUpTo] {
            RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
            const uint64_t before = inFlight.LastId();
            const size_t received = server.FrameCount();
            askedAfter = before;
            for (size_t i = 0; i < kFramesPerBatch; ++i) {
                Request_outpatient_6007(Text("{}"));
            }
            askedUpTo = inFlight.LastId();
            return askedUpTo - before == kFramesPerBatch
                   && server.WaitForFrameCount(received + kFramesPerBatch, kBatchLimit);
        };
        // This thread is the UI thread: it runs the queued deliveries while it waits. Every reply must have answered
        // its request (one that answered none never reached a handler), and the handler asked nothing more.
        auto wait = [&receiver, &askedAfter, &askedUpTo](uint64_t wanted) {
            const auto deadline = std::chrono::steady_clock::now() + kBatchLimit;
            while (receiver.dispatched < wanted && std::chrono::steady_clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            }
            const RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
            return receiver.dispatched >= wanted && !inFlight.OnItsWay("outpatient_6007", askedAfter)
                   && inFlight.LastId() == askedUpTo;
        };
        runBatches(state, server, replyJson(), wait, rate, ask);
        if (RequestsInFlight::OnTheConnection().Count() != kept + onTheirWay) {
            state.SkipWithError("the storing requests kept on their way were not all still on their way");
            g_missed = true;
        }
    }
    app->UnsubscribeClientEvents(window->subscriptionIndex);
    target->CloseForOwnerDestruction();
    app.reset();
    ClientApplication::SetEnvironment({}, {});
}

void BM_ClientToReplyDispatcher(benchmark::State& state)
{
    clientToReplyDispatcher(state, 0, g_clientRate);
}

void BM_ClientToReplyDispatcherWith2000StoringOnTheirWay(benchmark::State& state)
{
    clientToReplyDispatcher(state, kStoringOnTheirWay, g_crowdedRate);
}

void BM_BareAsioReader(benchmark::State& state)
{
    runBareReader(state, replyJson(), g_bareRate);
}

// Each three times: the figures compared are the best of each.
BENCHMARK(BM_ClientToReplyDispatcher)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_ClientToReplyDispatcherWith2000StoringOnTheirWay)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3);
BENCHMARK(BM_BareAsioReader)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    UsePagesInEveryWindow();
    const int result =
        loopback_bench::runAndCompare(argc, argv, "client to reply dispatcher", g_clientRate, g_bareRate);
    if (g_crowdedRate > 0 && g_bareRate > 0) {
        std::printf("with %zu storing requests on their way: %.0f frames/s; ratio %.2f",
                    kStoringOnTheirWay,
                    g_crowdedRate,
                    g_crowdedRate / g_bareRate);
        if (g_clientRate > 0) {
            std::printf("; %.2f of the road with none", g_crowdedRate / g_clientRate);
        }
        std::printf("\n");
    }
    return result;
}
