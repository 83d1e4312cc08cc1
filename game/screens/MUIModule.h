#pragma once
// The game's UI module: the framework's, plus one object of every game screen, registered at start-up. In a
// developer run (QUIModule::developerRun) F1 toggles the cheat window MGMPanel and F2 the language overlay
// MGamingPanel, beside the framework's Tab for the diagnostics panel.
#include "framework/ui/QUIModule.h"
#include "platform/gui/Keys.h"

namespace archery {

class MUIModule : public qelto::QUIModule {
    QTYPE(MUIModule, qelto::QUIModule)
public:
    using QUIModule::QUIModule;

    // The framework's panels first, then the game's screens; registering loads and opens nothing.
    void Initialize() override;
    void DoUpdate() override;

    static constexpr platform::KeyCode kGMPanelKey = platform::KeyCode::F1;
    static constexpr platform::KeyCode kGamingPanelKey = platform::KeyCode::F2;
};

}  // namespace archery
