// needs: qt
// The clinic's patient list as one "outpatient_4000" reply of 1,500 patients in a single frame, in one run. The
// rows carry the four members the list shows; with a "patient_id" as well, 1,500 rows no longer fit one frame
// of 262,144 bytes (UTF-16).
//  (a) the program's own road, from the frame's arrival at the main window's receive handler (decode, parse,
//      reply table, the patients page's handler filling the card list and its row cache) to the list painted;
//  (b) a plain QTableView over a minimal model: the same frame decoded and parsed with JsonCpp, the same four
//      texts per row (name, gender word, age, date) filled in, and painted.
// As at the desk, the page asks for its list before each reply comes: a reply nobody asked for fills nothing. Prints
// both times (median of the runs) and their ratio; exits 1 when (a) takes more than twice (b), or when the page did
// not ask for its list or did not fill it.

#include "app/pages.h"
#include "common/ByteBuffer.h"
#include "common/Text.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/ServerMessage.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "shell/api/PageTemplates.h"
#include "support/TempFolder.h"

#include <QAbstractScrollArea>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QMetaObject>
#include <QTableView>

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <json/reader.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPatients = 1500;
constexpr size_t kFrameLimit = 0x40000;
constexpr int kRowHeight = 45;

using Clock = std::chrono::steady_clock;

double g_pageMs = 0;
double g_tableMs = 0;
// What a run measures did not happen: the list was not asked for, or not filled.
bool g_missed = false;

// The reply's body as the server sends it: UTF-16LE of the JSON text.
ByteBuffer replyBody()
{
    const char* const surnames[] = {"张", "李", "王", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    const char* const given[] = {"秀英", "建国", "芳", "伟", "静", "志强", "丽华", "文斌", "桂兰", "俊杰"};
    std::string data;
    for (int i = 0; i < kPatients; ++i) {
        if (i > 0) {
            data += "|";
        }
        data += std::string(R"({\"name\":\")") + surnames[i % 10] + given[(i / 10) % 10] + R"(\",\"gender\":\")"
                + std::to_string(i % 2) + R"(\",\"age\":\")" + std::to_string(18 + i % 70) + R"(\",\"created_at\":\"20)"
                + std::to_string(10 + i % 17) + "-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28)
                + R"(\"})";
    }
    const std::string json = R"({"type":"outpatient_4000","state":"1","data":")" + data + R"("})";
    const Text text = Text::FromUtf8(json);
    std::vector<uint8_t> bytes;
    bytes.reserve(text.Length() * 2);
    for (char16_t unit : text.Units()) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    if (bytes.size() > kFrameLimit) {
        std::fprintf(stderr, "the reply is %zu bytes, more than one frame holds\n", bytes.size());
        std::abort();
    }
    return ByteBuffer(std::move(bytes));
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PatientsPageFromFrameToPaint(benchmark::State& state)
{
    const ByteBuffer body = replyBody();
    TempFolder folder;
    ProgramFolder::SetForTesting(Text::FromUtf8(folder.Path().string() + "/"));
    screenWidth = 1920;
    screenHeight = 1080;
    ClientApplication::SetEnvironment(
        [] { return std::make_unique<MainWindow>(); },
        [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection); });
    auto app = std::make_unique<ClientApplication>();
    auto* window = dynamic_cast<MainWindow*>(app->MainWindow());
    Text error;
    if (window == nullptr || !window->BuildFromLayout(&error)) {
        state.SkipWithError("the window could not be built");
        return;
    }
    // As at start: the working files (fonts, skins), then the pages' bars and columns.
    window->PrepareWorkingFiles();
    window->BuildMainUi();
    PatientsPage* page = nullptr;
    for (const std::unique_ptr<Page>& candidate : window->Pages()) {
        page = page != nullptr ? page : dynamic_cast<PatientsPage*>(candidate.get());
    }
    SetAttribute_TabPanelEx(window->pageContainer, TabPanelEx::kCurrentPage, 4);
    // The patient files' tab, whose list the page asks for when it is laid out, as a person finds it on entering.
    PageTemplates::SelectBarItem(page->patientsSubNavBar, 0, PageTemplates::BarMarking::Selection);
    window->TopWidget()->resize(1920, 1080);
    window->TopWidget()->show();
    QApplication::processEvents();
    auto* area = static_cast<QAbstractScrollArea*>(page->patientListGrid.Widget());
    const auto length = static_cast<int32_t>(body.Size());
    // The connection: it takes every request the page sends, and the frame that answers it is handed to the window
    // as the connection hands it.
    int asked = 0;
    SetRequestSink([&asked](const ByteBuffer& /*request*/) {
        ++asked;
        return true;
    });
    std::vector<double> times;
    for (auto _ : state) {
        // The page asks for its list as it does when it is shown; the frame then answers that request.
        const int before = asked;
        page->FillPatientsPage();
        if (asked == before) {
            state.SkipWithError("the page did not ask for its list");
            g_missed = true;
            break;
        }
        page->patientListGrid.DeleteItem(-1, 0);
        const Clock::time_point start = Clock::now();
        window->OnClientReceive(nullptr, 0, 0, body, length);
        area->viewport()->repaint();
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        if (GridInspector::RowCount(page->patientListGrid) != kPatients) {
            state.SkipWithError("the list was not filled");
            g_missed = true;
            break;
        }
    }
    SetRequestSink({});
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        g_pageMs = times[times.size() / 2];
    }
    delete window->TopWidget();
    app.reset();
    ClientApplication::SetEnvironment({}, {});
    ProgramFolder::SetForTesting(Text());
}

class PlainModel : public QAbstractTableModel
{
public:
    void Fill(std::vector<std::array<QString, 4>> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) {
            return {};
        }
        return m_rows[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    }

private:
    std::vector<std::array<QString, 4>> m_rows;
};

// The same texts the page shows, by the plainest means: JsonCpp, a cut at every "|", and sscanf for the date.
std::vector<std::array<QString, 4>> plainRows(const ByteBuffer& body)
{
    const QByteArray utf8 =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(body.Data()), static_cast<qsizetype>(body.Size() / 2))
            .toUtf8();
    Json::Value reply;
    Json::Reader reader;
    reader.parse(utf8.constData(), utf8.constData() + utf8.size(), reply);
    const QString data = QString::fromStdString(reply["data"].asString());
    std::vector<std::array<QString, 4>> rows;
    for (const QString& piece : data.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QByteArray rowText = piece.toUtf8();
        Json::Value row;
        reader.parse(rowText.constData(), rowText.constData() + rowText.size(), row);
        const std::string gender = row["gender"].asString();
        int year = 0;
        int month = 0;
        int day = 0;
        std::sscanf(row["created_at"].asCString(), "%d-%d-%d", &year, &month, &day);
        rows.push_back({QString::fromStdString(row["name"].asString()),
                        gender == "0"    ? QStringLiteral("男")
                        : gender == "1"  ? QStringLiteral("女")
                        : gender == "-1" ? QStringLiteral("未知")
                                         : QString::fromStdString(gender),
                        QString::fromStdString(row["age"].asString()),
                        QStringLiteral("%1年%2月%3日").arg(year).arg(month).arg(day)});
    }
    return rows;
}

void BM_PlainTableView(benchmark::State& state)
{
    const ByteBuffer body = replyBody();
    QWidget window;
    window.resize(1920, 1080);
    PlainModel model;
    QTableView view(&window);
    view.setGeometry(0, 0, 310, 870);
    view.verticalHeader()->setDefaultSectionSize(kRowHeight);
    view.verticalHeader()->hide();
    view.horizontalHeader()->hide();
    view.setModel(&model);
    window.show();
    QApplication::processEvents();
    std::vector<double> times;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        model.Fill(plainRows(body));
        view.viewport()->repaint();
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    g_tableMs = times[times.size() / 2];
}

BENCHMARK(BM_PatientsPageFromFrameToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_PlainTableView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    UsePagesInEveryWindow();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ratio = g_tableMs > 0 ? g_pageMs / g_tableMs : 0;
    std::printf("%d patients in one frame, median of the runs: patients page %.2f ms, QTableView %.2f ms, "
                "ratio %.2f (limit 2.00)\n",
                kPatients,
                g_pageMs,
                g_tableMs,
                ratio);
    if (g_missed) {
        std::printf("the patients page did not ask for or fill its list: nothing was measured\n");
    }
    const bool ok = !g_missed && g_pageMs > 0 && g_tableMs > 0 && ratio <= 2.0;
    std::printf("%s\n", ok ? "within limits" : "OUT OF LIMITS");
    return ok ? 0 : 1;
}
