#include "game/screens/MCluePanel.h"

namespace archery {

QREGISTER(MCluePanelView);

MCluePanel::MCluePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
