/*
 * Advances animated objects from three static lists, which callers join through Add and leave
 * through Remove. The lists belong to the process and not to a system object, so entries stay when
 * the system itself goes away. AfterFrame walks animators, then particle systems, then skeletons,
 * and hands each one its own frame time.
 */
#include "platform/anim/AnimationSystem.h"

#include <algorithm>
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/SkeletonComponents.h"

namespace platform {
namespace {
std::vector<Animator*>& Animators() {
    static std::vector<Animator*> v;
    return v;
}
std::vector<ParticleSystem*>& Particles() {
    static std::vector<ParticleSystem*> v;
    return v;
}
struct SkeletonItem {
    Component* owner;
    // Tells whether the owner still exists, which the raw pointers beside it cannot.
    std::weak_ptr<Object> alive;
    SkeletonPlayer* player;
};
std::vector<SkeletonItem>& Skeletons() {
    static std::vector<SkeletonItem> v;
    return v;
}
template <class T>
void Erase(std::vector<T*>& v, T* item) {
    // An absent item leaves the list unchanged, so Remove may be called twice for the same object.
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}
}  // namespace

AnimationSystem::AnimationSystem(Engine* engine) : engine_(engine) {}

AnimationSystem::~AnimationSystem() {
    if (engine_) engine_->RemoveSystem(this);
}

AnimationSystem* AnimationSystem::Current() {
    return Engine::CurrentSystem<AnimationSystem>();
}

void AnimationSystem::Add(Animator* a) {
    // Called so that a system exists to walk the list; the result is not needed.
    Current();
    Animators().push_back(a);
}
void AnimationSystem::Remove(Animator* a) {
    Erase(Animators(), a);
}
void AnimationSystem::Add(ParticleSystem* p) {
    Current();
    Particles().push_back(p);
}
void AnimationSystem::Remove(ParticleSystem* p) {
    Erase(Particles(), p);
}

void AnimationSystem::Add(Component* owner, SkeletonPlayer* player) {
    Current();
    // Keeps one entry per owner: adding again replaces the player.
    Remove(owner);
    Skeletons().push_back({owner, owner->weak_from_this(), player});
}
void AnimationSystem::Remove(Component* owner) {
    auto& v = Skeletons();
    v.erase(std::remove_if(v.begin(), v.end(), [owner](const SkeletonItem& s) { return s.owner == owner; }),
            v.end());
}

void AnimationSystem::AfterFrame() {
    // Updates run no outside code, so the lists stay as they are during the walk.
    for (auto* a : Animators())
        if (a->IsActiveAndEnabled()) a->Update(a->FrameDeltaTime());
    for (auto* p : Particles())
        if (p->IsActiveAndEnabled()) p->Simulate(p->FrameDeltaTime());
    if (Skeletons().empty()) return;
    auto snapshot = Skeletons();
    for (auto& s : snapshot) {
        auto keep = s.alive.lock();
        // The lock is tested before owner is touched, since that pointer may dangle once it fails.
        // keep then holds the object alive through Advance.
        if (!keep || keep->IsDestroyed() || !s.owner->IsActiveAndEnabled()) continue;
        s.player->Advance(s.player->FrameDeltaTime());
    }
}

}  // namespace platform
