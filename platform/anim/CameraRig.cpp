/*
 * Moves its own object after a target and drives a camera from the result, with a noise sway
 * added. Each late frame, Advance brings followed_ towards the target plus offset, steps the noise
 * time, then writes followed_ plus sway to this object and the camera. followed_ never takes in
 * the sway, so the damping does not chase the noise. placed_ tells whether followed_ holds a
 * usable start; enabling clears it, and the next Advance then snaps instead of easing.
 */
#include "platform/anim/CameraRig.h"

#include <cmath>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Camera.h"

namespace platform {
namespace {

// A gradient per lattice point, from a hash of the seed and the point.
float Gradient(int seed, std::int64_t i) {
    std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(seed) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    // The low 16 bits, 0 to 65535, map onto -1 to 1.
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.f;
}

bool Usable(float v, const char* what) {
    if (std::isfinite(v) && v >= 0) return true;
    Log::Warning(std::string("Follow camera: ") + what + " must be a finite number of 0 or more");
    return false;
}

}  // namespace

float SmoothNoise(int seed, double t) {
    double cell = std::floor(t);
    auto i = static_cast<std::int64_t>(cell);
    float f = static_cast<float>(t - cell);
    float a = Gradient(seed, i) * f;
    float b = Gradient(seed, i + 1) * (f - 1);
    float s = f * f * f * (f * (f * 6 - 15) + 10);
    // Gradient noise peaks near 0.5 per cell; doubled to span about [-1, 1].
    return Clamp(2 * (a + (b - a) * s), -1, 1);
}

Transform* FollowCamera::follow() const {
    auto t = follow_.lock();
    return Alive(t) ? t->transform() : nullptr;
}

Camera* FollowCamera::camera() const {
    if (auto c = camera_.lock(); Alive(c)) return c.get();
    if (auto* own = gameObject() ? gameObject()->GetComponent<Camera>() : nullptr) return own;
    auto all = Camera::allCameras();
    return all.empty() ? nullptr : all.front();
}

void FollowCamera::SetOrthographicSize(float size) {
    if (std::isfinite(size) && size > 0)
        orthographicSize_ = size;
    else
        Log::Warning("Follow camera: the lens size must be a finite number above 0");
}

void FollowCamera::SetAmplitudeGain(float g) {
    if (Usable(g, "the amplitude gain")) amplitudeGain_ = g;
}

void FollowCamera::SetFrequencyGain(float g) {
    if (Usable(g, "the frequency gain")) frequencyGain_ = g;
}

void FollowCamera::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("follow", follow_);
    v("camera", camera_);
    v("orthographicSize", orthographicSize_);
    v("followOffset", followOffset_);
    v("damping", damping_);
    v("amplitudeGain", amplitudeGain_);
    v("frequencyGain", frequencyGain_);
    v("noiseAmplitude", noiseAmplitude_);
    v("noiseFrequency", noiseFrequency_);
    v("seed", seed_);
}

void FollowCamera::OnEnabled() {
    placed_ = false;
}

void FollowCamera::OnLateFrame() {
    Advance(Time::deltaTime());
}

void FollowCamera::Advance(float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (Transform* target = follow()) {
        Vector3 goal = target->position() + followOffset_;
        // Also keeps a damping of 0 out of the division below. With damping 0.5 and dt 0.25, k is
        // about 0.9, so two such steps leave about 1% of the gap.
        if (!placed_ || damping_ <= 0) {
            followed_ = goal;
        } else {
            // Frame-rate independent: about 99% of the way after `damping` seconds.
            float k = 1 - std::exp(-4.6f * dt / damping_);
            followed_ = followed_ + (goal - followed_) * k;
        }
        placed_ = true;
    } else if (!placed_) {
        // With no target yet, the object's present position becomes the base. A target lost later
        // leaves followed_ where it was, while the sway goes on.
        followed_ = transform()->position();
        placed_ = true;
    }
    noiseTime_ += static_cast<double>(dt) * noiseFrequency_ * frequencyGain_;
    // The shifted seed gives y its own noise; with one seed the sway would run along a straight
    // line.
    sway_ = {noiseAmplitude_.x * amplitudeGain_ * SmoothNoise(seed_, noiseTime_),
             noiseAmplitude_.y * amplitudeGain_ * SmoothNoise(seed_ + 7919, noiseTime_)};
    Vector3 at = followed_ + Vector3{sway_.x, sway_.y, 0};
    transform()->SetPosition(at);
    if (Camera* cam = camera()) {
        cam->SetOrthographic(true);
        cam->SetOrthographicSize(orthographicSize_);
        // A camera on this object has already moved with the transform above.
        if (cam->gameObject() != gameObject()) cam->transform()->SetPosition(at);
    }
}

}  // namespace platform
