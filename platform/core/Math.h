/*
 * Plain value types for vectors, colours and rectangles, a few scalar helpers, and the 2D
 * placement that transforms are built from. Affine2D::TRS makes a placement, operator* chains
 * placements from parent to child, and Inverse leads back from the outer space to the inner one.
 * The == operators compare exactly; Approximately is the tolerant test for single floats.
 */
#pragma once
#include <cmath>
#include <cstdint>

namespace platform {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit, so a Vector2 can be passed where a Vector3 is expected, with z = 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vector3&) const = default;
    constexpr Vector2 xy() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// 8-bit colour as sheets and textures hold it.
struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color32&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    // Half-open: a rect from 0 to 10 contains 0 but not 10, so neighbours sharing an edge do not
    // both claim a point. Zero or negative sizes contain nothing.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

// Expects lo <= hi. A NaN fails both comparisons and is returned unchanged.
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.f, 1.f);
}
// Does not extrapolate: from 2 to 6, t = 0.5 gives 4 and t = 3 gives 6.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// The tolerance grows with the larger magnitude, about 0.001 at 1000, and has a floor just under
// 1e-6 so values near zero can match.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8);
}

// A 2D affine placement (rotation about z) with a z offset: what a transform composes.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1;  // columns (a,b) and (c,d)
    float tx = 0, ty = 0, tz = 0;
    Vector3 Apply(Vector3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
    // For directions and offsets: unlike Apply, it leaves out the translation.
    Vector3 ApplyVector(Vector3 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y, v.z}; }
    // The right side applies first: (A * B).Apply(p) equals A.Apply(B.Apply(p)) up to rounding, so
    // the parent goes on the left.
    Affine2D operator*(const Affine2D& o) const {
        Affine2D r;
        r.a = a * o.a + c * o.b;
        r.b = b * o.a + d * o.b;
        r.c = a * o.c + c * o.d;
        r.d = b * o.c + d * o.d;
        r.tx = a * o.tx + c * o.ty + tx;
        r.ty = b * o.tx + d * o.ty + ty;
        r.tz = o.tz + tz;
        return r;
    }
    Affine2D Inverse() const {
        float det = a * d - b * c;
        Affine2D r;
        // A placement flattened by a zero scale cannot be undone; the result is then the identity.
        if (det == 0) return r;
        float inv = 1.0f / det;
        r.a = d * inv;
        r.b = -b * inv;
        r.c = -c * inv;
        r.d = a * inv;
        // The translation has to pass through the inverted matrix. With scale 2 and tx = 10, r.a
        // is 0.5 and r.tx is -5, so 12 maps back to 1.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        r.tz = -tz;
        return r;
    }
    // Scales, then rotates, then moves; s.z is not used. At 90 degrees with scale (2, 1), the
    // point (1, 0) lands at about (0, 2) plus t.
    static Affine2D TRS(Vector3 t, float degrees, Vector3 s) {
        float rad = degrees * 3.14159265358979f / 180.f;
        float cs = std::cos(rad), sn = std::sin(rad);
        Affine2D m;
        m.a = cs * s.x;
        m.b = sn * s.x;
        m.c = -sn * s.y;
        m.d = cs * s.y;
        m.tx = t.x;
        m.ty = t.y;
        m.tz = t.z;
        return m;
    }
};

}  // namespace platform
