/*
 * Supplies the idle tasks for the player's band and keeps the time each slot was last claimed, as
 * text in the save. Init creates missing records and listens for level changes, which fill the
 * slot times once the feature is open. The time module calls getAllTask for its readiness check,
 * and setLastReceiveMsg restarts a slot's wait after a claim.
 */
#include "game/progression/MstandbyTaskModule.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "game/progression/MOpenModule.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MstandbyTaskModule);

void MstandbyTaskModule::Initialize() {
    QModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
}

void MstandbyTaskModule::DoDestroy() {
    QModule::DoDestroy();
    // Removal needs both the save and a token; the token is 0 when Init never subscribed.
    if (_mArchive && _stageToken) _mArchive->onStageChange.Remove(_stageToken);
    _stageToken = 0;
}

void MstandbyTaskModule::Init() {
    if (!_mArchive) return;
    auto sheet = qelto::Q::SheetData<StandbySheetData>();
    AddMissingRecords(_mArchive->taskDict(), sheet.get());
    // Records are topped up on each Init, but the subscription is made once.
    if (_stageToken) return;
    std::weak_ptr<MstandbyTaskModule> self = SharedAs<MstandbyTaskModule>();
    _stageToken = _mArchive->onStageChange.Add([self](int level) {
        if (auto module = self.lock(); module && !module->isDestroyed()) module->SeedSlots(level);
    });
}

std::vector<MstandbyTaskModule::RowPtr> MstandbyTaskModule::getAllTask() const {
    std::vector<RowPtr> tasks;
    auto sheet = qelto::QSheetRegistry::GetSheet<StandbySheetData>();
    if (!sheet || !_mArchive) return tasks;
    const int highest = _mArchive->HighestLevel();
    for (const auto& row : sheet->rows()) {
        // A row must fit the band and pay coins or diamonds; one with both rewards at 0 is left
        // out.
        if (BandHolds(row->levelStage, highest) && (row->coinReward != 0 || row->diamondReward != 0))
            tasks.push_back(row);
    }
    // The stable sort keeps sheet order among rows that share a taskIndex.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const RowPtr& a, const RowPtr& b) { return a->taskIndex < b->taskIndex; });
    // Too many tasks are only logged; the full list is still returned, so callers must not count
    // on kSlots as a limit.
    if (tasks.size() > kSlots) platform::Log::Error("为什么会超过三个任务？");
    return tasks;
}

std::shared_ptr<MstandbyTaskData> MstandbyTaskModule::getTaskMsg(int key) const {
    return _mArchive ? _mArchive->taskDict().GetData(key) : nullptr;
}

void MstandbyTaskModule::setLastReceiveMsg(int taskIndex) {
    if (!_mArchive) return;
    auto& times = _mArchive->LastGetTime;
    // taskIndex counts from 1. Testing it for less than 1 first keeps a negative value from
    // becoming a huge unsigned one, and index 3 with two stored times is logged and changes
    // nothing.
    if (taskIndex < 1 || !times || times->size() < static_cast<std::size_t>(taskIndex)) {
        platform::Log::Error("错误 taskindex值为" + std::to_string(taskIndex));
        return;
    }
    (*times)[static_cast<std::size_t>(taskIndex) - 1] = MArchive::Now().Format();
}

void MstandbyTaskModule::SeedSlots(int /*level*/) {
    auto open = qelto::Q::Module<MOpenModule>();
    if (!open || !open->HasFunction(EFunction::SbTask)) return;
    // Times already present are kept, so later level changes do not restart waits in progress.
    if (_mArchive->LastGetTime && !_mArchive->LastGetTime->empty()) return;
    // Taken once so that the second and third slots start from the very same moment; the first
    // gets kMinDate instead.
    const std::string now = MArchive::Now().Format();
    _mArchive->LastGetTime = std::vector<std::string>{kMinDate.Format(), now, now};
}

}  // namespace archery
