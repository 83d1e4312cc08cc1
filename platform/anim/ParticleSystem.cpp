/*
 * Models a particle emitter as a queue of birth times; a particle has no other state here. Play,
 * Stop and Pause switch the run's state, and Simulate advances it: the clock moves on, expired
 * births go first so that their places count as free, then elapsed time becomes new births. The
 * clock never runs backwards and the particles share one lifetime, so births_ stays sorted with
 * the oldest in front. The system is registered with AnimationSystem while enabled.
 */
#include "platform/anim/ParticleSystem.h"

#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace platform {

void ParticleSystem::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    // The fields visited through their setters get the same clamps as in code, such as a duration
    // of at least 0.05.
    v.Visit("duration", PropertyField<&ParticleSystem::duration, &ParticleSystem::SetDuration>(*this));
    v("looping", looping_);
    v("playOnAwake", playOnAwake_);
    v("useUnscaledTime", useUnscaledTime_);
    v.Visit("simulationSpeed",
            PropertyField<&ParticleSystem::simulationSpeed, &ParticleSystem::SetSimulationSpeed>(*this));
    v("startLifetime", startLifetime_);
    v("startSpeed", startSpeed_);
    v("startSize", startSize_);
    v("startColor", startColor_);
    v.Visit("emissionRate",
            PropertyField<&ParticleSystem::emissionRate, &ParticleSystem::SetEmissionRate>(*this));
    v.Visit("maxParticles",
            PropertyField<&ParticleSystem::maxParticles, &ParticleSystem::SetMaxParticles>(*this));
}

ParticleSystem::~ParticleSystem() {
    AnimationSystem::Remove(this);
}

void ParticleSystem::OnEnabled() {
    AnimationSystem::Add(this);
    // Starts this system alone; children are left to their own OnEnabled and playOnAwake_.
    if (playOnAwake_) Play(false);
}

void ParticleSystem::OnDisabled() {
    AnimationSystem::Remove(this);
    Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    for (auto* ps : gameObject()->GetComponentsInChildren<ParticleSystem>()) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
        // Resuming keeps the run's time and emission carry. A system already playing is left
        // alone, not restarted.
        if (ps.paused_) {
            ps.paused_ = false;
            ps.playing_ = true;
            return;
        }
        if (ps.playing_) return;
        ps.playing_ = true;
        ps.emitting_ = true;
        ps.time_ = 0;
        ps.emitCarry_ = 0;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& ps) {
        ps.playing_ = false;
        ps.paused_ = false;
        ps.emitting_ = false;
        ps.time_ = 0;
        // Without the clear, living particles stay and Simulate goes on ageing them, though none
        // are added.
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.births_.clear();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
        if (ps.playing_) ps.paused_ = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.births_.clear(); });
}

float ParticleSystem::FrameDeltaTime() const {
    return useUnscaledTime_ ? Time::unscaledDeltaTime() : Time::deltaTime();
}

void ParticleSystem::Simulate(float deltaTime) {
    if (paused_ || !std::isfinite(deltaTime) || deltaTime <= 0) return;
    if (!playing_ && births_.empty()) return;
    double dt = static_cast<double>(deltaTime) * simulationSpeed_;
    clock_ += dt;
    while (!births_.empty() && clock_ - births_.front() >= startLifetime_) births_.pop_front();
    if (playing_ && emitting_) {
        double emitTime = dt;
        // A single run emits only for what is left of its duration: at 4.9 of 5 seconds, a step of
        // 0.25 counts as 0.1.
        if (!looping_ && time_ + dt > duration_) emitTime = std::max(0.0, duration_ - time_);
        time_ += dt;
        // Fractions carry over: at rate 10, a step of 0.25 gives 2.5, so 2 births, and the next
        // one gives 3.
        emitCarry_ += emitTime * emissionRate_;
        while (emitCarry_ >= 1) {
            emitCarry_ -= 1;
            // At the cap a particle is dropped, not postponed, since the carry is already reduced.
            if (static_cast<int>(births_.size()) < maxParticles_) births_.push_back(clock_);
        }
        if (time_ >= duration_) {
            // Keeping the remainder past the end stops loops from drifting: 5.1 of 5 seconds goes
            // on at 0.1.
            if (looping_)
                time_ = std::fmod(time_, static_cast<double>(duration_));
            else {
                time_ = duration_;
                emitting_ = false;
            }
        }
    }
    // A finished single run stops playing once its last particle has gone.
    if (playing_ && !emitting_ && births_.empty()) playing_ = false;
}

}  // namespace platform
