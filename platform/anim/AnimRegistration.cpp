// The animation components templates create by name.
#include "platform/anim/Animator.h"
#include "platform/anim/CameraRig.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/SkeletonComponents.h"

namespace platform {

QREGISTER(Animator);
QREGISTER(FollowCamera);
QREGISTER(ParticleSystem);
QREGISTER(SkeletonRenderer);
QREGISTER(SkeletonGraphic);
QREGISTER(BoneFollower);

}  // namespace platform
