// One shot of the shooting controller through a level of 64 characters with 3 colliders each (a body box, a
// head circle that is a critical bone, a limb capsule), the hit, wound and shaft effects taken from their
// load-module pools as the game does. The reference in the same run is the bare point query over the same
// colliders at the same aim points, which every shot starts with.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPackage.h"
#include "framework/data/QSheetData.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/resources/QLoadModule.h"
#include "game/gameplay/Conditions.h"
#include "game/gameplay/GameShootStage.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/Role.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"

namespace {

using platform::GameObject;
using platform::Vector2;

constexpr int kBodies = 64;
constexpr int kQueries = 256;
// Shots between two clean-ups of the effects they leave (outside the timing).
constexpr int kShotsPerAttempt = 16;
constexpr int kEffectRows[] = {archery::kHitEffectRow, archery::kWoundEffectRow, archery::kShaftEffectRow};

std::string EffectBundle(int row) {
    return "assets/qbundles/effects/effect_" + std::to_string(row) + ".prefab";
}

// The game's stage for everything the shot takes from the pools and the effect sheet; the camera and the
// weapon as a game scene and the weapon module would give them.
class BenchStage : public archery::GameShootStage {
public:
    BenchStage() : GameShootStage(nullptr) {}
    std::shared_ptr<GameObject> follow = GameObject::Create("Follow");
    platform::Transform* AimTarget() override { return follow->transform(); }
    void ScreenPosChange(Vector2, float, std::function<void()> cb, float) override {
        if (cb) cb();
    }
    Vector2 ScreenCentreWorld() override {
        auto p = follow->transform()->position();
        return {p.x, p.y};
    }
    int WeaponDamage() override { return 100; }
    float HeadShotDamageRate() override { return 2.0f; }
    void PlayAudio(int) override {}
};

struct Rig {
    bench_package::PackageEngine package{"shoot-bench"};
    std::unique_ptr<platform::Engine>& engine = package.engine;
    std::shared_ptr<qelto::QLoadModule>& module = package.module;
    std::shared_ptr<GameObject> root;
    archery::Level* level = nullptr;
    std::vector<platform::Collider2D*> colliders;
    std::vector<archery::LifeEntity*> roles;
    std::array<Vector2, kQueries> points{};
    // Each on a character, where its head and body overlap: a head shot that meets the body next.
    std::array<Vector2, kQueries> onTarget{};
    std::shared_ptr<BenchStage> stage;
    std::shared_ptr<archery::ShootGameController> controller;

    Rig() {
        platform::Log::SetFilter(platform::LogLevel::Error);
        for (int row : kEffectRows) {
            const std::string name = "effect_" + std::to_string(row);
            package.AddTemplate(EffectBundle(row), name, R"({"name":")" + name + R"("})");
        }
        package.Start();
        RegisterEffectSheet();

        BuildLevel();
        stage = std::make_shared<BenchStage>();
        controller = std::make_shared<archery::ShootGameController>(stage);
        for (int row : kEffectRows) stage->PreloadEffect(row);
        package.Run([this] {
            for (int row : kEffectRows)
                if (!module->IsAssetLoaded("uiproject/" + EffectBundle(row))) return false;
            return true;
        });
        controller->LevelEntity = level;
        level->Play();
        controller->SetIsStart(true);
        engine->Step(0.05);  // one fixed step places the colliders
        for (int q = 0; q < kQueries; ++q) {
            points[q] = {std::fmod(q * 0.731f, 11.2f) - 0.3f, std::fmod(q * 0.377f, 11.5f) - 0.5f};
            const auto p =
                roles[static_cast<size_t>((q * 37) % kBodies)]->gameObject()->transform()->position();
            onTarget[q] = {p.x, p.y + 0.48f};
        }
    }
    const std::array<Vector2, kQueries>& Points(const benchmark::State& state) const {
        return state.range(0) ? onTarget : points;
    }

    static void RegisterEffectSheet() {
        platform::Json rows = platform::Json::array();
        for (int row : kEffectRows)
            rows.push_back({{"key", row}, {"resPath", "uiproject/" + EffectBundle(row)}, {"lastTime", 0.01}});
        platform::Json asset = {{"type", archery::EffectSheetData::StaticType().FullName()},
                                {"name", "effect"},
                                {"_rows", std::move(rows)}};
        auto sheet = qelto::ReadSheetAsset(platform::DumpJson(asset), nullptr);
        if (!sheet || !qelto::QSheetRegistry::Register(sheet, "effect")) std::abort();
    }

    // An 8 x 8 crowd, 1.4 apart and a little out of line, each character at its own depth.
    void BuildLevel() {
        root = GameObject::Create("Level");
        level = root->AddComponent<archery::Level>().get();
        root->AddComponent<archery::KillTargetCondition>();
        for (int i = 0; i < kBodies; ++i) {
            auto body = GameObject::Create("role" + std::to_string(i), root.get());
            body->transform()->SetPosition({1.4f * (i % 8) + 0.1f * (i % 3), 1.4f * (i / 8), 0.01f * i});
            body->SetLayer(static_cast<int>(archery::ESceneLayer::Oppose));
            auto skin = GameObject::Create("skin", body.get());
            auto box = GameObject::Create("body", skin.get())->AddComponent<platform::BoxCollider2D>();
            box->SetSize({0.8f, 1.0f});
            auto head = GameObject::Create("head", skin.get());
            head->transform()->SetLocalPosition({0, 0.7f, -0.001f});
            auto circle = head->AddComponent<platform::CircleCollider2D>();
            circle->SetRadius(0.25f);
            auto arm = GameObject::Create("arm", skin.get());
            arm->transform()->SetLocalPosition({0.45f, 0.1f, 0.001f});
            arm->transform()->SetLocalRotation(20);
            auto capsule = arm->AddComponent<platform::CapsuleCollider2D>();
            capsule->SetSize({0.2f, 0.7f});
            auto roleSkin = skin->AddComponent<archery::RoleSkin>();
            roleSkin->criticalBones().push_back(circle);
            auto role = body->AddComponent<archery::RoleEntity>();
            platform::ReadFields(*role, platform::Json{{"_initHp", 1000000000}, {"_currentHp", 1000000000}});
            roles.push_back(role.get());
            colliders.insert(colliders.end(), {box.get(), circle.get(), capsule.get()});
        }
    }

    // What an attempt's end does to the effects: the stuck ones go back, the hit effects run out.
    void CleanUpEffects() {
        for (auto& w : controller->effects)
            if (auto go = w.lock()) stage->GiveBack(go);
        controller->effects.clear();
        engine->Step(0.05);
        controller->DoUpdate();
        // The paced queue destroys one given-back instance a frame.
        while (module->destroyQueueSize() > 0) {
            engine->Step();
            module->DoUpdate();
        }
    }

    ~Rig() {
        controller->LevelEntity = nullptr;
        controller->DoDestroy();
        controller.reset();
        stage.reset();
        GameObject::DestroyImmediate(root);
        qelto::QSheetRegistry::Clear();
    }
};

// Argument 0: aim points spread over the crowd (about half land on someone); 1: every shot on a character.
void BM_Shoot(benchmark::State& state) {
    Rig rig;
    const auto& points = rig.Points(state);
    auto* aim = rig.stage->AimTarget();
    size_t stuck = 0, effects = 0;
    int q = 0, shots = 0;
    for (auto _ : state) {
        aim->SetPosition({points[q].x, points[q].y, 0});
        rig.controller->SetArrowCount(1000);
        if (rig.controller->Shoot(0)) ++stuck;
        q = (q + 1) % kQueries;
        if (++shots % kShotsPerAttempt == 0) {
            state.PauseTiming();
            effects += rig.controller->effects.size() + rig.controller->dirveList().size();
            rig.CleanUpEffects();
            state.ResumeTiming();
        }
    }
    state.counters["stuck_per_shot"] =
        benchmark::Counter(static_cast<double>(stuck), benchmark::Counter::kAvgIterations);
    state.counters["effects_per_shot"] =
        benchmark::Counter(static_cast<double>(effects), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Shoot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference: the point query alone, over the same colliders and points.
void BM_ShotPointQueryReference(benchmark::State& state) {
    Rig rig;
    const auto& points = rig.Points(state);
    std::vector<platform::Collider2D*> hits;
    size_t found = 0;
    int q = 0;
    for (auto _ : state) {
        platform::Physics2D::OverlapPointAll(points[q], hits);
        found += hits.size();
        q = (q + 1) % kQueries;
    }
    state.counters["hits_per_query"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShotPointQueryReference)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
