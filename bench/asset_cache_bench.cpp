// Launch asset caching against a loopback content server: one caching pass over 200 bundles of 64 KB with the
// default in-flight limit (20), against a plain parallel fetch of the same files with the same limit. Both
// run frame by frame in the same engine loop; the ratio of the two times is the framework's own overhead
// (hash check, cache write, dispatch and polling), which BM_CachingVersusPlainFetchRatio prints.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/QCallBackModule.h"
#include "framework/core/QClientSetting.h"
#include "framework/core/QGameMachine.h"
#include "framework/resources/QAssetsCacheState.h"
#include "framework/resources/QLaunchLoader.h"
#include "platform/assets/Archive.h"
#include "platform/assets/BundleCache.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/io/Http.h"
#include "platform/io/Md5.h"
#include "platform/io/Prefs.h"
#include "tests/support/LoopbackServer.h"
#include "tools/pipeline/BatchInfoBuild.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = 64 * 1024;
constexpr int kInFlight = 20;

struct World {
    fs::path root;
    std::unique_ptr<testsupport::LoopbackServer> server;
    std::unique_ptr<platform::Engine> engine;
    std::shared_ptr<platform::CurlHttpClient> http;
    std::shared_ptr<platform::BundleCache> cache;
    std::vector<std::string> names;

    World() {
        platform::Log::SetFilter(platform::LogLevel::Error);
        root = fs::temp_directory_path() / ("asset-cache-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::path folder = root / "served/android/uiproject";
        fs::create_directories(folder / "assets/qbundles/bench");
        std::mt19937 random(7);
        platform::BundleManifest manifest;
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "assets/qbundles/bench/b" + std::to_string(i) + ".bytes";
            std::string payload(kFileBytes, '\0');
            for (auto& c : payload) c = static_cast<char>(random());
            platform::ArchiveWriter writer;
            writer.Add(std::string("b") + std::to_string(i), platform::AssetKind::Raw, payload);
            writer.SetMainAsset(std::string("b") + std::to_string(i));
            std::string bytes;
            writer.Write(bytes);
            std::ofstream(folder / name, std::ios::binary) << bytes;
            manifest.Add(name, platform::Md5(bytes), {});
            names.push_back(name);
        }
        std::string infoBytes;
        platform::WriteBatchInfoArchive(platform::BatchInfoFromBatches({names}), infoBytes);
        std::ofstream(folder / qelto::QLaunchLoader::BATCH_INFO_ABNAME, std::ios::binary) << infoBytes;
        manifest.Add(qelto::QLaunchLoader::BATCH_INFO_ABNAME, platform::Md5(infoBytes), {});
        std::string manifestBytes;
        manifest.WriteArchive(manifestBytes);
        std::ofstream(folder / "uiproject", std::ios::binary) << manifestBytes;

        server = std::make_unique<testsupport::LoopbackServer>((root / "served").string());
        server->Start();
        engine = std::make_unique<platform::Engine>();
        platform::DeviceFacts facts;
        facts.rawAssetFolder = (root / "package").string();
        facts.persistentDataFolder = (root / "data").string();
        engine->services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
        engine->services().Set<platform::PreferencesStore>(
            std::make_shared<platform::MemoryPreferencesStore>());
        http = std::make_shared<platform::CurlHttpClient>();
        engine->services().Set<platform::HttpClient>(http);
        engine->onBeginFrame = [h = http.get()] { h->Poll(); };
        cache = platform::BundleCache::Of(engine.get());
        auto setting = std::make_shared<qelto::QClientSetting>();
        setting->SetBundleFolders({"uiproject"});
        qelto::QClientSetting::SetInstance(setting);
    }
    ~World() {
        qelto::QClientSetting::SetInstance(nullptr);
        server->Stop();
        engine.reset();
        fs::remove_all(root);
    }
    std::string Url(const std::string& name) const { return server->Url("/android/uiproject/" + name); }
};

World& TheWorld() {
    static World world;
    return world;
}

// One caching pass from a cold cache; the time of the pass alone, in milliseconds.
double CachingPassMs(World& w, const std::shared_ptr<platform::BundleCache>& cache, bool& ok) {
    cache->ClearAll();
    auto callbacks = std::make_shared<qelto::QCallBackModule>();
    callbacks->Initialize();
    auto machine = std::make_shared<qelto::QGameMachine>();
    machine->Initialize();
    bool done = false;
    ok = false;
    auto start = std::chrono::steady_clock::now();
    machine->Enter<qelto::QAssetsCacheState>(std::make_shared<qelto::QAssetsCacheStateArgs>(
        w.server->BaseUrl() + "/android/", 0, [&](bool success) { done = true, ok = success; }, 0.0f, 1.0f));
    while (!done) {
        w.engine->Step();
        machine->DoUpdate();
        callbacks->DoUpdate();
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    callbacks->DoDestroy();
    machine->DoDestroy();
    return spent.count();
}

// The same files fetched with the same in-flight limit and nothing else (each body hashed when md5).
double PlainFetchMs(World& w, bool md5, bool& ok) {
    ok = true;
    auto start = std::chrono::steady_clock::now();
    std::size_t next = 0, finished = 0;
    std::vector<std::shared_ptr<platform::HttpRequest>> inFlight;
    while (finished < w.names.size()) {
        while (next < w.names.size() && static_cast<int>(inFlight.size()) < kInFlight)
            inFlight.push_back(w.http->Get(w.Url(w.names[next++])));
        w.engine->Step();
        for (std::size_t i = 0; i < inFlight.size();) {
            if (!inFlight[i]->IsDone()) {
                ++i;
                continue;
            }
            if (inFlight[i]->IsError()) ok = false;
            if (md5) benchmark::DoNotOptimize(platform::Md5(inFlight[i]->Body()));
            inFlight.erase(inFlight.begin() + static_cast<std::ptrdiff_t>(i));
            ++finished;
        }
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

// range(0) 1: the engine's cache on disk; 0: a cache that keeps nothing, which leaves the framework's own
// work.
void BM_CachingPass(benchmark::State& state) {
    World& w = TheWorld();
    auto cache = state.range(0) ? w.cache : platform::BundleCache::Create("");
    w.engine->services().Set<platform::BundleCache>(cache);
    for (auto _ : state) {
        bool ok = false;
        state.SetIterationTime(CachingPassMs(w, cache, ok) / 1000.0);
        if (!ok) state.SkipWithError("the caching pass failed");
    }
    w.engine->services().Set<platform::BundleCache>(w.cache);
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_CachingPass)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("disk")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// range(0) 1: each body is also checked against its MD5, as any cache of manifest-listed bundles must.
void BM_PlainParallelFetch(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        bool ok = true;
        state.SetIterationTime(PlainFetchMs(w, state.range(0) != 0, ok) / 1000.0);
        if (!ok) state.SkipWithError("a plain fetch failed");
    }
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_PlainParallelFetch)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("md5")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// The caching pass with the cache on disk and its reference, the plain fetch, taken in turns so that both
// see the same machine. Counters in milliseconds per run: caching_ms, plain_ms; ratio = caching / plain
// (aim: at most 1.5).
void BM_CachingVersusPlainFetchRatio(benchmark::State& state) {
    World& w = TheWorld();
    w.engine->services().Set<platform::BundleCache>(w.cache);
    double caching = 0, plain = 0;
    for (auto _ : state) {
        bool ok = false, fetched = false;
        caching += CachingPassMs(w, w.cache, ok);
        plain += PlainFetchMs(w, false, fetched);
        if (!ok || !fetched) state.SkipWithError("a run failed");
    }
    if (state.iterations() == 0) return;
    const double n = static_cast<double>(state.iterations());
    state.counters["caching_ms"] = caching / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["ratio"] = plain > 0 ? caching / plain : 0;
}
BENCHMARK(BM_CachingVersusPlainFetchRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
