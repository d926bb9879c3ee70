// Replies a hostile or broken server may send, taken the whole road: the loopback server, the client, the
// start-up object's relay and the main window's dispatcher, on the UI thread.
#include "common/JsonObject.h"
#include "common/RowSplitter.h"
#include "common/exui/BarChartEx.h"
#include "common/exui/MessageBox.h"
#include "common/exui/TreeListEx.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/Requests.h"
#include "core/replies/RevenueChart.h"
#include "home/HomePage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/LoopbackServer.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"
#include "support/ui/UiBounds.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using UiBounds::LiveHeapBytes;
using UiBounds::LongestStallUntil;
using UiBounds::StallsUntil;

// The longest a hostile reply may hold the window, wider in a sanitizer build; the faults it guards against held
// the window for seconds to minutes either way.
constexpr int kLongestStallMs = UiBounds::kLongestStallMs;
// The longest step of work a chart reply of a year's buckets may take on the window's thread: within a frame or two,
// the sanitizer's slowdown allowed for.
constexpr int kChartFillMs = UiBounds::kSanitizedBuild ? 200 : 50;

// A reply nested past the JSON parser's limit is ignored like any reply that does not parse: nothing escapes
// the dispatcher, and the client still answers the next reply.
TEST(HostileReplies, DeeplyNestedRepliesAreIgnoredAndTheNextReplyIsServed)
{
    LoopbackServer server;
    LoopbackClientApp client(server);
    MainWindow* window = client.Window();
    ASSERT_NE(window, nullptr);
    client.SubscribeWindow();
    client.App().ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(1));

    // 100,000 levels only open (the frame could not hold them closed); the parser gives up at the first
    // thousand either way.
    const std::string closed1000 = std::string(1000, '[') + std::string(1000, ']');
    const std::string open100000(100000, '[');
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007","data":)" + closed1000 + "}"));
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007","data":)" + open100000 + "}"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.FramesHandled() == 2; }, 10000));
    // With nothing awaited in order, a frame that cannot be read costs the connection nothing: the next finish is
    // answered on it.
    Request_outpatient_1007(Text("MZ-1"), Text("{}"), Text("{}"), Text("0.00"), Text("0.00"), Text("0.00"));
    ASSERT_TRUE(server.WaitForFrame(0).has_value());
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007"})"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.FramesHandled() == 3; }, 10000));

    // Only the third reply was served: it asked for the waiting list over the same connection.
    const auto request = server.WaitForFrame(1);
    ASSERT_TRUE(request.has_value());
    JsonObject message;
    ASSERT_TRUE(message.Parse(request->json));
    EXPECT_EQ(message.GetString("type"), Text("outpatient_1001"));
    EXPECT_EQ(window->noticeText, Text("完成接诊，请到收费处进行收费！"));
    EXPECT_EQ(server.FrameCount(), 2u);
    EXPECT_EQ(server.ConnectionCount(), 1u);

    // The connection's close is delivered before the test ends, so that no later test finds it up.
    client.App().Client().Stop();
    EXPECT_TRUE(QTest::qWaitFor([] { return connectionUp.load() == 0; }, 5000));
}

// The window as a person has it, against a server that sends what it likes.
class HostileReplyWindow : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openConnected();
    }

    void TearDown() override
    {
        closeOpenBoxes();
        MainWindowFixture::TearDown();
    }

    static QWidget* openBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == QLatin1String(MessageBox::kObjectName)) {
                return widget;
            }
        }
        return nullptr;
    }

    static void closeOpenBoxes()
    {
        while (QWidget* box = openBox()) {
            box->close();
        }
    }

    // Looks every 10 ms for an open message box (its timer runs inside a box's own loop too), runs the test's
    // own check, and closes a box that has waited 8 s: a box that held the dispatcher then ends the test as a
    // failure, not a hang.
    class BoxWatch
    {
    public:
        BoxWatch()
        {
            m_timer.setInterval(10);
            QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
            m_timer.start();
        }
        void OnTick(std::function<void()> check) { m_check = std::move(check); }
        bool Seen() const { return m_seen; }
        int Ticks() const { return m_ticks; }

    private:
        void tick()
        {
            ++m_ticks;
            if (openBox() == nullptr) {
                m_openSince.reset();
            } else {
                m_seen = true;
                const auto now = std::chrono::steady_clock::now();
                m_openSince = m_openSince.value_or(now);
                if (now - *m_openSince > std::chrono::seconds(8)) {
                    closeOpenBoxes();
                }
            }
            if (m_check) {
                m_check();
            }
        }

        QTimer m_timer;
        std::function<void()> m_check;
        std::optional<std::chrono::steady_clock::time_point> m_openSince;
        bool m_seen = false;
        int m_ticks = 0;
    };
};

constexpr int32_t kHistoryRows = static_cast<int32_t>(RowSplitter::kMaxRows);

// However many buckets a chart reply brings, the window keeps serving its timers: the chart takes a year's days
// and fills them in one pass.
TEST_F(HostileReplyWindow, AChartOfTenThousandBucketsLeavesTheWindowAnswering)
{
    // As the server writes it: the buckets' array as a string.
    std::string data = "\"[";
    for (int i = 0; i < 10000; ++i) {
        data += i == 0 ? R"(\"{\\\"amount\\\":\\\"9\\\"}\")" : R"(,\"{}\")";
    }
    data += "]\"";
    HomePage& home = PageOf<HomePage>(*window);
    const BarChartEx& chart = home.revenueChart;
    // The answer to the period asked by its button: a reply nobody asked for changes nothing.
    home.revenueArea.SetVisual(true);
    ExuiTestDriver::Click(home.revenueYearButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_101") == 1; }, 5000));
    ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_101","state":"1","data":)" + data + "}"));
    const auto stall = LongestStallUntil([&] { return chart.BarCount() == static_cast<int32_t>(kMostBuckets); }, 60000);
    ASSERT_TRUE(stall.has_value());
    EXPECT_LE(stall->count(), kLongestStallMs);
    EXPECT_EQ(chart.GraphValue(0, 0), 9);
}

// A year of daily takings (the most buckets the chart takes) after a month of named days, on the chart as the
// logged-in home page shows it: the reply is handled and the bars redrawn within a frame.
TEST_F(HostileReplyWindow, AYearOfDailyBucketsIsDrawnWithinAFrame)
{
    HomePage& home = PageOf<HomePage>(*window);
    home.revenueArea.SetVisual(true);
    const auto buckets = [](size_t count) {
        std::string data = "[";
        for (size_t i = 0; i < count; ++i) {
            data += std::string(i == 0 ? "" : ",") + R"("{\"amount\":\")" + std::to_string(100 + i % 50) + R"(\"}")";
        }
        return R"({"type":"outpatient_101","state":"1","data":)" + data + "]}";
    };
    const BarChartEx& chart = home.revenueChart;
    // Each the answer to the period asked by its button: the month drawn, and the page's first paint over, before the
    // year is asked and comes.
    ExuiTestDriver::Click(home.revenueMonthButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_101") == 1; }, 5000));
    ASSERT_TRUE(server.SendJson(buckets(31)));
    ASSERT_TRUE(LongestStallUntil([&] { return chart.BarCount() == 31; }, 10000).has_value());
    ExuiTestDriver::Click(home.revenueYearButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_101") == 2; }, 5000));
    ASSERT_TRUE(server.SendJson(buckets(kMostBuckets)));
    // The fill's own work is bounded by a frame; the time the window was away, which a loaded machine stretches, by
    // the window's bound.
    const auto stalls = StallsUntil([&] { return chart.BarCount() == static_cast<int32_t>(kMostBuckets); }, 10000);
    ASSERT_TRUE(stalls.has_value());
    std::printf("  a year of buckets drawn; the window held at most %lld ms, its longest step of work %lld ms\n",
                static_cast<long long>(stalls->own.count()),
                static_cast<long long>(stalls->busy.count()));
    EXPECT_LE(stalls->busy.count(), kChartFillMs);
    EXPECT_LE(stalls->own.count(), kLongestStallMs);
    EXPECT_EQ(chart.GraphValue(0, 365), 115);
}

// A visit history of 10,000 rows, the answer to the history the open visit asked for: the tree takes the capped
// number of rows, shares one decoded arrow among them, and the window keeps serving its timers.
TEST_F(HostileReplyWindow, AHistoryOfTenThousandRowsStaysSmallAndLeavesTheWindowAnswering)
{
    std::string rows;
    for (int i = 0; i < 10000; ++i) {
        rows += i == 0 ? "1" : "|1";
    }
    OutpatientPage& page = PageOf<OutpatientPage>(*window);
    const TreeListEx& tree = page.visitHistoryTree;
    page.history.AskHistory(page.consultation.currentPatientId, Text());
    const int64_t before = LiveHeapBytes();
    ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_1012","state":"1","data":")" + rows + "\"}"));
    const auto stall = LongestStallUntil([&] { return tree.GetItemCount() == 2 * kHistoryRows; }, 60000);
    ASSERT_TRUE(stall.has_value());
    EXPECT_LE(stall->count(), kLongestStallMs);
    EXPECT_LT(LiveHeapBytes() - before, int64_t{50} * 1024 * 1024);
}

// A failure reply to a delete nobody asked for shows nothing, and the client goes on reading: the next reply is
// served at once.
TEST_F(HostileReplyWindow, AnUnaskedFailureReplyShowsNothingAndTheConnectionKeepsReading)
{
    BoxWatch boxes;
    Request_outpatient_1007(Text("MZ-1"), Text("{}"), Text("{}"), Text("0.00"), Text("0.00"), Text("0.00"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1007") == 1; }, 5000));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.SendJson(R"({"type": "outpatient_1003"})"));
    ASSERT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1001") >= 1; }, 15000));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(4));
    // Whatever the two replies posted has had its turn.
    const int ticks = boxes.Ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Ticks() >= ticks + 3; }, 15000));
    EXPECT_FALSE(boxes.Seen());
}

// A box a reply handler opens is shown after the handler has returned: while it waits for a click, the next
// replies are read and served.
TEST_F(HostileReplyWindow, ABoxOpenedByAReplyWaitsWithoutHoldingTheConnection)
{
    // The patients page's binding box open with a code asked for, whose answer tells an account the clinic does not
    // know in a box.
    PatientsPage& patients = PageOf<PatientsPage>(*window);
    patients.selectedPatientId = Text("P1");
    PatientProfile profile;
    profile.patientId = Text("P1");
    profile.name = Text("赵丽华");
    patients.profile.ShowProfile(profile);
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &patients.profile.bindPackageButton, {});
    patients.packages.bindAccountEdit.SetAttribute(EditBoxEx::kText, Text("13957183360"));
    window->ServeControlEvent(ControlEventKind::ButtonClicked, &patients.packages.sendCodeButton, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_4007_code") == 1; }, 5000));

    BoxWatch boxes;
    bool nextSent = false;
    bool servedWhileOpen = false;
    Request_outpatient_1007(Text("MZ-1"), Text("{}"), Text("{}"), Text("0.00"), Text("0.00"), Text("0.00"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1007") == 1; }, 5000));
    boxes.OnTick([&] {
        if (!nextSent && openBox() != nullptr) {
            nextSent = true;
            EXPECT_TRUE(server.SendJson(R"({"state":"1","type":"outpatient_1007"})"));
        }
        if (nextSent && CountOfType(server, "outpatient_1001") >= 1) {
            servedWhileOpen = servedWhileOpen || openBox() != nullptr;
            closeOpenBoxes();
        }
    });
    ASSERT_TRUE(server.SendJson(R"({"type":"outpatient_4007_code","state":"3"})"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return CountOfType(server, "outpatient_1001") >= 1 && openBox() == nullptr; }, 20000));
    EXPECT_TRUE(boxes.Seen());
    EXPECT_TRUE(servedWhileOpen);
}

} // namespace
