#pragma once
// The engine stand-in: owns the scenes, time, the services and the frame loop.
//
// One frame: advance time and poll input/services; OnFirstFrame of components enabled since the last frame;
// OnFixedStep as often as fixed steps are due (systems step physics there); OnFrame, then systems (tweens,
// animations); OnLateFrame; render, then OnGuiPass; end of frame (deferred destructions, scene switch).
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/core/Time.h"

namespace platform {

class Component;
class GameObject;

// A per-frame participant that is not a component (physics, tweens, animation, audio, input, renderer).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}             // after time advanced, before any hook
    virtual void FixedStep(float /*dt*/) {}  // after the components' OnFixedStep
    virtual void AfterFrame() {}             // after OnFrame: tweens, animations
    virtual void AfterLateFrame() {}         // after OnLateFrame
    virtual void Render() {}                 // before OnGuiPass
    virtual void EndFrame() {}               // after deferred destructions
};

class Engine {
public:
    struct Options {
        // Frame time of each Step(); 0 means real time (desktop).
        double fixedFrameTime = 1.0 / 60.0;
    };

    Engine();
    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine (one at a time); null when none.
    static Engine* Current();

    TimeState& time() { return time_; }
    ServiceRegistry& services() { return services_; }
    Clock& clock() { return *clock_; }
    void SetClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
    Random& random() { return random_; }

    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    // The scene replaces the active one at the end of the frame; its objects are destroyed then.
    void SwitchScene(std::shared_ptr<Scene> next);
    // Switches now (a synchronous scene load outside a frame).
    void SwitchSceneNow(std::shared_ptr<Scene> next);
    bool HasPendingSceneSwitch() const { return pendingScene_ != nullptr; }

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // The running engine's system of type S (constructed from the engine), made on first use and kept as a
    // service; null without an engine.
    template <class S>
    static S* CurrentSystem();

    // Runs one frame; with an explicit frame time when given (>= 0, 0 included), else the options' frame time
    // (real time when that is 0).
    void Step(double frameTime = -1);
    void Run(int frames);
    bool InFrame() const { return inFrame_; }

    void Pause(bool paused);
    bool paused() const { return paused_; }
    // The application asks to quit (Application.Quit); the run loop stops after the frame.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Quit hooks, then every object is destroyed. Runs once.
    void Quit();
    bool hasQuit() const { return quit_; }

    // Called before each frame's hooks (input, HTTP polling).
    std::function<void()> onBeginFrame;

    // Internal: component and object bookkeeping.
    void Register(Component* c);
    void Unregister(Component* c);
    void QueueFirstFrame(Component* c);
    void QueueDestroy(std::shared_ptr<Object> o);
    // Holds an object destroyed during a frame until the frame ends, so code still running on it (its own
    // hook, a caller up the stack) never touches freed memory.
    void KeepUntilFrameEnd(std::shared_ptr<Object> o);
    size_t LiveComponentCount() const { return components_.size() - freeSlots_; }

private:
    void RunFirstFrames();
    template <class F>
    void ForEachStarted(F&& f);
    void EndFrame();
    void Compact();

    Options options_;
    TimeState time_;
    ServiceRegistry services_;
    std::shared_ptr<Clock> clock_;
    Random random_;
    std::shared_ptr<Scene> active_;
    std::shared_ptr<Scene> persistent_;
    std::shared_ptr<Scene> pendingScene_;
    std::vector<EngineSystem*> systems_;
    std::vector<Component*> components_;
    size_t freeSlots_ = 0;
    std::vector<Component*> firstFrame_;
    std::vector<Component*> firstFrameBatch_;  // the batch being started; entries nulled when unregistered
    std::vector<std::shared_ptr<Object>> graveyard_;
    std::vector<std::shared_ptr<Object>> destroyQueue_;
    double lastRealTime_ = -1;
    double fixedAccumulator_ = 0;
    bool inFrame_ = false;
    bool paused_ = false;
    bool quitRequested_ = false;
    bool quit_ = false;
};

template <class S>
S* Engine::CurrentSystem() {
    Engine* e = Current();
    if (!e) return nullptr;
    if (auto* s = e->services().Find<S>()) return s;
    auto s = std::make_shared<S>(e);
    e->services().Set<S>(s);
    e->AddSystem(s.get());
    return s.get();
}

}  // namespace platform
