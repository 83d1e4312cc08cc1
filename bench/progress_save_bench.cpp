// SaveAll of a full game save (every collection filled from the game's sheets), and reading it back,
// against a plain ordered_json parse and dump of the same text: the framework's field walk should cost less
// than the JSON work itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/data/QSheetRegistry.h"
#include "game/progression/MArchive.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/io/Prefs.h"
#include "tests/support/GameContent.h"

namespace {

using namespace archery;

template <class Dict, class Sheet>
void FillFrom(Dict& dict, std::string_view sheetName = {}) {
    auto sheet = qelto::QSheetRegistry::GetSheet<Sheet>(sheetName);
    AddMissingRecords(dict, sheet.get());
}

// A save after some weeks of play: a record for every row of every sheet the save keeps, the idle-task
// times, the pending play and a queue of unsent statistics records.
void Fill(MArchive& save) {
    FillFrom<MWeaponDataDict, WeaponSheetData>(save.weaponDict());
    FillFrom<MItemDataDict, ItemSheetData>(save.itemDict());
    FillFrom<MstandbyTaskDataDict, StandbySheetData>(save.taskDict());
    FillFrom<MOpenDataDict, OpenSheetData>(save.openDict(), "ad2");
    for (const char* variant : {"dataon_choose5", "dataon_choose0", "dataoff_choose5"})
        FillFrom<MLevelDataDict, LevelSheetData>(save.levelDict(), variant);
    FillFrom<MMOnlineGiftDataDict, OnlineStandbySheetData>(save.onlineGiftDict());
    FillFrom<MUmbrellaDataDict, UmbrellaGiftSheetData>(save.umbrellaDict());
    FillFrom<MDailyLoginDataDict, DailyGiftSheetData>(save.dailyDict());
    if (auto guide = qelto::QSheetRegistry::GetSheet<GuideSheetData>()) {
        for (const auto& row : guide->rows()) {
            // Shown and done, not retired: the flags as the save holds them.
            auto step = std::make_shared<MGuideDynamicData>();
            platform::ReadFields(
                *step, platform::Json{
                           {"_key", row->key},
                           {"_triggerValues", std::vector<bool>(row->triggerConditions.size(), true)},
                           {"_completeValues", std::vector<bool>(row->completeConditions.size(), true)},
                           {"_archiveValues", std::vector<bool>(row->archiveConditions.size(), false)},
                       });
            save.guideDict().AddData(step);
        }
    }
    for (const auto& level : save.levelDict().GetDatas()) level->playTimes = level->key() % 9;
    save.LastGetTime =
        std::vector<std::string>{"2024-05-01 09:00:00", "2024-05-01 09:30:00", "2024-05-01 10:00:00"};
    save.SetOnlineGiftTime(TimeSpan{240});
    auto msg = std::make_shared<LevelEventMsg>();
    msg->levelID = 10012;
    msg->levelName = "level_012.prefab";
    save.SaveLevelMessageFromJsonUtility(msg);
    for (int i = 0; i < 60; ++i)
        save.logCacheList().push_back("&level_id=" + std::to_string(10001 + i) +
                                      "&level_name=level.prefab&current_level=3&entry_num=2&level_time=41.5"
                                      "&win_lose=1&shoot_times=4&suggest_stars=2&highest_level=3&user_group="
                                      "dataon_choose5_ad2&current_gem=10&current_coin=250&current_stars=4"
                                      "&event_type=level");
}

struct World {
    platform::Engine engine;
    std::shared_ptr<MArchive> save = std::make_shared<MArchive>();
    std::string text;
    World() {
        platform::DeviceFacts facts;
        facts.appVersion = "1.0.0";
        engine.services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
        engine.services().Set<platform::PreferencesStore>(
            std::make_shared<platform::MemoryPreferencesStore>());
        std::string problems;
        testing_support::RegisterContentSheets(std::string(ARCHERY_SOURCE_DIR) + "/content/sheets", problems);
        save->Initialize();
        Fill(*save);
        text = save->SaveAll();
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// The framework: the document read into a new save and written back (SaveAll, in-memory store).
void SaveAllReadAndWrite(benchmark::State& state) {
    auto& world = TheWorld();
    for (auto _ : state) {
        auto save = std::make_shared<MArchive>();
        qelto::QArchiveModule::ReadDocument(*save, world.text);
        benchmark::DoNotOptimize(save->SaveAll());
    }
    state.counters["document_bytes"] = static_cast<double>(world.text.size());
}
BENCHMARK(SaveAllReadAndWrite)->Unit(benchmark::kMicrosecond);

void SaveAllWrite(benchmark::State& state) {
    auto& world = TheWorld();
    for (auto _ : state) benchmark::DoNotOptimize(world.save->SaveAll());
}
BENCHMARK(SaveAllWrite)->Unit(benchmark::kMicrosecond);

void SaveAllRead(benchmark::State& state) {
    auto& world = TheWorld();
    for (auto _ : state) {
        auto save = std::make_shared<MArchive>();
        benchmark::DoNotOptimize(qelto::QArchiveModule::ReadDocument(*save, world.text));
    }
}
BENCHMARK(SaveAllRead)->Unit(benchmark::kMicrosecond);

// The reference: the same text parsed and dumped as a plain ordered_json document.
void PlainJsonParseAndDump(benchmark::State& state) {
    auto& world = TheWorld();
    for (auto _ : state) {
        auto doc = platform::Json::parse(world.text);
        benchmark::DoNotOptimize(doc.dump());
    }
}
BENCHMARK(PlainJsonParseAndDump)->Unit(benchmark::kMicrosecond);

}  // namespace
