/*
 * Shows the card for one level, loads that level on request and passes it to the in-level screen.
 * Open resolves the level row and the scene's controller and stores the matching handover in
 * _startGame. A click on the start button asks the controller to load and raises start; while that
 * flag is up, DoUpdate polls the bundle, fills the bar and finally runs the handover. Closing the
 * panel drops the stored handover, so each opening has to choose it again.
 */
#include "game/screens/MGameStartPanel.h"

#include <string>
#include <utility>

#include "framework/core/Q.h"
#include "framework/resources/QLoadModule.h"
#include "framework/resources/QSceneModule.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/ShootGameController.h"
#include "game/progression/MArchive.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/ProgressRecords.h"
#include "game/screens/MChoosePanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/ScreenKit.h"
#include "platform/anim/Tween.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"

namespace archery {

QREGISTER(MGameStartView);

void MGameStartView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("title_text", title_text);
    v("map_image", map_image);
    v("aimtitle_text", aimtitle_text);
    v("cluetitle_text", cluetitle_text);
    v("clueMsg_richlabel", clueMsg_richlabel);
    v("tip_1_text", tip_1_text);
    v("tip_2_text", tip_2_text);
    v("nowdamage_1_text", nowdamage_1_text);
    v("nowdamage_2_text", nowdamage_2_text);
    v("levelLoad_bg_image", levelLoad_bg_image);
    v("levelLoad_image", levelLoad_image);
    v("startgame_button", startgame_button);
    v("startgame_text", startgame_text);
}

namespace {

// A row is sent when the save's highest level equals highestLevel and that level's record has no
// plays. With highest level 2 and playTimes 0, "level2_entry" goes out with step 10.
struct EntryFunnel {
    int highestLevel;
    const char* name;
    int step;
};
// The first three levels' entry steps, sent only for a level never played.
constexpr EntryFunnel kEntryFunnels[] = {
    {1, "level1_entry", 5}, {2, "level2_entry", 10}, {3, "level3_entry", 20}};

}  // namespace

MGameStartPanel::MGameStartPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

// Sets the labels that are the same for every level; Open fills in the rest. Without a view
// nothing is bound, and Open and DoUpdate check MV again for that case.
void MGameStartPanel::DoStart() {
    MPanel::DoStart();
    MV = GetView<MGameStartView>();
    if (!MV) {
        platform::Log::Error("MGameStartPanel: the template has no MGameStartView");
        return;
    }
    SetKey(MV->cluetitle_text, kClueTitleText);
    SetKey(MV->tip_1_text, kRecommendText);
    SetKey(MV->nowdamage_1_text, kNowDamageText);
    SetKey(MV->startgame_text, kStartText);
    BindClick(MV->startgame_button, [this] { OnStartGame(); });
}

void MGameStartPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    // Clears a load still pending from an earlier opening, so DoUpdate can't hand over before a
    // new click.
    start = false;
    auto levels = qelto::Q::Module<MLevelModule>();
    auto save = qelto::Q::ArchiveModule<MArchive>();
    // Without arguments the level from the previous opening stays in place. On a first opening
    // there is none, and the card stops at the error further down.
    if (!args.empty()) {
        // The pointer form of any_cast gives null for a wrong type instead of throwing, which
        // leads to the first-level fallback.
        if (const auto* msg = std::any_cast<GameStartMsg>(&args[0])) {
            gameMsg = *msg;
        } else {
            platform::Log::Error("MGameStartPanel: opened without a GameStartMsg; the first level is shown");
            gameMsg = GameStartMsg(MLevelModule::kFirstLevelKey);
        }
        levelData = levels ? levels->getGameDataByKey(gameMsg->GameKey) : nullptr;
        if (!levelData) {
            platform::Log::Warning("MGameStartPanel: no level " + std::to_string(gameMsg->GameKey) +
                                   "; the first level is shown");
            levelData = levels ? levels->getGameDataByKey(MLevelModule::kFirstLevelKey) : nullptr;
            // Keeps the saved stage in step with the first level that replaces the unknown one.
            if (save) save->SetCurrentStage(1);
        }
    }
    if (!MV) return;
    ShowIdle();
    if (!levelData) {
        platform::Log::Error("MGameStartPanel: no level to show");
        return;
    }
    if (auto map = qelto::Q::RowData<ScenemapRowData>(levelData->sceneMap); map && !map->resPath.empty())
        if (auto* image = W(MV->map_image)) image->SetSprite(GetSprite(map->resPath));
    SetKey(MV->title_text, kTitleText, {levelData->sortIndex});
    SetKey(MV->aimtitle_text, levelData->title);
    SetKey(MV->clueMsg_richlabel, levelData->clueMsg);
    SetText(MV->tip_2_text, changeNumFormat(levelData->recommendDamage));
    // Stays 0 when there is no weapon data, so the card still shows a figure.
    int damage = 0;
    if (auto weapons = qelto::Q::Module<MWeaponModule>(); weapons && weapons->WeaponData())
        damage = weapons->WeaponData()->weaponDamage();
    // Reaching the advice exactly counts as enough: with 50 recommended, 50 gets kEnoughColor and
    // 49 gets kWeakColor.
    SetText(MV->nowdamage_2_text, std::string("<color=#") +
                                      (damage < levelData->recommendDamage ? kWeakColor : kEnoughColor) +
                                      ">" + changeNumFormat(damage) + "</color>");
    // Reset first, so a failed lookup leaves null rather than the controller of an earlier scene.
    // The card is still shown then, but OnStartGame refuses to start.
    _controller = nullptr;
    if (auto scenes = qelto::Q::Module<qelto::QSceneModule>())
        if (auto scene = std::dynamic_pointer_cast<GameScene>(scenes->currentScene()))
            _controller = scene->GameControllerAs<ShootGameController>();
    if (!_controller) platform::Log::Error("MGameStartPanel: the current scene has no shooting controller");
    if (levelData->chooseEvent == 1)
        _startGame = [this] { SendChooseEvent(); };
    else
        _startGame = [this] { closepanel(); };
}

// Puts the card in its state before loading, both on opening and after a failed load. Callers must
// have checked MV, which is dereferenced here.
void MGameStartPanel::ShowIdle() {
    Show(MV->startgame_button, true);
    Show(MV->levelLoad_bg_image, false);
    if (auto* fill = W(MV->levelLoad_image)) fill->SetFillAmount(0);
}

void MGameStartPanel::OnStartGame() {
    // A further click during loading is ignored silently; only a missing level or controller is
    // logged.
    if (!levelData || !_controller || start) {
        if (!start) platform::Log::Error("MGameStartPanel: nothing to start (no level or no controller)");
        return;
    }
    auto save = qelto::Q::ArchiveModule<MArchive>();
    auto levels = qelto::Q::Module<MLevelModule>();
    auto stats = qelto::Q::Module<MStatisticsModule>();
    if (save && levels && stats)
        for (const auto& f : kEntryFunnels) {
            if (save->HighestLevel() != f.highestLevel) continue;
            auto record = levels->GetLevelData(f.highestLevel);
            if (record && record->playTimes == 0) stats->MSendFunnelData(f.name, f.step);
        }
    Show(MV->startgame_button, false);
    Show(MV->levelLoad_bg_image, true);
    // The load is requested before start goes up, so DoUpdate polls only for a level that has been
    // asked for.
    _controller->LoadGame(levelData->key);
    start = true;
}

void MGameStartPanel::DoUpdate() {
    MPanel::DoUpdate();
    if (!start || !MV || !levelData) return;
    auto loader = qelto::QLoadModule::Current();
    auto bundle = loader ? loader->GetBundle(levelData->path) : nullptr;
    // No loader or no bundle counts as finished; the LevelEntity check below then decides whether
    // play can begin.
    const float progress = bundle ? bundle->progress() : 1.0f;
    if (auto* fill = W(MV->levelLoad_image)) fill->SetFillAmount(progress);
    if (progress < 1) return;
    // Lowered before either outcome: the handover runs once per load, and after a failure the
    // button works again, since OnStartGame refuses while start is set.
    start = false;
    // A failed bundle also reports 1: only a level handed to the controller may start.
    if (!_controller || !_controller->LevelEntity) {
        platform::Log::Error("MGameStartPanel: level " + std::to_string(levelData->key) + " did not load (" +
                             levelData->path + ")");
        ShowIdle();
        return;
    }
    // Runs a copy, because the handover closes this panel and Closed empties _startGame, which
    // could otherwise destroy the function while it is executing.
    if (auto run = _startGame) run();
}

// Handover for a level without a prop choice. The in-level screen is opened before the controller
// starts the game.
void MGameStartPanel::closepanel() {
    OpenScreen<MGamePanel>({levelData});
    CloseScreen<MGameStartPanel>();
    if (_controller) _controller->StartGame();
}

// Handover for a choose-event level. The controller gets SpecialStartGame in place of StartGame,
// and before the in-level screen opens.
void MGameStartPanel::SendChooseEvent() {
    if (_controller) _controller->SpecialStartGame();
    OpenScreen<MGamePanel>({levelData});
    CloseScreen<MGameStartPanel>();
    ChooseMsg msg(levelData, _controller);
    // The message is captured by value, so the delayed call needs nothing from this panel, which
    // has been told to close by then.
    _chooseOpen = platform::Tweens::Delayed(
        kChooseDelay, [msg] { OpenScreen<MChoosePanel>({msg}); }, true);
}

void MGameStartPanel::Closed() {
    _startGame = nullptr;
    MPanel::Closed();
}

}  // namespace archery
