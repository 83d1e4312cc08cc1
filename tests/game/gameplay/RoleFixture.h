#pragma once
// A role built in code on a tiny skeleton: root, body and head bones; "idle", "walk" and "run" of 1 s, "hit"
// and "death" of 0.5 s ("slim" lacks "hit" and "death"). The skin object "skin" carries the skeleton, the
// RoleSkin and a bone follower; under it "head/headbox" (critical) and "body" hold circle colliders.
#include <memory>
#include <string>

#include "game/gameplay/Role.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/anim/SkeletonData.h"
#include "platform/physics/Collider2D.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace gameplay_test {

inline std::shared_ptr<platform::SkeletonData> TinySkeleton(bool withHitAndDeath = true) {
    std::string anims =
        R"("idle": {"bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 5}]}}},
    "walk": {"bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 10}]}}},
    "run": {"bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 20}]}}})";
    if (withHitAndDeath)
        anims += R"(,
    "hit": {"bones": {"head": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 30}]}}},
    "death": {"bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90}]}}})";
    std::string text = R"({"name": "tiny",
  "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 1}, {"name": "head", "parent": "body", "y": 1}],
  "slots": [], "skins": {"default": {}},
  "animations": {)" + anims +
                       "}}";
    std::string error;
    auto data = platform::SkeletonData::Read(text, "tiny.json", &error);
    EXPECT_TRUE(data) << error;
    return data;
}

struct BuiltSkin {
    std::shared_ptr<platform::GameObject> go;
    platform::SkeletonRenderer* anim = nullptr;
    archery::RoleSkin* skin = nullptr;
    platform::BoneFollower* follower = nullptr;
    platform::CircleCollider2D* head = nullptr;
    platform::CircleCollider2D* body = nullptr;
};

// A skin under the parent (or a root when null).
inline BuiltSkin MakeSkin(platform::GameObject* parent, bool withHitAndDeath = true) {
    BuiltSkin s;
    s.go = platform::GameObject::Create("skin", parent);
    s.anim = s.go->AddComponent<platform::SkeletonRenderer>().get();
    s.anim->SetSkeletonData(TinySkeleton(withHitAndDeath));
    s.follower = s.go->AddComponent<platform::BoneFollower>().get();
    s.follower->SetEnabled(false);
    // Colliders hang under the objects the follower places, which are named after their bones.
    auto headBone = platform::GameObject::Create("head", s.go.get());
    s.head = platform::GameObject::Create("headbox", headBone.get())
                 ->AddComponent<platform::CircleCollider2D>()
                 .get();
    s.body =
        platform::GameObject::Create("body", s.go.get())->AddComponent<platform::CircleCollider2D>().get();
    s.skin = s.go->AddComponent<archery::RoleSkin>().get();
    s.skin->criticalBones().push_back(
        std::static_pointer_cast<platform::Collider2D>(s.head->shared_from_this()));
    s.skin->SetSkeletonUtility(s.follower);
    return s;
}

class RoleFixture : public GameplayFixture {
protected:
    // A role named `name` under the level root with its skin made first, so the role finds it.
    archery::RoleEntity& MakeRole(const std::string& name = "Role", int hp = 100,
                                  bool withHitAndDeath = true) {
        auto go = platform::GameObject::Create(name, root.get());
        roleSkin = MakeSkin(go.get(), withHitAndDeath);
        auto role = go->AddComponent<archery::RoleEntity>();
        SetHp(*role, hp);
        return *role;
    }
    BuiltSkin roleSkin;
};

}  // namespace gameplay_test
