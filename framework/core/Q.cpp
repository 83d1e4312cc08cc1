#include "framework/core/Q.h"

namespace qelto {
bool Q::logEnable = false;
}
