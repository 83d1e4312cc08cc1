// A level of 20 characters: the shipped skin templates (17 bones, 16 to 17 slots, 8 bone colliders each) worn
// by roles, walking, running and idling with their bone colliders on, as near the aim. Per frame: every
// skeleton's animation update and pose, then every bone follower placing its collider objects; and the
// whole engine frame that does the same plus the collider updates. The reference in the same run is the
// least a frame of the same skeletons can cost: their setup poses composed, nothing sampled or placed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/gameplay/Role.h"
#include "platform/anim/Skeleton.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/anim/SkeletonData.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int kRoles = 20;
const fs::path kContent = fs::path(ARCHERY_SOURCE_DIR) / "content";
const char* const kSkins[] = {"role_guard", "role_soldier",  "role_merchant",
                              "role_lady",  "role_assassin", "role_monk"};
const char* const kAnimations[] = {"walk", "run", "idle"};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Crowd {
    Engine engine;
    std::map<std::string, std::shared_ptr<SkeletonData>> skeletons;
    std::vector<SkeletonRenderer*> renderers;
    std::vector<BoneFollower*> followers;
    bool ok = true;

    Crowd() {
        // Skeletons straight from their sources, as the renderer would find them in their bundles.
        SkeletonData::SetResolver([this](const std::string& path) {
            auto& data = skeletons[path];
            if (!data) {
                fs::path source = kContent / "skeletons/uiproject" / fs::path(path).stem() / "skeleton.json";
                data = SkeletonData::Read(ReadAll(source), source.string(), nullptr);
            }
            return data;
        });
        auto level = GameObject::Create("Level");
        for (int i = 0; i < kRoles; ++i) {
            std::string stem = kSkins[i % 6];
            auto tmpl = ObjectTemplate::Parse(
                ReadAll(kContent / "uiproject/Assets/QBundles/Skins" / (stem + ".prefab")));
            if (!tmpl) {
                ok = false;
                return;
            }
            auto roleGo = GameObject::Create("Role" + std::to_string(i), level.get());
            roleGo->transform()->SetLocalPosition({0.6f * static_cast<float>(i % 10), 2.5f * (i / 10), 0});
            tmpl->Instantiate(roleGo.get());
            auto role = roleGo->AddComponent<archery::RoleEntity>();
            auto* anim = role->skelAnimation();
            auto* follower = role->skin() ? role->skin()->skeletonUtility() : nullptr;
            if (!anim || !anim->state() || !follower) {
                ok = false;
                return;
            }
            role->SetEnableSkeleton(true);
            anim->state()->SetAnimation(0, kAnimations[i % 3], true);
            // Out of step with each other, as wandering characters are.
            anim->player().Advance(0.137f * static_cast<float>(i));
            renderers.push_back(anim);
            followers.push_back(follower);
        }
        engine.Step(1.0 / 60);
    }
    ~Crowd() { SkeletonData::SetResolver(nullptr); }
};

Crowd& TheCrowd() {
    static Crowd crowd;
    return crowd;
}

bool Ready(benchmark::State& st) {
    if (TheCrowd().ok && TheCrowd().renderers.size() == kRoles) return true;
    st.SkipWithError("the skin templates or skeletons did not load");
    return false;
}

void BM_TwentyRolesAnimateAndPlaceBones(benchmark::State& st) {
    if (!Ready(st)) return;
    auto& crowd = TheCrowd();
    for (auto _ : st) {
        for (auto* r : crowd.renderers) r->player().Advance(1.f / 60);
        for (auto* f : crowd.followers) f->Place();
    }
    st.counters["roles"] = kRoles;
}
BENCHMARK(BM_TwentyRolesAnimateAndPlaceBones)->Unit(benchmark::kMicrosecond);

// The same through the engine's frame: animation system, late-frame bone followers, colliders brought up
// to date by the physics step.
void BM_TwentyRolesEngineFrame(benchmark::State& st) {
    if (!Ready(st)) return;
    auto& crowd = TheCrowd();
    for (auto _ : st) crowd.engine.Step(1.0 / 60);
    st.counters["roles"] = kRoles;
}
BENCHMARK(BM_TwentyRolesEngineFrame)->Unit(benchmark::kMicrosecond);

// Reference: the same 20 skeletons put to their setup pose and composed, with nothing sampled or placed.
void BM_ReferenceTwentySetupPoses(benchmark::State& st) {
    if (!Ready(st)) return;
    auto& crowd = TheCrowd();
    for (auto _ : st) {
        for (auto* r : crowd.renderers) {
            r->skeleton()->SetBonesToSetupPose();
            r->skeleton()->UpdateWorldTransform();
        }
        benchmark::DoNotOptimize(crowd.renderers.front()->skeleton()->FindBone("head"));
    }
    st.counters["roles"] = kRoles;
}
BENCHMARK(BM_ReferenceTwentySetupPoses)->Unit(benchmark::kMicrosecond);

}  // namespace
