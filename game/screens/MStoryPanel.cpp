#include "game/screens/MStoryPanel.h"

namespace archery {

QREGISTER(MStoryPanelView);

MStoryPanel::MStoryPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
