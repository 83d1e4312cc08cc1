#pragma once
// Plays an animation controller: per layer, the current state and its time, and a cross-fade in progress.
// The engine advances every enabled animator once per frame after OnFrame, by the frame time of its update
// mode (scaled, or unscaled so it runs while the time scale is 0).
//
// Play and CrossFade switch at once: the current state's information reflects the change right after the
// call. Asking for the state that is already current (without a time offset) changes nothing, so a playing
// animation is not restarted. A state that is not on the controller is a warning and changes nothing.
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/ui/UiFields.h"

namespace platform {

enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };
PLATFORM_ENUM_NAMES(AnimatorUpdateMode, {{AnimatorUpdateMode::Normal, "Normal"},
                                         {AnimatorUpdateMode::AnimatePhysics, "AnimatePhysics"},
                                         {AnimatorUpdateMode::UnscaledTime, "UnscaledTime"}});

struct AnimatorStateInfo {
    std::string name;  // empty when there is no state
    std::string layerName;
    int shortNameHash = 0;
    int fullPathHash = 0;
    float length = 0;
    // Play-throughs so far: 1 when played once; keeps growing (loops count up); 1 at once for a zero length.
    float normalizedTime = 0;
    float speed = 1;
    bool loop = false;

    // The short name, or the full path "Layer.State".
    bool IsName(std::string_view n) const;
};

class Animator : public Component {
    QTYPE(Animator, Component)
public:
    ~Animator() override;
    static constexpr float kNoTime = -std::numeric_limits<float>::infinity();

    static int StringToHash(std::string_view text) { return AnimatorController::StringToHash(text); }

    // "controller": an inline controller object, or a text naming one (AnimatorController::Resolve);
    // "updateMode", "speed", "keepAnimatorStateOnDisable".
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    // Every layer starts again in its default state.
    void SetController(std::shared_ptr<AnimatorController> c);
    bool hasController() const { return controller_ != nullptr; }
    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode m) { updateMode_ = m; }
    float speed() const { return speed_; }
    void SetSpeed(float s);
    // When false (the default), enabling the animator again starts every layer in its default state.
    bool keepAnimatorStateOnDisable() const { return keepState_; }
    void SetKeepAnimatorStateOnDisable(bool on) { keepState_ = on; }

    int layerCount() const { return controller_ ? controller_->layerCount() : 0; }
    // A state of that short-name or full-path hash on the layer.
    bool HasState(int layer, int stateHash) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The destination of a cross-fade in progress; empty otherwise.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // layer -1: the first layer that has the state. normalizedTime: where to start (kNoTime: from the start,
    // or carry on when the state is already current).
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kNoTime);
    void PlayHash(int stateHash, int layer = -1, float normalizedTime = kNoTime);
    // Fades over a fraction of the current state's length (0: an immediate switch).
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = kNoTime);
    void CrossFadeHash(int stateHash, float normalizedTransitionDuration, int layer = -1,
                       float normalizedTimeOffset = kNoTime);
    // Fades over the given seconds.
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1,
                              float normalizedTimeOffset = kNoTime);

    // Every layer back to its default state at time 0.
    void Rebind();
    // Advances by the given seconds (before the animator's speed).
    void Update(float deltaTime);
    // The frame time of the update mode.
    float FrameDeltaTime() const;

private:
    struct LayerState {
        int current = -1;
        double time = 0;  // seconds into the current state
        int next = -1;
        double nextTime = 0;
        double fadeDuration = 0;
        double fadeElapsed = 0;
        bool exitTaken = false;  // the current state's "next" has been started this play-through
    };
    bool Resolve(int hash, int& layer, int& state, const char* what, std::string_view name) const;
    void StartFade(LayerState& ls, int layer, int state, double seconds, float offset);
    AnimatorStateInfo InfoOf(int layer, int state, double time) const;

    std::shared_ptr<AnimatorController> controller_;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
    float speed_ = 1;
    bool keepState_ = false;
    bool initialized_ = false;
    std::vector<LayerState> layers_;
};

}  // namespace platform
