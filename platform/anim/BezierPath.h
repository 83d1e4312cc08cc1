#pragma once
// A path of cubic Bezier segments, placed by its object's transform. Its points are local to the object,
// anchor first, then each segment's two handles and its end anchor: a0, h0, h1, a1, h2, h3, a2, ... (0, 1 or
// 3n + 1 points). Lengths and points are in world units; the curve is measured again when its points or its
// placement change.
//
// A path without length (no points, one point, or all points in one place) answers its start point (the
// object's position when it has no points) and never NaN.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class BezierPath : public Component {
    QTYPE(BezierPath, Component)
public:
    static constexpr int kMaxSegments = 1024;
    static constexpr int kSamplesPerSegment = 32;

    // "points": [[x, y, z] or [x, y], ...]; a count other than 0, 1 or 3n + 1 (at most kMaxSegments
    // segments) or a value that is not a finite number is a load error.
    void VisitFields(FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    // False with a warning, keeping the old points, when the list is not a path (see above).
    bool SetPoints(std::vector<Vector3> localPoints);
    const std::vector<Vector3>& points() const { return points_; }
    int segmentCount() const { return points_.size() < 4 ? 0 : static_cast<int>(points_.size() / 3); }
    // Anchors are the waypoints: segmentCount() + 1, or 1 for a single point, 0 for none.
    int anchorCount() const;

    float Length() const;
    // t is the fraction of the length (clamped to [0, 1]), so an even step in t is an even speed.
    Vector3 PointAt(float t) const;
    // Clamped to [0, Length()].
    Vector3 PointAtDistance(float distance) const;
    // How far along the path anchor i lies (0 for an index out of range).
    float AnchorDistance(int anchor) const;

    // Why a list of points is not a path; empty when it is one.
    static const char* Problem(const std::vector<Vector3>& points);

private:
    void Refresh() const;
    Vector3 World(Vector3 local) const;
    Vector3 SegmentPoint(int segment, float u) const;

    std::vector<Vector3> points_;
    // Measured world curve: for each sample, its distance from the start.
    mutable std::vector<Vector3> world_;
    mutable std::vector<float> distances_;
    mutable Affine2D placement_{};
    mutable bool measured_ = false;
};

}  // namespace platform
