// A headless launch over the game's install package (as shipped: update mode off) from an empty data folder:
// from the launch scene to the framework's launch completion, and on to the game's first screen (the story,
// opened under the tutorial overlay once the game scene is entered). For each: the frames it takes, the wall
// time of running them back to back, and our own CPU time per frame meanwhile. On a device the same frames
// run at 60 per second, so the start-up there takes frames / 60 s; what we add is the CPU time per frame.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/QClientSetting.h"
#include "framework/core/QEntry.h"
#include "framework/resources/QLoadModule.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QUIModule.h"
#include "game/screens/MStoryPanel.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/device/Device.h"
#include "platform/io/Files.h"
#include "platform/io/Prefs.h"
#include "platform/io/Settings.h"

namespace {

constexpr int kFrameLimit = 3000;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A new process as far as the framework can tell: fresh statics, an empty data folder and preferences.
struct Launch {
    platform::Engine engine;
    std::filesystem::path data;

    explicit Launch(const std::string& package) {
        data =
            std::filesystem::temp_directory_path() / ("archery-launch-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        qelto::QLoadModule::ResetStatics();
        qelto::QClientSetting::SetInstance(nullptr);
        qelto::QFirstLoadingPanel::SetGameStart(true);
        auto settings = std::make_shared<platform::DeploymentSettings>();
        settings->LoadPackage(package);
        engine.services().Set<platform::DeploymentSettings>(settings);
        platform::DeviceFacts facts;
        facts.appVersion = settings->Get("app.version");
        facts.rawAssetFolder = package;
        facts.persistentDataFolder = data.string();
        facts.SetScreen(540, 960);
        engine.services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
        engine.services().Set<platform::PreferencesStore>(
            std::make_shared<platform::MemoryPreferencesStore>());
        std::string text, error;
        platform::ReadFile(platform::JoinPath(package, "resources/launch.scene.json"), text);
        auto json = platform::ParseJson(text, &error);
        if (json) engine.SwitchSceneNow(platform::BuildScene(*json, &error));
    }
    ~Launch() {
        engine.Quit();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    static bool Completed() {
        auto* entry = qelto::QEntry::instance();
        return entry && entry->launchCompleted();
    }
    // The story screen is open: the first screen of a first launch.
    static bool FirstScreenOpen() {
        auto* entry = qelto::QEntry::instance();
        auto ui = entry ? entry->GetModule<qelto::QUIModule>() : nullptr;
        auto story = ui ? ui->GetPanel<archery::MStoryPanel>() : nullptr;
        return story && story->isOpened();
    }
};

// Runs launches until `reached` holds and reports their frames and CPU time.
void RunLaunches(benchmark::State& state, bool (*reached)(), const char* missed) {
    const std::string package = ARCHERY_PACKAGE_DIR;
    double frames = 0, cpu = 0, wall = 0, worstFrame = 0;
    bool failed = false;
    for (auto _ : state) {
        Launch launch(package);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        int n = 0;
        while (!reached() && n < kFrameLimit) {
            const double before = CpuSeconds();
            launch.engine.Step();
            worstFrame = std::max(worstFrame, CpuSeconds() - before);
            ++n;
        }
        const double cpuUsed = CpuSeconds() - cpuStart;
        const double wallUsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wallUsed);
        if (!reached()) failed = true;
        frames += n;
        cpu += cpuUsed;
        wall += wallUsed;
    }
    if (failed) state.SkipWithError(missed);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frames"] = frames / iterations;
    state.counters["paced_s_at_60fps"] = frames / iterations / 60.0;
    state.counters["wall_ms"] = wall / iterations * 1e3;
    state.counters["cpu_us_per_frame"] = frames > 0 ? cpu / frames * 1e6 : 0;
    state.counters["cpu_us_worst_frame"] = worstFrame * 1e6;
}

void BM_LaunchToLaunchCompletion(benchmark::State& state) {
    RunLaunches(state, &Launch::Completed, "start-up did not reach launch completion");
}
BENCHMARK(BM_LaunchToLaunchCompletion)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LaunchToFirstScreen(benchmark::State& state) {
    RunLaunches(state, &Launch::FirstScreenOpen, "start-up did not open the first screen");
}
BENCHMARK(BM_LaunchToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
