// The character: damage ratios per collider, bone colliders, hit and death through the animation, props and
// the skin change.
#include <gtest/gtest.h>

#include "platform/assets/AssetLoad.h"
#include "platform/assets/Template.h"
#include "platform/io/Fields.h"
#include "tests/game/gameplay/RoleFixture.h"

namespace gameplay_test {
namespace {

using archery::RoleEntity;

// Makes the level before each test body runs, so a role is added to a scene that already has one.
class RoleTest : public RoleFixture {
protected:
    void SetUp() override {
        RoleFixture::SetUp();
        MakeLevel();
    }
    // Looks for a whole line, such as "msg:Damage Role", anywhere in the trace; it says nothing
    // about order or how often the line occurs.
    bool Traced(const std::string& line) const {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
};

// The ratio depends on who owns the collider: 1.5 for the critical head, 1 for the body or the
// role's own collider, and 0 for a null collider or one that belongs to another entity, even one
// nested inside the role.
TEST_F(RoleTest, DamageRatioPerCollider) {
    auto& role = MakeRole();
    // Another life entity carried inside the role (a shield) answers for itself.
    auto& shield = AddEntity<archery::LifeEntity>("shield", 10, role.gameObject());
    auto* shieldCollider = shield.gameObject()->AddComponent<platform::CircleCollider2D>().get();
    auto* own = role.gameObject()->AddComponent<platform::CircleCollider2D>().get();
    struct Case {
        const char* what;
        const platform::Collider2D* collider;
        float ratio;
    } cases[] = {
        {"critical head", roleSkin.head, 1.5f}, {"body", roleSkin.body, 1.f},  {"role's own", own, 1.f},
        {"nested entity", shieldCollider, 0.f}, {"no collider", nullptr, 0.f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(role.QuaryDamageRatio(c.collider), c.ratio) << c.what;

    // This entity stands outside the role, unlike the shield, and gets 0 as well.
    auto& stranger = AddEntity<archery::LifeEntity>("stranger");
    auto* far = stranger.gameObject()->AddComponent<platform::CircleCollider2D>().get();
    EXPECT_FLOAT_EQ(role.QuaryDamageRatio(far), 0.f);
}

// With no skin below it the role still answers for its own collider at ratio 1, but a request to
// turn the bone follower on has nothing to act on and reads back false.
TEST_F(RoleTest, ARoleWithoutSkinHasNoCriticalBonesAndNoBoneFollower) {
    auto go = platform::GameObject::Create("bare", root.get());
    auto* own = go->AddComponent<platform::CircleCollider2D>().get();
    auto role = go->AddComponent<RoleEntity>();
    EXPECT_FLOAT_EQ(role->QuaryDamageRatio(own), 1.f);
    role->SetEnableSkeleton(true);
    EXPECT_FALSE(role->enableSkeleton());
}

TEST_F(RoleTest, AHurtRoleKeepsItsBoneFollower) {
    auto& role = MakeRole();
    role.SetEnableSkeleton(true);
    EXPECT_TRUE(roleSkin.follower->enabled());
    role.SetEnableSkeleton(false);
    EXPECT_FALSE(roleSkin.follower->enabled());

    // Writing 40 into the field wounds the role without going through Damage, so no hit animation
    // or message takes part. The follower was off before this, yet it ends up on although false is
    // asked for again.
    platform::ReadFields(role, platform::Json{{"_currentHp", 40}});
    role.SetEnableSkeleton(false);
    EXPECT_TRUE(role.enableSkeleton());
}

// PreDamage is sent within the Damage call, while the Damage message waits for the hit animation
// on track 1 to complete.
TEST_F(RoleTest, HitReportsWhenItsAnimationCompletes) {
    auto& role = MakeRole();
    role.Damage(10, {0, 0}, nullptr);
    EXPECT_TRUE(Traced("msg:PreDamage Role"));
    EXPECT_FALSE(Traced("msg:Damage Role"));
    EXPECT_TRUE(roleSkin.follower->enabled());
    ASSERT_TRUE(roleSkin.anim->state()->GetCurrent(1));
    EXPECT_EQ(roleSkin.anim->state()->GetCurrent(1)->animationName(), "hit");
    Frames(20);  // 0.33 s of a 0.5 s hit
    EXPECT_FALSE(Traced("msg:Damage Role"));
    // Now 40 frames have run, 0.67 s in all, which is past the 0.5 s of the hit.
    Frames(20);
    EXPECT_TRUE(Traced("msg:Damage Role"));
    // The finished hit leaves track 1 empty, so it does not stay on top of the animation on track
    // 0.
    EXPECT_FALSE(roleSkin.anim->state()->GetCurrent(1));
}

TEST_F(RoleTest, DeathReportsWhenItsAnimationCompletes) {
    auto& role = MakeRole();
    // A looping hit would never leave track 1 by itself, so an empty track after the fatal damage
    // shows that death cleared it.
    roleSkin.anim->state()->SetAnimation(1, "hit", true);
    role.Damage(200, {0, 0}, nullptr);
    EXPECT_TRUE(Traced("msg:PreDie Role"));
    EXPECT_FALSE(Traced("msg:Die Role"));
    EXPECT_FALSE(roleSkin.anim->state()->GetCurrent(1));
    EXPECT_EQ(roleSkin.anim->state()->GetCurrent(0)->animationName(), "death");
    Frames(40);
    // Counted rather than looked up, since a second report of the same death would also be wrong.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "msg:Die Role"), 1);
}

// A hit or death that has no animation to wait for must report within the Damage call itself, or
// the message would never come; no frames are run here for that reason.
TEST_F(RoleTest, WithoutTheAnimationHitAndDeathReportAtOnce) {
    struct Case {
        const char* what;
        bool skeletonHasThem;
        platform::Json fields;
    } cases[] = {
        {"names the skeleton lacks", false, platform::Json::object()},
        {"empty names", true, {{"_hitAnimation", ""}, {"_dieAnimation", ""}}},
    };
    for (const auto& c : cases) {
        // Both cases use a role of the same name, so lines left from the first would satisfy the
        // second.
        trace.clear();
        auto& role = MakeRole(std::string("Role"), 100, c.skeletonHasThem);
        platform::ReadFields(role, c.fields);
        role.Damage(10, {0, 0}, nullptr);
        EXPECT_TRUE(Traced("msg:Damage Role")) << c.what;
        role.Damage(200, {0, 0}, nullptr);
        EXPECT_TRUE(Traced("msg:Die Role")) << c.what;
        platform::GameObject::DestroyImmediate(role.gameObject());
    }
    // The message names the animation that was looked for, and only the first case leaves that
    // name in place.
    EXPECT_TRUE(log().Contains("角色缺少死亡动画 death"));
}

// Each call compares the position with the one noted by the call before. Moving to x = -1 gives
// scaleX -1, going on to x = 2 gives 1, and a call without movement gives -1, so only a gain in x
// faces right.
TEST_F(RoleTest, EditUpdateFaceToFacesTheWayItMoves) {
    auto& role = MakeRole();
    auto* t = role.gameObject()->transform();
    role.EditUpdateFaceTo();  // the first call only notes the place
    EXPECT_FLOAT_EQ(roleSkin.anim->skeleton()->scaleX, 1.f);
    t->SetPosition({-1, 0, 0});
    role.EditUpdateFaceTo();
    EXPECT_FLOAT_EQ(roleSkin.anim->skeleton()->scaleX, -1.f);
    t->SetPosition({2, 0, 0});
    role.EditUpdateFaceTo();
    EXPECT_FLOAT_EQ(roleSkin.anim->skeleton()->scaleX, 1.f);
    role.EditUpdateFaceTo();  // standing still faces left
    EXPECT_FLOAT_EQ(roleSkin.anim->skeleton()->scaleX, -1.f);
}

// The head scale and the effect values act as factors, so 1 means no change. The replacement skin
// is not part of this row; the tests set its key on the level.
archery::PropRow Prop(float headScale, float effectHp, float effectSpeed, float duration = 1) {
    auto p = std::make_shared<archery::PropRowData>();
    p->key = 1;
    p->headScale = headScale;
    p->effectHp = effectHp;
    p->effectSpeed = effectSpeed;
    p->duration = duration;
    return p;
}

TEST_F(RoleTest, AnExceptedRoleKeepsItsSkinButGetsTheOtherEffectsAtOnce) {
    auto& role = MakeRole();
    // A replacement key on the level would ask for a skin change; the entry in the except list
    // below is what keeps this role out of it.
    level->replaceSkinKey = 7;
    level->exceptRoleList->push_back(std::static_pointer_cast<archery::LifeEntity>(role.shared_from_this()));
    role.Msg_UseProp(Prop(2, 1, 2, 0.5f));
    EXPECT_FALSE(role.inChangeSkin());
    Frames(3 * 60);  // past the longest random delay and the duration
    EXPECT_EQ(role.skin(), roleSkin.skin);
    // The head bone grows on both axes, and the speed effect lands on the time scale of the whole
    // player.
    EXPECT_NEAR(roleSkin.anim->skeleton()->FindBone("head")->scaleX, 2.f, 1e-4f);
    EXPECT_NEAR(roleSkin.anim->skeleton()->FindBone("head")->scaleY, 2.f, 1e-4f);
    EXPECT_NEAR(roleSkin.anim->player().timeScale(), 2.f, 1e-4f);
}

// The counterpart of the test above: the same wait of 3 s, but factors of 1 and no replacement key
// set, so nothing may differ afterwards.
TEST_F(RoleTest, APropOfOnesLeavesTheLookUnchanged) {
    auto& role = MakeRole();
    role.Msg_UseProp(Prop(1, 1, 1));
    Frames(3 * 60);
    EXPECT_FLOAT_EQ(roleSkin.anim->skeleton()->FindBone("head")->scaleX, 1.f);
    EXPECT_FLOAT_EQ(roleSkin.anim->player().timeScale(), 1.f);
    EXPECT_FALSE(role.inChangeSkin());
}

// Adds a second skin as a parsed template, so that EditChangeSkin can be given the asset directly,
// without a row or a load.
class RoleSkinChangeTest : public RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        auto data = TinySkeleton();
        // The resolver is in place before the template is parsed, and it captures the skeleton by
        // value because it is called after SetUp has returned. Any other path resolves to null.
        platform::SkeletonData::SetResolver(
            [data](const std::string& path) { return path == "tiny.skeleton" ? data : nullptr; });
        std::string error;
        auto tpl = platform::ObjectTemplate::Parse(R"({"name": "newskin", "components": [
            {"type": "platform::SkeletonRenderer", "skeleton": "tiny.skeleton", "animation": "idle"},
            {"type": "archery::RoleSkin"}]})",
                                                   &error);
        ASSERT_TRUE(tpl) << error;
        newSkin = std::make_shared<platform::TemplateAsset>(tpl);
    }
    void TearDown() override {
        // The resolver is static and would otherwise stay in force for later tests.
        platform::SkeletonData::SetResolver(nullptr);
        RoleTest::TearDown();
    }
    // Frames until the change is done (at most 3 s).
    void RunChange(RoleEntity& role) {
        // 180 frames at 60 a second are the 3 s. A failed assertion here leaves only this helper,
        // so the calling test goes on and its own checks run too.
        for (int i = 0; i < 180 && role.inChangeSkin(); ++i) Frames(1);
        ASSERT_FALSE(role.inChangeSkin());
    }
    std::shared_ptr<platform::TemplateAsset> newSkin;
};

// Facing, player speed and both tracks are given values that a fresh skin would not have, so each
// one found on the new skin must have been carried over.
TEST_F(RoleSkinChangeTest, TheNewSkinCarriesOnWhereTheOldOneWas) {
    auto& role = MakeRole();
    auto* old = roleSkin.anim;
    old->skeleton()->scaleX = -1;
    old->player().SetTimeScale(0.5f);
    auto walk = old->state()->SetAnimation(0, "walk", true);
    walk->SetTrackTime(0.7f);
    // A time scale of 0 on the entry stops this track alone; the 0.5 set above belongs to the
    // player as a whole and is checked separately.
    walk->SetTimeScale(0);  // holds 0.7 s while the change runs
    auto hit = old->state()->SetAnimation(1, "hit", true);
    hit->SetTrackTime(0.2f);
    hit->SetTimeScale(0);
    role.EditChangeSkin(newSkin);
    EXPECT_TRUE(role.inChangeSkin());
    RunChange(role);

    ASSERT_NE(role.skin(), roleSkin.skin);
    auto* now = role.skelAnimation();
    ASSERT_TRUE(now && now != old);
    EXPECT_FLOAT_EQ(now->skeleton()->scaleX, -1.f);
    EXPECT_FLOAT_EQ(now->player().timeScale(), 0.5f);
    auto t0 = now->state()->GetCurrent(0);
    ASSERT_TRUE(t0);
    EXPECT_EQ(t0->animationName(), "walk");
    EXPECT_TRUE(t0->loop());
    // The tolerance of 0.02 s is just over one frame of 1/60 s.
    EXPECT_NEAR(t0->animationTime(), 0.7f, 0.02f);
    auto t1 = now->state()->GetCurrent(1);
    ASSERT_TRUE(t1) << "every track carries over, not only the last";
    EXPECT_EQ(t1->animationName(), "hit");
    EXPECT_NEAR(t1->animationTime(), 0.2f, 0.02f);
    // The old skin leaves the role and stops answering shots.
    EXPECT_NE(roleSkin.go->parent(), role.gameObject());
    EXPECT_FALSE(roleSkin.go->activeInHierarchy());
    // The same head collider gives 1.5 while its skin is worn; once the skin has left the role it
    // counts as foreign and gives 0.
    EXPECT_FLOAT_EQ(role.QuaryDamageRatio(roleSkin.head), 0.f);
}

// Disabling drops the running change at once. The 3 s that follow show that nothing left over from
// it still swaps the skin, and the second change shows that the role is not stuck in the old one.
TEST_F(RoleSkinChangeTest, ARoleDisabledMidChangeCanChangeAgainLater) {
    auto& role = MakeRole();
    role.EditChangeSkin(newSkin);
    ASSERT_TRUE(role.inChangeSkin());
    role.SetEnabled(false);
    EXPECT_FALSE(role.inChangeSkin());
    Frames(3 * 60);
    EXPECT_EQ(role.skin(), roleSkin.skin);
    role.SetEnabled(true);
    role.EditChangeSkin(newSkin);
    RunChange(role);
    EXPECT_NE(role.skin(), roleSkin.skin);
}

TEST_F(RoleSkinChangeTest, NoChangeForADeadRole) {
    auto& role = MakeRole();
    // No frame runs between the fatal damage and the request, so the change is refused from the
    // moment of death and not only after the death animation.
    role.Damage(500, {0, 0}, nullptr);
    role.EditChangeSkin(newSkin);
    EXPECT_FALSE(role.inChangeSkin());
}

}  // namespace
}  // namespace gameplay_test
