#pragma once
// The weapon forge screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MWeaponView : public qelto::QView {
    QTYPE(MWeaponView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MWeaponPanel : public MPanel<MWeaponView> {
    QTYPE(MWeaponPanel, MPanel<MWeaponView>)
public:
    static constexpr const char* kTemplateFile = "weapon_panel.prefab";

    MWeaponPanel();
};

}  // namespace archery
