#pragma once
// The how-to-shoot tip over the paused first level: three captions follow each other on real time (the game
// itself stands still at time scale 0), then the OK button shows; OK closes the tip and lets the game run.
#include <memory>

#include "game/screens/MPanel.h"

namespace platform {
class Button;
class RichLabel;
}  // namespace platform

namespace archery {

class MStudyPanelView : public qelto::QView {
    QTYPE(MStudyPanelView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::RichLabel> des_richlabel;
    std::weak_ptr<platform::Button> OK_button;
    std::weak_ptr<platform::RichLabel> OK_richlabel;
};

class MStudyPanel : public MPanel<MStudyPanelView> {
    QTYPE(MStudyPanel, MPanel<MStudyPanelView>)
public:
    static constexpr const char* kTemplateFile = "study_panel.prefab";
    static constexpr int kOKText = 160001;
    static constexpr int kTitleText = 160002;
    static constexpr int kFirstCaption = 30002;
    static constexpr int kSecondCaption = 30003;
    static constexpr int kThirdCaption = 30004;
    // Unscaled seconds after the opening at which the second and third captions, then the OK button, show.
    static constexpr float kSecondCaptionAt = 1.2f;
    static constexpr float kThirdCaptionAt = 2.7f;
    static constexpr float kOKAt = 4.0f;

    MStudyPanel();

    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override;

    void Select();

    bool startPlay = false;
    // Real seconds since the panel finished opening; kept across openings in one run.
    float startPlayTime = 0;
};

}  // namespace archery
