#include "framework/ui/QView.h"

namespace qelto {

QREGISTER(QView);

}  // namespace qelto
