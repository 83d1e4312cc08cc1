/*
 * Builds the grid of level buttons and leads from a click to the level's card. At each opening the
 * panel takes the level rows from the level module, creates one MLevelChooseComp per row and
 * scrolls to the highest level reached. Each component picks its look once, in its constructor, by
 * comparing its index with that level, so a change of progress shows only after the list is
 * rebuilt. Closed destroys the components, and each one removes its click listener first.
 */
#include "game/screens/MLevelListPanel.h"

#include <string>

#include "framework/core/Q.h"
#include "framework/resources/QLoadModule.h"
#include "game/gameplay/GameMessages.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDefine.h"
#include "game/progression/MLevelModule.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/ScreenKit.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Sprite.h"

namespace archery {

QREGISTER(MLevelChooseCompView);
QREGISTER(MLevelChooseView);

void MLevelChooseCompView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("choose_item_button", choose_item_button);
    v("levelIndex_richlabel", levelIndex_richlabel);
    v("lock_image", lock_image);
}

void MLevelChooseView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("back_button", back_button);
    v("levelList_scrollrect", levelList_scrollrect);
    v("title_richlabel", title_richlabel);
    v("gotoLatest_button", gotoLatest_button);
}

// ---- one level's button ----

MLevelChooseComp::MLevelChooseComp(platform::Transform* parent, std::shared_ptr<const LevelRowData> levelData,
                                   std::shared_ptr<platform::SpriteAtlas> spriteAtlas, int highestLevel)
    : QPoolUIComponent(MDefine::levelListComp, parent),
      _levelData(std::move(levelData)),
      _spriteAtlas(std::move(spriteAtlas)) {
    MV = GetView<MLevelChooseCompView>();
    if (!MV || !_levelData) {
        platform::Log::Error("MLevelChooseComp: no widget view or no level row to show");
        return;
    }
    RecoverSprites(_spriteAtlas);
    const int index = _levelData->sortIndex;
    SetText(MV->levelIndex_richlabel, std::to_string(index));
    Show(MV->lock_image, false);
    Show(MV->levelIndex_richlabel, true);
    auto* button = W(MV->choose_item_button);
    // Added for each level at first. The locked case below takes it off again, so only open levels
    // keep a listener.
    if (button) _clickToken = button->onClick().AddListener([this] { StartGame(); });
    const char* sprite = kPassedSprite;
    // With a highest level of 12, button 11 gets the passed sprite, 12 the current one, and 13 the
    // locked one, with the lock in place of its number.
    if (index == highestLevel) {
        sprite = kCurrentSprite;
    } else if (index > highestLevel) {
        StopListening();
        sprite = kLockedSprite;
        Show(MV->lock_image, true);
        Show(MV->levelIndex_richlabel, false);
    }
    // If the button has no image or the atlas is no longer alive, the template's own sprite stays.
    if (auto* image =
            button && button->gameObject() ? button->gameObject()->GetComponent<platform::Image>() : nullptr)
        if (platform::Alive(_spriteAtlas)) image->SetSprite(_spriteAtlas->GetSprite(sprite));
}

void MLevelChooseComp::StopListening() {
    if (auto* button = MV ? W(MV->choose_item_button) : nullptr)
        button->onClick().RemoveListener(_clickToken);
    // Zero stands for no listener, which is what listening() tests.
    _clickToken = 0;
}

void MLevelChooseComp::DoDestroy() {
    // The listener captures this component, so it has to go before the base class gives up the
    // widget. Otherwise a click on a reused button could call a component that is gone.
    if (!isDestroyed()) StopListening();
    QPoolUIComponent::DoDestroy();
}

void MLevelChooseComp::StartGame() {
    PlayClick();
    if (!_levelData) return;
    // Copied before any screen closes. Closing the list destroys this component, so that call
    // comes last and no member is used after it.
    const int key = _levelData->key;
    CloseScreen<MHomePanel>();
    OpenScreen<MGameStartPanel>({GameStartMsg(key)});
    if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<MLevelListPanel>(true);
}

// ---- the list ----

MLevelListPanel::MLevelListPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

std::vector<std::shared_ptr<qelto::QBundle>> MLevelListPanel::PreLoadAsset(const platform::Args& args) {
    auto list = MPanel::PreLoadAsset(args);
    // CreatAllComps builds its buttons from this same template, so its bundle is asked for
    // together with the panel's own.
    if (auto loader = qelto::QLoadModule::Current())
        if (auto bundle = loader->GetBundle(MDefine::levelListComp)) list.push_back(bundle);
    return list;
}

void MLevelListPanel::DoStart() {
    MPanel::DoStart();
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    if (!MV) {
        platform::Log::Error("MLevelListPanel: the template has no MLevelChooseView");
        return;
    }
    BindClick(MV->back_button, [this] { Back(); });
    // The go-to-latest button moves the list without a click sound.
    BindClick(
        MV->gotoLatest_button, [this] { GotoLatestLevel(); }, false);
    SetKey(MV->title_richlabel, kTitleText);
}

void MLevelListPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    // Emptied first, so a missing level module gives an empty list and not the rows of an earlier
    // opening.
    _levelDatas.clear();
    if (auto levels = qelto::Q::Module<MLevelModule>()) _levelDatas = levels->levelRowDatas();
    CreatAllComps();
}

void MLevelListPanel::CreatAllComps() {
    _levelComps.clear();
    auto* scroll = MV ? W(MV->levelList_scrollrect) : nullptr;
    auto* content = scroll ? scroll->content() : nullptr;
    if (!content) {
        platform::Log::Error("MLevelListPanel: the level list has no scroll content");
        return;
    }
    const int count = static_cast<int>(_levelDatas.size());
    // Rounds up so that a part-filled last row counts: 23 levels give 27 / 5 = 5 rows and a height
    // of 1010, while no levels give 0.
    const int rows = (count + maxColumn - 1) / maxColumn;
    content->SetSizeDelta({0, static_cast<float>(rows * rowHeight)});
    // Without a save model only level 1 is open.
    const int highest = mArchive ? mArchive->HighestLevel() : 1;
    for (const auto& row : _levelDatas)
        _levelComps.push_back(std::make_shared<MLevelChooseComp>(content, row, spriteAtlas(), highest));
    GotoLatestLevel();
}

void MLevelListPanel::GotoLatestLevel() {
    auto* scroll = MV ? W(MV->levelList_scrollrect) : nullptr;
    auto* content = scroll ? scroll->content() : nullptr;
    if (!content || !mArchive) return;
    const int h = mArchive->HighestLevel();
    // Zero-based row of the level, for levels from 1 up. A multiple of five ends its row, hence
    // the subtraction: level 10 gives 2 - 1 = 1 and an offset of 202, level 11 gives 2 and 404.
    const int row = h / maxColumn - (h % maxColumn == 0 ? 1 : 0);
    content->SetAnchoredPosition({0, static_cast<float>(row * rowHeight)});
}

// The same move as the go-to-latest button makes, but with the click sound.
void MLevelListPanel::OnLocation() {
    PlayClick();
    GotoLatestLevel();
}

void MLevelListPanel::Back() {
    CloseScreen<MLevelListPanel>();
}

void MLevelListPanel::Closed() {
    // Components already destroyed are passed over, so none is destroyed twice.
    for (const auto& comp : _levelComps)
        if (comp && !comp->isDestroyed()) comp->DoDestroy();
    _levelComps.clear();
    MPanel::Closed();
}

}  // namespace archery
