// Loading the game's data sheets from their bundles, and key lookups through the registry (what Q.RowData
// forwards to).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/data/QSheetRegistry.h"
#include "game/sheets/Sheets.h"
#include "platform/assets/Archive.h"
#include "tools/pipeline/QSheetBuild.h"

namespace {

using qelto::QSheetRegistry;

// The bundles of every sheet source of the game's content, built once in memory.
const std::vector<std::string>& Bundles() {
    // Built on the first call and kept for the whole run, so later calls return the same vector
    // without building again.
    static const std::vector<std::string> bundles = [] {
        std::vector<std::string> out;
        // Two parent_path() steps go from bench/sheets_bench.cpp to the folder that holds
        // content/sheets, so the source tree must still be in place when the benchmark runs.
        auto dir = std::filesystem::path(__FILE__).parent_path().parent_path() / "content" / "sheets";
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            platform::BundleOutput bundle;
            std::string error;
            // A source that does not build is left out, so the "bundles" counter gives the number
            // that did.
            if (qelto::BuildSheetBundle(archery::NewGameSheet, entry.path().string(),
                                        entry.path().filename().string(), bundle, error)) {
                out.push_back(std::move(bundle.bytes));
            }
        }
        return out;
    }();
    return bundles;
}

// Opens each bundle, reads its sheet asset and registers it, as the load module does at launch.
void LoadAll() {
    for (const auto& bytes : Bundles()) {
        auto archive = platform::Archive::Open(bytes);
        if (!archive) continue;
        auto sheet = qelto::ReadSheetBundle(*archive, "bench");
        if (sheet) QSheetRegistry::Register(sheet);
    }
}

void BM_LoadAllSheetsFromBundles(benchmark::State& state) {
    // Summing the sizes here also makes Bundles() build before the timed loop starts.
    std::size_t bytes = 0;
    for (const auto& b : Bundles()) bytes += b.size();
    for (auto _ : state) {
        LoadAll();
        // Emptying the registry is kept off the clock; each pass then registers into an empty
        // registry.
        state.PauseTiming();
        QSheetRegistry::Clear();
        state.ResumeTiming();
    }
    state.counters["bundles"] = static_cast<double>(Bundles().size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LoadAllSheetsFromBundles)->Unit(benchmark::kMillisecond);

void BM_RowDataWarm(benchmark::State& state) {
    // The registry is shared by all these benchmarks, so it is emptied and filled before the loop,
    // and only lookups are timed.
    QSheetRegistry::Clear();
    LoadAll();
    int i = 0;
    for (auto _ : state) {
        // Cycles through keys 10001 to 10045: i = 44 gives 10045 and i = 45 wraps to 10001.
        auto row = QSheetRegistry::RowData<archery::LevelRowData>(10001 + (i++ % 45));
        benchmark::DoNotOptimize(row.get());
    }
    QSheetRegistry::Clear();
}
BENCHMARK(BM_RowDataWarm);

void BM_RowDataByRowBaseWarm(benchmark::State& state) {
    QSheetRegistry::Clear();
    LoadAll();
    for (auto _ : state) {
        // One fixed key, asked for through the row base type instead of a sheet's own row type.
        auto row = QSheetRegistry::RowData<qelto::TextRowBase>(30002);
        benchmark::DoNotOptimize(row.get());
    }
    QSheetRegistry::Clear();
}
BENCHMARK(BM_RowDataByRowBaseWarm);

void BM_SheetGetRowDataDirect(benchmark::State& state) {
    QSheetRegistry::Clear();
    LoadAll();
    // Fetched once outside the loop, so the gap to BM_RowDataWarm, which uses the same keys, is
    // what going through the registry adds.
    auto levels = QSheetRegistry::GetSheet<archery::LevelSheetData>();
    int i = 0;
    for (auto _ : state) {
        auto row = levels->GetRowData(10001 + (i++ % 45));
        benchmark::DoNotOptimize(row.get());
    }
    QSheetRegistry::Clear();
}
BENCHMARK(BM_SheetGetRowDataDirect);

void BM_LanguageText(benchmark::State& state) {
    QSheetRegistry::Clear();
    LoadAll();
    for (auto _ : state) {
        auto text = QSheetRegistry::LanguageText(30002, platform::SystemLanguage::English);
        benchmark::DoNotOptimize(text.data());
    }
    QSheetRegistry::Clear();
}
BENCHMARK(BM_LanguageText);

}  // namespace
