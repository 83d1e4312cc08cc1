/*
 * Gives a character its skin, hit and death animations, critical colliders and the effects of
 * props. A prop first tries a skin change, which runs through callbacks: load the smoke, load the
 * skin, play a sequence, then swap skins in ChangeSkinComplete. Head, health and speed effects
 * wait for the end of that change so that they act on the new skin, and run at once if there is
 * none. _inChangeSkin guards the whole path, and a callback that arrives after the change was
 * abandoned goes no further with it. Callbacks hold the role weakly, and loaded assets are given
 * back either right after copying or when the role is destroyed.
 */
#include "game/gameplay/Role.h"

#include <algorithm>
#include <cmath>

#include "framework/core/QEntry.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/resources/QLoadModule.h"
#include "framework/ui/QFieldRefs.h"
#include "game/gameplay/Level.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/assets/AssetLoad.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider2D.h"

namespace archery {

using platform::GameObject;
using platform::Log;
using platform::Tweens;

namespace {

// A plain copy of the template under the parent at (0, 0, z), unrotated, at the scale, inactive or not.
std::shared_ptr<GameObject> CopyUnder(const std::shared_ptr<platform::Object>& asset, GameObject* parent,
                                      float z, float scale, bool active) {
    // A null asset or one that is not a template gives a null copy, which callers treat as an
    // effect or skin that isn't there.
    auto tmpl = std::dynamic_pointer_cast<platform::TemplateAsset>(asset);
    auto go = tmpl ? tmpl->Instantiate(parent) : nullptr;
    if (!go) return nullptr;
    auto* t = go->transform();
    t->SetLocalPosition({0, 0, z});
    t->SetLocalRotation(0);
    t->SetLocalScale({scale, scale, scale});
    if (!active) go->SetActive(false);
    return go;
}

// Takes the caller's pointer by reference and empties it even when the object was already
// destroyed, so calling it twice does nothing more.
void DestroyObject(std::shared_ptr<GameObject>& go) {
    if (platform::Alive(go)) GameObject::Destroy(go);
    go.reset();
}

}  // namespace

// ---- RoleSkin ----

platform::BoneFollower* RoleSkin::skeletonUtility() const {
    // The weak pointer may still lock after the component has been destroyed, hence the extra
    // Alive check.
    auto f = _skeletonUtility.lock();
    return platform::Alive(f) ? f.get() : nullptr;
}

void RoleSkin::SetSkeletonUtility(platform::BoneFollower* follower) {
    _skeletonUtility = follower
                           ? std::static_pointer_cast<platform::BoneFollower>(follower->shared_from_this())
                           : std::weak_ptr<platform::BoneFollower>();
}

void RoleSkin::VisitFields(platform::FieldVisitor& v) {
    v("_damageAudio", _damageAudio);
    v("_damageAudioDelayFrame", _damageAudioDelayFrame);
    v("_dieAudio", _dieAudio);
    v("_dieAudioDelayFrame", _dieAudioDelayFrame);
    v.Visit("_criticalBones", qelto::ReferenceListField(_criticalBones));
    v("_skeletonUtility", _skeletonUtility);
}

// ---- RoleEntity ----

std::weak_ptr<RoleEntity> RoleEntity::WeakSelf() {
    // Callbacks capture this instead of the raw pointer, so a pending load or tween neither keeps
    // the role in memory nor touches one that is gone. It needs a role already owned by a
    // shared_ptr.
    return std::static_pointer_cast<RoleEntity>(shared_from_this());
}

void RoleEntity::OnCreated() {
    LifeEntity::OnCreated();
    auto* go = gameObject();
    // Either part may be missing below; skin() and skelAnimation() then return null, and their
    // callers handle that.
    if (!go) return;
    if (auto* s = go->GetComponentInChildren<RoleSkin>(true))
        _skin = std::static_pointer_cast<RoleSkin>(s->shared_from_this());
    if (auto* a = go->GetComponentInChildren<platform::SkeletonRenderer>(true))
        _skelAnimation = std::static_pointer_cast<platform::SkeletonRenderer>(a->shared_from_this());
}

void RoleEntity::OnDisabled() {
    LifeEntity::OnDisabled();
    // A change cut short would otherwise block every later one.
    AbandonSkinChange();
}

void RoleEntity::OnDestroyed() {
    // The copies of the skins live as long as the role (hiding and showing it keeps them): only now are the
    // templates no longer needed.
    GiveBackSkinAssets();
    LifeEntity::OnDestroyed();
}

void RoleEntity::GiveBackSkinAssets() {
    // Stops once the entry instance is gone; the remaining paths are then only forgotten.
    while (!_loadedSkinAssets.empty() && qelto::QEntry::instance()) {
        GiveBackAsset(_loadedSkinAssets.front());
        _loadedSkinAssets.erase(_loadedSkinAssets.begin());
    }
    _loadedSkinAssets.clear();
}

void RoleEntity::AbandonSkinChange() {
    if (!_inChangeSkin) return;
    // Lowered first, so a template that arrives later is recorded but starts no new change. The
    // sequence is killed before the objects it scales are destroyed.
    _inChangeSkin = false;
    if (_changeSkinSequence) _changeSkinSequence->Kill();
    _changeSkinSequence.reset();
    DestroyObject(_changeSkinEffect);
    DestroyObject(_newSkinInstance);
    _editChangeSkinTemplate.reset();
}

RoleSkin* RoleEntity::skin() const {
    auto s = _skin.lock();
    return platform::Alive(s) ? s.get() : nullptr;
}

platform::SkeletonRenderer* RoleEntity::skelAnimation() const {
    auto a = _skelAnimation.lock();
    return platform::Alive(a) ? a.get() : nullptr;
}

int RoleEntity::dieAudio() const {
    // The skin's own value wins, so a role sounds different after a skin change. The role's field
    // is used only without a living skin.
    auto* s = skin();
    return s ? s->dieAudio() : _dieAudio;
}

int RoleEntity::dieAudioDelayFrame() const {
    auto* s = skin();
    return s ? s->dieAudioDelayFrame() : _dieAudioDelayFrame;
}

bool RoleEntity::enableSkeleton() const {
    auto* s = skin();
    auto* f = s ? s->skeletonUtility() : nullptr;
    return f && f->enabled();
}

// A request for off can be refused: at 3 of 5 hp, SetEnableSkeleton(false) leaves the follower on.
// Level::OptionSkeletonUtility therefore reads enableSkeleton() back afterwards.
void RoleEntity::SetEnableSkeleton(bool value) {
    auto* s = skin();
    auto* f = s ? s->skeletonUtility() : nullptr;
    if (!f) return;
    // A hurt role keeps its bones live so the hit animation's colliders stay where they are drawn.
    bool on = value || currentHp() != initHp();
    if (f->enabled() != on) f->SetEnabled(on);
}

// Level::PickSkinExcept compares this name with the file stems in the skin sheet to leave out
// skins already worn.
std::string RoleEntity::SkeletonObjectName() const {
    auto* a = skelAnimation();
    return a && a->gameObject() ? a->gameObject()->Name() : std::string();
}

float RoleEntity::QuaryDamageRatio(const platform::Collider2D* collider2D) const {
    if (!collider2D) return 0;
    // Critical colliders come first: one of them may also sit below this role and would then get
    // the plain ratio of 1 from the owner test. A collider of another entity gives 0.
    if (auto* s = skin())
        for (auto& w : s->criticalBones())
            if (w.lock().get() == collider2D) return _criticalRatio;
    auto* go = collider2D->gameObject();
    auto* owner = go ? go->GetComponentInParent<LifeEntity>() : nullptr;
    return owner == this ? 1.f : 0.f;
}

bool RoleEntity::HasAnimation(const std::string& name) const {
    auto* a = skelAnimation();
    auto* state = a ? a->state() : nullptr;
    return state && state->data() && state->data()->FindAnimation(name);
}

// Ends in DispatchDamage on each path: at once when the hit animation can't be played, otherwise
// when it completes.
void RoleEntity::PlayDamage(int, platform::Vector2, InteractiveEntity*) {
    auto* a = skelAnimation();
    if (!a || !a->state() || _hitAnimation.empty()) {
        DispatchDamage();
        return;
    }
    if (!HasAnimation(_hitAnimation)) {
        Log::Warning("角色缺少受击动画 " + _hitAnimation + ": " + gameObject()->Path());
        DispatchDamage();
        return;
    }
    SetEnableSkeleton(true);
    // Track 1 lies over the base animation, which goes on playing on track 0. Clearing only track
    // 1 afterwards lets the base show again.
    auto entry = a->state()->SetAnimation(1, _hitAnimation, false);
    auto weak = WeakSelf();
    std::weak_ptr<platform::SkeletonRenderer> anim = _skelAnimation;
    entry->onComplete.Add([weak, anim](platform::TrackEntry&) {
        auto me = weak.lock();
        if (!platform::Alive(me)) return;
        if (auto a2 = anim.lock(); platform::Alive(a2) && a2->state()) a2->state()->ClearTrack(1);
        me->DispatchDamage();
    });
}

void RoleEntity::PlayDie(int, platform::Vector2, InteractiveEntity*) {
    auto* a = skelAnimation();
    if (!a || !a->state() || _dieAnimation.empty()) {
        DispatchDie();
        return;
    }
    if (!HasAnimation(_dieAnimation)) {
        // Nobody would ever hear of the death otherwise, and the level could only time out.
        Log::Warning("角色缺少死亡动画 " + _dieAnimation + ": " + gameObject()->Path());
        DispatchDie();
        return;
    }
    SetEnableSkeleton(true);
    auto* state = a->state();
    // All tracks are emptied first, because the listener below sits on the whole state and would
    // otherwise answer to the end of some other animation.
    state->ClearTracks();
    state->SetAnimation(0, _dieAnimation, false);
    auto weak = WeakSelf();
    std::weak_ptr<platform::SkeletonRenderer> anim = _skelAnimation;
    // The id is kept in the role so that the callback can remove itself; the death is then not
    // reported again if the state completes another animation.
    _dieListener = state->onComplete.Add([weak, anim](platform::TrackEntry&) {
        auto me = weak.lock();
        if (!platform::Alive(me)) return;
        if (auto a2 = anim.lock(); platform::Alive(a2) && a2->state())
            a2->state()->onComplete.Remove(me->_dieListener);
        me->_dieListener = 0;
        me->DispatchDie();
    });
}

void RoleEntity::Msg_UseProp(PropRow prop) {
    LifeEntity::Msg_UseProp(prop);
    if (!prop) return;
    // True means a skin change has taken over, and AffectRest follows when it ends or fails.
    // Applied now, the head and speed effects would land on the skin about to be replaced.
    if (!AffectSkin1()) AffectRest();
}

void RoleEntity::AffectRest() {
    AffectHead2();
    AffectHP3();
    AffectSpeed4();
}

// On false the callback is never called, so the caller has to go on by itself. On true the
// callback takes charge of giving the asset back.
bool RoleEntity::RequestEffect(int key, qelto::QBundle::AssetCallBack callback) {
    auto row = qelto::QSheetRegistry::GetRow<EffectRowData>(key);
    auto load = qelto::QLoadModule::Current();
    if (!row || !load) {
        Log::Warning("特效不可用, key=" + std::to_string(key));
        return false;
    }
    load->GetAsset(row->resPath, std::move(callback));
    return true;
}

void RoleEntity::GiveBackAsset(const std::string& path) {
    if (auto load = qelto::QLoadModule::Current()) load->RetrieveAsset(path, true);
}

bool RoleEntity::AffectSkin1() {
    auto* lv = level();
    bool excepted = lv && Contains(*lv->exceptRoleList, this);
    bool noSkin = !lv || lv->replaceSkinKey == 0;
    // A template set by EditChangeSkin overrides both the exception list and a replaceSkinKey of
    // 0. Returning here leaves the role unchanged.
    if ((excepted || noSkin) && !_editChangeSkinTemplate) return false;
    // Raised before the request, because OnGetChangeSkinEffect does nothing while it is down.
    _inChangeSkin = true;
    auto weak = WeakSelf();
    bool asked = RequestEffect(static_cast<int>(EEffectKey::Peeling),
                               [weak](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                                      const platform::Args&) {
                                   if (auto me = weak.lock(); me && !me->IsDestroyed())
                                       me->OnGetChangeSkinEffect(path, asset);
                                   else
                                       GiveBackAsset(path);
                               });
    // Without its smoke the change still runs, only unseen.
    if (!asked) OnGetChangeSkinEffect(std::string(), nullptr);
    return true;
}

void RoleEntity::OnGetChangeSkinEffect(const std::string& path,
                                       const std::shared_ptr<platform::Object>& asset) {
    if (enabled() && _inChangeSkin) {
        // Stays inactive until the sequence shows it. With a null asset there is no smoke, and the
        // sequence skips that step.
        _changeSkinEffect = CopyUnder(asset, gameObject(), -0.0001f, 1, false);
        if (_editChangeSkinTemplate) {
            // The edited template is already in hand, so nothing is loaded, and the empty path
            // records nothing to give back.
            OnGetSkinTemplate(std::string(), _editChangeSkinTemplate);
        } else if (auto* lv = level()) {
            auto row = qelto::QSheetRegistry::GetRow<SkinRowData>(lv->replaceSkinKey);
            auto load = qelto::QLoadModule::Current();
            if (row && load) {
                auto weak = WeakSelf();
                load->GetAsset(row->path,
                               [weak](const std::string& p, const std::shared_ptr<platform::Object>& a,
                                      const platform::Args&) {
                                   if (auto me = weak.lock(); me && !me->IsDestroyed())
                                       me->OnGetSkinTemplate(p, a);
                                   else
                                       GiveBackAsset(p);
                               });
            } else {
                Log::Warning("换装皮肤不可用, key=" + std::to_string(lv->replaceSkinKey));
                // The change ends here, but the prop's other effects still apply to the old skin,
                // since Msg_UseProp left them to this path.
                AbandonSkinChange();
                AffectRest();
            }
        }
    }
    // The smoke template is needed only for the copy above and goes back at once, also when the
    // change was dropped. An empty path means that nothing was loaded.
    if (!path.empty()) GiveBackAsset(path);
}

void RoleEntity::OnGetSkinTemplate(const std::string& path, const std::shared_ptr<platform::Object>& asset) {
    bool edit = _editChangeSkinTemplate && asset == _editChangeSkinTemplate;
    // Recorded before the early return, so the asset is given back on destruction even if the
    // change was abandoned while it loaded.
    if (!edit && !path.empty()) _loadedSkinAssets.push_back(path);
    if (!enabled() || !_inChangeSkin) return;
    // Starts at scale 0, so the new skin is present but unseen until the sequence grows it. skin()
    // still means the old one here.
    _newSkinInstance = CopyUnder(asset, gameObject(), 0, 0, true);
    auto* old = skin();
    if (!_newSkinInstance || !old || !_newSkinInstance->GetComponentInChildren<RoleSkin>(true)) {
        Log::Warning("换装失败，新皮肤或旧皮肤缺少 RoleSkin: " + gameObject()->Path());
        AbandonSkinChange();
        // A failed prop change still owes the prop's other effects; an edited change came without
        // a prop and owes none.
        if (!edit) AffectRest();
        return;
    }
    auto* oldT = old->gameObject()->transform();
    auto* newT = _newSkinInstance->transform();
    auto weak = WeakSelf();
    auto seq = Tweens::Sequence();
    // The random wait spreads out roles that received the same prop, so they don't all change at
    // one moment.
    seq->AppendInterval(RandomRange(0.f, 1.5f));
    seq->AppendCallback([weak] {
        if (auto me = weak.lock(); me && platform::Alive(me->_changeSkinEffect))
            me->_changeSkinEffect->SetActive(true);
    });
    // An edited change swaps the two scales in one step, half a second after the smoke appears.
    if (edit) {
        seq->AppendInterval(0.5f);
        seq->AppendCallback([oldT, newT, weak] {
            auto me = weak.lock();
            if (!me || !platform::Alive(me->_newSkinInstance)) return;
            oldT->SetLocalScale({0, 0, 0});
            newT->SetLocalScale({1, 1, 1});
        });
    } else {
        // After the smoke appears the old skin waits 0.1 s and shrinks for 0.3 s, then the new one
        // grows for 0.3 s. With the random wait the whole change takes between 0.7 and 2.2 s.
        seq->AppendInterval(0.1f);
        auto down = Tweens::Scale(oldT, 0.f, 0.3f);
        down->SetEase(platform::Ease::InBack);
        seq->Append(down);
        auto up = Tweens::Scale(newT, 1.f, 0.3f);
        up->SetEase(platform::Ease::OutBack);
        seq->Append(up);
    }
    seq->OnComplete([weak] {
        if (auto me = weak.lock(); me && !me->IsDestroyed()) me->ChangeSkinComplete();
    });
    seq->Play();
    // Kept so that AbandonSkinChange can kill it when the role is disabled midway.
    _changeSkinSequence = seq;
}

void RoleEntity::ChangeSkinComplete() {
    // Nothing is swapped when the change was given up or the role disabled in the meantime.
    if (!_inChangeSkin || !enabled()) return;
    _changeSkinSequence.reset();
    DestroyObject(_changeSkinEffect);
    auto* oldSkin = skin();
    auto* oldAnim = skelAnimation();
    GameObject* oldGo = oldSkin ? oldSkin->gameObject() : nullptr;
    if (oldGo) {
        // The old skin moves below the topmost ancestor and is not destroyed, as its facing, speed
        // and tracks are still read below.
        GameObject* top = oldGo;
        while (top->parent()) top = top->parent();
        oldGo->transform()->SetParent(top->transform());
        // Hidden, so its colliders no longer answer shots.
        oldGo->SetActive(false);
    }
    auto* newSkin = _newSkinInstance->GetComponentInChildren<RoleSkin>(true);
    auto* newAnim = _newSkinInstance->GetComponentInChildren<platform::SkeletonRenderer>(true);
    if (oldAnim && newAnim && oldAnim->skeleton() && newAnim->skeleton()) {
        // The sign of scaleX is the facing, so copying it keeps the role turned the same way.
        newAnim->skeleton()->scaleX = oldAnim->skeleton()->scaleX;
        newAnim->skeleton()->scaleY = oldAnim->skeleton()->scaleY;
        newAnim->player().SetTimeScale(oldAnim->player().timeScale());
        newAnim->player().SetStartAnimation(oldAnim->player().currentAnimation());
        newAnim->player().SetStartLoop(oldAnim->player().currentLoop());
        auto* from = oldAnim->state();
        auto* to = newAnim->state();
        if (from && to) {
            // Cleared once: every track the old skin plays carries over.
            to->ClearTracks();
            // Track numbers and positions are kept: a clip 0.4 s into track 1 goes on at 0.4 s on
            // track 1. Empty tracks are skipped.
            for (int i = 0; i < from->trackCount(); ++i) {
                auto cur = from->GetCurrent(i);
                if (!cur) continue;
                auto e = to->SetAnimation(i, cur->animationName(), cur->loop());
                e->SetTrackTime(cur->animationTime());
            }
        }
    }
    // Replaced only now, because the code above needs the old skin and its animation. AffectRest
    // below must come after this to reach the new ones.
    _skin =
        newSkin ? std::static_pointer_cast<RoleSkin>(newSkin->shared_from_this()) : std::weak_ptr<RoleSkin>();
    _skelAnimation = newAnim
                         ? std::static_pointer_cast<platform::SkeletonRenderer>(newAnim->shared_from_this())
                         : std::weak_ptr<platform::SkeletonRenderer>();
    // Only the reference is dropped; the copy stays below the role as its skin.
    _newSkinInstance.reset();
    _inChangeSkin = false;
    // Must be tested before the template is cleared, since it tells an edited change from a
    // prop's. An edited one doesn't apply the prop effects again.
    if (!_editChangeSkinTemplate) AffectRest();
    _editChangeSkinTemplate.reset();
}

void RoleEntity::EditChangeSkin(std::shared_ptr<platform::TemplateAsset> skinTemplate) {
    // One change at a time, and none for a role without health. Storing the template is what makes
    // AffectSkin1 accept the change without a skin key.
    if (_inChangeSkin || currentHp() <= 0 || !skinTemplate) return;
    _editChangeSkinTemplate = std::move(skinTemplate);
    AffectSkin1();
}

void RoleEntity::EditChangeSkinRow(int skinKey) {
    if (_inChangeSkin || currentHp() <= 0) return;
    auto row = qelto::QSheetRegistry::GetRow<SkinRowData>(skinKey);
    auto load = qelto::QLoadModule::Current();
    if (!row || !load) {
        Log::Warning("换装皮肤不可用, key=" + std::to_string(skinKey));
        return;
    }
    // The role can die or begin another change while the asset loads, so EditChangeSkin repeats
    // the checks made above.
    auto weak = WeakSelf();
    load->GetAsset(row->path, [weak](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                                     const platform::Args&) {
        auto me = weak.lock();
        if (!me || me->IsDestroyed()) {
            GiveBackAsset(path);
            return;
        }
        auto tmpl = std::dynamic_pointer_cast<platform::TemplateAsset>(asset);
        if (!tmpl) return;
        // Kept until the role is destroyed, because the skin on show is a copy of this template.
        me->_loadedSkinAssets.push_back(path);
        me->EditChangeSkin(std::move(tmpl));
    });
}

void RoleEntity::AffectHead2() {
    const auto& prop = currentProp();
    auto* a = skelAnimation();
    auto* s = skin();
    if (!prop || Approximately(prop->headScale, 1) || !a || !s || !a->skeleton()) return;
    std::weak_ptr<platform::SkeletonRenderer> anim = _skelAnimation;
    for (auto& w : s->criticalBones()) {
        auto c = w.lock();
        if (!platform::Alive(c) || !c->gameObject() || !c->gameObject()->parent()) continue;
        // A critical collider hangs below an object named after its bone, and that name is the
        // link to the skeleton. Colliders whose parent names no bone are skipped.
        std::string boneName = c->gameObject()->parent()->Name();
        auto* bone = a->skeleton()->FindBone(boneName);
        if (!bone) continue;
        // The growth is relative to the current scale: from 1 with headScale 1.5 the bone ends at
        // 1.5 on both axes, and a second such prop would take it to 2.25.
        float from = bone->scaleX;
        auto t = Tweens::Value(from, from * prop->headScale, prop->duration, [anim, boneName](float v) {
            // Skeleton and bone are looked up again at each step, so the tween does nothing once
            // the animation is gone.
            auto a2 = anim.lock();
            auto* sk = platform::Alive(a2) ? a2->skeleton() : nullptr;
            if (auto* b = sk ? sk->FindBone(boneName) : nullptr) b->scaleX = b->scaleY = v;
        });
        t->SetEase(platform::Ease::InOutBounce);
        t->SetDelay(RandomRange(0.f, 1.6f));
        KeepPropTween(t);
    }
}

void RoleEntity::AffectHP3() {
    const auto& prop = currentProp();
    // A factor of about 1 shows nothing, and a role that already has a life effect gets no second
    // one.
    if (!prop || Approximately(prop->effectHp, 1) || _lifeEffectInstance) return;
    // For example, 1.2 asks for Buff and 0.8 for DeBuff.
    auto key = static_cast<int>(prop->effectHp > 1 ? EEffectKey::Buff : EEffectKey::DeBuff);
    auto weak = WeakSelf();
    RequestEffect(key, [weak](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                              const platform::Args&) {
        if (auto me = weak.lock(); me && !me->IsDestroyed()) me->OnGetBuffTemplate(path, asset);
        // Given back whether or not the role is still there, as the template is needed only for
        // the copy.
        GiveBackAsset(path);
    });
}

void RoleEntity::OnGetBuffTemplate(const std::string&, const std::shared_ptr<platform::Object>& asset) {
    // Checked again because two requests may be under way at once; only the first answer makes a
    // copy.
    if (!enabled() || _lifeEffectInstance) return;
    _lifeEffectInstance = CopyUnder(asset, gameObject(), -0.0001f, 1, false);
    if (!_lifeEffectInstance) return;
    // Held weakly, so the delayed start finds nothing if the effect has been destroyed by then.
    std::weak_ptr<GameObject> fx = _lifeEffectInstance;
    KeepPropTween(Tweens::Delayed(
        RandomRange(0.f, 1.5f),
        [fx] {
            if (auto g = fx.lock(); platform::Alive(g)) g->SetActive(true);
        },
        true));
}

void RoleEntity::AffectSpeed4() {
    const auto& prop = currentProp();
    auto* a = skelAnimation();
    if (!prop || !a) return;
    // Speeds multiply: a player at 0.5 with effectSpeed 0.5 ends at 0.25.
    float from = a->player().timeScale();
    std::weak_ptr<platform::SkeletonRenderer> anim = _skelAnimation;
    auto t = Tweens::Value(from, from * prop->effectSpeed, prop->duration, [anim](float v) {
        if (auto a2 = anim.lock(); platform::Alive(a2)) a2->player().SetTimeScale(v);
    });
    t->SetDelay(RandomRange(0.f, 1.f));
    KeepPropTween(t);
    // Tweens that target this object get effectSpeed directly, at once and without the random
    // delay used for the animation.
    for (auto& tw : Tweens::OfTarget(gameObject())) tw->SetTimeScale(prop->effectSpeed);
}

void RoleEntity::EditUpdateFaceTo() {
    auto* a = skelAnimation();
    auto* go = gameObject();
    if (!a || !a->skeleton() || !go) return;
    float x = go->transform()->position().x;
    // The largest float means that no position has been noted yet, so the first call only records
    // x. After that, going from 2 to 3 gives 1 and from 3 to 2 gives -1.
    if (_prePosX != std::numeric_limits<float>::max()) a->skeleton()->scaleX = x > _prePosX ? 1.f : -1.f;
    _prePosX = x;
}

void RoleEntity::VisitFields(platform::FieldVisitor& v) {
    LifeEntity::VisitFields(v);
    v("_hitAnimation", _hitAnimation);
    v("_dieAnimation", _dieAnimation);
    v("_criticalRatio", _criticalRatio);
}

}  // namespace archery
