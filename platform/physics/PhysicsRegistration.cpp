// The physics components templates create by name.
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace platform {

QREGISTER(Rigidbody2D);
QREGISTER(BoxCollider2D);
QREGISTER(CircleCollider2D);
QREGISTER(PolygonCollider2D);
QREGISTER(CapsuleCollider2D);
QREGISTER(EdgeCollider2D);

}  // namespace platform
