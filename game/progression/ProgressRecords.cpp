#include "game/progression/ProgressRecords.h"

#include <cmath>
#include <limits>

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"

namespace archery {

int WeaponDamage(int baseDamage, float damagePromoteRate, int stars) {
    if (stars < 2) return baseDamage;
    // Single precision throughout, as the content was tuned with it: 200 at 5 % and 2 stars is 200, not 210.
    const float growth = std::pow(1.0f + damagePromoteRate, static_cast<float>(stars - 1));
    const float damage = std::floor(growth * static_cast<float>(baseDamage));
    // Content beyond the int range would make the conversion undefined.
    if (!(damage < 2147483520.f)) return std::numeric_limits<int>::max() / 10 * 10;
    if (damage < -2147483520.f) return std::numeric_limits<int>::min() / 10 * 10;
    return static_cast<int>(damage) / 10 * 10;
}

int MWeaponData::weaponDamage() {
    auto archive = qelto::Q::ArchiveModule<MArchive>();
    const int stars = archive ? archive->CurrentStars() : 1;
    auto r = row();
    _weaponDamage = r ? WeaponDamage(r->baseDamage, r->damagePromoteRate, stars) : 0;
    return _weaponDamage;
}

void MstandbyTaskDataDict::RefreshReceiveTimes() {
    for (const auto& data : _dataList) {
        if (auto r = data->row()) data->set_getRemainTimes(r->getMaximum);
    }
}

}  // namespace archery
