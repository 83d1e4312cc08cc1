/*
 * Gives the weapon screens thin helpers for text, sound and effects. Text and sound calls pass
 * straight to the framework, and a sound is dropped when no audio module exists. PlayParticles
 * takes one of two paths: an effect with particle systems is restarted, and one without them but
 * with an image is faded out by a tween that then deactivates the object.
 */
#include "game/screens/WeaponScreenKit.h"

#include "framework/core/Q.h"
#include "framework/services/QAudioModule.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/Tween.h"
#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace archery::weaponkit {

namespace {
constexpr float kFlashSeconds = 0.8f;
}  // namespace

std::string KeyText(int key, const platform::Args& args) {
    return qelto::QTools::GetLanguageText(key, args);
}

void PlaySound(int audioId) {
    if (auto audio = qelto::Q::AudioModule()) audio->Play(audioId);
}

void PlayClick() {
    PlaySound(kClickAudio);
}

void PlayStar(platform::GameObject* go) {
    auto* animator = go ? go->GetComponent<platform::Animator>() : nullptr;
    if (animator && animator->HasState(0, platform::Animator::StringToHash("star"))) animator->Play("star");
}

void PlayParticles(platform::Transform* effect) {
    if (!effect) return;
    auto* go = effect->gameObject();
    go->SetActive(true);
    auto systems = go->GetComponentsInChildren<platform::ParticleSystem>();
    for (auto* particles : systems) {
        particles->Clear(false);
        particles->Play(false);
    }
    // Effects with particles stay active after they finish; only the drawn flash below deactivates
    // its object.
    if (!systems.empty()) return;
    // A drawn flash: it fades out and switches itself off, on unscaled time like the screens' effects.
    auto* flash = go->GetComponent<platform::Image>();
    if (!flash) return;
    // A fade left from an earlier flash would go on lowering the alpha and could hide the object
    // in the middle of this one.
    platform::Tweens::KillTarget(flash);
    auto c = flash->color();
    c.a = 1;
    flash->SetColor(c);
    // The tween holds only a weak reference, so it neither keeps the object alive nor touches one
    // that is gone.
    auto object = go->Self();
    platform::Tweens::Fade(flash, 0, kFlashSeconds)
        ->SetUnscaled(true)
        .OnComplete([weak = std::weak_ptr<platform::GameObject>(object)] {
            if (auto o = weak.lock(); platform::Alive(o)) o->SetActive(false);
        });
}

}  // namespace archery::weaponkit
