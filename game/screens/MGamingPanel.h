#pragma once
// The developer's overlay (frame rate and language switch): for now a shell that opens, closes and stacks
// with an empty content object. Nothing in the game opens it.
#include "framework/ui/QPanel.h"
#include "framework/ui/QView.h"

namespace archery {

class GamingView : public qelto::QView {
    QTYPE(GamingView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MGamingPanel : public qelto::QPanel {
    QTYPE(MGamingPanel, qelto::QPanel)
public:
    static constexpr const char* kTemplatePath = "uiproject/assets/qbundles/qpanels/gaming_panel.prefab";

    MGamingPanel();
};

}  // namespace archery
