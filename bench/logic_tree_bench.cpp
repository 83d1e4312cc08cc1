// One frame of the logic tree as the entry drives it: every registered module gets the frame, fixed-step,
// late-frame and GUI passes, and each hands them on to the children of its drive list.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/core/QLogic.h"
#include "framework/core/QModule.h"

namespace {

constexpr int kModules = 25;
constexpr int kChildrenPerModule = 4;
constexpr int kPasses = 4;

// A leaf that does a token amount of work in every pass, as states and widgets do.
class Leaf : public qelto::QLogic {
    QTYPE(Leaf, qelto::QLogic)
public:
    long ticks = 0;
    void DoUpdate() override {
        ++ticks;
        QLogic::DoUpdate();
    }
    void DoFixedUpdate() override {
        ++ticks;
        QLogic::DoFixedUpdate();
    }
    void DoLateUpdate() override {
        ++ticks;
        QLogic::DoLateUpdate();
    }
    void DoGui() override {
        ++ticks;
        QLogic::DoGui();
    }
};

struct Tree {
    std::shared_ptr<qelto::QModule> registry = std::make_shared<qelto::QModule>();
    std::vector<std::shared_ptr<qelto::QModule>> modules;
    std::vector<std::shared_ptr<Leaf>> leaves;

    Tree() {
        for (int m = 0; m < kModules; ++m) {
            auto module = std::make_shared<qelto::QModule>();
            registry->AddLogic(module);
            modules.push_back(module);
            for (int c = 0; c < kChildrenPerModule; ++c) {
                auto leaf = std::make_shared<Leaf>();
                module->AddLogic(leaf);
                module->AddToDirveList(leaf);
                leaves.push_back(leaf);
            }
        }
    }
    ~Tree() { registry->DoDestroy(); }

    void Frame() {
        for (auto& m : modules) m->DoUpdate();
        for (auto& m : modules) m->DoFixedUpdate();
        for (auto& m : modules) m->DoLateUpdate();
        for (auto& m : modules) m->DoGui();
    }
};

void ReportPerModulePass(benchmark::State& state) {
    // Seconds per module pass (shown in ns): the frame time divided by modules x passes.
    state.counters["per_module_pass"] = benchmark::Counter(
        kModules * kPasses, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The steady state: no child joins or leaves, the snapshots stay valid.
void BM_LogicTreeFrame(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        tree.Frame();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.leaves.front()->ticks);
    ReportPerModulePass(state);
}
BENCHMARK(BM_LogicTreeFrame);

// Every module swaps one child each frame, so each first pass rebuilds its snapshot.
void BM_LogicTreeFrameWithChurn(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        for (int m = 0; m < kModules; ++m) {
            auto& module = tree.modules[m];
            auto& leaf = tree.leaves[m * kChildrenPerModule];
            module->RemoveFromDirveList(leaf);
            module->AddToDirveList(leaf);
        }
        tree.Frame();
        benchmark::ClobberMemory();
    }
    ReportPerModulePass(state);
}
BENCHMARK(BM_LogicTreeFrameWithChurn);

}  // namespace
