#pragma once
// Advances the enabled animators, particle systems and skeletons once per frame, after OnFrame (each by the
// frame time of its own time mode). Made and installed on the running engine when the first one is enabled.
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

class Animator;
class ParticleSystem;
class SkeletonPlayer;
class Component;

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
    // A skeleton component and its player; skeletons run outside code (completion listeners), so they are
    // walked on a snapshot and skipped once disabled or gone.
    static void Add(Component* owner, SkeletonPlayer* player);
    static void Remove(Component* owner);

    void AfterFrame() override;

private:
    Engine* engine_;
};

}  // namespace platform
