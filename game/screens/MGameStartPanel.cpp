#include "game/screens/MGameStartPanel.h"

namespace archery {

QREGISTER(MGameStartView);

MGameStartPanel::MGameStartPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
