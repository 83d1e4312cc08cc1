/*
 * Maps points between world, viewport and screen space and keeps the list of enabled cameras.
 * World and screen points meet in viewport space, so the two direct conversions just chain the
 * smaller ones. The transform and screen size are read afresh on each call, so results follow
 * movement and resizing at once.
 */
#include "platform/ui/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Screen.h"

namespace platform {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;

// A function-local static is built on first use, so a camera enabled during static initialisation
// still finds a valid list.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> cameras;
    return cameras;
}
long long nextEnableOrder = 0;

}  // namespace

void Camera::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("depth", depth_);
    v("clearFlags", clearFlags_);
    v("backgroundColor", backgroundColor_);
    v("cullingMask", cullingMask_);
    v("orthographic", orthographic_);
    v("orthographicSize", orthographicSize_);
    v("fieldOfView", fieldOfView_);
    v("nearClipPlane", nearClipPlane_);
    v("farClipPlane", farClipPlane_);
    v("rect", rect_);
    v("useOcclusionCulling", useOcclusionCulling_);
    v("allowHDR", allowHDR_);
    v("allowMSAA", allowMSAA_);
    v("allowDynamicResolution", allowDynamicResolution_);
}

// Also here: an object freed without being destroyed never disables its components.
Camera::~Camera() {
    OnDisabled();
}

void Camera::OnEnabled() {
    // Re-enabling takes a new number, which moves the camera behind others of equal depth.
    enableOrder_ = ++nextEnableOrder;
    Enabled().push_back(this);
}

void Camera::OnDisabled() {
    auto& v = Enabled();
    // Does nothing when the camera is absent, so the destructor can repeat it after a normal
    // disable.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<Camera*> Camera::allCameras() {
    // Sorts a copy, so callers can enable or disable cameras while walking the result.
    auto v = Enabled();
    std::stable_sort(v.begin(), v.end(), [](Camera* a, Camera* b) {
        if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
        return a->enableOrder_ < b->enableOrder_;
    });
    return v;
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float x0 = Clamp01(rect_.x), y0 = Clamp01(rect_.y);
    // Clamps the edges, not the size: x -0.25 with width 0.5 leaves 0 to 0.25, or 200 pixels of an
    // 800-pixel screen.
    float x1 = Clamp01(rect_.x + rect_.width), y1 = Clamp01(rect_.y + rect_.height);
    return {x0 * w, y0 * h, std::max(0.f, x1 - x0) * w, std::max(0.f, y1 - y0) * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.f;
}

void Camera::Axes(Vector3& position, Vector2& right, Vector2& up) const {
    Transform* t = transform();
    position = t ? t->position() : Vector3{};
    float rad = (t ? t->rotation() : 0.f) * kDegToRad;
    // At 90 degrees right becomes (0, 1) and up (-1, 0).
    right = {std::cos(rad), std::sin(rad)};
    up = {-std::sin(rad), std::cos(rad)};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 p;
    Vector2 right, up;
    Axes(p, right, up);
    Vector3 d = world - p;
    float x = d.x * right.x + d.y * right.y;
    float y = d.x * up.x + d.y * up.y;
    // The perspective half-height grows with distance: 60 degrees at z 10 gives about 5.77. Behind
    // the camera it is negative, which mirrors x and y, so callers need to check the sign of z.
    float halfH = orthographic_ ? orthographicSize_ : d.z * std::tan(fieldOfView_ * 0.5f * kDegToRad);
    float halfW = halfH * aspect();
    // A perspective point level with the camera would divide by zero, so it maps to the viewport's
    // centre.
    if (halfH == 0 || halfW == 0) return {0.5f, 0.5f, d.z};
    return {0.5f + x / (2 * halfW), 0.5f + y / (2 * halfH), d.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector3 p;
    Vector2 right, up;
    Axes(p, right, up);
    float halfH = orthographic_ ? orthographicSize_ : viewport.z * std::tan(fieldOfView_ * 0.5f * kDegToRad);
    float halfW = halfH * aspect();
    float x = (viewport.x - 0.5f) * 2 * halfW;
    float y = (viewport.y - 0.5f) * 2 * halfH;
    // The axes are perpendicular unit vectors, so summing along them undoes the dot products of
    // WorldToViewportPoint.
    return {p.x + right.x * x + up.x * y, p.y + right.y * x + up.y * y, p.z + viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    Rect r = pixelRect();
    float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
    float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
    return {vx, vy, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    if (orthographic_) return {ScreenToWorldPoint({screen.x, screen.y, nearClipPlane_}), {0, 0, 1}};
    Vector3 p = transform() ? transform()->position() : Vector3{};
    // Any positive depth gives the same direction in perspective; 1 keeps the arithmetic simple.
    Vector3 far = ScreenToWorldPoint({screen.x, screen.y, 1});
    Vector3 d = far - p;
    float len = d.Length();
    return {p, len > 0 ? d * (1 / len) : Vector3{0, 0, 1}};
}

}  // namespace platform
