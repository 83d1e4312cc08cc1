/*
 * Groups the saved gift records by their row's taskIndex, draws one group at random and offers its
 * first record that fits the highest level. Init has to run before a draw can find anything. A
 * draw remembers its group in _drawnKey, and GetReward removes exactly that group and starts the
 * spacing time again.
 */
#include "game/progression/UmbrellaModule.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(UmbrellaModule);

void UmbrellaModule::Initialize() {
    QModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
}

void UmbrellaModule::DoDestroy() {
    _keys.clear();
    _umbrellas.clear();
    _drawnKey.reset();
    QModule::DoDestroy();
}

void UmbrellaModule::Init() {
    _keys.clear();
    _umbrellas.clear();
    _drawnKey.reset();
    if (!_mArchive) return;
    auto& dict = _mArchive->umbrellaDict();
    AddMissingRecords(dict, qelto::Q::SheetData<UmbrellaGiftSheetData>().get());
    for (const auto& data : dict.GetDatas()) {
        auto row = data->row();
        if (!row) continue;
        auto& group = _umbrellas[row->taskIndex];
        // The key is added with the group's first record only, so each group has one entry in the
        // draw however many records it holds.
        if (group.empty()) _keys.push_back(row->taskIndex);
        group.push_back(data);
    }
}

bool UmbrellaModule::HasUmbrella() {
    if (!_mArchive) return false;
    if (MinutesBetween(_mArchive->GetUmbrellaTime(), MArchive::Now()) < kSpacingMinutes) return false;
    // This test is itself a draw: it replaces the gift that GetReward would take.
    return GetUmbrellaMessge() != nullptr;
}

UmbrellaModule::DataPtr UmbrellaModule::GetUmbrellaMessge() {
    // Cleared first, so a draw that finds nothing leaves nothing to claim.
    _drawnKey.reset();
    if (_keys.empty() || !_mArchive) return nullptr;
    auto* engine = platform::Engine::Current();
    const int count = static_cast<int>(_keys.size());
    _randomIndex = engine ? engine->random().Range(0, count) : 0;
    const int key = _keys[static_cast<std::size_t>(_randomIndex)];
    auto it = _umbrellas.find(key);
    if (it == _umbrellas.end()) return nullptr;
    const int highest = _mArchive->HighestLevel();
    for (const auto& data : it->second) {
        auto row = data->row();
        if (row && BandHolds(row->levelStage, highest)) {
            _drawnKey = key;
            return data;
        }
    }
    return nullptr;
}

void UmbrellaModule::GetReward() {
    if (!_drawnKey || !_mArchive) {
        platform::Log::Warning("UmbrellaModule: no umbrella gift is on offer; the claim is ignored");
        return;
    }
    const int key = *_drawnKey;
    _drawnKey.reset();
    // The claim is kept only in these two containers; another Init would rebuild the group from
    // its records.
    _umbrellas.erase(key);
    std::erase(_keys, key);
    _mArchive->SetGetUmbrellaTime(MArchive::Now());
    // Raised last, so listeners see the group gone and the new claim time stored.
    OnGetGift();
}

}  // namespace archery
