/*
 * Answers the shooting controller's requests by looking up the scene, modules and pools at the
 * moment of each call. Lookups that find nothing fall back to a null, a neutral number or an early
 * return, so callers must expect those results. Level instances arrive through a callback, and
 * their sprites are bound on the way from atlases that are cached per stage. Effects work in two
 * steps, a preload first and a take later. Replies from the load module may outlive the stage, so
 * they test a liveness token before touching its members.
 */
#include "game/gameplay/GameShootStage.h"

#include "framework/core/Q.h"
#include "framework/resources/QLoadModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QPoolUIComponent.h"
#include "framework/ui/QSpriteAtlasCollector.h"
#include "framework/ui/QUIModule.h"
#include "game/gameplay/GameScene.h"
#include "game/progression/MArchive.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/ProgressRecords.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sprite.h"

namespace archery {

using platform::Log;

namespace {

// Looked up afresh on each use, never stored, because late callbacks and the destructor can run
// when the module is already gone. A module marked destroyed counts as none, so callers need only
// a null check.
std::shared_ptr<qelto::QLoadModule> LoadModule() {
    auto load = qelto::QLoadModule::Current();
    if (!load || load->isDestroyed()) return nullptr;
    return load;
}

// Lets one log line tell two failures apart: "no type set" means the screen type was never
// registered, while a real name means the UI module was missing.
std::string TypeName(platform::Type t) {
    return t ? t->FullName() : std::string("no type set");
}

}  // namespace

// The scene is held weakly: it owns the controller made over this stage, and a strong pointer back
// could keep all of them alive in a cycle.
GameShootStage::GameShootStage(const std::shared_ptr<GameScene>& scene) : _scene(scene) {}

std::shared_ptr<qelto::QLogic> GameShootStage::MakeController(const std::shared_ptr<GameScene>& scene) {
    if (!scene) {
        Log::Error("GameShootStage: no game scene to shoot in");
        return nullptr;
    }
    return std::make_shared<ShootGameController>(std::make_shared<GameShootStage>(scene));
}

// The pointer is borrowed from the scene, whose lock ends on return. Use it at once and don't
// store it.
GameCamera* GameShootStage::Camera() {
    auto scene = _scene.lock();
    return scene && scene->gameCamera ? scene->gameCamera.get() : nullptr;
}

platform::Transform* GameShootStage::AimTarget() {
    auto* camera = Camera();
    return camera ? camera->gameCameraTransform() : nullptr;
}

platform::Vector3 GameShootStage::FirstPos() {
    return CameraMsg::Instance().FirstPos;
}

void GameShootStage::ScreenPosChange(platform::Vector2 pos, float distance, std::function<void()> callBack,
                                     float delayTime) {
    if (auto* camera = Camera()) {
        // The callback is moved only in this branch, which returns, so the fallback below still
        // has it intact.
        camera->ScreenPosChange(pos, distance, std::move(callBack), delayTime);
        return;
    }
    // Without the camera the move cannot happen, but what waits for it (the player's input) must not.
    Log::Error("GameShootStage: no game camera to move the aim");
    // Runs before this method returns and without waiting for delayTime, so a caller must be ready
    // for its callback inside the call.
    if (callBack) callBack();
}

// Converts the middle pixel through the main camera and drops z; a 1080 x 1920 screen asks for the
// point (540, 960). Without a camera it gives the x and y of the start position.
platform::Vector2 GameShootStage::ScreenCentreWorld() {
    auto* camera = Camera();
    platform::Camera* lens = camera ? camera->_Camera() : nullptr;
    if (!lens) {
        Log::Error("GameShootStage: no main camera for the screen centre");
        const platform::Vector3 first = FirstPos();
        return {first.x, first.y};
    }
    const auto& facts = platform::Screen::Facts();
    const platform::Vector3 c = lens->ScreenToWorldPoint(
        {static_cast<float>(facts.screenWidth / 2), static_cast<float>(facts.screenHeight / 2), 0});
    return {c.x, c.y};
}

LevelRow GameShootStage::LevelRowOf(int levelKey) {
    auto levels = qelto::Q::Module<MLevelModule>();
    if (!levels) {
        Log::Error("GameShootStage: no level module for level " + std::to_string(levelKey));
        return nullptr;
    }
    return levels->getGameDataByKey(levelKey);
}

PropRow GameShootStage::PropRowOf(int propKey) {
    return qelto::Q::RowData<PropRowData>(propKey);
}

std::shared_ptr<MWeaponData> GameShootStage::Weapon() {
    auto weapons = qelto::Q::Module<MWeaponModule>();
    auto data = weapons ? weapons->WeaponData() : nullptr;
    if (!data) Log::Error("GameShootStage: no current weapon");
    return data;
}

int GameShootStage::WeaponDamage() {
    auto data = Weapon();
    return data ? data->weaponDamage() : 0;
}

// A missing weapon or row gives 1, which changes nothing as a factor, whereas WeaponDamage falls
// back to 0.
float GameShootStage::HeadShotDamageRate() {
    auto data = Weapon();
    auto row = data ? data->row() : nullptr;
    return row ? row->headShotDamageRate : 1.0f;
}

// The done callback must be callable, since it is not checked. It gets a null instance when there
// is no load module, and then runs before this method returns.
void GameShootStage::RequestInstance(const std::string& path, InstanceFn done) {
    auto load = LoadModule();
    if (!load) {
        Log::Error("GameShootStage: no load module for " + path);
        done(path, nullptr);
        return;
    }
    // An instance arriving after the stage is gone goes back to its pool.
    std::weak_ptr<void> alive = _alive;
    void* self = this;
    load->GetInstance(path, [alive, self, done = std::move(done)](
                                const std::string& p, const qelto::QLoadModule::InstancePtr& instance,
                                const platform::Args&) {
        if (!alive.expired()) {
            // Comes before done, so sprites from an atlas already held are in place when the
            // controller receives the instance; the others follow when their atlas loads.
            if (instance) static_cast<GameShootStage*>(self)->BindSprites(*instance, p);
            done(p, instance);
        } else if (auto l = LoadModule(); l && instance) {
            l->RetrieveInstance(instance, true);
        }
    });
}

void GameShootStage::BindSprites(platform::GameObject& instance, const std::string& templatePath) {
    auto load = LoadModule();
    if (!load) return;
    for (auto* collector : instance.GetComponentsInChildren<qelto::QSpriteAtlasCollector>(true)) {
        // Only a collector naming exactly one atlas is bound; with none or several it is left as
        // it is.
        if (collector->spriteAtlas.size() != 1) continue;
        const std::string atlasPath =
            qelto::QPoolUIComponent::AtlasBundlePath(templatePath, collector->spriteAtlas.front());
        // Weak because the instance may be destroyed while its atlas is still loading.
        std::weak_ptr<qelto::QSpriteAtlasCollector> weakCollector =
            std::static_pointer_cast<qelto::QSpriteAtlasCollector>(collector->shared_from_this());
        if (auto held = _atlases.find(atlasPath); held != _atlases.end() && held->second) {
            collector->RecoverSprites(held->second);
            continue;
        }
        // The null entry marks the atlas as requested. If two collectors name the same unloaded
        // atlas, the first inserts the entry and gets true, the second finds it and gets false.
        // Both send a request, but only the first one's reference is kept.
        const bool first = _atlases.emplace(atlasPath, nullptr).second;
        std::weak_ptr<void> alive = _alive;
        load->GetAsset(atlasPath, [this, alive, first, weakCollector](
                                      const std::string& p, const std::shared_ptr<platform::Object>& asset,
                                      const platform::Args&) {
            auto atlas = std::dynamic_pointer_cast<platform::SpriteAtlas>(asset);
            // Must precede any use of _atlases, because the captured stage may no longer exist.
            // The reference just delivered is then given back here, as the destructor could not
            // know of it.
            if (alive.expired()) {
                if (auto l = LoadModule()) l->RetrieveAsset(p, false);
                return;
            }
            if (!atlas) {
                Log::Error("GameShootStage: the level atlas " + p +
                           " did not load; the level has no sprites");
            } else if (first) {
                _atlases[p] = atlas;
            }
            if (auto c = weakCollector.lock(); c && atlas) c->RecoverSprites(atlas);
            // Only the first request is held; the others were for collectors met while it was on its way.
            if (!first)
                if (auto l = LoadModule()) l->RetrieveAsset(p, false);
        });
    }
}

// Gives back the one reference held for each loaded atlas. Null entries are skipped: their replies
// find the token expired and return their own.
GameShootStage::~GameShootStage() {
    if (auto load = LoadModule())
        for (const auto& [path, atlas] : _atlases)
            if (atlas) load->RetrieveAsset(path, false);
}

void GameShootStage::GiveBack(const std::shared_ptr<platform::GameObject>& instance) {
    if (!instance) return;
    if (auto load = LoadModule()) {
        load->RetrieveInstance(instance, true);
    } else {
        Log::Warning("GameShootStage: no load module to give back " + instance->Name() + "; destroyed");
        platform::GameObject::Destroy(instance.get());
    }
}

std::shared_ptr<const EffectRowData> GameShootStage::EffectRow(int effectRow) {
    return qelto::Q::RowData<EffectRowData>(effectRow);
}

// Call this well ahead of TakeEffect, which hands out nothing until the asset is loaded. An
// unknown row is silently ignored.
void GameShootStage::PreloadEffect(int effectRow) {
    auto row = EffectRow(effectRow);
    auto load = LoadModule();
    if (!row || !load) return;
    load->PreLoadAsset(row->resPath, nullptr, 0);
}

std::shared_ptr<platform::GameObject> GameShootStage::TakeEffect(int effectRow) {
    auto row = EffectRow(effectRow);
    auto load = LoadModule();
    // Taken only once loaded: a pool asked too early would hand out nothing and count a request.
    if (!row || !load || !load->IsAssetLoaded(row->resPath)) return nullptr;
    return load->GetInstance(row->resPath);
}

float GameShootStage::EffectLastTime(int effectRow) {
    auto row = EffectRow(effectRow);
    return row ? row->lastTime : 0.0f;
}

void GameShootStage::PlayAudio(int audioId) {
    if (auto audio = qelto::Q::AudioModule())
        audio->Play(audioId);
    else
        Log::Warning("GameShootStage: no audio module for sound " + std::to_string(audioId));
}

void GameShootStage::CountPlay() {
    auto save = qelto::Q::ArchiveModule<MArchive>();
    if (!save) {
        Log::Error("GameShootStage: no save to count the play in");
        return;
    }
    save->SetAllPlayTimes(save->AllPlayTimes() + 1);
}

void GameShootStage::CloseHud() {
    // Null until the game's entry has set the type, hence the check before use.
    const platform::Type hud = GameScene::InLevelPanelType();
    auto ui = qelto::Q::UIModule();
    if (!hud || !ui) {
        Log::Error("GameShootStage: cannot close the in-level screen: " + TypeName(hud));
        return;
    }
    ui->ClosePanel(hud, false, nullptr, false);
}

void GameShootStage::OpenLevelEnd(const overMsg& msg) {
    const platform::Type end = GameScene::LevelEndPanelType();
    auto ui = qelto::Q::UIModule();
    if (!end || !ui) {
        Log::Error("GameShootStage: cannot open the level-end screen: " + TypeName(end));
        return;
    }
    // The message travels as the only element of the panel's argument list.
    ui->OpenPanel(end, false, nullptr, {msg});
}

}  // namespace archery
