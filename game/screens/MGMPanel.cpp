#include "game/screens/MGMPanel.h"

#include <string>

namespace archery {

MGMPanel::MGMPanel() : QPanel(std::string(), kDynamicDepth) {}

}  // namespace archery
