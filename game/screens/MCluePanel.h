#pragma once
// The clue popup: a level's extra clue. Opened by the in-level HUD (with the controller, whose pause the OK
// button ends) and by the level-end screen (without one).
#include <memory>
#include <optional>

#include "framework/ui/QView.h"
#include "game/screens/MPanel.h"
#include "game/screens/ScreenMessages.h"

namespace platform {
class Button;
class RichLabel;
class Text;
}  // namespace platform

namespace archery {

class MCluePanelView : public qelto::QView {
    QTYPE(MCluePanelView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Text> cluetitle_text;
    std::weak_ptr<platform::RichLabel> clueMsg_richlabel;
    std::weak_ptr<platform::Button> ok_button;
    std::weak_ptr<platform::RichLabel> ok_richlabel;
};

class MCluePanel : public MPanel<MCluePanelView> {
    QTYPE(MCluePanel, MPanel<MCluePanelView>)
public:
    static constexpr const char* kTemplateFile = "clue_panel.prefab";

    MCluePanel();

    void DoStart() override;
    // Takes the ClueMsg of a non-empty argument array; without one the previous message stays.
    void Open(bool direct, const platform::Args& args) override;
    void OnOk();

    std::optional<ClueMsg> msg;
};

}  // namespace archery
