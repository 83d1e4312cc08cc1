#pragma once
// The level card before a level: title, goal, basic clue, scene map and damage advice. Its start button loads
// the level with a progress bar, then hands over to the in-level screen, for a choose-event level by way of
// the prop choice.
#include <functional>
#include <memory>
#include <optional>

#include "game/gameplay/GameMessages.h"
#include "game/screens/MPanel.h"

namespace platform {
class Button;
class Image;
class RichLabel;
class Text;
class Tween;
}  // namespace platform

namespace archery {

class MGameStartView : public qelto::QView {
    QTYPE(MGameStartView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Text> title_text;
    std::weak_ptr<platform::Image> map_image;
    std::weak_ptr<platform::Text> aimtitle_text;
    std::weak_ptr<platform::Text> cluetitle_text;
    std::weak_ptr<platform::RichLabel> clueMsg_richlabel;
    std::weak_ptr<platform::Text> tip_1_text;
    std::weak_ptr<platform::Text> tip_2_text;
    std::weak_ptr<platform::Text> nowdamage_1_text;
    std::weak_ptr<platform::Text> nowdamage_2_text;
    std::weak_ptr<platform::Image> levelLoad_bg_image;
    std::weak_ptr<platform::Image> levelLoad_image;
    std::weak_ptr<platform::Button> startgame_button;
    std::weak_ptr<platform::Text> startgame_text;
};

class MGameStartPanel : public MPanel<MGameStartView> {
    QTYPE(MGameStartPanel, MPanel<MGameStartView>)
public:
    static constexpr const char* kTemplateFile = "gamestart_panel.prefab";
    static constexpr int kTitleText = 10001;
    static constexpr int kClueTitleText = 10002;
    static constexpr int kRecommendText = 10004;
    static constexpr int kNowDamageText = 10005;
    static constexpr int kStartText = 10006;
    static constexpr const char* kEnoughColor = "90DD23";
    static constexpr const char* kWeakColor = "FF0900";
    // Unscaled seconds between the in-level screen and the prop choice.
    static constexpr float kChooseDelay = 2;

    MGameStartPanel();

    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const platform::Args& args) override;
    void Closed() override;

    void OnStartGame();
    // Run once when the level has loaded: straight into play, or into the prop choice.
    void closepanel();
    void SendChooseEvent();

    std::optional<GameStartMsg> gameMsg;
    LevelRow levelData;
    std::shared_ptr<ShootGameController> _controller;
    std::function<void()> _startGame;
    bool start = false;

private:
    void ShowIdle();
    std::shared_ptr<platform::Tween> _chooseOpen;
};

}  // namespace archery
