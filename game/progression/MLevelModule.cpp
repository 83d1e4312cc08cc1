/*
 * Turns the level sheet of the save's current variant into a sorted list and answers lookups by
 * 1-based index or by key. Init replaces the list as a whole and runs again on each config change,
 * so a position may mean another level afterwards. getGameData and getGameKey also write the save
 * when the index is out of range, while GetLevelData only reads.
 */
#include "game/progression/MLevelModule.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MLevelModule);

void MLevelModule::Initialize() {
    QModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
    if (!_mArchive) return;
    // The handler holds a weak pointer, so the subscription does not keep the module alive, and a
    // destroyed module is not rebuilt.
    std::weak_ptr<MLevelModule> self = SharedAs<MLevelModule>();
    _configToken = _mArchive->onConfigChange.Add([self] {
        if (auto module = self.lock(); module && !module->isDestroyed()) module->Init();
    });
}

void MLevelModule::DoDestroy() {
    QModule::DoDestroy();
    if (_mArchive && _configToken) _mArchive->onConfigChange.Remove(_configToken);
    _configToken = 0;
}

// Past the end is the normal way round after the last level; below 1 is a caller's mistake.
void MLevelModule::WarnBelowFirst(int index) {
    if (index < 1)
        platform::Log::Warning("MLevelModule: level index " + std::to_string(index) +
                               " is below 1; the first level is used");
}

void MLevelModule::Init() {
    // Filled apart from the member, so a missing save or sheet leaves an empty list instead of the
    // previous variant's rows.
    std::vector<RowPtr> rows;
    if (_mArchive) {
        if (auto sheet = qelto::Q::SheetData<LevelSheetData>(_mArchive->levelConfig())) {
            rows = sheet->rows();
            AddMissingRecords(_mArchive->levelDict(), sheet.get());
        }
    }
    // Stable, so rows that share a sortIndex keep their sheet order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RowPtr& a, const RowPtr& b) { return a->sortIndex < b->sortIndex; });
    _levelRowDatas = std::move(rows);
}

MLevelModule::RowPtr MLevelModule::getGameData(int index) {
    if (InRange(index)) return _levelRowDatas[static_cast<std::size_t>(index) - 1];
    // With 30 rows, index 31 gets here silently and index 0 with a warning. Both set the stage to
    // 1, even when the list is empty and null is returned.
    WarnBelowFirst(index);
    if (_mArchive) _mArchive->SetCurrentStage(1);
    if (_levelRowDatas.empty()) {
        platform::Log::Error("MLevelModule: no level list (variant missing or empty); level " +
                             std::to_string(index) + " has no row");
        return nullptr;
    }
    return _levelRowDatas.front();
}

int MLevelModule::getGameKey(int index) {
    if (InRange(index)) return _levelRowDatas[static_cast<std::size_t>(index) - 1]->key;
    WarnBelowFirst(index);
    if (_mArchive) _mArchive->SetCurrentStage(1);
    // A constant needs no row, so an empty list still yields a key.
    return kFirstLevelKey;
}

MLevelModule::RowPtr MLevelModule::getGameDataByKey(int key) const {
    if (!_mArchive) return nullptr;
    auto sheet = qelto::Q::SheetData<LevelSheetData>(_mArchive->levelConfig());
    return sheet ? sheet->GetRowData(key, false) : nullptr;
}

std::shared_ptr<MLevelData> MLevelModule::GetLevelData(int index) const {
    if (!_mArchive || _levelRowDatas.empty()) return nullptr;
    // The empty check above is what makes front() valid here.
    const auto& row =
        InRange(index) ? _levelRowDatas[static_cast<std::size_t>(index) - 1] : _levelRowDatas.front();
    return _mArchive->levelDict().GetData(row->key);
}

bool MLevelModule::HasReward(int key) const {
    if (!_mArchive) return false;
    auto data = _mArchive->levelDict().GetData(key);
    return data && data->isReward;
}

}  // namespace archery
