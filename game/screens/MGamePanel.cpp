#include "game/screens/MGamePanel.h"

namespace archery {

QREGISTER(MGamePanelView);

MGamePanel::MGamePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
