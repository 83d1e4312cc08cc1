#include "game/screens/MWeaponVideoPanel.h"

namespace archery {

QREGISTER(MWeaponVideoView);

MWeaponVideoPanel::MWeaponVideoPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
