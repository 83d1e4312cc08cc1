#pragma once
// The developer's overlay: a frame-rate caption and a button that switches the game between Chinese and
// English and restarts it, so every screen is built again in the other language. Nothing in the game opens
// it: a developer run toggles it with a key (MUIModule).
#include <memory>

#include "framework/ui/QPanel.h"
#include "framework/ui/QView.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace archery {

class GamingView : public qelto::QView {
    QTYPE(GamingView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Text> fps_text;
    std::weak_ptr<platform::Button> change_button;
    std::weak_ptr<platform::Text> change_btn_text;
    // Laid out on the template, not wired.
    std::weak_ptr<platform::Button> top_button;
    std::weak_ptr<platform::Button> left_button;
    std::weak_ptr<platform::Button> right_button;
    std::weak_ptr<platform::Button> down_button;
};

class MGamingPanel : public qelto::QPanel {
    QTYPE(MGamingPanel, qelto::QPanel)
public:
    static constexpr const char* kTemplatePath = "uiproject/assets/qbundles/qpanels/gaming_panel.prefab";
    // Own rows: the level card's 10001 and 10002 ("Level {0}", "Clue") would read wrong here.
    static constexpr int kFpsText = 290001;
    static constexpr int kChangeText = 290002;

    MGamingPanel();

    void DoStart() override;
    void Open(bool direct, const platform::Args& args) override;
    void DoGui() override;

    // Chinese becomes English, any other language Chinese; then a restart that saves first.
    void ChangeLanguage();

    std::shared_ptr<GamingView> MV;
};

}  // namespace archery
