/*
 * Runs a small state machine per controller layer, keeping only times and state indexes; no pose
 * is computed here. Play and the CrossFade calls look up a state by hash through Resolve, then
 * either switch the layer or hand over to StartFade. Update moves the times on, finishes fades and
 * starts the automatic "next" of a state that has played through. The controller supplies the
 * definitions and layers_ the running state, both indexed by the same layer number, which Rebind
 * sets up whenever the controller changes.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace platform {
namespace {

// Turns seconds into play-throughs: 0.5 s into a state of 0.25 s gives 2. A zero length gives 1,
// which avoids the division and lets such a state move on to its "next" at the first Update.
float Normalized(const AnimatorStateDef& s, double time) {
    if (s.length <= 0) return 1.f;
    return static_cast<float>(time / s.length);
}

std::shared_ptr<AnimatorController> ControllerOf(const Animator& a) {
    return a.runtimeAnimatorController();
}
void SetControllerOf(Animator& a, std::shared_ptr<AnimatorController> c) {
    a.SetController(std::move(c));
}

// The field points at the animator itself, although its type names the controller pointer, so that
// reading can go through SetController and rebind the layers. A failed read throws before that
// call and leaves the former controller in place.
FieldRef ControllerField(Animator& a) {
    FieldRef f;
    f.ptr = &a;
    f.type = &typeid(std::shared_ptr<AnimatorController>);
    f.write = [](const void* p, Json& j) {
        auto c = ControllerOf(*static_cast<const Animator*>(p));
        j = c ? c->ToJson() : Json(nullptr);
    };
    f.read = [](void* p, const Json& j) {
        auto& a = *static_cast<Animator*>(p);
        if (j.is_null()) {
            SetControllerOf(a, nullptr);
            return;
        }
        std::shared_ptr<AnimatorController> c;
        std::string error;
        if (j.is_string()) {
            c = AnimatorController::Resolve(j.get<std::string>());
            if (!c) throw std::runtime_error("no animation controller \"" + j.get<std::string>() + "\"");
        } else {
            c = AnimatorController::FromJson(j, &error);
            if (!c) throw std::runtime_error(error);
        }
        SetControllerOf(a, std::move(c));
    };
    return f;
}

}  // namespace

bool AnimatorStateInfo::IsName(std::string_view n) const {
    // An empty name means there is no state, so it matches nothing, not even an empty text.
    if (name.empty()) return false;
    if (n == name) return true;
    // The size is compared first, which keeps the index of the dot in range. "Base Layer.closed"
    // has 10 + 1 + 6 = 17 characters.
    return n.size() == layerName.size() + 1 + name.size() && n.substr(0, layerName.size()) == layerName &&
           n[layerName.size()] == '.' && n.substr(layerName.size() + 1) == name;
}

void Animator::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Visit("controller", ControllerField(*this));
    v("updateMode", updateMode_);
    v.Visit("speed", PropertyField<&Animator::speed, &Animator::SetSpeed>(*this));
    v("keepAnimatorStateOnDisable", keepState_);
}

// Also here: an object freed without being destroyed never disables its components.
Animator::~Animator() {
    AnimationSystem::Remove(this);
}

void Animator::OnEnabled() {
    AnimationSystem::Add(this);
    // Rebind sets initialized_, so with keepState_ on, a controller set and played before the
    // first enabling keeps its state. With keepState_ off, whatever was played while disabled is
    // reset here.
    if (!initialized_ || !keepState_) Rebind();
}

void Animator::OnDisabled() {
    AnimationSystem::Remove(this);
}

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    controller_ = std::move(c);
    Rebind();
}

void Animator::SetSpeed(float s) {
    // A non-finite speed is ignored and the former one stays, because it would spoil every layer
    // time it is multiplied into. Zero and negative values are accepted.
    if (std::isfinite(s)) speed_ = s;
}

// Makes one entry per controller layer, in the same order, and drops any fade in progress. Without
// a controller the list stays empty, so the queries return empty information.
void Animator::Rebind() {
    layers_.clear();
    initialized_ = true;
    if (!controller_) return;
    for (auto& l : controller_->layers()) {
        LayerState ls;
        ls.current = l.states.empty() ? -1 : l.defaultState;
        layers_.push_back(ls);
    }
}

float Animator::FrameDeltaTime() const {
    // AnimatePhysics takes the scaled frame time, just like Normal.
    return updateMode_ == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
}

void Animator::Update(float deltaTime) {
    if (!controller_ || !std::isfinite(deltaTime)) return;
    double dt = static_cast<double>(deltaTime) * speed_;
    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerState& ls = layers_[li];
        const AnimatorLayerDef* layer = controller_->layer(static_cast<int>(li));
        if (!layer || ls.current < 0) continue;
        const AnimatorStateDef& st = layer->states[ls.current];
        // The animator's speed and the state's own speed multiply: a frame of 0.1 s at speeds 2
        // and 0.5 adds 0.1 s.
        ls.time += dt * st.speed;
        if (ls.next >= 0) {
            ls.nextTime += dt * layer->states[ls.next].speed;
            // The fade runs on the animator's time alone; the speeds of the two states do not
            // shorten or stretch it.
            ls.fadeElapsed += dt;
            if (ls.fadeElapsed >= ls.fadeDuration) {
                ls.current = ls.next;
                // The destination has been running during the fade, so its time is carried over
                // instead of starting again at 0. Its own "next" is considered from the following
                // Update on.
                ls.time = ls.nextTime;
                ls.next = -1;
                ls.exitTaken = false;
            }
        } else if (st.next >= 0 && !ls.exitTaken && Normalized(st, ls.time) >= 1) {
            // Set before StartFade, which clears it when it switches at once; set afterwards, it
            // would block the new state's own "next". If Play cancels the fade and keeps this
            // state, the flag stops the exit from being started again.
            ls.exitTaken = true;
            // nextDuration is a fraction of this state's length: 0.1 of a 0.5 s state fades over
            // 0.05 s.
            StartFade(ls, static_cast<int>(li), st.next, static_cast<double>(st.nextDuration) * st.length, 0);
        }
    }
}

bool Animator::HasState(int layer, int stateHash) const {
    return controller_ && controller_->FindState(layer, stateHash) >= 0;
}

AnimatorStateInfo Animator::InfoOf(int layer, int state, double time) const {
    AnimatorStateInfo info;
    const AnimatorLayerDef* l = controller_ ? controller_->layer(layer) : nullptr;
    // State -1 ends here too, which is how a layer without a fade reports an empty next state.
    if (!l || state < 0 || state >= static_cast<int>(l->states.size())) return info;
    const AnimatorStateDef& s = l->states[state];
    info.name = s.name;
    info.layerName = l->name;
    info.shortNameHash = s.shortNameHash;
    info.fullPathHash = s.fullPathHash;
    info.length = s.length;
    info.normalizedTime = Normalized(s, time);
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
    return InfoOf(layer, layers_[layer].current, layers_[layer].time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
    return InfoOf(layer, layers_[layer].next, layers_[layer].nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < static_cast<int>(layers_.size()) && layers_[layer].next >= 0;
}

// Finds the state for a hash and fills in layer and state. A negative layer is replaced by the
// first one that has the state. On failure it logs a warning with the object's path and returns
// false, and callers must then leave both indexes alone.
bool Animator::Resolve(int hash, int& layer, int& state, const char* what, std::string_view name) const {
    state = -1;
    // Equal sizes guarantee that a layer found in the controller is also a valid index into
    // layers_.
    if (controller_ && layers_.size() == static_cast<size_t>(controller_->layerCount())) {
        if (layer < 0) {
            for (int l = 0; l < controller_->layerCount() && state < 0; ++l)
                if ((state = controller_->FindState(l, hash)) >= 0) layer = l;
        } else {
            state = controller_->FindState(layer, hash);
        }
    }
    if (state >= 0) return true;
    std::string who = gameObject() ? gameObject()->Path() : std::string("?");
    std::string stateText = name.empty() ? std::to_string(hash) : std::string("\"").append(name).append("\"");
    if (!controller_)
        Log::Warning("Animator " + who + ": " + what + " " + LogExcerpt(stateText) + " without a controller");
    else
        Log::Warning("Animator " + who + ": " + what + ": state " + LogExcerpt(stateText) +
                     " could not be found");
    return false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    int state;
    if (!Resolve(StringToHash(stateName), layer, state, "Play", stateName)) return;
    LayerState& ls = layers_[layer];
    // Already current and no start time given: the state plays on at its present time, and only a
    // fade away from it is cancelled.
    if (normalizedTime == kNoTime && ls.current == state) {
        ls.next = -1;
        return;
    }
    const AnimatorStateDef& s = controller_->layer(layer)->states[state];
    ls.current = state;
    // The start is given in play-throughs and stored in seconds: 0.5 on a 0.25 s state gives
    // 0.125. kNoTime and other non-finite values start at 0.
    ls.time = (normalizedTime == kNoTime || !std::isfinite(normalizedTime) ? 0.0 : normalizedTime) * s.length;
    ls.next = -1;
    ls.exitTaken = false;
}

void Animator::PlayHash(int stateHash, int layer, float normalizedTime) {
    int state;
    if (!Resolve(stateHash, layer, state, "Play", {})) return;
    const std::string& name = controller_->layer(layer)->states[state].name;
    // The layer is known by now, so the second lookup by name searches that layer alone.
    Play(name, layer, normalizedTime);
}

void Animator::StartFade(LayerState& ls, int layer, int state, double seconds, float offset) {
    const AnimatorStateDef& s = controller_->layer(layer)->states[state];
    double start = (offset == kNoTime || !std::isfinite(offset) ? 0.0 : offset) * s.length;
    // Written as a negation so that NaN also switches at once. A layer without a current state has
    // nothing to fade from and switches too.
    if (!(seconds > 0) || ls.current < 0) {
        ls.current = state;
        ls.time = start;
        ls.next = -1;
        ls.exitTaken = false;
        return;
    }
    // current stays the source until Update completes the fade. Starting another fade meanwhile
    // replaces the destination and keeps the source.
    ls.next = state;
    ls.nextTime = start;
    ls.fadeDuration = seconds;
    ls.fadeElapsed = 0;
}

void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer,
                         float normalizedTimeOffset) {
    int state;
    if (!Resolve(StringToHash(stateName), layer, state, "CrossFade", stateName)) return;
    LayerState& ls = layers_[layer];
    // Repeating a request, even on every frame, does not restart the state or its fade. A current
    // state that is already fading out does not count as a repeat.
    if (normalizedTimeOffset == kNoTime && ((ls.current == state && ls.next < 0) || ls.next == state)) return;
    // The fraction refers to the state being left: 0.5 of a 0.25 s state fades over 0.125 s, and a
    // zero-length source switches at once.
    double sourceLength = ls.current >= 0 ? controller_->layer(layer)->states[ls.current].length : 0;
    double seconds =
        std::isfinite(normalizedTransitionDuration) ? normalizedTransitionDuration * sourceLength : 0;
    StartFade(ls, layer, state, seconds, normalizedTimeOffset);
}

void Animator::CrossFadeHash(int stateHash, float normalizedTransitionDuration, int layer,
                             float normalizedTimeOffset) {
    int state;
    if (!Resolve(stateHash, layer, state, "CrossFade", {})) return;
    CrossFade(controller_->layer(layer)->states[state].name, normalizedTransitionDuration, layer,
              normalizedTimeOffset);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer,
                                    float normalizedTimeOffset) {
    int state;
    if (!Resolve(StringToHash(stateName), layer, state, "CrossFade", stateName)) return;
    LayerState& ls = layers_[layer];
    if (normalizedTimeOffset == kNoTime && ((ls.current == state && ls.next < 0) || ls.next == state)) return;
    // A non-finite duration becomes 0, an immediate switch.
    StartFade(ls, layer, state, std::isfinite(seconds) ? seconds : 0, normalizedTimeOffset);
}

}  // namespace platform
