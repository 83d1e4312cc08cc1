#pragma once
// The pause dialog over a running level: the basic clue, and resume (two buttons), restart and home.
#include <memory>
#include <optional>
#include <string>

#include "framework/ui/QView.h"
#include "game/screens/MPanel.h"
#include "game/screens/ScreenMessages.h"

namespace platform {
class Button;
class RichLabel;
class Text;
}  // namespace platform

namespace archery {

class MPausepanelView : public qelto::QView {
    QTYPE(MPausepanelView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Button> back_button;
    std::weak_ptr<platform::Text> cluetitle_text;
    std::weak_ptr<platform::RichLabel> clueMsg_richlabel;
    std::weak_ptr<platform::Button> backHome_button;
    std::weak_ptr<platform::Button> RestartGame_button;
    std::weak_ptr<platform::Button> continue_button;
    std::weak_ptr<platform::RichLabel> continue_richlabel;
};

class MPausePanel : public MPanel<MPausepanelView> {
    QTYPE(MPausePanel, MPanel<MPausepanelView>)
public:
    static constexpr const char* kTemplateFile = "pause_panel.prefab";

    MPausePanel();

    void DoStart() override;
    // Takes the PauseMsg of a non-empty argument array; without one the previous message stays.
    void Open(bool direct, const platform::Args& args) override;

    // Ends the pause; the button's name goes to the pause statistics.
    void Resume(const std::string& buttonName);
    void OnBack() { Resume("back"); }
    void OnContinue() { Resume("continue"); }
    // Abandons the attempt and goes home; its pending record is sent at the next level's start.
    void BackHome();
    // Abandons the attempt, sends its pending record as a loss, and opens this level's card.
    void RestartGame();

    std::optional<PauseMsg> msg;

private:
    void SendPause(const char* buttonName) const;
    void Unpause() const;
};

}  // namespace archery
