#include "game/screens/MGamingPanel.h"

namespace archery {

QREGISTER(GamingView);

MGamingPanel::MGamingPanel() : QPanel(kTemplatePath, kDynamicDepth) {}

}  // namespace archery
