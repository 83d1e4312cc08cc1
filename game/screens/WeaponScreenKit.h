#pragma once
// What the two weapon screens add to the screens' kit: the price colours, a sound by audio row, an
// animator's "star" state and the effects they flash.
#include "game/screens/ScreenKit.h"
#include "platform/core/Math.h"

namespace platform {
class Transform;
}  // namespace platform

namespace archery::weaponkit {

inline constexpr platform::Color kWhite{1, 1, 1, 1};
inline constexpr platform::Color kRed{0.95f, 0.29f, 0.24f, 1};

void PlaySound(int audioId);
// The "star" state of an animator on the object, when it has one.
void PlayStar(platform::GameObject* go);
// Shows the effect object and restarts every particle system under it; a drawn effect fades out instead.
void PlayParticles(platform::Transform* effect);

}  // namespace archery::weaponkit
