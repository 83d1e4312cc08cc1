/*
 * Gives each daily-gift row a saved record and picks the one that fits the player's highest level.
 * Initialize has to run before Init, as it fetches the save that the other methods work on.
 */
#include "game/progression/MDailyLoginModule.h"

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"

namespace archery {

QREGISTER(MDailyLoginModule);

void MDailyLoginModule::Initialize() {
    QModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
}

void MDailyLoginModule::Init() {
    if (_mArchive) AddMissingRecords(_mArchive->dailyDict(), qelto::Q::SheetData<DailyGiftSheetData>().get());
}

std::shared_ptr<MDailyLoginData> MDailyLoginModule::GetDailyGiftData() const {
    if (!_mArchive) return nullptr;
    const int highest = _mArchive->HighestLevel();
    for (const auto& data : _mArchive->dailyDict().GetDatas()) {
        auto row = data->row();
        // Records without a row are skipped; where bands overlap, the earlier record wins.
        if (row && BandHolds(row->levelStage, highest)) return data;
    }
    return nullptr;
}

}  // namespace archery
