#include "game/screens/MStandbyTaskPanel.h"

namespace archery {

QREGISTER(MStandbyTaskView);

MStandbyTaskPanel::MStandbyTaskPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
