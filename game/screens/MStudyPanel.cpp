/*
 * Runs a timed tip: Open hides OK, Opened starts the clock, and DoUpdate adds unscaled frame time
 * and swaps the caption until OK replaces it. Select then closes the screen and puts the time
 * scale back to 1. Clicks and fixed texts are bound when the view is found; without a view the
 * timing is skipped.
 */
#include "game/screens/MStudyPanel.h"

#include "framework/core/Q.h"
#include "game/progression/MStatisticsModule.h"
#include "game/screens/ScreenKit.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"

namespace archery {

QREGISTER(MStudyPanelView);

void MStudyPanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("title_richlabel", title_richlabel);
    v("des_richlabel", des_richlabel);
    v("OK_button", OK_button);
    v("OK_richlabel", OK_richlabel);
}

MStudyPanel::MStudyPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MStudyPanel::DoStart() {
    MPanel::DoStart();
    startPlayTime = 0;
    startPlay = false;
    if (!MV) {
        platform::Log::Error("MStudyPanel: the template has no MStudyPanelView");
        return;
    }
    BindClick(MV->OK_button, [this] { Select(); });
    SetKey(MV->OK_richlabel, kOKText);
    SetKey(MV->title_richlabel, kTitleText);
    SetKey(MV->des_richlabel, kFirstCaption);
}

void MStudyPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    if (!MV) return;
    Show(MV->des_richlabel, true);
    Show(MV->OK_button, false);
}

void MStudyPanel::Opened() {
    MPanel::Opened();
    // The clock starts here, so the time the opening itself takes is not counted.
    startPlay = true;
}

void MStudyPanel::DoUpdate() {
    MPanel::DoUpdate();
    if (!startPlay || !MV) return;
    // Real time: the level behind the tip is paused at time scale 0.
    startPlayTime += platform::Time::unscaledDeltaTime();
    // Tested from the latest threshold down, so a long frame lands on the right step: a jump from
    // 1.0 to 4.1 goes straight to OK, and 2.8 gives the third caption.
    if (startPlayTime > kOKAt) {
        Show(MV->des_richlabel, false);
        Show(MV->OK_button, true);
    } else if (startPlayTime > kThirdCaptionAt) {
        SetKey(MV->des_richlabel, kThirdCaption);
    } else if (startPlayTime > kSecondCaptionAt) {
        SetKey(MV->des_richlabel, kSecondCaption);
    }
}

void MStudyPanel::Select() {
    if (auto statistics = qelto::Q::Module<MStatisticsModule>()) statistics->MSendFunnelData("guide", 6);
    CloseScreen<MStudyPanel>();
    platform::Time::SetTimeScale(1);
}

}  // namespace archery
