#include "game/screens/MVideoPopPanel.h"

namespace archery {

QREGISTER(MVideoPopView);

MVideoPopPanel::MVideoPopPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
