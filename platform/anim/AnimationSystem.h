#pragma once
// Advances the enabled animators and particle systems once per frame, after OnFrame (each by the frame time
// of its own time mode). Made and installed on the running engine when the first one is enabled.
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

class Animator;
class ParticleSystem;

class AnimationSystem : public EngineSystem {
public:
    explicit AnimationSystem(Engine* engine);
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // The running engine's system (made on first use); null without an engine.
    static AnimationSystem* Current();

    static void Add(Animator* a);
    static void Remove(Animator* a);
    static void Add(ParticleSystem* p);
    static void Remove(ParticleSystem* p);

    void AfterFrame() override;

private:
    Engine* engine_;
};

}  // namespace platform
