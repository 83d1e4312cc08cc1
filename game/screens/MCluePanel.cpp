/*
 * Shows one level's clue in a popup and, when the message carries a controller, ends that
 * controller's pause on OK. DoStart binds the button and writes the fixed captions, and Open
 * stores the message and writes the clue from it. OnOk later reads the stored message to find what
 * to resume.
 */
#include "game/screens/MCluePanel.h"

#include "game/gameplay/ShootGameController.h"
#include "game/screens/ScreenWidgets.h"
#include "platform/ui/Graphic.h"

namespace archery {

QREGISTER(MCluePanelView);

namespace {
using namespace widgets;
constexpr int kTitle = 140001, kOk = 140002;
}  // namespace

void MCluePanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("cluetitle_text", cluetitle_text);
    v("clueMsg_richlabel", clueMsg_richlabel);
    v("ok_button", ok_button);
    v("ok_richlabel", ok_richlabel);
}

MCluePanel::MCluePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MCluePanel::DoStart() {
    MPanel::DoStart();
    if (!MV) {
        platform::Log::Error("MCluePanel: the template has no MCluePanelView; the popup stays empty");
        return;
    }
    Bind(MV->ok_button, SharedAs<MCluePanel>(), &MCluePanel::OnOk);
    SetKey(MV->cluetitle_text, kTitle);
    SetKey(MV->ok_richlabel, kOk);
}

void MCluePanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    // An empty argument array skips this block, so the text below comes from the message kept
    // earlier, or is blank when there is none. The pointer form of any_cast gives null on another
    // type instead of throwing, which leads to the reset.
    if (!args.empty()) {
        const auto* clue = std::any_cast<ClueMsg>(&args[0]);
        if (!clue || !clue->levelRowData) {
            platform::Log::Error(
                "MCluePanel: opened without a clue message naming a level; the clue stays empty");
            msg.reset();
        } else {
            msg = *clue;
        }
    }
    if (MV)
        SetText(MV->clueMsg_richlabel,
                msg ? qelto::QTools::GetLanguageText(msg->levelRowData->clueMsgPlus) : "");
}

void MCluePanel::OnOk() {
    PlayClick();
    CloseScreen<MCluePanel>();
    // From the level-end screen there is no level to resume: the time scale stays as it is.
    if (msg && msg->_controller) msg->_controller->PauseGame(false, nullptr);
}

}  // namespace archery
