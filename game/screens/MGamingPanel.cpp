/*
 * Runs a small panel whose button switches the game between Chinese and English. DoStart sets the
 * labels and binds the button to ChangeLanguage, which updates the configuration and then restarts
 * through the launcher.
 */
#include "game/screens/MGamingPanel.h"

#include "framework/core/Q.h"
#include "framework/core/QConfig.h"
#include "framework/core/QLaunchManager.h"
#include "game/screens/ScreenKit.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/ui/Graphic.h"

namespace archery {

QREGISTER(GamingView);

void GamingView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("fps_text", fps_text);
    v("change_button", change_button);
    v("change_btn_text", change_btn_text);
    v("top_button", top_button);
    v("left_button", left_button);
    v("right_button", right_button);
    v("down_button", down_button);
}

MGamingPanel::MGamingPanel() : QPanel(kTemplatePath, kDynamicDepth) {}

void MGamingPanel::DoStart() {
    QPanel::DoStart();
    MV = GetView<GamingView>();
    // Stops here without a view, since the lines below dereference MV.
    if (!MV) {
        platform::Log::Error("MGamingPanel: the template has no GamingView");
        return;
    }
    SetKey(MV->fps_text, kFpsText);
    SetKey(MV->change_btn_text, kChangeText);
    BindClick(
        MV->change_button, [this] { ChangeLanguage(); }, false);
}

void MGamingPanel::Open(bool direct, const platform::Args& args) {
    QPanel::Open(direct, args);
}

void MGamingPanel::DoGui() {
    QPanel::DoGui();
}

void MGamingPanel::ChangeLanguage() {
    auto config = qelto::Q::GameConfig();
    auto* launcher = qelto::QLaunchManager::instance();
    // Both objects are checked before anything changes, so the language is never switched without
    // a launcher to restart with.
    if (!config || !launcher || launcher->IsDestroyed()) {
        platform::Log::Error("MGamingPanel: no configuration or launcher to switch the language with");
        return;
    }
    const auto chinese = platform::SystemLanguage::Chinese;
    // Any language other than Chinese switches to Chinese, so from English two presses lead back
    // to English. This precedes the restart so that the new language is already set when it
    // begins.
    config->ChangeLanguage(config->currentLanguage == chinese ? platform::SystemLanguage::English : chinese);
    launcher->ReStart(true);
}

}  // namespace archery
