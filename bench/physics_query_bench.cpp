// The shot's point query: every collider under one point among 64 bodies with 3 colliders each (a body box,
// a head circle and a limb capsule), as a level of characters stands. The reference in the same run is the
// plain loop a game without a broad phase would write: each collider's world box, then the exact test.
// Both report the colliders found per query, which must agree.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace {

using namespace platform;

constexpr int kBodies = 64;
constexpr int kQueries = 256;

struct Level {
    Engine engine;
    std::vector<Collider2D*> colliders;
    std::array<Vector2, kQueries> points{};

    Level() {
        for (int i = 0; i < kBodies; ++i) {
            auto body = GameObject::Create("body" + std::to_string(i));
            // An 8 x 8 crowd, 1.4 apart, a little out of line, so most queries land on one or two bodies.
            body->transform()->SetPosition({1.4f * (i % 8) + 0.1f * (i % 3), 1.4f * (i / 8), 0.01f * i});
            body->AddComponent<Rigidbody2D>()->SetBodyType(BodyType2D::Kinematic);
            auto box = body->AddComponent<BoxCollider2D>();
            box->SetSize({0.8f, 1.0f});
            auto head = GameObject::Create("head", body.get());
            head->transform()->SetLocalPosition({0, 0.7f, 0});
            auto circle = head->AddComponent<CircleCollider2D>();
            circle->SetRadius(0.25f);
            auto arm = GameObject::Create("arm", body.get());
            arm->transform()->SetLocalPosition({0.45f, 0.1f, 0});
            arm->transform()->SetLocalRotation(20);
            auto capsule = arm->AddComponent<CapsuleCollider2D>();
            capsule->SetSize({0.2f, 0.7f});
            colliders.insert(colliders.end(), {box.get(), circle.get(), capsule.get()});
        }
        engine.Step(0.05);  // one fixed step places everything
        for (int q = 0; q < kQueries; ++q)
            points[q] = {std::fmod(q * 0.731f, 11.2f) - 0.3f, std::fmod(q * 0.377f, 11.5f) - 0.5f};
    }
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_PointQuery(benchmark::State& state) {
    Level& level = TheLevel();
    std::vector<Collider2D*> hits;
    size_t found = 0;
    int q = 0;
    for (auto _ : state) {
        Physics2D::OverlapPointAll(level.points[q], hits);
        found += hits.size();
        q = (q + 1) % kQueries;
    }
    state.counters["hits_per_query"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PointQuery)->Unit(benchmark::kMicrosecond);

// The reference: every collider's world box (computed once, as a game would keep them), then the exact test
// for the boxes that hold the point.
void BM_PointQueryBruteForceReference(benchmark::State& state) {
    Level& level = TheLevel();
    struct Box {
        Collider2D* collider;
        Vector2 lo, hi;
    };
    std::vector<Box> boxes;
    std::vector<Collider2D::Piece> pieces;
    std::string why;
    for (auto* c : level.colliders) {
        Affine2D m = c->transform()->LocalToWorld();
        pieces.clear();
        c->LocalPieces(pieces, why);
        Box b{c, {1e30f, 1e30f}, {-1e30f, -1e30f}};
        float scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
        for (auto& piece : pieces)
            for (auto& v : piece.points) {
                Vector3 w = m.Apply({v.x, v.y, 0});
                float r = piece.radius * scale;
                b.lo = {std::min(b.lo.x, w.x - r), std::min(b.lo.y, w.y - r)};
                b.hi = {std::max(b.hi.x, w.x + r), std::max(b.hi.y, w.y + r)};
            }
        boxes.push_back(b);
    }
    std::vector<Collider2D*> hits;
    size_t found = 0;
    int q = 0;
    for (auto _ : state) {
        hits.clear();
        Vector2 p = level.points[q];
        for (auto& b : boxes)
            if (p.x >= b.lo.x && p.x <= b.hi.x && p.y >= b.lo.y && p.y <= b.hi.y &&
                b.collider->OverlapPoint(p))
                hits.push_back(b.collider);
        found += hits.size();
        q = (q + 1) % kQueries;
    }
    state.counters["hits_per_query"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PointQueryBruteForceReference)->Unit(benchmark::kMicrosecond);

}  // namespace
