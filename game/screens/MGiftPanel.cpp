#include "game/screens/MGiftPanel.h"

namespace archery {

QREGISTER(MGiftView);

MGiftPanel::MGiftPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
