#pragma once
// A particle emitter: emits at its rate while playing, for its duration (again and again when looping);
// particles live for their lifetime. Advanced once per frame after OnFrame, on scaled or unscaled time.
// The renderer draws particleCount particles from the start values; positions are its own affair.
#include <deque>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UiFields.h"

namespace platform {

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

class ParticleSystem : public Component {
    QTYPE(ParticleSystem, Component)
public:
    ~ParticleSystem() override;
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    // Plays (or resumes) this system, and its child systems when asked.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    // Removes the living particles.
    void Clear(bool withChildren = true);

    // Playing: emitting, or a finished single run whose particles still live; false after Stop or Pause.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isEmitting() const { return playing_ && !paused_ && emitting_; }
    // Not playing, not paused and no particle left.
    bool isStopped() const { return !playing_ && !paused_ && births_.empty(); }
    bool IsAlive() const { return playing_ || !births_.empty(); }
    int particleCount() const { return static_cast<int>(births_.size()); }
    // Seconds into the current run.
    float time() const { return static_cast<float>(time_); }

    float duration() const { return duration_; }
    void SetDuration(float d) { duration_ = d > 0.05f ? d : 0.05f; }
    bool loop() const { return looping_; }
    void SetLoop(bool on) { looping_ = on; }
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }
    bool useUnscaledTime() const { return useUnscaledTime_; }
    void SetUseUnscaledTime(bool on) { useUnscaledTime_ = on; }
    float simulationSpeed() const { return simulationSpeed_; }
    void SetSimulationSpeed(float s) { simulationSpeed_ = s >= 0 ? s : 0; }
    float startLifetime() const { return startLifetime_; }
    void SetStartLifetime(float s) { startLifetime_ = s; }
    float startSpeed() const { return startSpeed_; }
    void SetStartSpeed(float s) { startSpeed_ = s; }
    float startSize() const { return startSize_; }
    void SetStartSize(float s) { startSize_ = s; }
    Color startColor() const { return startColor_; }
    void SetStartColor(Color c) { startColor_ = c; }
    // Particles per second.
    float emissionRate() const { return emissionRate_; }
    void SetEmissionRate(float r) { emissionRate_ = r >= 0 ? r : 0; }
    int maxParticles() const { return maxParticles_; }
    void SetMaxParticles(int n) { maxParticles_ = n >= 0 ? n : 0; }

    // Advances by the given seconds (before the simulation speed).
    void Simulate(float deltaTime);
    // The frame time of the time mode.
    float FrameDeltaTime() const;

private:
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& f);

    float duration_ = 5;
    bool looping_ = true;
    bool playOnAwake_ = true;
    bool useUnscaledTime_ = false;
    float simulationSpeed_ = 1;
    float startLifetime_ = 5;
    float startSpeed_ = 5;
    float startSize_ = 1;
    Color startColor_{};
    float emissionRate_ = 10;
    int maxParticles_ = 1000;

    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    double time_ = 0;
    double clock_ = 0;
    double emitCarry_ = 0;
    std::deque<double> births_;
};

}  // namespace platform
