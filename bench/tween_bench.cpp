// 2,000 running tweens advanced in one frame, beside the same ease and mix evaluated in a plain loop: the
// difference is what the tween system costs per tween (clock, target check, dispatch, setter).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/anim/Tween.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace {

constexpr int kTweens = 2000;
// Steps so small that no tween ends during a run.
constexpr float kStep = 1e-6f;
constexpr float kDuration = 1e6f;

void ReportPerTween(benchmark::State& state) {
    state.counters["per_tween"] = benchmark::Counter(
        kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Local moves of 2,000 objects, each eased out-quad, half on the unscaled clock.
void BM_TweenFrame(benchmark::State& state) {
    platform::Engine engine;
    std::vector<std::shared_ptr<platform::GameObject>> objects;
    for (int i = 0; i < kTweens; ++i) {
        auto go = platform::GameObject::Create("t");
        platform::Tweens::MoveLocal(go->transform(), {static_cast<float>(i), 1, 0}, kDuration)
            ->SetUnscaled(i % 2 == 0);
        objects.push_back(std::move(go));
    }
    auto* system = platform::TweenSystem::Current();
    system->BeginFrame();
    for (auto _ : state) {
        system->Update(kStep, kStep);
        benchmark::ClobberMemory();
    }
    if (system->ActiveCount() != kTweens) state.SkipWithError("tweens ended during the run");
    benchmark::DoNotOptimize(objects.back()->transform()->localPosition());
    ReportPerTween(state);
}
BENCHMARK(BM_TweenFrame);

// The reference: the same ease and mix written into plain structs.
void BM_EaseLoopReference(benchmark::State& state) {
    struct Plain {
        platform::Vector3 from, to, out;
        double elapsed = 0;
    };
    std::vector<Plain> items(kTweens);
    for (int i = 0; i < kTweens; ++i) items[i].to = {static_cast<float>(i), 1, 0};
    for (auto _ : state) {
        for (auto& p : items) {
            p.elapsed += kStep;
            const float e =
                platform::Evaluate(platform::Ease::OutQuad, static_cast<float>(p.elapsed / kDuration));
            p.out = p.from + (p.to - p.from) * e;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(items.back().out);
    ReportPerTween(state);
}
BENCHMARK(BM_EaseLoopReference);

}  // namespace
