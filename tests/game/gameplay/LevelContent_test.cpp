// The level templates as the content ships them. Each one loads without a complaint, its entities can be hit
// and stand at depths of their own; and every level row of every sheet variant is won with the row's arrows
// at its recommended damage, by the shooting controller shooting along lines found under the aim the way a
// player would find them (a choice level once for each prop it offers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "framework/data/QSheetRegistry.h"
#include "framework/ui/QSpriteAtlasCollector.h"
#include "game/gameplay/Conditions.h"
#include "game/gameplay/Entities.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/ShootGameController.h"
#include "platform/anim/SkeletonData.h"
#include "platform/anim/Tween.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/GameContent.h"
#include "tests/support/TestFiles.h"

namespace level_content_test {
namespace {

namespace fs = std::filesystem;
using archery::DamageEntity;
using archery::LifeEntity;
using platform::Collider2D;
using platform::GameObject;
using platform::Vector2;

const fs::path kContent = fs::path(ARCHERY_SOURCE_DIR) / "content";
const char* const kVariants[] = {"dataon_choose5", "dataon_choose0", "dataoff_choose5"};
constexpr float kFrame = 1.f / 60;

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Source files of a content folder by their lower-cased path below it, as sheets and bundles name them.
std::map<std::string, fs::path> FilesByLowerPath(const fs::path& folder) {
    std::map<std::string, fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[Lower(fs::relative(e.path(), folder).generic_string())] = e.path();
    return out;
}

// The skeletons the skins name, read from their sources ("assets/qbundles/skeletons/<name>.skeleton").
std::shared_ptr<platform::SkeletonData> SkeletonFromSource(const std::string& assetPath) {
    std::string name = Lower(fs::path(assetPath).stem().string());
    for (const auto& dir : fs::directory_iterator(kContent / "skeletons" / "uiproject")) {
        if (!dir.is_directory() || Lower(dir.path().filename().string()) != name) continue;
        std::string error;
        auto data = platform::SkeletonData::Read(testing_support::ReadAll(dir.path() / "skeleton.json"),
                                                 assetPath, &error);
        EXPECT_TRUE(data) << assetPath << ": " << error;
        return data;
    }
    ADD_FAILURE() << "no skeleton source for " << assetPath;
    return nullptr;
}

// The game scene as the controller sees it: the aim target, the sheets, and the level's template.
class ContentStage : public archery::IShootStage {
public:
    std::shared_ptr<GameObject> follow = GameObject::Create("Follow");
    archery::LevelRow row;
    std::shared_ptr<platform::ObjectTemplate> level;
    std::shared_ptr<GameObject> instance;
    std::vector<archery::overMsg> ends;
    std::shared_ptr<platform::Tween> cameraMove;

    platform::Transform* AimTarget() override { return follow->transform(); }
    platform::Vector3 FirstPos() override { return {0, 0, -5}; }
    // As the game camera does: after the delay, the aim goes back and the lens zooms, then the callback.
    void ScreenPosChange(Vector2 pos, float, std::function<void()> callBack, float delay) override {
        if (cameraMove) cameraMove->Kill();
        auto aim = follow;
        cameraMove = platform::Tweens::Delayed(
            delay + archery::GameCamera::kLensSeconds,
            [aim, pos, callBack] {
                aim->transform()->SetPosition({pos.x, pos.y, 0});
                if (callBack) callBack();
            },
            true);
    }
    Vector2 ScreenCentreWorld() override { return {0, 0}; }
    archery::LevelRow LevelRowOf(int) override { return row; }
    archery::PropRow PropRowOf(int key) override {
        return qelto::QSheetRegistry::GetSheet<archery::PropSheetData>()->GetRowData(key, true);
    }
    int WeaponDamage() override { return row->recommendDamage; }
    float HeadShotDamageRate() override { return 1.5f; }
    void RequestInstance(const std::string& path, InstanceFn done) override {
        instance = level->Instantiate();
        done(path, instance);
    }
    void GiveBack(const std::shared_ptr<GameObject>& go) override { GameObject::Destroy(go); }
    void PreloadEffect(int) override {}
    std::shared_ptr<GameObject> TakeEffect(int) override { return nullptr; }
    float EffectLastTime(int) override { return 0.2f; }
    void PlayAudio(int) override {}
    void CountPlay() override {}
    void CloseHud() override {}
    void OpenLevelEnd(const archery::overMsg& msg) override { ends.push_back(msg); }
};

class LevelContentTest : public testing_support::EngineFixture {
protected:
    static void SetUpTestSuite() {
        qelto::QSheetRegistry::Clear();
        std::string problems;
        testing_support::RegisterContentSheets((kContent / "sheets").string(), problems);
        ASSERT_EQ(problems, "");
        platform::SkeletonData::SetResolver(SkeletonFromSource);
    }
    static void TearDownTestSuite() {
        platform::SkeletonData::SetResolver(nullptr);
        qelto::QSheetRegistry::Clear();
    }
    void SetUp() override {
        EngineFixture::SetUp();
        platform::Time::SetTimeScale(1);
    }

    static std::shared_ptr<archery::LevelSheetData> Levels(const char* variant) {
        return qelto::QSheetRegistry::GetSheet<archery::LevelSheetData>(variant);
    }
    // The template a row names, parsed once per test.
    std::shared_ptr<platform::ObjectTemplate> Template(const std::string& rowPath) {
        if (auto it = templates_.find(rowPath); it != templates_.end()) return it->second;
        static const auto files = FilesByLowerPath(kContent);
        auto file = files.find(Lower(rowPath));
        if (file == files.end()) return nullptr;
        std::string error;
        auto t = platform::ObjectTemplate::Parse(testing_support::ReadAll(file->second), &error, rowPath);
        EXPECT_TRUE(t) << rowPath << ": " << error;
        return templates_[rowPath] = t;
    }

    std::map<std::string, std::shared_ptr<platform::ObjectTemplate>> templates_;
};

// ---- the templates themselves

bool Alive(const DamageEntity* e) {
    auto* life = dynamic_cast<const LifeEntity*>(e);
    return !life || life->currentHp() > 0;
}

TEST_F(LevelContentTest, EveryRowNamesATemplateThatLoadsWhole) {
    static const auto sprites = FilesByLowerPath(kContent / "sprites" / "uiproject" / "Levels");
    std::set<std::string> paths;
    for (const char* variant : kVariants) {
        auto sheet = Levels(variant);
        ASSERT_TRUE(sheet) << variant;
        for (const auto& row : sheet->rows()) {
            SCOPED_TRACE(std::string(variant) + " level " + std::to_string(row->key));
            EXPECT_TRUE(Template(row->path)) << "no template " << row->path;
            paths.insert(row->path);
        }
    }
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        auto tpl = Template(path);
        if (!tpl) continue;
        log().Clear();
        auto root = tpl->Instantiate();
        ASSERT_TRUE(root);
        // Unknown types, bad fields, unknown operations and references that lead nowhere are all logged.
        EXPECT_FALSE(log().Contains(platform::LogLevel::Warning, "Template"));
        EXPECT_FALSE(log().Contains(platform::LogLevel::Error, ""));

        ASSERT_TRUE(root->GetComponent<archery::Level>());
        auto conditions = root->GetComponents<archery::AbsCondition>();
        ASSERT_EQ(conditions.size(), 1u) << "one condition on the root";
        ASSERT_TRUE(conditions[0]->targetList());
        EXPECT_FALSE(conditions[0]->targetList()->empty());
        for (auto& t : *conditions[0]->targetList()) EXPECT_TRUE(t.lock()) << "a target that resolves";
        if (auto* defend = dynamic_cast<archery::DefendTargetCondition*>(conditions[0])) {
            EXPECT_FALSE(defend->killers().empty());
            for (auto& k : defend->killers()) EXPECT_TRUE(k.lock()) << "a killer that resolves";
        }

        // Every entity can be hit.
        for (auto* e : root->GetComponentsInChildren<archery::InteractiveEntity>(true))
            EXPECT_FALSE(e->gameObject()->GetComponentsInChildren<Collider2D>(true).empty())
                << e->gameObject()->Path() << " has no collider";
        // Colliders of different owners (entities, or the blocker itself) never share a depth, so the order
        // an arrow meets them in is always defined.
        std::map<float, GameObject*> owners;
        for (auto* c : root->GetComponentsInChildren<Collider2D>(true)) {
            auto* owner = c->gameObject()->GetComponentInParent<archery::InteractiveEntity>();
            GameObject* who = owner ? owner->gameObject() : c->gameObject();
            float z = c->transform()->position().z;
            auto [it, fresh] = owners.emplace(z, who);
            EXPECT_TRUE(fresh || it->second == who)
                << it->second->Path() << " and " << who->Path() << " share z " << z;
        }
        // The sprites the level binds are in its atlas, one name per renderer, every renderer found.
        auto* collector = root->GetComponent<qelto::QSpriteAtlasCollector>();
        ASSERT_TRUE(collector);
        EXPECT_EQ(collector->spriteAtlas, std::vector<std::string>{"Levels"});
        ASSERT_EQ(collector->spRenderers.size(), collector->spriteRendererSpriteNames.size());
        for (size_t i = 0; i < collector->spRenderers.size(); ++i) {
            EXPECT_TRUE(collector->spRenderers[i].lock()) << "renderer " << i;
            EXPECT_TRUE(sprites.count(Lower(collector->spriteRendererSpriteNames[i]) + ".png"))
                << "no sprite " << collector->spriteRendererSpriteNames[i];
        }
        GameObject::DestroyImmediate(root);
    }
}

// The shape of a node tree: names and component types, nested.
std::string Shape(const platform::Json& node) {
    std::string out = node.value("name", "") + "(";
    for (const auto& c : node.value("components", platform::Json::array())) out += c.value("type", "") + ",";
    for (const auto& child : node.value("children", platform::Json::array())) out += Shape(child);
    return out + ")";
}

TEST_F(LevelContentTest, EveryRoleWearsTheSkinTemplateAsItIsNow) {
    // Levels copy their skins; a skin remade since the levels were written shows up here.
    static const auto skins = FilesByLowerPath(kContent / "uiproject" / "Assets" / "QBundles" / "Skins");
    int roles = 0;
    for (const auto& row : Levels(kVariants[0])->rows()) {
        auto tpl = Template(row->path);
        ASSERT_TRUE(tpl);
        for (const auto& node : tpl->root()["children"]) {
            bool role = false;
            for (const auto& c : node["components"]) role |= c.value("type", "") == "archery::RoleEntity";
            if (!role) continue;
            ++roles;
            ASSERT_EQ(node["children"].size(), 1u) << row->path << ": " << node["name"];
            const auto& skin = node["children"][0];
            auto file = skins.find(Lower(skin.value("name", "")) + ".prefab");
            ASSERT_NE(file, skins.end()) << row->path << ": no skin " << skin["name"];
            auto source = platform::Json::parse(testing_support::ReadAll(file->second));
            EXPECT_EQ(Shape(skin), Shape(source)) << row->path << ": " << node["name"];
        }
    }
    EXPECT_GT(roles, 0);
}

TEST_F(LevelContentTest, TheFirstLevelsOnlyTargetStandsUnderTheStartingAim) {
    for (const char* variant : kVariants) {
        SCOPED_TRACE(variant);
        const auto& rows = Levels(variant)->rows();
        auto first = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r->sortIndex == 1; });
        ASSERT_NE(first, rows.end());
        auto tpl = Template((*first)->path);
        ASSERT_TRUE(tpl);
        auto root = tpl->Instantiate();
        auto targets = root->GetComponent<archery::AbsCondition>()->targetList();
        ASSERT_EQ(targets->size(), 1u);
        auto* target = targets->front().lock().get();
        // The aim starts where the camera starts, at the origin: an arrow loosed at once meets the target
        // first and harms nobody else.
        platform::Physics2D::SyncTransforms();
        auto under = platform::Physics2D::OverlapPointAll({0, 0});
        std::sort(under.begin(), under.end(), [](Collider2D* a, Collider2D* b) {
            return a->transform()->position().z < b->transform()->position().z;
        });
        ASSERT_FALSE(under.empty());
        EXPECT_EQ(under[0]->gameObject()->GetComponentInParent<LifeEntity>(), target);
        for (auto* c : under) {
            auto* e = c->gameObject()->GetComponentInParent<LifeEntity>();
            EXPECT_TRUE(!e || e == target) << c->gameObject()->Path();
        }
        GameObject::DestroyImmediate(root);
    }
}

// ---- playing them

// An attempt at a level row, shot by a player who aims where the arrow meets only what it should.
class LevelPlayTest : public LevelContentTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        EndAttempt();
        LevelContentTest::TearDown();
    }

    // A frame as the game runs it: the HUD reads the arrows, the controller and the engine update.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            controller_->ArrowCount();
            controller_->DoUpdate();
            Frames(1);
        }
    }
    void Seconds(float s) { Step(static_cast<int>(s / kFrame)); }
    bool Playing() const { return level_ && level_->currentState() == archery::ELevelState::Gaming; }

    // A point under which the arrow damages every entity of `must` and nothing alive outside `may`.
    static std::optional<Vector2> LineTo(const std::vector<DamageEntity*>& must,
                                         const std::set<DamageEntity*>& may) {
        platform::Physics2D::SyncTransforms();
        std::vector<Collider2D*> under;
        for (auto* c : must[0]->gameObject()->GetComponentsInChildren<Collider2D>()) {
            std::vector<Collider2D::Piece> pieces;
            std::string why;
            if (!c->enabled() || !c->HasShape() || !c->LocalPieces(pieces, why)) continue;
            for (const auto& piece : pieces) {
                float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
                for (auto p : piece.points) {
                    minX = std::min(minX, p.x - piece.radius), maxX = std::max(maxX, p.x + piece.radius);
                    minY = std::min(minY, p.y - piece.radius), maxY = std::max(maxY, p.y + piece.radius);
                }
                // The middle first, then a grid over the piece.
                for (int k = -1; k < 25; ++k) {
                    float fx = k < 0 ? 0.5f : 0.1f + 0.2f * static_cast<float>(k % 5);
                    float fy = k < 0 ? 0.5f : 0.1f + 0.2f * static_cast<float>(k / 5);
                    auto w = c->transform()->TransformPoint({minX + (maxX - minX) * fx + c->offset().x,
                                                             minY + (maxY - minY) * fy + c->offset().y, 0});
                    Vector2 at{w.x, w.y};
                    if (!c->OverlapPoint(at)) continue;
                    // What the arrow meets there, nearest first, up to the first thing it cannot hurt.
                    platform::Physics2D::OverlapPointAll(at, under);
                    std::sort(under.begin(), under.end(), [](Collider2D* a, Collider2D* b) {
                        return a->transform()->position().z < b->transform()->position().z;
                    });
                    std::set<DamageEntity*> hit;
                    for (auto* u : under) {
                        if (u->gameObject()->layer() == static_cast<int>(archery::ESceneLayer::IgnoreRaycast))
                            continue;
                        auto* e = u->gameObject()->GetComponentInParent<DamageEntity>();
                        if (!e || !Alive(e)) break;
                        hit.insert(e);
                    }
                    bool ok =
                        std::all_of(must.begin(), must.end(), [&](auto* e) { return hit.count(e) > 0; });
                    for (auto* e : hit)
                        if (!may.count(e) && dynamic_cast<LifeEntity*>(e)) ok = false;
                    if (ok) return at;
                }
            }
        }
        return std::nullopt;
    }

    // Shoots along a line to `must` once one opens (characters walk, knives fly); false when none does.
    bool ShootAt(const std::vector<DamageEntity*>& must, const std::set<DamageEntity*>& may) {
        for (float waited = 0; waited < 20 && Playing(); waited += 0.1f) {
            if (must[0]->gameObject()->activeInHierarchy())
                if (auto at = LineTo(must, may)) {
                    stage_->follow->transform()->SetPosition({at->x, at->y, 0});
                    controller_->Shoot(0);
                    ++shots_;
                    Seconds(0.3f);
                    return true;
                }
            Seconds(0.1f);
        }
        return !Playing();
    }

    // Kills each of `targets` in turn, with as many arrows as it takes.
    bool Kill(const std::vector<LifeEntity*>& targets, const std::set<DamageEntity*>& may) {
        for (auto* t : targets)
            while (Playing() && t->currentHp() > 0)
                if (!ShootAt({t}, may)) return false;
        return true;
    }

    static std::vector<LifeEntity*> Entities(const archery::LifeList& l) {
        std::vector<LifeEntity*> out;
        for (auto& w : l) out.push_back(w.lock().get());
        return out;
    }

    // Plays the row (with the prop when given) to its end: what the level-end screen is told.
    std::optional<archery::overMsg> Play(const archery::LevelRow& row, int prop) {
        EndAttempt();
        stage_ = std::make_unique<ContentStage>();
        stage_->row = row;
        stage_->level = Template(row->path);
        if (!stage_->level) return std::nullopt;
        controller_ = std::make_shared<archery::ShootGameController>(*stage_);
        controller_->LoadGame(row->key);
        level_ = controller_->LevelEntity;
        if (!level_) return std::nullopt;
        if (prop) {
            controller_->SpecialStartGame();
            controller_->triggerChooseEvent(prop);
            Seconds(archery::ShootGameController::kChooseStartDelay + 0.1f);
        } else {
            controller_->StartGame();
        }
        const int arrows = controller_->ArrowCount();
        auto* rule = level_->gameObject()->GetComponent<archery::AbsCondition>();
        auto targets = Entities(*rule->targetList());
        std::set<DamageEntity*> mayHitTargets(targets.begin(), targets.end());
        bool lined = true;
        if (dynamic_cast<archery::KillTargetCondition*>(rule)) {
            if (OneShot(*stage_->level))
                lined = ShootAt(std::vector<DamageEntity*>(targets.begin(), targets.end()), mayHitTargets);
            else
                lined = Kill(targets, mayHitTargets);
        } else if (auto* defend = dynamic_cast<archery::DefendTargetCondition*>(rule)) {
            auto killers = Entities(defend->killers());
            lined = Kill(killers, std::set<DamageEntity*>(killers.begin(), killers.end()));
        } else {
            // A kills B: set the killer off by hitting what holds it back (the entities without hit points).
            for (auto* e : level_->gameObject()->GetComponentsInChildren<DamageEntity>())
                if (!dynamic_cast<LifeEntity*>(e)) lined = ShootAt({e}, {}) && lined;
        }
        EXPECT_TRUE(lined) << "no clear line to a target";
        EXPECT_LE(shots_, arrows) << "more arrows than the level gives";
        for (float waited = 0; waited < 8 && stage_->ends.empty(); waited += 0.1f) Seconds(0.1f);
        if (stage_->ends.empty()) return std::nullopt;
        return stage_->ends.front();
    }

    // Whether the template's kill condition wants all its targets with one arrow.
    static bool OneShot(const platform::ObjectTemplate& t) {
        for (const auto& c : t.root()["components"])
            if (c.value("type", "") == "archery::KillTargetCondition") return c.value("_oneShotDead", false);
        return false;
    }

    void EndAttempt() {
        if (controller_ && !controller_->isDestroyed()) controller_->DoDestroy();
        if (stage_ && stage_->instance) GameObject::DestroyImmediate(stage_->instance);
        if (stage_ && stage_->cameraMove) stage_->cameraMove->Kill();
        controller_.reset();
        stage_.reset();
        level_ = nullptr;
        shots_ = 0;
        platform::Time::SetTimeScale(1);
    }

    // What the attempt logged last, to see why it went wrong.
    std::string LogTail() {
        auto entries = log().Entries();
        std::string out;
        for (size_t i = entries.size() > 25 ? entries.size() - 25 : 0; i < entries.size(); ++i)
            out += entries[i].text + "\n";
        return out;
    }

    std::unique_ptr<ContentStage> stage_;
    std::shared_ptr<archery::ShootGameController> controller_;
    archery::Level* level_ = nullptr;
    int shots_ = 0;
};

TEST_P(LevelPlayTest, EveryLevelIsWonWithItsArrowsAtItsRecommendedDamage) {
    auto sheet = Levels(GetParam());
    ASSERT_TRUE(sheet);
    for (const auto& row : sheet->rows()) {
        std::vector<int> props{0};
        if (row->chooseEvent == 1) props = row->difficultContro;
        for (int prop : props) {
            SCOPED_TRACE("level " + std::to_string(row->key) + " " + row->path +
                         (prop ? " with prop " + std::to_string(prop) : std::string()));
            log().Clear();
            auto verdict = Play(row, prop);
            EXPECT_TRUE(verdict && verdict->IsVictory)
                << (verdict ? "lost with " + std::to_string(verdict->faildDesKey) : "the attempt did not end")
                << "\n"
                << LogTail();
            EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "")) << LogTail();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LevelPlayTest, ::testing::ValuesIn(kVariants));

}  // namespace
}  // namespace level_content_test
