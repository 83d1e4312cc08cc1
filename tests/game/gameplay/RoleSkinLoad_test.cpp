// A role changing skin by a skin row, as a level's event list asks: the shipped Rogue skeleton and two of
// its skin templates built into a package and loaded through the framework's load module behind a real
// entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/gameplay/Role.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/assets/AssetLoad.h"
#include "platform/ui/UIEvent.h"
#include "tests/framework/resources/LaunchFixture.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/support/TestFiles.h"

namespace launch_test {
namespace {

namespace fs = std::filesystem;

// The test asks the load module for these paths in lower case, while SetUp writes the same prefabs
// under Assets/QBundles/Skins in mixed case.
constexpr const char* kAssassin = "uiproject/assets/qbundles/skins/role_assassin.prefab";
constexpr const char* kMonk = "uiproject/assets/qbundles/skins/role_monk.prefab";

// Holds the skin sheet from SetUp to TearDown, so the rows it adds to the registry last for one
// test.
class RoleSkinLoadTest : public LaunchFixture {
protected:
    // The skeleton files and both prefabs are written before BuildPackage, so they are there to be
    // packed.
    void SetUp() override {
        LaunchFixture::SetUp();
        const fs::path content = fs::path(ARCHERY_SOURCE_DIR) / "content";
        for (const auto& e : fs::directory_iterator(content / "skeletons/uiproject/Rogue"))
            WriteContent("skeletons/uiproject/Rogue/" + e.path().filename().string(),
                         testing_support::ReadAll(e.path()));
        for (const char* stem : {"role_assassin", "role_monk"}) {
            std::string rel = std::string("uiproject/Assets/QBundles/Skins/") + stem + ".prefab";
            WriteContent(rel, testing_support::ReadAll(content / rel));
        }
        BuildPackage();
        Configure("UPDATE_MODE=off");
        // Key 10004 leads to the monk, and the test passes this key as the argument of the event.
        sheet = gameplay_test::RegisterSkinRows({{10004, kMonk}});
        ASSERT_TRUE(sheet);
    }
    // The sheet is still null if SetUp stopped before registering it, hence the check.
    void TearDown() override {
        if (sheet) qelto::QSheetRegistry::Remove(sheet);
        LaunchFixture::TearDown();
    }
    // Calls the operation as an event list entry would, on the target.
    bool Call(platform::GameObject& target, const std::string& call, const platform::Json& arg,
              std::string& error) {
        // A false result can come from the check of the entry or from the run itself.
        platform::Json entry = {{"target", ""}, {"call", call}, {"arg", arg}};
        if (!platform::PersistentOperations::CheckEntry(entry, error)) return false;
        // The argument list only points into the local entry, so the entry has to live until run
        // returns.
        platform::CallArgs args{&entry["arg"], 1, &target};
        return platform::PersistentOperations::Find(call)->run(target, args, error);
    }
    std::shared_ptr<qelto::QSheetData> sheet;
};

// The role starts in the assassin's look and walks, then must come out as the monk, still walking.
TEST_F(RoleSkinLoadTest, AnEventListChangesARoleIntoASkinRowsLook) {
    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    auto roleGo = platform::GameObject::Create("Role");
    std::shared_ptr<platform::TemplateAsset> assassin;
    bool delivered = false;
    // The flag is kept apart from the asset, so a load that delivers nothing usable is told from
    // one that never answers.
    LoadModule()->GetAsset(kAssassin, [&](const std::string&, const std::shared_ptr<platform::Object>& asset,
                                          const platform::Args&) {
        assassin = std::dynamic_pointer_cast<platform::TemplateAsset>(asset);
        delivered = true;
    });
    ASSERT_TRUE(FramesUntil([&] { return delivered; }));
    ASSERT_TRUE(assassin) << "the skin template loads with its skeleton bundle";
    // The skin goes under the role before RoleEntity is added, and the assertion below shows that
    // the component has found its animation.
    auto oldSkin = assassin->Instantiate(roleGo.get());
    auto role = roleGo->AddComponent<archery::RoleEntity>();
    ASSERT_TRUE(role->skelAnimation() && role->skelAnimation()->skeleton());
    role->skelAnimation()->state()->SetAnimation(0, "walk", true);

    std::string error;
    // The operation wants a row key, so a text argument is refused and no change begins.
    EXPECT_FALSE(Call(*roleGo, "RoleEntity.EditChangeSkin", "monk", error));
    EXPECT_FALSE(role->inChangeSkin());
    ASSERT_TRUE(Call(*roleGo, "RoleEntity.EditChangeSkin", 10004, error)) << error;
    // The template arrives from the load module, then the change plays.
    ASSERT_TRUE(FramesUntil([&] { return role->inChangeSkin(); }));
    // Waiting for the end alone would pass at once, as the flag is still false until the template
    // has arrived.
    ASSERT_TRUE(FramesUntil([&] { return !role->inChangeSkin(); }));

    ASSERT_TRUE(role->skin());
    EXPECT_EQ(role->skin()->gameObject()->Name(), "role_monk");
    EXPECT_EQ(role->skin()->gameObject()->parent(), roleGo.get());
    auto* anim = role->skelAnimation();
    ASSERT_TRUE(anim && anim->skeleton());
    EXPECT_EQ(anim->player().skin(), "monk");
    EXPECT_EQ(anim->player().currentAnimation(), "walk") << "the new look walks on";
    // The test keeps its own handle to the old skin, so it can still ask it here and destroy it
    // separately at the end.
    EXPECT_FALSE(oldSkin->activeInHierarchy());

    // A row that does not exist changes nothing, with a warning.
    ASSERT_TRUE(Call(*roleGo, "RoleEntity.EditChangeSkin", 99999, error)) << error;
    EXPECT_FALSE(role->inChangeSkin());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "换装皮肤不可用, key=99999"));
    platform::GameObject::DestroyImmediate(roleGo);
    platform::GameObject::DestroyImmediate(oldSkin);
}

}  // namespace
}  // namespace launch_test
