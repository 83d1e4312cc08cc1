// Taking a pooled instance of a panel-sized template (a root and 30 descendants, each with a component) from
// its bundle and giving it back, against instantiating the template afresh. The ratio benchmark reports both
// per-instance costs and how many times cheaper the pool is (expected: at least 20).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPackage.h"
#include "framework/resources/QBundle.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace {

// One node of a panel as the content has them: a rect transform and a UI component with its editor fields
// (a text label, or a button with its label), layer 5.
std::string Node(const std::string& name, int depth, int& count) {
    ++count;
    const std::string label = R"({"type":"platform::Text","text":")" + name +
                              R"(","fontSize":28,"alignment":4,"color":[1,1,1,1],"richText":true,)"
                              R"("raycastTarget":false})";
    std::string component = count % 2 ? label : R"({"type":"platform::Button","interactable":true},)" + label;
    std::string json = "{\"name\":\"" + name +
                       "\",\"layer\":5,\"rect\":{\"anchorMin\":[0.5,0.5],"
                       "\"anchorMax\":[0.5,0.5],\"pivot\":[0.5,0.5],\"sizeDelta\":[200,80],"
                       "\"anchoredPosition\":[10,-20]},\"components\":[" +
                       component + "],\"children\":[";
    if (depth < 2) {
        int kids = depth == 0 ? 6 : 4;  // 1 + 6 + 24 = 31 objects
        for (int i = 0; i < kids; ++i) {
            if (i) json += ",";
            json += Node(name + "_" + std::to_string(i), depth + 1, count);
        }
    }
    return json + "]}";
}

const char* kBundle = "assets/qbundles/qpanels/bench_panel.prefab";

// An engine with a load module over a package holding the panel's bundle, the panel loaded.
struct Rig {
    bench_package::PackageEngine package{"bundle-pool-bench"};
    std::unique_ptr<platform::Engine>& engine = package.engine;
    std::shared_ptr<qelto::QBundle> bundle;
    std::shared_ptr<platform::TemplateAsset> tpl;

    Rig() {
        platform::Log::SetFilter(platform::LogLevel::Error);
        int count = 0;
        package.AddTemplate(kBundle, "bench_panel", Node("bench_panel", 0, count));
        package.Start();
        bundle = package.module->GetBundle(std::string("uiproject/") + kBundle);
        bundle->PreLoadAsset(nullptr, 1);
        package.Run([&] { return bundle->progress() == 1.0f; });
        tpl = std::dynamic_pointer_cast<platform::TemplateAsset>(bundle->asset());
        if (!tpl || count != 31) std::abort();
    }
};

void BM_PooledInstance(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        auto instance = rig.bundle->GetInstance();
        benchmark::DoNotOptimize(instance.get());
        rig.bundle->RetrieveInstance(instance, false);
    }
}
BENCHMARK(BM_PooledInstance);

void BM_FreshInstance(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        auto instance = rig.tpl->Instantiate();
        benchmark::DoNotOptimize(instance.get());
        state.PauseTiming();
        platform::GameObject::DestroyImmediate(instance);
        rig.engine->Step();  // lets the engine drop the destroyed components' slots
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreshInstance);

// Both roads timed side by side. Counters, in nanoseconds per instance: take_ns (taking a pooled instance),
// pooled_ns (take and give back), fresh_ns (instantiate), fresh_cycle_ns (instantiate and destroy);
// take_ratio = fresh / take, ratio = fresh / pooled and cycle_ratio = fresh cycle / pooled.
void BM_PoolVersusFreshRatio(benchmark::State& state) {
    Rig rig;
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 50;
    double takeNs = 0, pooledNs = 0, freshNs = 0, destroyNs = 0;
    long batches = 0;
    std::vector<std::shared_ptr<platform::GameObject>> made;
    made.reserve(kBatch);
    for (auto _ : state) {
        // Taking alone: a pool of kBatch idle instances handed out, then given back untimed.
        for (int i = 0; i < kBatch; ++i) made.push_back(rig.bundle->GetInstance());
        for (auto& m : made) rig.bundle->RetrieveInstance(m, false);
        made.clear();
        auto tt = Clock::now();
        for (int i = 0; i < kBatch; ++i) made.push_back(rig.bundle->GetInstance());
        takeNs += std::chrono::duration<double, std::nano>(Clock::now() - tt).count();
        for (auto& m : made) rig.bundle->RetrieveInstance(m, false);
        made.clear();
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            auto instance = rig.bundle->GetInstance();
            rig.bundle->RetrieveInstance(instance, false);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) made.push_back(rig.tpl->Instantiate());
        auto t2 = Clock::now();
        for (auto& m : made) platform::GameObject::DestroyImmediate(m);
        auto t3 = Clock::now();
        made.clear();
        rig.engine->Step();
        pooledNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        freshNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        destroyNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
        ++batches;
    }
    if (batches == 0) return;
    const double n = static_cast<double>(batches * kBatch);
    const double take = takeNs / n, pooled = pooledNs / n, fresh = freshNs / n,
                 cycle = (freshNs + destroyNs) / n;
    state.counters["take_ns"] = take;
    state.counters["take_ratio"] = take > 0 ? fresh / take : 0;
    state.counters["pooled_ns"] = pooled;
    state.counters["fresh_ns"] = fresh;
    state.counters["fresh_cycle_ns"] = cycle;
    state.counters["ratio"] = pooled > 0 ? fresh / pooled : 0;
    state.counters["cycle_ratio"] = pooled > 0 ? cycle / pooled : 0;
}
BENCHMARK(BM_PoolVersusFreshRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
