/*
 * Drives the frame loop and keeps the lists of components, systems and pending work that it runs
 * through. Hooks may create, destroy or disable components at any point, so a removed component
 * leaves a null in its slot and the list is packed only at frame end. Each component stores its
 * slot numbers, which makes removal direct but means every move must update them. Destruction
 * requests and scene switches wait in queues that EndFrame empties, and objects destroyed in a
 * frame are held until its last step.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>

#include "platform/core/GameObject.h"
#include "platform/core/Hooks.h"
#include "platform/core/Log.h"

namespace platform {
namespace {
Engine* current = nullptr;
constexpr int kMaxFixedStepsPerFrame = 8;

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options)
    : options_(options),
      clock_(std::make_shared<SystemClock>()),
      active_(std::make_shared<Scene>("Main")),
      persistent_(std::make_shared<Scene>("DontDestroyOnLoad")) {
    if (current) Log::Warning("A second engine replaces the running one");
    current = this;
}

Engine::~Engine() {
    // The order matters: objects and services are torn down while Current() still returns this
    // engine, since their cleanup uses it to unregister. Components that outlive the engine then
    // lose their slot number.
    Quit();
    services_.Clear();
    for (auto* c : components_)
        if (c) c->engineSlot_ = -1;
    if (current == this) current = nullptr;
}

Engine* Engine::Current() {
    return current;
}

void Engine::Register(Component* c) {
    c->engineSlot_ = static_cast<int>(components_.size());
    components_.push_back(c);
}

void Engine::Unregister(Component* c) {
    // The pointer comparison guards against a slot number that no longer refers to this component.
    if (c->engineSlot_ >= 0 && c->engineSlot_ < static_cast<int>(components_.size()) &&
        components_[c->engineSlot_] == c) {
        // Nulled, not erased, so a loop over the list that is under way keeps its indices.
        components_[c->engineSlot_] = nullptr;
        ++freeSlots_;
    }
    c->engineSlot_ = -1;
    if (c->pendingStart_) {
        // The queues keep their indices across the swap in RunFirstFrames, so one slot finds the entry in
        // either (scanning them made destroying many fresh components quadratic).
        const size_t slot = static_cast<size_t>(c->firstFrameSlot_);
        if (slot < firstFrame_.size() && firstFrame_[slot] == c) firstFrame_[slot] = nullptr;
        if (slot < firstFrameBatch_.size() && firstFrameBatch_[slot] == c) firstFrameBatch_[slot] = nullptr;
        c->pendingStart_ = false;
    }
}

void Engine::QueueFirstFrame(Component* c) {
    c->firstFrameSlot_ = static_cast<int>(firstFrame_.size());
    firstFrame_.push_back(c);
}

void Engine::QueueDestroy(std::shared_ptr<Object> o) {
    destroyQueue_.push_back(std::move(o));
}

void Engine::KeepUntilFrameEnd(std::shared_ptr<Object> o) {
    if (inFrame_ && o) graveyard_.push_back(std::move(o));
}

void Engine::AddSystem(EngineSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::SwitchScene(std::shared_ptr<Scene> next) {
    // A later request replaces an earlier one, and null cancels it.
    pendingScene_ = std::move(next);
}

void Engine::SwitchSceneNow(std::shared_ptr<Scene> next) {
    if (!next) return;
    auto old = active_;
    // The new scene is in place before the old one is destroyed, so hooks run by DestroyAll
    // already find it as the active scene.
    active_ = std::move(next);
    old->DestroyAll();
}

void Engine::RunFirstFrames() {
    // Components enabled during these calls get theirs in the next frame. The batch is a member so that a
    // component destroyed by an earlier one's OnFirstFrame is taken out of it (Unregister) before its turn.
    firstFrameBatch_.swap(firstFrame_);
    firstFrame_.clear();
    for (size_t i = 0; i < firstFrameBatch_.size(); ++i) {
        Component* c = firstFrameBatch_[i];
        if (!c) continue;
        c->pendingStart_ = false;
        // A component disabled before its turn keeps started_ false with pendingStart_ cleared, so
        // enabling it again queues it again.
        if (c->started_ || !c->effective_) continue;
        c->started_ = true;
        SafeHook(c, "OnFirstFrame", [c] { c->OnFirstFrame(); });
    }
    firstFrameBatch_.clear();
}

template <class F>
void Engine::ForEachStarted(F&& f) {
    // The count is taken once, so components registered by a hook wait for the next pass.
    // Indexing, unlike iterators, survives the vector growing meanwhile.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->effective_ && c->WantsFrameHooks()) f(c);
    }
}

void Engine::Step(double frameTime) {
    if (quit_) return;
    double realNow = Seconds();
    double dt;
    if (frameTime >= 0)
        dt = frameTime;
    else if (options_.fixedFrameTime > 0)
        dt = options_.fixedFrameTime;
    else
        dt = lastRealTime_ < 0 ? 1.0 / 60.0 : std::clamp(realNow - lastRealTime_, 0.0, 0.25);
    lastRealTime_ = realNow;
    time_.realtimeSinceStartup += dt;

    inFrame_ = true;
    time_.frameCount++;
    time_.unscaledDeltaTime = static_cast<float>(dt);
    time_.deltaTime = static_cast<float>(dt * time_.timeScale);
    time_.unscaledTime += dt;
    time_.time += time_.deltaTime;
    clock_->Advance(dt);

    if (onBeginFrame) onBeginFrame();
    // Looped by index because a hook or system may add another system, which can reallocate the
    // vector.
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->BeginFrame();

    RunFirstFrames();

    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // Time left over carries to the next frame: with a step of 0.02, a frame of 0.05 runs two
    // steps and keeps 0.01. The small tolerance lets a step run when rounding leaves the sum just
    // short, and the test above zero prevents an endless loop.
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        // When a ninth step is due the backlog is dropped, so slow steps cannot pile up ever more
        // work for later frames.
        if (++steps > kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0;
            break;
        }
        time_.inFixedStep = true;
        ForEachStarted([](Component* c) { SafeHook(c, "OnFixedStep", [c] { c->OnFixedStep(); }); });
        for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->FixedStep(time_.fixedDeltaTime);
        time_.inFixedStep = false;
    }

    ForEachStarted([](Component* c) { SafeHook(c, "OnFrame", [c] { c->OnFrame(); }); });
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->AfterFrame();
    ForEachStarted([](Component* c) { SafeHook(c, "OnLateFrame", [c] { c->OnLateFrame(); }); });
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->AfterLateFrame();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->Render();
    ForEachStarted([](Component* c) { SafeHook(c, "OnGuiPass", [c] { c->OnGuiPass(); }); });

    EndFrame();
    // Stays true through EndFrame, so objects destroyed there are still held by KeepUntilFrameEnd.
    inFrame_ = false;
}

void Engine::EndFrame() {
    // Destroying may queue further destructions; take them in the same frame end.
    while (!destroyQueue_.empty()) {
        // The batch is moved out because destruction hooks may push to destroyQueue_ while it is
        // being walked.
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& o : batch) {
            if (auto go = std::dynamic_pointer_cast<GameObject>(o))
                GameObject::DestroyImmediate(go);
            else if (auto c = std::dynamic_pointer_cast<Component>(o))
                Component::DestroyImmediate(c);
        }
    }
    if (pendingScene_) {
        // Taken out before switching, so a switch requested by a hook of the old scene is kept for
        // the next frame end.
        auto next = std::move(pendingScene_);
        pendingScene_ = nullptr;
        SwitchSceneNow(std::move(next));
    }
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->EndFrame();
    Compact();
    // Last: releasing may free objects, whose destructors must not find the frame half torn down.
    auto released = std::move(graveyard_);
    graveyard_.clear();
    released.clear();
}

void Engine::Compact() {
    // Packing waits until 64 slots or a quarter of the list are free: 25 of 100 is enough, and so
    // is 64 of 1000.
    if (freeSlots_ < 64 && freeSlots_ * 4 < components_.size()) return;
    size_t w = 0;
    for (size_t r = 0; r < components_.size(); ++r) {
        if (!components_[r]) continue;
        components_[r]->engineSlot_ = static_cast<int>(w);
        components_[w++] = components_[r];
    }
    components_.resize(w);
    freeSlots_ = 0;
}

void Engine::Run(int frames) {
    for (int i = 0; i < frames && !quitRequested_ && !quit_; ++i) Step();
}

void Engine::Pause(bool paused) {
    paused_ = paused;
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        // Reaches enabled components that have not had OnFirstFrame yet, unlike ForEachStarted.
        if (c && c->effective_) SafeHook(c, "OnAppPause", [c, paused] { c->OnAppPause(paused); });
    }
}

void Engine::Quit() {
    if (quit_) return;
    // Set before the hooks, so a hook that calls Quit returns at once and Step runs no further
    // frame.
    quit_ = true;
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->effective_) SafeHook(c, "OnAppQuit", [c] { c->OnAppQuit(); });
    }
    // Queued destructions can be dropped because both scenes are destroyed just below.
    destroyQueue_.clear();
    pendingScene_ = nullptr;
    persistent_->DestroyAll();
    active_->DestroyAll();
}

}  // namespace platform
