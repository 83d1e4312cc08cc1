#pragma once
// The animated character of a level: a life entity whose look is a skin (a child with a skeleton and a
// RoleSkin). It plays hit and death animations instead of being pushed, tells the shot how much a collider
// counts (critical bones more), turns its bone-following colliders on near the aim, and answers a prop by
// changing its skin, swelling its head, showing a buff or debuff and changing its pace.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/QBundle.h"
#include "game/gameplay/Entities.h"
#include "game/gameplay/GameplayTypes.h"

namespace platform {
class BoneFollower;
class Collider2D;
class GameObject;
class SkeletonRenderer;
class TemplateAsset;
}  // namespace platform

namespace archery {

class RoleSkin : public platform::Component {
    QTYPE(RoleSkin, platform::Component)
public:
    int dieAudio() const { return _dieAudio; }
    int dieAudioDelayFrame() const { return _dieAudioDelayFrame; }
    const std::vector<std::weak_ptr<platform::Collider2D>>& criticalBones() const { return _criticalBones; }
    std::vector<std::weak_ptr<platform::Collider2D>>& criticalBones() { return _criticalBones; }
    platform::BoneFollower* skeletonUtility() const;
    void SetSkeletonUtility(platform::BoneFollower* follower);
    bool WantsFrameHooks() const override { return false; }
    void VisitFields(platform::FieldVisitor& v) override;

private:
    int _damageAudio = 0;
    int _damageAudioDelayFrame = 0;
    int _dieAudio = 0;
    int _dieAudioDelayFrame = 0;
    std::vector<std::weak_ptr<platform::Collider2D>> _criticalBones;
    std::weak_ptr<platform::BoneFollower> _skeletonUtility;
};

class RoleEntity : public LifeEntity, public IRoleSkeleton {
    QTYPE(RoleEntity, LifeEntity)
public:
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    void Msg_UseProp(PropRow prop) override;
    void PlayDamage(int damage, platform::Vector2 pos, InteractiveEntity* killer) override;
    int dieAudio() const override;
    int dieAudioDelayFrame() const override;
    void PlayDie(int damage, platform::Vector2 pos, InteractiveEntity* killer) override;

    bool enableSkeleton() const override;
    void SetEnableSkeleton(bool value) override;
    std::string SkeletonObjectName() const override;

    float QuaryDamageRatio(const platform::Collider2D* collider2D) const;
    platform::SkeletonRenderer* skelAnimation() const;
    RoleSkin* skin() const;
    bool inChangeSkin() const { return _inChangeSkin; }

    void EditChangeSkin(std::shared_ptr<platform::TemplateAsset> skinTemplate);
    // EditChangeSkin with the template of a skin row, asked of the load module (what event lists call);
    // the template stays in use until the role is destroyed.
    void EditChangeSkinRow(int skinKey);
    void EditUpdateFaceTo();

    // Shown by a wandering action; not set in templates.
    std::weak_ptr<platform::GameObject> speedEffectInstance;

    // Asks the load module for the effect row's asset; false (logged) without a row or a load module.
    static bool RequestEffect(int key, qelto::QBundle::AssetCallBack callback);
    // One use of the asset at the path back to the load module, unloading it when nobody else uses it.
    static void GiveBackAsset(const std::string& path);

    void VisitFields(platform::FieldVisitor& v) override;

private:
    bool AffectSkin1();
    void AffectHead2();
    void AffectHP3();
    void AffectSpeed4();
    void AffectRest();
    void OnGetChangeSkinEffect(const std::string& path, const std::shared_ptr<platform::Object>& asset);
    void OnGetSkinTemplate(const std::string& path, const std::shared_ptr<platform::Object>& asset);
    void OnGetBuffTemplate(const std::string& path, const std::shared_ptr<platform::Object>& asset);
    void ChangeSkinComplete();
    void AbandonSkinChange();
    void GiveBackSkinAssets();
    bool HasAnimation(const std::string& name) const;
    std::weak_ptr<RoleEntity> WeakSelf();

    std::string _hitAnimation = "hit";
    std::string _dieAnimation = "death";
    float _criticalRatio = 1.5f;
    std::weak_ptr<RoleSkin> _skin;
    std::weak_ptr<platform::SkeletonRenderer> _skelAnimation;
    std::shared_ptr<platform::TemplateAsset> _editChangeSkinTemplate;
    std::shared_ptr<platform::GameObject> _changeSkinEffect;
    bool _inChangeSkin = false;
    std::shared_ptr<platform::GameObject> _newSkinInstance;
    std::shared_ptr<platform::Tween> _changeSkinSequence;
    std::vector<std::string> _loadedSkinAssets;
    std::shared_ptr<platform::GameObject> _lifeEffectInstance;
    float _prePosX = std::numeric_limits<float>::max();
    std::uint64_t _dieListener = 0;
};

}  // namespace archery
