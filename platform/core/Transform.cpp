/*
 * Stores only local position, rotation and scale, and works out world values by walking up the
 * parents on every read. Nothing is cached, so a change to an ancestor shows at once, at a cost
 * that grows with depth. World setters convert through the parent and store a local value.
 * Hierarchy calls are passed to the owning GameObject and give null, 0 or no effect without one.
 */
#include "platform/core/Transform.h"

#include <cmath>

#include "platform/core/GameObject.h"

namespace platform {
namespace {
constexpr float kRadToDeg = 57.29577951308232f;
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
}
void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
}

Affine2D Transform::LocalMatrix() const {
    return Affine2D::TRS(localPosition_, localRotation_, localScale_);
}

Affine2D Transform::LocalToWorld() const {
    Affine2D m = LocalMatrix();
    // Each ancestor multiplies from the left, so a point passes through the nearest parent first
    // and the root last. With a parent at x 10 and scale 2, a child at local x 3 lands at world x
    // 16.
    for (Transform* p = parent(); p; p = p->parent()) m = p->LocalMatrix() * m;
    return m;
}

Vector3 Transform::position() const {
    Affine2D m = LocalToWorld();
    return {m.tx, m.ty, m.tz};
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = parent();
    // Undoes the parent's placement: under an unrotated parent at x 10 with scale 2, world x 16 is
    // stored as 3.
    localPosition_ = p ? p->WorldToLocal().Apply(world) : world;
}

float Transform::rotation() const {
    float r = localRotation_;
    // Angles are summed without wrapping, so 350 under a parent at 20 reads as 370.
    for (Transform* p = parent(); p; p = p->parent()) r += p->localRotation_;
    return r;
}

void Transform::SetRotation(float worldDegrees) {
    Transform* p = parent();
    localRotation_ = p ? worldDegrees - p->rotation() : worldDegrees;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    // Multiplies axis by axis and ignores rotation, so under a turned, unevenly scaled parent this
    // is only an approximation of the true world scale.
    for (Transform* p = parent(); p; p = p->parent()) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
        s.z *= p->localScale_.z;
    }
    return s;
}

Transform* Transform::parent() const {
    auto* go = gameObject();
    return go && go->parent() ? go->parent()->transform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (auto* go = gameObject()) go->SetParent(parent ? parent->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const {
    auto* go = gameObject();
    return go ? static_cast<int>(go->children().size()) : 0;
}

Transform* Transform::GetChild(int i) const {
    auto* go = gameObject();
    if (!go || i < 0 || i >= static_cast<int>(go->children().size())) return nullptr;
    return go->children()[i]->transform();
}

Transform* Transform::Find(std::string_view path) const {
    auto* go = gameObject();
    auto* found = go ? go->Find(path) : nullptr;
    return found ? found->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    auto* go = gameObject();
    return go ? go->SiblingIndex() : 0;
}

void Transform::SetSiblingIndex(int i) {
    if (auto* go = gameObject()) go->SetSiblingIndex(i);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

void Transform::CopyFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
}

// Splits a composed placement back into position, rotation and scale (no skew in a 2D rig).
void DecomposeInto(const Affine2D& m, Vector3& pos, float& rot, Vector3& scale, float z) {
    pos = {m.tx, m.ty, m.tz};
    // The length of the first axis is never negative, so a mirrored x cannot appear as a negative
    // sx.
    float sx = std::sqrt(m.a * m.a + m.b * m.b);
    rot = sx == 0 ? 0 : std::atan2(m.b, m.a) * kRadToDeg;
    // Dividing the determinant by sx keeps the sign, which puts any mirroring into y: a = -1, d =
    // 1 gives sx 1, rotation 180 and sy -1. When sx is 0 the division is impossible, so the plain
    // length of the second axis is used.
    float sy = sx == 0 ? std::sqrt(m.c * m.c + m.d * m.d) : (m.a * m.d - m.b * m.c) / sx;
    scale = {sx, sy, z};
}

}  // namespace platform
