/*
 * Gives each object the next id from one shared counter, starting at 1.
 */
#include "platform/core/Object.h"

namespace platform {
namespace {
int nextInstanceId = 0;
}
Object::Object() : instanceId_(++nextInstanceId) {}
}  // namespace platform
