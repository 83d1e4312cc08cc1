/*
 * Tests cubic Bezier paths whose position is asked for by length travelled instead of by curve
 * parameter. Points come in as 1 anchor plus 3 points per segment, are placed by the object's
 * transform, and are measured again when that changes. Further tests cover paths without length,
 * refused point lists given by call or by template, and a tween that moves another object along a
 * path and reports each anchor.
 */
#include "platform/anim/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/anim/Tween.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::BezierPath;
using platform::GameObject;
using platform::Vector3;

class BezierPathTest : public testing_support::EngineFixture {
protected:
    // Returns a plain pointer that owns nothing: it is usable while the object lives, which the
    // tween test ends on purpose with DestroyImmediate.
    BezierPath* Make(std::vector<Vector3> points, const char* name = "path") {
        auto go = GameObject::Create(name);
        auto* path = go->AddComponent<BezierPath>().get();
        EXPECT_TRUE(path->SetPoints(std::move(points)));
        return path;
    }
};

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(BezierPathTest, StraightSegmentWithUnevenHandlesIsWalkedAtAnEvenSpeed) {
    // The handles bunch the curve parameter near the start; the path's parameter is by length.
    auto* path = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {10, 0, 0}});
    EXPECT_NEAR(path->Length(), 10, 1e-3f);
    ExpectNear(path->PointAt(0), {0, 0, 0});
    ExpectNear(path->PointAt(0.25f), {2.5f, 0, 0}, 2e-2f);
    // At curve parameter 0.5 these handles would give x = 0.375 + 0.75 + 1.25 = 2.375; half of the
    // length is x = 5.
    ExpectNear(path->PointAt(0.5f), {5, 0, 0}, 2e-2f);
    ExpectNear(path->PointAt(1), {10, 0, 0});
    ExpectNear(path->PointAtDistance(7), {7, 0, 0}, 2e-2f);
    // Distances and parameters outside the path are clamped to its ends.
    ExpectNear(path->PointAtDistance(50), {10, 0, 0});
    ExpectNear(path->PointAt(-1), {0, 0, 0});
}

TEST_F(BezierPathTest, QuarterCircleLengthAndAnchorDistances) {
    // The usual four-point quarter circle of radius 1, then a straight second segment of length 2.
    const float k = 0.5522847f;
    // 7 points are 2 segments, with anchors at points 0, 3 and 6; the others are handles. The
    // handle after the arc continues its direction along y = 1.
    auto* path = Make({{1, 0, 0}, {1, k, 0}, {k, 1, 0}, {0, 1, 0}, {-0.5f, 1, 0}, {-1.5f, 1, 0}, {-2, 1, 0}});
    const float arc = 3.14159265f / 2;
    EXPECT_NEAR(path->Length(), arc + 2, 2e-3f);
    EXPECT_EQ(path->anchorCount(), 3);
    EXPECT_EQ(path->AnchorDistance(0), 0);
    EXPECT_NEAR(path->AnchorDistance(1), arc, 2e-3f);
    EXPECT_NEAR(path->AnchorDistance(2), arc + 2, 2e-3f);
    // Halfway along a quarter circle is 45 degrees, where x and y are both the square root of 0.5.
    const Vector3 mid = path->PointAtDistance(arc / 2);
    EXPECT_NEAR(mid.x, std::sqrt(0.5f), 2e-3f);
    EXPECT_NEAR(mid.y, std::sqrt(0.5f), 2e-3f);
}

TEST_F(BezierPathTest, PointsArePlacedByTheObjectAndMeasuredAgainWhenItMoves) {
    auto* path = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Reading the length before the transform changes makes sure that a stored measurement would
    // have to be renewed.
    EXPECT_NEAR(path->Length(), 3, 1e-3f);
    auto* t = path->transform();
    t->SetLocalPosition({1, 2, 0});
    t->SetLocalScale({2, 2, 1});
    t->SetLocalRotation(90);
    EXPECT_NEAR(path->Length(), 6, 1e-3f);
    // The end point (3, 0) is scaled to (6, 0), turned by 90 degrees to (0, 6) and moved by (1, 2)
    // to (1, 8).
    ExpectNear(path->PointAt(1), {1, 8, 0});
    ExpectNear(path->PointAt(0), {1, 2, 0});
}

TEST_F(BezierPathTest, PathWithoutLengthAnswersItsStartPoint) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        Vector3 start;
    };
    // Points are relative to the object, which is moved to (4, 5) below: the single point (1, 1)
    // is expected at (5, 6).
    const Case cases[] = {
        {"no points", {}, {4, 5, 0}},  // the object's own position
        {"one point", {{1, 1, 0}}, {5, 6, 0}},
        {"all in one place", {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}}, {6, 5, 0}},
    };
    for (const auto& c : cases) {
        auto* path = Make(c.points, c.name);
        path->transform()->SetLocalPosition({4, 5, 0});
        EXPECT_EQ(path->Length(), 0) << c.name;
        // A length of zero leaves nothing to divide by, so even NaN and infinity must give the
        // start point and not spread into the result.
        for (float t : {0.f, 0.5f, 1.f, std::nanf(""), INFINITY}) {
            const Vector3 p = path->PointAt(t);
            EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) << c.name;
            ExpectNear(p, c.start);
        }
        ExpectNear(path->PointAtDistance(3), c.start);
    }
}

TEST_F(BezierPathTest, BadPointListsAreRefused) {
    auto* path = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    EXPECT_FALSE(path->SetPoints({{0, 0, 0}, {1, 1, 0}}));
    // The count of 4 fits, so it is the NaN that gets this list refused. A refused list is dropped
    // whole, without replacing the first three points.
    EXPECT_FALSE(path->SetPoints({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {NAN, 0, 0}}));
    EXPECT_EQ(path->points().size(), 4u);  // the old points stay
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "0, 1 or 3n + 1 points"));

    struct Case {
        const char* name;
        const char* points;
        const char* reason;
    };
    // A bad list in a template is logged as an error, where the direct call above gave a warning.
    // 1e300 is a valid JSON number but far beyond the range of a float, hence "finite".
    const Case cases[] = {
        {"two points", "[[0,0],[1,1]]", "3n + 1"},
        {"not an array", "\"line\"", "array of points"},
        {"a point of one number", "[[0]]", "2 or 3 numbers"},
        {"a point of text", "[[0, \"a\"]]", "2 or 3 numbers"},
        {"too large", "[[0,0],[1e300,0],[2,0],[3,0]]", "finite"},
    };
    for (const auto& c : cases) {
        // Without clearing, a message from an earlier case could satisfy this one.
        log().Clear();
        const std::string json =
            std::string(R"({"name": "p", "components": [{"type": "platform::BezierPath", "points": )") +
            c.points + "}]}";
        auto tpl = platform::ObjectTemplate::Parse(json);
        ASSERT_TRUE(tpl) << c.name;
        auto go = tpl->Instantiate();
        EXPECT_TRUE(go->GetComponent<BezierPath>()->points().empty()) << c.name;
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, c.reason)) << c.name;
    }
    // The count is checked before any point is read.
    std::string many = "[";
    // The largest path has kMaxSegments * 3 + 1 points and this list has one entry more. The
    // entries are bare zeros, which would give the "2 or 3 numbers" error if they were read first;
    // "segments" shows that they were not.
    for (int i = 0; i < BezierPath::kMaxSegments * 3 + 2; ++i) many += i ? ",0" : "0";
    many += "]";
    auto tpl = platform::ObjectTemplate::Parse(
        R"({"name": "p", "components": [{"type": "platform::BezierPath", "points": )" + many + "}]}");
    ASSERT_TRUE(tpl);
    tpl->Instantiate();
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "segments"));
}

TEST_F(BezierPathTest, PathTweenMovesEvenlyAndCallsEachWaypointOnce) {
    // Two straight segments of 3 and 1 units: the middle anchor is reached at 3/4 of the time.
    auto* path =
        Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1.f / 3, 0}, {3, 2.f / 3, 0}, {3, 1, 0}});
    auto mover = GameObject::Create("mover");
    std::vector<std::pair<int, int>> reached;  // index, frame
    int frame = 0;
    auto t = platform::Tweens::Path(mover->transform(), path, 1);
    // The callback captures frame by reference, and the loops below use it as their counter, so
    // each waypoint is stored with the frame that reached it.
    t->OnWaypoint([&](int i) { reached.push_back({i, frame}); });
    for (frame = 1; frame <= 30; ++frame) Frames(1);
    // The path is 4 units long and takes 60 frames, so frame 30 is at 2 units.
    ExpectNear(mover->transform()->position(), {2, 0, 0}, 2e-2f);
    for (; frame <= 70; ++frame) Frames(1);
    // Anchor 0 is reported by the first update, not when the tween is created. Anchor 1 lies at
    // 3/4 of 60, frame 45. Running on to frame 70 shows that nothing is reported twice.
    const std::vector<std::pair<int, int>> expected{{0, 1}, {1, 45}, {2, 60}};
    EXPECT_EQ(reached, expected);
    ExpectNear(mover->transform()->position(), {3, 1, 0});

    // Jumping to the end still calls every waypoint in order; a destroyed path ends the tween quietly.
    reached.clear();
    auto jump = platform::Tweens::Path(mover->transform(), path, 5);
    jump->OnWaypoint([&](int i) { reached.push_back({i, 0}); });
    jump->Complete();
    EXPECT_EQ(reached.size(), 3u);
    auto lost = platform::Tweens::Path(mover->transform(), path, 5);
    bool called = false;
    lost->OnWaypoint([&](int) { called = true; });
    // Destroyed before the tween's first update, so not even waypoint 0 may be called.
    GameObject::DestroyImmediate(path->gameObject());
    Frames(1);
    EXPECT_FALSE(called);
    EXPECT_FALSE(lost->IsActive());
}

}  // namespace
