/*
 * Runs a component's life from creation through enabling and disabling to destruction, calling
 * each hook when the matching state changes. UpdateEffective combines the flags with the owner's
 * active state and fires a hook only when the result differs from effective_. State is written
 * before the hooks run, because a hook may call back into the same component.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Hooks.h"

namespace platform {

Transform* Component::transform() const {
    return owner_ ? owner_->transform() : nullptr;
}

const std::string& Component::Name() const {
    static const std::string empty;
    return owner_ ? owner_->Name() : empty;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    GameObject::ComponentsChanged();
    // Before FinishCreation only the flag is stored, so OnEnabled cannot run ahead of OnCreated.
    if (created_) UpdateEffective();
}

void Component::UpdateEffective(bool) {
    bool now = enabled_ && created_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
    if (now == effective_) return;
    effective_ = now;
    if (now) {
        SafeHook(this, "OnEnabled", [this] { OnEnabled(); });
        // Only components the engine drives take a first frame (a transform is not registered).
        if (!started_ && !pendingStart_ && effective_ && engineSlot_ >= 0) {
            if (auto* e = Engine::Current()) {
                pendingStart_ = true;
                e->QueueFirstFrame(this);
            }
        }
    } else {
        SafeHook(this, "OnDisabled", [this] { OnDisabled(); });
    }
}

void Component::DoDestroyNow() {
    if (destroyed_) return;
    // Marked first, so a hook that destroys this component again finds it done.
    destroyed_ = true;
    GameObject::ComponentsChanged();
    bool wasEffective = effective_;
    // Cleared before OnDisabled runs, so a SetEnabled call inside that hook sees no change and
    // does not fire it twice.
    effective_ = false;
    if (wasEffective) SafeHook(this, "OnDisabled", [this] { OnDisabled(); });
    if (created_) SafeHook(this, "OnDestroyed", [this] { OnDestroyed(); });
    if (auto* e = Engine::Current()) e->Unregister(this);
}

void Component::FinishCreation() {
    if (created_ || destroyed_) return;
    created_ = true;
    SafeHook(this, "OnCreated", [this] { OnCreated(); });
    UpdateEffective();
}

void Component::Destroy(const std::shared_ptr<Component>& c) {
    if (!c || c->destroyed_) return;
    if (auto* e = Engine::Current()) {
        // The queue takes a shared reference, which keeps the component alive until the end of the
        // frame.
        e->QueueDestroy(c);
        return;
    }
    DestroyImmediate(c);
}

void Component::DestroyImmediate(const std::shared_ptr<Component>& c) {
    if (!c || c->destroyed_) return;
    if (c->owner_ && c->owner_->transform() == c.get()) return;  // a transform goes with its object
    // c may refer to a shared_ptr that the removal itself clears, so this copy holds the component
    // until the call returns.
    auto keep = c;
    if (c->owner_)
        c->owner_->RemoveComponentNow(c.get());
    else
        c->DoDestroyNow();
}

}  // namespace platform
