#pragma once
// The level list: every level of the player's level variant as a numbered button in a grid of five columns,
// passed levels green, the highest level reached yellow, later ones locked. A click on an open level leads
// to its level card. The buttons are pooled widgets, built at each opening and given back at each closing.
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/QPoolUIComponent.h"
#include "game/screens/MPanel.h"
#include "game/sheets/Sheets.h"
#include "platform/ui/UIEvent.h"

namespace platform {
class Button;
class Image;
class RichLabel;
class ScrollRect;
class SpriteAtlas;
}  // namespace platform

namespace archery {

class MArchive;

class MLevelChooseCompView : public qelto::QView {
    QTYPE(MLevelChooseCompView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Button> choose_item_button;
    std::weak_ptr<platform::RichLabel> levelIndex_richlabel;
    std::weak_ptr<platform::Image> lock_image;
};

// One level's button.
class MLevelChooseComp : public qelto::QPoolUIComponent {
    QTYPE(MLevelChooseComp, qelto::QPoolUIComponent)
public:
    static constexpr const char* kPassedSprite = "btn_greenS";
    static constexpr const char* kCurrentSprite = "btn_yellowS";
    static constexpr const char* kLockedSprite = "icon_brown";

    // Shows the row against the highest level reached; the atlas is the list panel's.
    MLevelChooseComp(platform::Transform* parent, std::shared_ptr<const LevelRowData> levelData,
                     std::shared_ptr<platform::SpriteAtlas> spriteAtlas, int highestLevel);

    void DoDestroy() override;
    void StartGame();

    std::shared_ptr<MLevelChooseCompView> MV;
    const std::shared_ptr<const LevelRowData>& levelData() const { return _levelData; }
    bool listening() const { return _clickToken != 0; }

private:
    void StopListening();

    std::shared_ptr<const LevelRowData> _levelData;
    std::shared_ptr<platform::SpriteAtlas> _spriteAtlas;
    platform::UIEvent<>::Token _clickToken = 0;
};

class MLevelChooseView : public qelto::QView {
    QTYPE(MLevelChooseView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Button> back_button;
    std::weak_ptr<platform::ScrollRect> levelList_scrollrect;
    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::Button> gotoLatest_button;
};

class MLevelListPanel : public MPanel<MLevelChooseView> {
    QTYPE(MLevelListPanel, MPanel<MLevelChooseView>)
public:
    static constexpr const char* kTemplateFile = "levelchoose_panel.prefab";
    static constexpr int kTitleText = 200001;

    MLevelListPanel();

    void DoStart() override;
    void Open(bool direct, const platform::Args& args) override;
    void Closed() override;
    std::vector<std::shared_ptr<qelto::QBundle>> PreLoadAsset(const platform::Args& args) override;

    void CreatAllComps();
    // Brings the row of the highest level reached to the top of the list.
    void GotoLatestLevel();

    // ---- button handlers ----
    void Back();
    void OnLocation();

    std::shared_ptr<MArchive> mArchive;
    std::vector<std::shared_ptr<const LevelRowData>> _levelDatas;
    std::vector<std::shared_ptr<MLevelChooseComp>> _levelComps;
    int maxColumn = 5;
    int rowHeight = 202;
};

}  // namespace archery
