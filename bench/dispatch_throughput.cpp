// needs: qt
// Frames per second on loopback, 300-byte JSON bodies, in one run:
//  (a) the program's own road: PackClient, the queued call to the UI thread, the start-up object's relay, the
//      main window's receive handler and its reply dispatcher (decode, parse, type table) down to a handler
//      that does nothing with the reply (a failed "outpatient_6007", which fills nothing);
//  (b) a bare Asio reader that decodes and parses the same frames with JsonCpp on its own thread.
// The client should reach at least half of (b). As at the desk, the client asks before the clinic answers: each batch
// answers as many requests sent before it, and a batch that leaves any of them unanswered fails the run.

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
double g_bareRate = 0;

void BM_ClientToReplyDispatcher(benchmark::State& state)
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
    } else {
        // The drug changes the batch's replies answer, each sent as the drug form sends one.
        uint64_t askedAfter = 0;
        auto ask = [&askedAfter] {
            RequestsInFlight& inFlight = RequestsInFlight::OnTheConnection();
            const uint64_t before = inFlight.LastId();
            askedAfter = before;
            for (size_t i = 0; i < kFramesPerBatch; ++i) {
                Request_outpatient_6007(Text("{}"));
            }
            return inFlight.LastId() - before == kFramesPerBatch;
        };
        // This thread is the UI thread: it runs the queued deliveries while it waits. Every reply must have answered
        // its request: one that answered none never reached a handler.
        auto wait = [&receiver, &askedAfter](uint64_t wanted) {
            const auto deadline = std::chrono::steady_clock::now() + kBatchLimit;
            while (receiver.dispatched < wanted && std::chrono::steady_clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            }
            return receiver.dispatched >= wanted
                   && !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_6007", askedAfter);
        };
        runBatches(state, server, replyJson(), wait, g_clientRate, ask);
    }
    app->UnsubscribeClientEvents(window->subscriptionIndex);
    target->CloseForOwnerDestruction();
    app.reset();
    ClientApplication::SetEnvironment({}, {});
}

void BM_BareAsioReader(benchmark::State& state)
{
    runBareReader(state, replyJson(), g_bareRate);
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
    UsePagesInEveryWindow();
    return loopback_bench::runAndCompare(argc, argv, "client to reply dispatcher", g_clientRate, g_bareRate);
}
