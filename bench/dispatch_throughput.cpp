// needs: qt
// Frames per second on loopback, 300-byte JSON bodies, in one run:
//  (a) the program's own road: PackClient, the queued call to the UI thread, the start-up object's relay, the
//      main window's receive handler and its reply dispatcher (decode, parse, type table) down to a handler
//      that does nothing with the reply (a failed "outpatient_6007", which fills nothing);
//  (b) a bare Asio reader that decodes and parses the same frames with JsonCpp on its own thread.
// The client should reach at least half of (b).

#include "LoopbackFrameSource.h"
#include "app/pages.h"
#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/Text.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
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
        runBatches(state, server, replyJson(), wait, g_clientRate);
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
