// The characters and prop effects as the content ships them: every skin row's template, the skeleton it
// names and the role wearing it, and the effect templates the role asks for. Sources are read as they are;
// the skeleton renderer finds its data by asset path as it would in a bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/gameplay/Role.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/Skeleton.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/anim/SkeletonData.h"
#include "platform/assets/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/support/TestFiles.h"

namespace gameplay_test {
namespace {

namespace fs = std::filesystem;
using platform::GameObject;

const fs::path kContent = fs::path(ARCHERY_SOURCE_DIR) / "content";
constexpr const char* kSkeletonPrefix = "Assets/QBundles/Skeletons/";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

struct AssetRow {
    int key = 0;
    std::string path;  // lower-cased bundle path, "uiproject/assets/qbundles/skins/role_guard.prefab"
    fs::path source;   // the template under content/, empty when none matches
};

// The rows of a sheet whose second column is an asset path, with the source each names (bundle names are
// lower-cased asset paths).
std::vector<AssetRow> AssetRows(const std::string& sheet) {
    std::vector<AssetRow> rows;
    std::istringstream csv(testing_support::ReadAll(kContent / "sheets" / (sheet + ".csv")));
    std::string line;
    std::getline(csv, line);  // header
    while (std::getline(csv, line)) {
        if (line.empty()) continue;
        AssetRow row;
        auto comma = line.find(',');
        row.key = std::stoi(line.substr(0, comma));
        row.path = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
        for (const auto& e : fs::recursive_directory_iterator(kContent / "uiproject"))
            if (Lower(fs::relative(e.path(), kContent).generic_string()) == row.path) row.source = e.path();
        rows.push_back(row);
    }
    return rows;
}

// The skeleton source behind an asset path "Assets/QBundles/Skeletons/<Name>.skeleton"; null when the path
// does not name one the content build makes.
std::shared_ptr<platform::SkeletonData> ReadSkeleton(const std::string& assetPath, std::string* error) {
    std::string name = fs::path(assetPath).stem().string();
    if (assetPath != kSkeletonPrefix + name + ".skeleton") return nullptr;
    fs::path source = kContent / "skeletons" / "uiproject" / name / "skeleton.json";
    if (!fs::exists(source)) return nullptr;
    return platform::SkeletonData::Read(testing_support::ReadAll(source), source.string(), error);
}

class SkinContentTest : public GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        platform::SkeletonData::SetResolver([this](const std::string& path) {
            auto& data = skeletons[path];
            if (!data) data = ReadSkeleton(path, &skeletonError);
            return data;
        });
    }
    void TearDown() override {
        platform::SkeletonData::SetResolver(nullptr);
        GameplayFixture::TearDown();
    }
    std::shared_ptr<platform::ObjectTemplate> Template(const AssetRow& row) {
        std::string error;
        auto t = platform::ObjectTemplate::Parse(testing_support::ReadAll(row.source), &error, row.path);
        EXPECT_TRUE(t) << row.path << ": " << error;
        return t;
    }

    std::map<std::string, std::shared_ptr<platform::SkeletonData>> skeletons;
    std::string skeletonError;
};

TEST_F(SkinContentTest, EverySkinRowNamesATemplateWithItsSkeletonSkinAndColliders) {
    auto rows = AssetRows("Skin");
    ASSERT_GE(rows.size(), 6u);
    std::map<std::string, std::set<std::string>> skinsOfSkeleton;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ASSERT_FALSE(row.source.empty()) << "no template for skin row " << row.key;
        auto tmpl = Template(row);
        ASSERT_TRUE(tmpl);
        auto go = tmpl->Instantiate();
        ASSERT_TRUE(go);
        // The level matches excepted roles by the skin object's name.
        EXPECT_EQ(go->Name(), fs::path(row.path).stem().string());

        auto* anim = go->GetComponent<platform::SkeletonRenderer>();
        ASSERT_TRUE(anim) << "the skeleton renderer sits on the root";
        const std::string& skeletonPath = anim->player().assetPath();
        ASSERT_TRUE(anim->skeleton()) << skeletonPath << " " << skeletonError;
        const auto& deps = tmpl->root().at("dependencies");
        EXPECT_NE(std::find(deps.begin(), deps.end(), skeletonPath), deps.end())
            << "the template needs its skeleton bundle loaded first";
        const std::string skin = anim->player().initialSkin();
        EXPECT_NE(skin, "default");
        EXPECT_EQ(anim->player().skin(), skin) << "the skeleton has the skin";
        skinsOfSkeleton[skeletonPath].insert(skin);

        auto* roleSkin = go->GetComponent<archery::RoleSkin>();
        ASSERT_TRUE(roleSkin);
        auto* follower = go->GetComponent<platform::BoneFollower>();
        ASSERT_TRUE(follower);
        EXPECT_EQ(roleSkin->skeletonUtility(), follower);
        EXPECT_FALSE(follower->enabled()) << "bone colliders follow only near the aim";

        ASSERT_EQ(roleSkin->criticalBones().size(), 1u);
        auto head = roleSkin->criticalBones()[0].lock();
        ASSERT_TRUE(head);
        ASSERT_TRUE(dynamic_cast<platform::CircleCollider2D*>(head.get()));
        GameObject* headBone = head->gameObject()->parent();
        EXPECT_EQ(headBone->Name(), "head");
        EXPECT_EQ(headBone->parent(), go.get());

        // Body colliders: on children of objects the follower places, named after bones.
        int body = 0;
        for (auto* c : go->GetComponentsInChildren<platform::Collider2D>(true)) {
            if (c == head.get()) continue;
            GameObject* boneObject = c->gameObject()->parent();
            SCOPED_TRACE(c->gameObject()->Path());
            EXPECT_EQ(boneObject->parent(), go.get());
            EXPECT_TRUE(anim->skeleton()->FindBone(boneObject->Name()));
            const auto& listed = follower->bones();
            EXPECT_NE(std::find(listed.begin(), listed.end(), boneObject->Name()), listed.end());
            ++body;
        }
        EXPECT_GE(body, 4);
        GameObject::DestroyImmediate(go);
    }
    ASSERT_GE(skinsOfSkeleton.size(), 3u) << "three distinct characters";
    for (const auto& [path, skins] : skinsOfSkeleton) {
        SCOPED_TRACE(path);
        EXPECT_GE(skins.size(), 2u);
        for (const char* name : {"idle", "walk", "run", "hit", "death"})
            EXPECT_TRUE(skeletons[path]->FindAnimation(name)) << name;
    }
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "")) << "the templates load cleanly";
}

// Worn by a role, each skin's colliders lie where its skeleton draws the head and the body, also after the
// figure has fallen far from its setup pose, and the head counts as critical.
TEST_F(SkinContentTest, ARoleWearingEachSkinKeepsItsCollidersOnTheDrawnFigure) {
    MakeLevel();
    for (const auto& row : AssetRows("Skin")) {
        SCOPED_TRACE(row.path);
        auto tmpl = Template(row);
        ASSERT_TRUE(tmpl);
        auto roleGo = GameObject::Create("Role", root.get());
        roleGo->transform()->SetLocalPosition({2, -1, 0});
        auto skinGo = tmpl->Instantiate(roleGo.get());
        auto role = roleGo->AddComponent<archery::RoleEntity>();
        auto* anim = role->skelAnimation();
        ASSERT_TRUE(anim && anim->skeleton());
        role->SetEnableSkeleton(true);
        ASSERT_TRUE(role->enableSkeleton());
        anim->state()->SetAnimation(0, "death", false);
        Frames(70);

        auto head = role->skin()->criticalBones()[0].lock();
        platform::Affine2D skeletonToWorld = anim->transform()->LocalToWorld();
        auto* headBone = anim->skeleton()->FindBone("head");
        // The centre of the drawn head, and a point between the hip and the neck.
        platform::Vector3 headCentre = (skeletonToWorld * headBone->world()).Apply({0, 0.22f, 0});
        platform::Vector3 chest =
            (skeletonToWorld * anim->skeleton()->FindBone("torso")->world()).Apply({0, 0.3f, 0});
        auto atHead = platform::Physics2D::OverlapPointAll({headCentre.x, headCentre.y});
        ASSERT_NE(std::find(atHead.begin(), atHead.end(), head.get()), atHead.end());
        EXPECT_FLOAT_EQ(role->QuaryDamageRatio(head.get()), 1.5f);
        auto atChest = platform::Physics2D::OverlapPointAll({chest.x, chest.y});
        auto torso = std::find_if(atChest.begin(), atChest.end(), [](platform::Collider2D* c) {
            return c->gameObject()->parent()->Name() == "torso";
        });
        ASSERT_NE(torso, atChest.end());
        EXPECT_FLOAT_EQ(role->QuaryDamageRatio(*torso), 1.f);
        GameObject::DestroyImmediate(roleGo);
    }
}

// The prop effects a role and a wandering action ask for by key.
TEST_F(SkinContentTest, EveryPropEffectRowNamesATemplateWithAnEmitter) {
    std::map<int, AssetRow> byKey;
    for (auto& row : AssetRows("Effect")) byKey[row.key] = row;
    for (auto key : {archery::EEffectKey::Speed, archery::EEffectKey::SlowDown, archery::EEffectKey::Buff,
                     archery::EEffectKey::DeBuff, archery::EEffectKey::Peeling}) {
        auto it = byKey.find(static_cast<int>(key));
        ASSERT_NE(it, byKey.end()) << static_cast<int>(key);
        SCOPED_TRACE(it->second.path);
        ASSERT_FALSE(it->second.source.empty());
        auto tmpl = Template(it->second);
        ASSERT_TRUE(tmpl);
        auto go = tmpl->Instantiate();
        EXPECT_TRUE(go->GetComponentInChildren<platform::ParticleSystem>(true));
        GameObject::DestroyImmediate(go);
    }
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "")) << "the templates load cleanly";
}

}  // namespace
}  // namespace gameplay_test
