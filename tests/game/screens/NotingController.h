#pragma once
// The shooting controller the screens talk to, over a stand-in of the scene side: it notes the calls the
// screens make and then does what the controller does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/resources/QLoadModule.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/ShootGameController.h"
#include "game/progression/MLevelModule.h"
#include "platform/core/GameObject.h"

namespace screens_test {

using namespace archery;

// The scene side of the controller: rows from the sheets, instances from the load module.
class ScreenStage : public IShootStage {
public:
    std::shared_ptr<platform::GameObject> follow = platform::GameObject::Create("Follow");
    platform::Transform* AimTarget() override { return follow->transform(); }
    platform::Vector3 FirstPos() override { return {0, 0, -5}; }
    void ScreenPosChange(platform::Vector2, float, std::function<void()> cb, float) override {
        if (cb) cb();
    }
    platform::Vector2 ScreenCentreWorld() override { return {0, 0}; }
    LevelRow LevelRowOf(int key) override {
        auto levels = qelto::Q::Module<MLevelModule>();
        return levels ? levels->getGameDataByKey(key) : nullptr;
    }
    PropRow PropRowOf(int key) override { return qelto::Q::RowData<PropRowData>(key); }
    int WeaponDamage() override { return 100; }
    float HeadShotDamageRate() override { return 2; }
    // The shipped levels are not the screens' affair: every level path gives a bare level object, delivered
    // through the load module by a small template written for the test at that path.
    void RequestInstance(const std::string& path, InstanceFn done) override {
        qelto::QLoadModule::Current()->GetInstance(
            path, [done](const std::string& p, const std::shared_ptr<platform::GameObject>& go,
                         const platform::Args&) {
                if (go && !go->GetComponent<Level>()) go->AddComponent<Level>();
                done(p, go);
            });
    }
    void GiveBack(const std::shared_ptr<platform::GameObject>& go) override {
        qelto::QLoadModule::Current()->RetrieveInstance(go, true);
    }
    void PreloadEffect(int) override {}
    std::shared_ptr<platform::GameObject> TakeEffect(int) override { return nullptr; }
    float EffectLastTime(int) override { return 0.1f; }
    void PlayAudio(int) override {}
    void CountPlay() override {}
    void CloseHud() override {}
    void OpenLevelEnd(const overMsg&) override {}
};

// Notes the screen-facing calls, then does what the controller does. Pausing, resuming and cutting short go
// to a list of their own: the in-level screen pauses by itself for the first play's tip, and that is not the
// level's hand-over.
class NotingController : public ShootGameController {
    QTYPE(NotingController, ShootGameController)
public:
    using ShootGameController::ShootGameController;
    void LoadGame(int levelKey) override {
        calls.push_back("LoadGame " + std::to_string(levelKey));
        ShootGameController::LoadGame(levelKey);
    }
    void StartGame() override {
        calls.push_back("StartGame");
        ShootGameController::StartGame();
    }
    void SpecialStartGame() override {
        calls.push_back("SpecialStartGame");
        ShootGameController::SpecialStartGame();
    }
    void PauseGame(bool isPause, const std::function<void()>& action) override {
        pauseCalls.push_back(isPause ? "pause" : "resume");
        ShootGameController::PauseGame(isPause, action);
    }
    void CutDownGame() override {
        pauseCalls.push_back("cut");
        ShootGameController::CutDownGame();
    }
    std::vector<std::string> calls;
    std::vector<std::string> pauseCalls;
};

}  // namespace screens_test
