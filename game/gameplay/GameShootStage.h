#pragma once
// The shooting controller's stage in the running game: the game scene's aim target and camera, the level,
// prop and weapon rows, the load module's instances and pools, the audio module, the save's play count and
// the two screens the controller calls, found through the UI module by the types GameScene holds.
#include <map>
#include <memory>
#include <string>

#include "game/gameplay/ShootGameController.h"
#include "game/sheets/Sheets.h"

namespace platform {
class SpriteAtlas;
}  // namespace platform

namespace archery {

class GameScene;
class GameCamera;
class MWeaponData;

class GameShootStage : public IShootStage {
public:
    explicit GameShootStage(const std::shared_ptr<GameScene>& scene);
    ~GameShootStage() override;

    // What GameScene::ShootControllerMaker() is set to: a ShootGameController over a stage of that scene.
    static std::shared_ptr<qelto::QLogic> MakeController(const std::shared_ptr<GameScene>& scene);

    platform::Transform* AimTarget() override;
    platform::Vector3 FirstPos() override;
    void ScreenPosChange(platform::Vector2 pos, float distance, std::function<void()> callBack,
                         float delayTime) override;
    platform::Vector2 ScreenCentreWorld() override;

    LevelRow LevelRowOf(int levelKey) override;
    PropRow PropRowOf(int propKey) override;
    int WeaponDamage() override;
    float HeadShotDamageRate() override;

    void RequestInstance(const std::string& path, InstanceFn done) override;
    void GiveBack(const std::shared_ptr<platform::GameObject>& instance) override;
    void PreloadEffect(int effectRow) override;
    std::shared_ptr<platform::GameObject> TakeEffect(int effectRow) override;
    float EffectLastTime(int effectRow) override;

    void PlayAudio(int audioId) override;
    void CountPlay() override;
    void CloseHud() override;
    void OpenLevelEnd(const overMsg& msg) override;

private:
    GameCamera* Camera();
    std::shared_ptr<const EffectRowData> EffectRow(int effectRow);
    std::shared_ptr<MWeaponData> Weapon();
    // Binds a level instance's sprites from the atlases its collectors name: at once from an atlas the stage
    // holds, else when the load module delivers it (the level lists it as a dependency, so it is near).
    void BindSprites(platform::GameObject& instance, const std::string& templatePath);

    std::weak_ptr<GameScene> _scene;
    // Watched by the instance requests still out when the stage goes.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    // Atlases asked for, by bundle asset path, kept until the stage goes (levels share them); null while on
    // their way.
    std::map<std::string, std::shared_ptr<platform::SpriteAtlas>> _atlases;
};

}  // namespace archery
