/*
 * Runs the forge: the save holds tier and stars, the selected weapon record holds the experience,
 * and its sheet row gives the limits. Init must come before the first UpdateWeapon, as it creates
 * missing records and selects the one for the saved tier. UpdateWeapon then either adds
 * experience, perhaps gaining a star, or moves a full tier up, and reselects the record
 * afterwards. Costs are not checked here, so the caller settles them.
 */
#include "game/progression/MWeaponModule.h"

#include "framework/core/Q.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MOpenModule.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MWeaponModule);

void MWeaponModule::Initialize() {
    QModule::Initialize();
    _arModule = qelto::Q::ArchiveModule<MArchive>();
}

void MWeaponModule::Init() {
    if (!_arModule) return;
    auto sheet = qelto::Q::SheetData<WeaponSheetData>();
    AddMissingRecords(_arModule->weaponDict(), sheet.get());
    // Until Init has run, or when the bridge is absent, this is null and forge steps go
    // unreported.
    _rangers = qelto::Q::Module<RangersSDKModule>();
    ReceiveWeaponData();
}

void MWeaponModule::ReceiveWeaponData() {
    if (!_arModule) return;
    const int tier = _arModule->weaponLevel;
    if (_weaponData) {
        // Cheap exit for repeated calls: the search below runs only when the saved tier differs
        // from the selected record's.
        if (auto row = _weaponData->row(); row && row->weaponLevel == tier) return;
    }
    auto sheet = qelto::Q::SheetData<WeaponSheetData>();
    if (!sheet) return;
    std::shared_ptr<MWeaponData> found;
    for (const auto& row : sheet->rows()) {
        if (row->weaponLevel != tier) continue;
        // There is no break on purpose of the result: a later row of the same tier replaces an
        // earlier one, and rows without a record are passed over.
        if (auto data = _arModule->weaponDict().GetData(row->key)) found = data;
    }
    if (found) _weaponData = found;
}

bool MWeaponModule::HasTier(int tier) const {
    auto sheet = qelto::Q::SheetData<WeaponSheetData>();
    if (!sheet) return false;
    for (const auto& row : sheet->rows())
        if (row->weaponLevel == tier) return true;
    return false;
}

bool MWeaponModule::UpdateWeapon(const std::function<void(bool)>& changePanel) {
    if (!_arModule || !_weaponData) {
        platform::Log::Error("MWeaponModule: no weapon record selected; nothing forged");
        return false;
    }
    auto row = _weaponData->row();
    if (!row) {
        platform::Log::Error("MWeaponModule: weapon record " + std::to_string(_weaponData->key()) +
                             " has no row; nothing forged");
        return false;
    }
    MArchive& save = *_arModule;
    // Equality with maxStar picks the branch: at maxStar 5, the step that gains the fifth star is
    // still a forge step, and the next call is the upgrade.
    if (save.CurrentStars() == row->maxStar) {
        // The tier is full: this step is the upgrade. Without a next tier it would leave the save on a tier
        // that has no row while the record stays on this one.
        const int tierLeft = save.weaponLevel;
        if (!HasTier(tierLeft + 1)) {
            platform::Log::Warning("MWeaponModule: tier " + std::to_string(tierLeft) +
                                   " is the last one; the upgrade is refused");
            return false;
        }
        // Clears the record of the tier being left, so it must happen before ReceiveWeaponData
        // selects another. The new tier starts at one star.
        _weaponData->nowExp = 0;
        save.SetCurrentStars(1);
        save.weaponLevel += 1;
        if (_rangers)
            _rangers->OnForgeWeapon(0, row->weaponLevel == 2 ? "video_update" : "coin_update", tierLeft,
                                    save.weaponLevel);
    } else {
        _weaponData->nowExp += row->forgeExp;
        if (_rangers) _rangers->OnForgeWeapon(row->forgeExp, "coin_exp", save.weaponLevel, save.weaponLevel);
        // One step gives at most one star and keeps the rest: 90 experience plus 20 against an
        // updateExp of 100 gains a star and leaves 10.
        if (_weaponData->nowExp >= row->updateExp) {
            _weaponData->nowExp -= row->updateExp;
            save.SetCurrentStars(save.CurrentStars() + 1);
            save.SetAllWeaponStars(save.allWeaponStars() + 1);
            ReceiveWeaponData();
            auto open = qelto::Q::Module<MOpenModule>();
            // Tested after the star was added, so the star that completes the tier brings no video
            // offer but onTierFull instead.
            if (open && open->HasFunction(EFunction::WeaponAddStarVideo) &&
                row->maxStar - save.CurrentStars() > 0 && _weaponData->VideoStarTimes() > 0) {
                if (onStarVideoOffer) onStarVideoOffer(_weaponData);
            }
            if (save.CurrentStars() == row->maxStar && onTierFull) onTierFull();
        }
    }
    // After an upgrade this moves the selection to the new tier's record; after a plain forge step
    // it returns early. It must precede changePanel, so that the panel reads the right record.
    ReceiveWeaponData();
    Init();
    if (changePanel) changePanel(false);
    return true;
}

}  // namespace archery
