/*
 * Leads out of a paused level in three ways: resume, home and restart. Open stores the message
 * that names the level and its controller, and the button handlers read it later, so each checks
 * for it first. Every way out reports the button's name to the statistics, lifts the pause and
 * closes the dialog. Home and restart also cut the running game down and close the game panel
 * before another screen opens.
 */
#include "game/screens/MPausePanel.h"

#include "game/gameplay/ShootGameController.h"
#include "game/progression/MArchive.h"
#include "game/progression/MStatisticsModule.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/ScreenWidgets.h"
#include "platform/ui/Graphic.h"

namespace archery {

QREGISTER(MPausepanelView);

namespace {
using namespace widgets;
constexpr int kClueTitle = 10002, kContinue = 60001;
}  // namespace

void MPausepanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("back_button", back_button);
    v("cluetitle_text", cluetitle_text);
    v("clueMsg_richlabel", clueMsg_richlabel);
    v("backHome_button", backHome_button);
    v("RestartGame_button", RestartGame_button);
    v("continue_button", continue_button);
    v("continue_richlabel", continue_richlabel);
}

MPausePanel::MPausePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MPausePanel::DoStart() {
    MPanel::DoStart();
    if (!MV) {
        platform::Log::Error("MPausePanel: the template has no MPausepanelView; the dialog stays empty");
        return;
    }
    auto self = SharedAs<MPausePanel>();
    Bind(MV->backHome_button, self, &MPausePanel::BackHome);
    Bind(MV->back_button, self, &MPausePanel::OnBack);
    Bind(MV->continue_button, self, &MPausePanel::OnContinue);
    Bind(MV->RestartGame_button, self, &MPausePanel::RestartGame);
    SetKey(MV->cluetitle_text, kClueTitle);
    SetKey(MV->continue_richlabel, kContinue);
}

void MPausePanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    if (!args.empty()) {
        // The pointer form of any_cast gives null on a wrong type instead of throwing, so a
        // foreign argument and a message without a level end in the same branch. Code further down
        // reads msg->levelRowData unchecked and relies on this test.
        const auto* pause = std::any_cast<PauseMsg>(&args[0]);
        if (!pause || !pause->levelRowData) {
            platform::Log::Error(
                "MPausePanel: opened without a pause message naming a level; its buttons only close it");
            msg.reset();
        } else {
            msg = *pause;
        }
    }
    // Without a message the clue is set to empty text, so no clue of an earlier level stays on
    // show.
    if (MV)
        SetText(MV->clueMsg_richlabel, msg ? qelto::QTools::GetLanguageText(msg->levelRowData->clueMsg) : "");
}

void MPausePanel::Resume(const std::string& buttonName) {
    PlayClick();
    SendPause(buttonName.c_str());
    Unpause();
    CloseScreen<MPausePanel>();
}

void MPausePanel::BackHome() {
    PlayClick();
    SendPause("main");
    if (msg && msg->controller) msg->controller->CutDownGame();
    Unpause();
    CloseScreen<MGamePanel>();
    CloseScreen<MPausePanel>();
    OpenScreen<MHomePanel>();
}

void MPausePanel::RestartGame() {
    PlayClick();
    SendPause("restart");
    auto archive = qelto::Q::ArchiveModule<MArchive>();
    // The record is marked as a loss before it is sent. Saving null then clears it, so the next
    // level's start finds nothing pending and the attempt isn't reported twice.
    if (auto record = archive ? archive->GetLevelMessageFromJsonUtility() : nullptr) {
        record->winLose = 0;
        if (auto stats = qelto::Q::Module<MStatisticsModule>()) stats->MSendEventData(*record);
        archive->SaveLevelMessageFromJsonUtility(nullptr);
    }
    Unpause();
    if (msg && msg->controller) msg->controller->CutDownGame();
    CloseScreen<MPausePanel>();
    CloseScreen<MGamePanel>();
    if (msg)
        OpenScreen<MGameStartPanel>({GameStartMsg(msg->levelRowData->key)});
    else
        platform::Log::Error("MPausePanel: restart with no pause message; no level card to open");
}

void MPausePanel::SendPause(const char* buttonName) const {
    if (auto stats = qelto::Q::Module<MStatisticsModule>()) stats->MSendPauseData(buttonName);
}

// Does nothing without a message or a controller, so the handlers can call it unconditionally.
void MPausePanel::Unpause() const {
    if (msg && msg->controller) msg->controller->PauseGame(false, nullptr);
}

}  // namespace archery
