#pragma once
// The current weapon tier's saved record and the forge step: experience, stars and the move to the next
// tier, each step reported to the native analytics bridge. The weapon screens pay the costs and show the
// results; they hook in through onStarVideoOffer and onTierFull.
#include <functional>
#include <memory>

#include "framework/core/QModule.h"
#include "game/progression/ProgressRecords.h"

namespace archery {

class MArchive;
class RangersSDKModule;

class MWeaponModule : public qelto::QModule {
    QTYPE(MWeaponModule, qelto::QModule)
public:
    // A forge star was gained, the star video feature is open, and this tier has stars and video stars left:
    // the weapon video screen opens for this record.
    std::function<void(const std::shared_ptr<MWeaponData>&)> onStarVideoOffer;
    // A forge star completed the tier: the weapon screen plays its effect.
    std::function<void()> onTierFull;

    void Initialize() override;
    // A record for every weapon row without one; the bridge module; then ReceiveWeaponData().
    void Init();
    // Selects the record of the last weapon row (sheet order) of the saved tier, unless the selected one is
    // of that tier already; nothing changes when no row has the tier.
    void ReceiveWeaponData();
    // One forge step (or, at a full tier, the upgrade to the next tier); changePanel(false) at the end when
    // given. An upgrade past the last tier is refused (logged) and changes nothing: false then.
    bool UpdateWeapon(const std::function<void(bool)>& changePanel = nullptr);

    const std::shared_ptr<MWeaponData>& WeaponData() const { return _weaponData; }
    const std::shared_ptr<MArchive>& arModule() const { return _arModule; }
    const std::shared_ptr<RangersSDKModule>& rangers() const { return _rangers; }

private:
    bool HasTier(int tier) const;

    std::shared_ptr<MArchive> _arModule;
    std::shared_ptr<MWeaponData> _weaponData;
    std::shared_ptr<RangersSDKModule> _rangers;
};

}  // namespace archery
