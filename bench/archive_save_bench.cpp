// SaveAll of a save document of about 16 KB into the SQLite preferences store, durable commit included:
// what every pause, quit and upload costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/QData.h"
#include "framework/services/QArchiveModule.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/io/Prefs.h"

namespace {

class BenchRow : public qelto::QRowData {
    QTYPE(BenchRow, qelto::QRowData)
};
class BenchSheet : public qelto::QSheetDataT<BenchRow> {
    QSHEET_TYPE(BenchSheet)
};
using LevelBase = qelto::QData<BenchRow, BenchSheet>;
class Level : public LevelBase {
    QTYPE(Level, LevelBase)
public:
    explicit Level(int key = 0) : LevelBase(key) {}
    int playTimes = 0;
    bool isReward = false;
    bool unlockClue = false;
    void VisitFields(platform::FieldVisitor& v) override {
        LevelBase::VisitFields(v);
        v("playTimes", playTimes);
        v("isReward", isReward);
        v("unlockClue", unlockClue);
    }
};
class Levels : public qelto::QDataDict<BenchRow, BenchSheet, Level> {};

class BenchArchive : public qelto::QArchiveModule {
    QTYPE(BenchArchive, qelto::QArchiveModule)
public:
    int _coins = 123456;
    int _diamonds = 789;
    Levels _levels;
    void VisitFields(platform::FieldVisitor& v) override {
        QArchiveModule::VisitFields(v);
        v("_coins", _coins);
        v("_diamonds", _diamonds);
        v("_levels", _levels);
    }
};

// The document: the framework's fields, 200 level records and a few dozen queued statistics records.
void Fill(BenchArchive& archive) {
    archive.Initialize();
    archive.bind_platform_name = "Facebook";
    archive.bind_platform_id = "1000000000000";
    for (int key = 1; key <= 200; ++key) {
        auto level = std::make_shared<Level>(key);
        level->playTimes = key % 7;
        level->isReward = key % 2 == 0;
        archive._levels.AddData(level);
    }
    for (int i = 0; i < 10; ++i) {
        archive.userPropertiesKeyList().push_back("property_" + std::to_string(i));
        archive.userPropertiesValueList().push_back("value " + std::to_string(i));
    }
    for (int i = 0; i < 40; ++i)
        archive.logCacheList().push_back("&event_type=level&level_id=" + std::to_string(i) +
                                         "&result=1&use_time=37&user_id=4f1c2a9e-0b7d-4e57-9a4e-5c1d2e3f4a5b"
                                         "&data_type=event");
}

void Run(benchmark::State& state, std::shared_ptr<platform::PreferencesStore> prefs) {
    platform::Engine engine;
    platform::DeviceFacts facts;
    facts.appVersion = "1.0.0";
    engine.services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
    engine.services().Set<platform::PreferencesStore>(std::move(prefs));
    BenchArchive archive;
    Fill(archive);
    size_t bytes = 0;
    for (auto _ : state) {
        archive._coins += 1;  // a changed document each time
        bytes = archive.SaveAll().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["document_bytes"] = static_cast<double>(bytes);
}

// The real thing: SQLite in the temporary folder (TMPDIR), each save one committed transaction.
void SaveAll(benchmark::State& state) {
    auto folder =
        std::filesystem::temp_directory_path() / ("archery-archive-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Run(state, std::make_shared<platform::SqlitePreferencesStore>((folder / "preferences.sqlite").string()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(SaveAll)->Unit(benchmark::kMicrosecond);

// Serialising alone (an in-memory store): how much of the above is the document and how much the commit.
void SaveAllSerialiseOnly(benchmark::State& state) {
    Run(state, std::make_shared<platform::MemoryPreferencesStore>());
}
BENCHMARK(SaveAllSerialiseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
