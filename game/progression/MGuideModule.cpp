#include "game/progression/MGuideModule.h"

namespace archery {

QREGISTER(MGuideModule);

}  // namespace archery
