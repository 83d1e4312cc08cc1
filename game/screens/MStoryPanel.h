#pragma once
// The story screen: the current chapter (the save's GuideChapter) told in three pages, the scholar and his
// companion each with a line over the chapter's backdrop. The first page stands in the previous chapter's
// scene; "next" moves into the chapter's own. Completing the chapter opens the level card of the current
// level and moves the save to the next chapter, so the first chapter is shown only until it is read.
#include <memory>
#include <string>

#include "game/screens/MPanel.h"

namespace platform {
class Button;
class Image;
class RichLabel;
}  // namespace platform

namespace archery {

class MArchive;

class MStoryPanelView : public qelto::QView {
    QTYPE(MStoryPanelView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Image> sky_image;
    std::weak_ptr<platform::Image> wall_image;
    std::weak_ptr<platform::Image> house_image;
    std::weak_ptr<platform::Image> roof_image;
    std::weak_ptr<platform::Image> zhujue_image;
    std::weak_ptr<platform::RichLabel> zhujue_richlabel;
    std::weak_ptr<platform::Image> guide_image;
    std::weak_ptr<platform::RichLabel> guide_richlabel;
    std::weak_ptr<platform::Image> arrows_image;
    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::RichLabel> story_richlabel;
    std::weak_ptr<platform::Button> next_button;
    std::weak_ptr<platform::RichLabel> next_richlabel;
    std::weak_ptr<platform::Button> complete_button;
    std::weak_ptr<platform::RichLabel> complete_richlabel;
};

class MStoryPanel : public MPanel<MStoryPanelView> {
    QTYPE(MStoryPanel, MPanel<MStoryPanelView>)
public:
    static constexpr const char* kTemplateFile = "story_panel.prefab";
    static constexpr int kButtonText = 150001;
    static constexpr int kTitleText = 150002;
    // Page n's texts are the key for page 1 plus 100 × (n − 1), plus the chapter.
    static constexpr int kStoryText = 1500300;
    static constexpr int kMainLineText = 1500600;
    static constexpr int kSecondLineText = 1500900;
    static constexpr const char* kMainSprite = "role_baiyishuSheng";
    static constexpr const char* kSecondSprite = "role_cikexintiao";

    MStoryPanel();

    void DoStart() override;
    void Open(bool direct, const platform::Args& args) override;

    // ---- button handlers ----
    void Next();
    void Complete();

    // The page shown, 1 or 2; the third page is shown with 2 kept.
    int panelState = 1;
    std::shared_ptr<MArchive> mArchive;

private:
    int Chapter() const;
    // The four backdrop layers of that chapter's scene.
    void ShowBackdrop(int chapter);
    // The texts and characters of page 1 to 3 of the chapter.
    void ShowPage(int page, int chapter);
};

}  // namespace archery
