#pragma once
// A follow camera: a virtual camera that follows a target object and drives a real camera from its state
// each late frame - the camera's position (the target's plus an offset, approached with damping), its
// orthographic size (the rig's lens) and a 2D noise sway on top.
//
// The sway is smooth noise per axis: offset = amplitude x amplitudeGain x noise(t), where t advances by
// frequency x frequencyGain per second of scaled time. A gain of 0 holds it: amplitude 0 takes the sway
// away, frequency 0 freezes it where it is.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace platform {

class Camera;

class FollowCamera : public Component {
    QTYPE(FollowCamera, Component)
public:
    // The target; the rig holds still without one.
    Transform* follow() const;
    void SetFollow(const std::shared_ptr<GameObject>& target) { follow_ = target; }
    // The camera driven; without one, the camera on this object, else the first camera drawn (the main one).
    Camera* camera() const;
    void SetCamera(const std::shared_ptr<Camera>& camera) { camera_ = camera; }

    // The lens: half the view's height in world units.
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size);
    Vector3 followOffset() const { return followOffset_; }
    void SetFollowOffset(Vector3 o) { followOffset_ = o; }
    // Seconds to cover most of the way to the target; 0 follows at once.
    float damping() const { return damping_; }
    void SetDamping(float seconds) { damping_ = seconds; }

    float amplitudeGain() const { return amplitudeGain_; }
    void SetAmplitudeGain(float g);
    float frequencyGain() const { return frequencyGain_; }
    void SetFrequencyGain(float g);
    // The noise profile: world units per axis and cycles per second.
    Vector2 noiseAmplitude() const { return noiseAmplitude_; }
    void SetNoiseAmplitude(Vector2 a) { noiseAmplitude_ = a; }
    float noiseFrequency() const { return noiseFrequency_; }
    void SetNoiseFrequency(float f) { noiseFrequency_ = f; }

    // The sway now (added to the followed position).
    Vector2 sway() const { return sway_; }
    // Moves the rig by dt seconds and drives the camera (OnLateFrame does this with the frame time).
    void Advance(float dt);

    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnLateFrame() override;

private:
    std::weak_ptr<GameObject> follow_;
    std::weak_ptr<Camera> camera_;
    float orthographicSize_ = 5;
    Vector3 followOffset_{0, 0, -10};
    float damping_ = 0;
    float amplitudeGain_ = 1;
    float frequencyGain_ = 1;
    Vector2 noiseAmplitude_{0.1f, 0.1f};
    float noiseFrequency_ = 0.5f;
    int seed_ = 1;
    double noiseTime_ = 0;
    Vector2 sway_{};
    Vector3 followed_{};
    bool placed_ = false;
};

// Smooth noise in [-1, 1]: the same seed and time give the same value.
float SmoothNoise(int seed, double t);

}  // namespace platform
