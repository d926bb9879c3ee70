// needs: qt
// Opening a visit against the record draft (data/waiting_list_chart.ini) as the outpatient page does it: the draft
// readied for the visit (listed, then pruned to the visit and the nineteen begun last) and the visit's first key
// written, timed from the planted draft to the written one. The drafts:
//  - 20 sections "[S00000]" "k=v", what a day's open visits leave;
//  - 10,000 such sections (150 KB), a draft grown by a version that never pruned it;
//  - the most sections its bound of 1 MiB holds: the shortest a section can be is its header line alone, so "[0]" to
//    "[115967]", 1,048,570 bytes.
// Prints the median of each; exits 1 when the draft at its bound takes more than 5 s, which the window would freeze
// for (a build with sanitizers takes under 2 s; it took hours while each section was compared with every name
// dropped).
// RecordDraft is the outpatient page's, hence Qt; no window is shown.

#include "common/Text.h"
#include "common/platform/BoundedFile.h"
#include "common/platform/ProgramFolder.h"
#include "outpatient/RecordDraft.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kMostMs = 5000.0;
constexpr int64_t kAtItsBound = -1;
constexpr int64_t kDrafts[] = {20, 10000, kAtItsBound};

using Clock = std::chrono::steady_clock;

std::map<int64_t, double> g_medianMs;
std::map<int64_t, size_t> g_sections;

// The draft's bytes: `count` sections of a key each, or the most header-only sections the bound holds.
std::string draftOf(int64_t count)
{
    std::string bytes;
    if (count == kAtItsBound) {
        int n = 0;
        for (std::string header = "[0]\r\n"; bytes.size() + header.size() <= BoundedFile::kMostSettingsBytes;
             header = "[" + std::to_string(++n) + "]\r\n") {
            bytes += header;
        }
        return bytes;
    }
    for (int64_t n = 0; n < count; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "[S%05lld]\r\nk=v\r\n", static_cast<long long>(n));
        bytes += section;
    }
    return bytes;
}

void plant(const TempFolder& folder, const std::string& bytes)
{
    folder.WriteBytes("data/waiting_list_chart.ini", bytes);
}

void BM_OpenVisitAgainstDraft(benchmark::State& state)
{
    const TempFolder folder;
    ProgramFolder::SetForTesting(Text::FromUtf8(folder.Path().string() + "/"));
    ProgramFolder::CreateWorkingFolders();
    const std::string bytes = draftOf(state.range(0));
    g_sections[state.range(0)] = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '['));
    // A visit of the day, not yet in the draft: the one opened by a click on the waiting list.
    const Text visit("MZ20261217010");
    std::vector<double> runs;
    for (auto _ : state) {
        plant(folder, bytes);
        const Clock::time_point start = Clock::now();
        const bool opened = RecordDraft::Open(visit);
        const bool written = RecordDraft::Write(visit, Text("module_list"), Text("发病日期-主诉-望闻问切-辨证-诊断-"));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!opened || !written) {
            state.SkipWithError("the draft was not opened or written");
            break;
        }
        runs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    ProgramFolder::SetForTesting(Text());
    if (!runs.empty()) {
        std::sort(runs.begin(), runs.end());
        g_medianMs[state.range(0)] = runs[runs.size() / 2];
    }
}

BENCHMARK(BM_OpenVisitAgainstDraft)
    ->Apply([](benchmark::internal::Benchmark* bench) {
        for (const int64_t count : kDrafts) {
            bench->Arg(count);
        }
    })
    ->ArgName("sections")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const int64_t count : kDrafts) {
        if (g_medianMs.contains(count)) {
            std::printf("opening a visit against a draft of %zu sections%s: %.2f ms (median)\n",
                        g_sections[count],
                        count == kAtItsBound ? " (its bound of 1 MiB)" : "",
                        g_medianMs[count]);
        }
    }
    const auto atBound = g_medianMs.find(kAtItsBound);
    const bool ok = atBound != g_medianMs.end() && atBound->second <= kMostMs;
    std::printf("%s (limit %.0f ms at the bound)\n", ok ? "within limits" : "OUT OF LIMITS", kMostMs);
    return ok ? 0 : 1;
}
