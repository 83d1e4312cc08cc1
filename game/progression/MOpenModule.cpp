/*
 * Decides which features are open by testing saved records against the sheet variant that the save
 * names. InitAndAdjustOpenDatas does the full pass and sorts closed records into waiting lists by
 * condition; the save's level and star events then test only the matching list, and its config
 * event repeats the full pass. Both routes share ConditionHolds, so a feature opens by the same
 * test at launch and during play. The sheet stays null until the first full pass, and until then
 * no row can be found.
 */
#include "game/progression/MOpenModule.h"

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MOpenModule);

namespace {
constexpr const char* kNoRecord = "请检查你传入的方法";
}

void MOpenModule::Initialize() {
    QModule::Initialize();
    _archive = qelto::Q::ArchiveModule<MArchive>();
    if (!_archive) return;
    std::weak_ptr<MOpenModule> self = SharedAs<MOpenModule>();
    // The handlers sit in the save's events, so they hold this module weakly and do nothing once
    // it is gone or destroyed.
    auto live = [self] {
        auto module = self.lock();
        return module && !module->isDestroyed() ? module : nullptr;
    };
    _stageToken = _archive->onStageChange.Add([live](int level) {
        if (auto m = live()) m->MsgPassLevel(level);
    });
    _forgeToken = _archive->forgeWeapon.Add([live](int stars) {
        if (auto m = live()) m->MsgWeaponUpdate(stars);
    });
    _configToken = _archive->onConfigChange.Add([live] {
        if (auto m = live()) m->InitAndAdjustOpenDatas();
    });
}

void MOpenModule::Unsubscribe() {
    if (!_archive) return;
    _archive->onStageChange.Remove(_stageToken);
    _archive->forgeWeapon.Remove(_forgeToken);
    _archive->onConfigChange.Remove(_configToken);
    _stageToken = _forgeToken = _configToken = 0;
}

void MOpenModule::DoDestroy() {
    QModule::DoDestroy();
    // Must come before the save is released below, since removing the handlers needs it.
    Unsubscribe();
    _openSheet = nullptr;
    _archive = nullptr;
    _condition2DatasDict.clear();
}

std::shared_ptr<const OpenRowData> MOpenModule::RowOf(const MOpenData& data) const {
    // The variant's row, not the record's own (that one comes from the default variant).
    return _openSheet ? _openSheet->GetRowData(data.key(), true) : nullptr;
}

bool MOpenModule::ConditionHolds(const OpenRowData& row, int highestLevel) const {
    const auto& p = row.parameter;
    switch (static_cast<EOpenCondition>(row.condition)) {
        case EOpenCondition::GAMESTAGE:
            // A row without parameters never opens. With a parameter of 10, level 10 opens it and
            // level 9 does not.
            return !p.empty() && highestLevel >= p[0];
        case EOpenCondition::WEAPONLEVEL:
            // Both numbers must be reached: {3, 2} asks for at least tier 3 and at least 2 current
            // stars. A row with fewer than two numbers never opens.
            return p.size() >= 2 && _archive->weaponLevel >= p[0] && _archive->CurrentStars() >= p[1];
    }
    // A condition number without a case never holds, so its record stays waiting under that
    // number.
    return false;
}

void MOpenModule::InitAndAdjustOpenDatas() {
    // Emptied first, as this runs again on every config change and would otherwise list records
    // twice.
    _condition2DatasDict.clear();
    if (!_archive) return;
    // Set before the loop because RowOf reads the rows from this variant.
    _openSheet = qelto::Q::SheetData<OpenSheetData>(_archive->fullScreenConfig());
    auto& dict = _archive->openDict();
    AddMissingRecords(dict, _openSheet.get());
    const int highest = _archive->HighestLevel();
    for (const auto& data : dict.GetDatas()) {
        auto row = RowOf(*data);
        if (!row) {
            dict.DelData(data);
            continue;
        }
        // Opening is permanent here: an opened record stays open even if the new variant asks for
        // more than the player has reached.
        if (data->opened()) continue;
        if (ConditionHolds(*row, highest)) {
            data->Open();
            continue;
        }
        _condition2DatasDict[row->condition].push_back(data);
    }
}

MOpenModule::DataPtr MOpenModule::Record(EFunction func, bool reportMissing) const {
    auto data = _archive ? _archive->openDict().GetData(static_cast<int>(func)) : nullptr;
    // Only the cool-down setters ask for this log; the Has queries treat a missing record as
    // simply not open.
    if (!data && reportMissing) platform::Log::Error(kNoRecord + FunctionName(func));
    return data;
}

bool MOpenModule::HasFunction(EFunction func) const {
    auto data = Record(func, false);
    return data && data->opened();
}

bool MOpenModule::HasOpen(EFunction func) const {
    auto data = Record(func, false);
    // Zero and below both count as run out, so RefreshShowCD needs no clamp: 2 less 3 gives -1,
    // which passes.
    return data && data->opened() && data->ShowCD() <= 0;
}

void MOpenModule::RefreshShowCD(EFunction func, int count) {
    if (auto data = Record(func, true)) data->SetShowCD(data->ShowCD() - count);
}

void MOpenModule::InitShowCD(EFunction func) {
    auto data = Record(func, true);
    if (!data) return;
    auto row = RowOf(*data);
    if (!row) {
        platform::Log::Error(kNoRecord + FunctionName(func));
        return;
    }
    data->SetShowCD(row->showCDcount);
}

void MOpenModule::OpenWaiting(EOpenCondition condition, int level) {
    auto it = _condition2DatasDict.find(static_cast<int>(condition));
    if (it == _condition2DatasDict.end() || !_archive) return;
    auto& waiting = it->second;
    // Walks a copy, because erasing from the waiting list would invalidate the iterators of a loop
    // over the list itself.
    for (const auto& data : std::vector<DataPtr>(waiting)) {
        auto row = RowOf(*data);
        if (!row || !ConditionHolds(*row, level)) continue;
        data->Open();
        std::erase(waiting, data);
    }
}

void MOpenModule::MsgPassLevel(int level) {
    OpenWaiting(EOpenCondition::GAMESTAGE, level);
}

void MOpenModule::MsgWeaponUpdate(int /*star*/) {
    // The star total alone says nothing about the tier: the launch test (tier and the tier's stars) is the
    // one the unlock sheet is written for, so it applies here as well.
    if (_archive) OpenWaiting(EOpenCondition::WEAPONLEVEL, _archive->HighestLevel());
}

std::vector<MOpenModule::DataPtr> MOpenModule::Waiting(EOpenCondition condition) const {
    auto it = _condition2DatasDict.find(static_cast<int>(condition));
    // Hands out a copy, so a caller's list is not disturbed when records open later.
    return it == _condition2DatasDict.end() ? std::vector<DataPtr>{} : it->second;
}

}  // namespace archery
