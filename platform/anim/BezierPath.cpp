/*
 * Holds a chain of cubic curves and finds points along it by travelled distance, so equal steps in
 * distance give nearly even movement. Points are set in local space and checked by Problem.
 * Refresh turns them into world space and builds a table of running distances, and the queries
 * call it before they touch either one. The table is rebuilt only after the points or the
 * transform's placement have changed.
 */
#include "platform/anim/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/anim/StrictJson.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/io/Fields.h"

namespace platform {
namespace {

bool Finite(Vector3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool SamePlacement(const Affine2D& a, const Affine2D& b) {
    // Compared exactly, without a tolerance, so even a tiny move leads to a new measurement.
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty &&
           a.tz == b.tz;
}

Vector3 Cubic(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float u) {
    const float v = 1 - u;
    // The four weights add up to 1; at u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    return p0 * (v * v * v) + p1 * (3 * v * v * u) + p2 * (3 * v * u * u) + p3 * (u * u * u);
}

FieldRef PointsField(BezierPath& path) {
    FieldRef f;
    f.ptr = &path;
    f.type = &typeid(std::vector<Vector3>);
    f.write = [](const void* p, Json& j) { j = static_cast<const BezierPath*>(p)->points(); };
    f.read = [](void* p, const Json& j) {
        if (!j.is_array()) throw std::runtime_error("expected an array of points");
        // Counted before anything is made of it.
        if (j.size() > static_cast<size_t>(BezierPath::kMaxSegments) * 3 + 1)
            throw std::runtime_error("more than " + std::to_string(BezierPath::kMaxSegments) + " segments");
        std::vector<Vector3> points;
        points.reserve(j.size());
        for (const auto& e : j) {
            if (!e.is_array() || e.size() < 2 || e.size() > 3)
                throw std::runtime_error("a point is an array of 2 or 3 numbers");
            // Starts at zero, so a point of two numbers gets z = 0.
            float xyz[3] = {};
            for (size_t i = 0; i < e.size(); ++i) {
                if (!e[i].is_number()) throw std::runtime_error("a point is an array of 2 or 3 numbers");
                xyz[i] = detail::FiniteFloat(e[i]);
            }
            points.push_back({xyz[0], xyz[1], xyz[2]});
        }
        // Checked here as well as in SetPoints, so that bad content fails the read with a reason
        // instead of only logging a warning.
        if (const char* problem = BezierPath::Problem(points); *problem) throw std::runtime_error(problem);
        static_cast<BezierPath*>(p)->SetPoints(std::move(points));
    };
    return f;
}

}  // namespace

void BezierPath::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Visit("points", PointsField(*this));
}

// Returns an empty text when the points are usable, so callers test the first character.
// Neighbouring segments share an end point: 4 points make one segment and 7 make two, while 5 are
// refused because (5 - 1) % 3 is 1.
const char* BezierPath::Problem(const std::vector<Vector3>& points) {
    const size_t n = points.size();
    if (n > 1 && (n - 1) % 3 != 0) return "a path has 0, 1 or 3n + 1 points";
    if (n > static_cast<size_t>(kMaxSegments) * 3 + 1) return "a path has too many segments";
    for (const auto& p : points)
        if (!Finite(p)) return "a point is not a finite number";
    return "";
}

bool BezierPath::SetPoints(std::vector<Vector3> localPoints) {
    if (const char* problem = Problem(localPoints); *problem) {
        // A refused list leaves the former points and their measurements in place.
        Log::Warning("Bezier path " + Name() + ": points refused: " + problem);
        return false;
    }
    points_ = std::move(localPoints);
    // Refresh compares placements only and would not notice new points without this.
    measured_ = false;
    return true;
}

int BezierPath::anchorCount() const {
    if (points_.empty()) return 0;
    return segmentCount() + 1;
}

Vector3 BezierPath::World(Vector3 local) const {
    return placement_.Apply(local);
}

Vector3 BezierPath::SegmentPoint(int segment, float u) const {
    // Segment 1 uses points 3 to 6; its first point is the last one of segment 0. world_ must be
    // up to date before this is called.
    const size_t i = static_cast<size_t>(segment) * 3;
    return Cubic(world_[i], world_[i + 1], world_[i + 2], world_[i + 3], u);
}

void BezierPath::Refresh() const {
    Affine2D placement = transform() ? transform()->LocalToWorld() : Affine2D{};
    if (measured_ && SamePlacement(placement, placement_)) return;
    // Must be stored before the loop below, since World applies placement_.
    placement_ = placement;
    measured_ = true;
    world_.clear();
    for (const auto& p : points_) world_.push_back(World(p));
    // Samples: the start, then kSamplesPerSegment per segment.
    distances_.assign(1, 0.f);
    const int segments = segmentCount();
    float total = 0;
    for (int s = 0; s < segments; ++s) {
        Vector3 prev = world_[static_cast<size_t>(s) * 3];
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            Vector3 at = SegmentPoint(s, static_cast<float>(k) / kSamplesPerSegment);
            // Adds up straight pieces between samples, so the measured length is slightly short on
            // curved parts. The running total never decreases, which the binary search in
            // PointAtDistance needs.
            total += (at - prev).Length();
            distances_.push_back(total);
            prev = at;
        }
    }
}

float BezierPath::Length() const {
    Refresh();
    // The table holds at least the starting 0, so this works for an empty path too.
    return distances_.back();
}

Vector3 BezierPath::PointAt(float t) const {
    // t is a share of the length and not the curve parameter, so 0.5 is halfway by distance. A
    // non-finite t gives the start.
    return PointAtDistance((std::isfinite(t) ? Clamp01(t) : 0.f) * Length());
}

Vector3 BezierPath::PointAtDistance(float distance) const {
    Refresh();
    if (world_.empty()) return transform() ? transform()->position() : Vector3{};
    const float total = distances_.back();
    // The negated comparisons also send NaN to the start. A single point or a path of no length
    // ends here as well.
    if (!(total > 0) || !(distance > 0)) return world_.front();
    if (distance >= total) return world_.back();
    // The sample span holding the distance, then the curve parameter by the share of that span.
    const auto it = std::upper_bound(distances_.begin(), distances_.end(), distance);
    const size_t hi = static_cast<size_t>(it - distances_.begin());
    // distance lies strictly between 0 and the total here, so hi is at least 1 and still inside
    // the table.
    const size_t lo = hi - 1;
    const float span = distances_[hi] - distances_[lo];
    const float share = span > 0 ? (distance - distances_[lo]) / span : 0.f;
    const int segment = static_cast<int>(lo / kSamplesPerSegment);
    // If there were 10 samples per segment, lo = 13 with a share of 0.5 would mean segment 1 at u
    // = (3 + 0.5) / 10 = 0.35.
    const float u = (static_cast<float>(lo % kSamplesPerSegment) + share) / kSamplesPerSegment;
    return SegmentPoint(segment, u);
}

float BezierPath::AnchorDistance(int anchor) const {
    Refresh();
    // The first anchor lies at 0, and an index out of range gives 0 too.
    if (anchor <= 0 || anchor >= anchorCount()) return 0;
    return distances_[static_cast<size_t>(anchor) * kSamplesPerSegment];
}

QREGISTER(BezierPath);

}  // namespace platform
