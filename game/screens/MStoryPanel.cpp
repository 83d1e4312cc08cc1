/*
 * Tells a chapter's story in three pages and then leads into the level. Open shows page 1, the
 * first Next page 2, and the second Next page 3 with the complete button in place of the next
 * button. Complete opens the level card and advances the saved chapter. The chapter is read from
 * the save at every step, so it must not change between Open and Complete, or the pages would mix
 * chapters.
 */
#include "game/screens/MStoryPanel.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "game/gameplay/GameMessages.h"
#include "game/progression/MArchive.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/ScreenKit.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"

namespace archery {

QREGISTER(MStoryPanelView);

void MStoryPanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("sky_image", sky_image);
    v("wall_image", wall_image);
    v("house_image", house_image);
    v("roof_image", roof_image);
    v("zhujue_image", zhujue_image);
    v("zhujue_richlabel", zhujue_richlabel);
    v("guide_image", guide_image);
    v("guide_richlabel", guide_richlabel);
    v("arrows_image", arrows_image);
    v("title_richlabel", title_richlabel);
    v("story_richlabel", story_richlabel);
    v("next_button", next_button);
    v("next_richlabel", next_richlabel);
    v("complete_button", complete_button);
    v("complete_richlabel", complete_richlabel);
}

namespace {

void SendFunnel(const char* name, int step) {
    if (auto statistics = qelto::Q::Module<MStatisticsModule>()) statistics->MSendFunnelData(name, step);
}

}  // namespace

MStoryPanel::MStoryPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

int MStoryPanel::Chapter() const {
    // Without a save the story plays as chapter 1.
    return mArchive ? mArchive->GuideChapter : 1;
}

void MStoryPanel::DoStart() {
    MPanel::DoStart();
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    if (!MV) {
        platform::Log::Error("MStoryPanel: the template has no MStoryPanelView");
        return;
    }
    // The click sound comes with the binding.
    BindClick(MV->next_button, [this] { Next(); });
    BindClick(MV->complete_button, [this] { Complete(); });
    SetKey(MV->next_richlabel, kButtonText);
    SetKey(MV->complete_richlabel, kButtonText);
    SetKey(MV->title_richlabel, kTitleText);
}

void MStoryPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    // Each opening starts again at the first page, wherever the last one was left.
    panelState = 1;
    if (!MV) return;
    Show(MV->complete_button, false);
    Show(MV->next_button, true);
    Show(MV->arrows_image, false);
    // For chapter 4 the backdrop below is 3, and for chapter 1 it is max(1, 0) = 1.
    const int ch = Chapter();
    // The first page still stands in the previous chapter's scene (the first chapter in its own).
    ShowBackdrop(std::max(1, ch - 1));
    ShowPage(1, ch);
}

void MStoryPanel::Next() {
    if (!MV) return;
    const int ch = Chapter();
    // The first Next moves the scene on to this chapter, and the second sets the same pictures
    // again.
    ShowBackdrop(ch);
    if (panelState == 1) {
        panelState = 2;
        ShowPage(2, ch);
        if (ch == 1) SendFunnel("story1", 2);
    } else {
        // panelState stays 2 here. The next button is hidden, so the complete button is the way
        // on.
        Show(MV->complete_button, true);
        Show(MV->next_button, false);
        ShowPage(3, ch);
        Show(MV->arrows_image, ch == 1);
        if (ch == 1) SendFunnel("story2", 3);
    }
}

void MStoryPanel::Complete() {
    // Has to come before GuideChapter is raised below, since the test would then see chapter 2 and
    // the last step of the first story would go unreported.
    if (Chapter() == 1) SendFunnel("story3", 4);
    if (!mArchive) {
        platform::Log::Error("MStoryPanel: no save to move to the next chapter");
        CloseScreen<MStoryPanel>();
        return;
    }
    // The first level's key stands in when there is no level module to ask.
    int key = MLevelModule::kFirstLevelKey;
    if (auto levels = qelto::Q::Module<MLevelModule>()) key = levels->getGameKey(mArchive->CurrentStage());
    OpenScreen<MGameStartPanel>({GameStartMsg(key)});
    mArchive->GuideChapter += 1;
    CloseScreen<MStoryPanel>();
}

void MStoryPanel::ShowBackdrop(int chapter) {
    const std::string n = std::to_string(chapter);
    // All four layers take the same number: chapter 2 uses "bg_wall_2", "bg_vision_2", "bg_qiao_2"
    // and "bg_sky_2".
    auto set = [&](const std::weak_ptr<platform::Image>& w, const char* prefix) {
        if (auto* image = W(w)) image->SetSprite(GetSprite(prefix + n));
    };
    set(MV->wall_image, "bg_wall_");
    set(MV->house_image, "bg_vision_");
    set(MV->roof_image, "bg_qiao_");
    set(MV->sky_image, "bg_sky_");
}

void MStoryPanel::ShowPage(int page, int chapter) {
    // Each page has a block of 100 keys: page 1 of chapter 2 gives 2, page 3 gives 202. Chapter
    // 101 on page 1 would fall on the key of chapter 1 on page 2.
    const int offset = 100 * (page - 1) + chapter;
    SetKey(MV->story_richlabel, kStoryText + offset);
    SetKey(MV->zhujue_richlabel, kMainLineText + offset);
    SetKey(MV->guide_richlabel, kSecondLineText + offset);
    // The page comes first: page 3 of chapter 2 ends in "3_2".
    const std::string suffix = std::to_string(page) + "_" + std::to_string(chapter);
    for (auto [w, prefix] :
         {std::pair{&MV->zhujue_image, kMainSprite}, std::pair{&MV->guide_image, kSecondSprite}}) {
        auto* image = W(*w);
        if (!image) continue;
        image->SetSprite(GetSprite(prefix + suffix));
        // Follows SetSprite because the native size is that of the sprite now set, and the figures
        // can differ in size from page to page.
        image->SetNativeSize();
    }
}

}  // namespace archery
