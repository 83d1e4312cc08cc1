/*
 * Drives the clocks other modules listen to: level time and the idle-task check advance per frame,
 * the online second per fixed step. The task check asks the idle-task module for the current list
 * and reports through OnTaskTime, while onlinePassSec fires with no regard to the level timer.
 */
#include "game/progression/MTimeModule.h"

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "game/progression/MstandbyTaskModule.h"
#include "platform/core/Time.h"

namespace archery {

QREGISTER(MTimeModule);

void MTimeModule::Initialize() {
    QModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
    allTask.clear();
}

void MTimeModule::DoUpdate() {
    QModule::DoUpdate();
    // Unscaled time keeps the level clock independent of the game's time scale.
    if (HasStartGTime) startGameTime += platform::Time::unscaledDeltaTime();
    if (platform::Time::frameCount() % kTaskCheckFrames == 0) CheckTasks();
}

void MTimeModule::CheckTasks() {
    auto tasks = qelto::Q::Module<MstandbyTaskModule>();
    allTask = tasks ? tasks->getAllTask() : std::vector<std::shared_ptr<const StandbyRowData>>{};
    if (allTask.empty() || !_mArchive) return;
    const auto now = MArchive::Now();
    for (const auto& task : allTask) {
        // Strictly more than taskTime is needed: at exactly 30 minutes a 30-minute task is not
        // ready. Each unready task raises false until the first ready one raises true and ends the
        // check, so the last call carries the result.
        if (MinutesBetween(_mArchive->GetTaskDateTime(task->taskIndex), now) > task->taskTime) {
            OnTaskTime(true);
            return;
        }
        OnTaskTime(false);
    }
}

void MTimeModule::DoFixedUpdate() {
    QModule::DoFixedUpdate();
    // Single precision on purpose: 50 steps of 0.02 sum to just under 1, so the tick comes on the 51st.
    onlineSec += platform::Time::fixedDeltaTime();
    if (onlineSec >= 1.0f) {
        // Restarts from zero and drops any excess, so one fixed step raises at most one tick.
        onlineSec = 0;
        onlinePassSec();
    }
}

void MTimeModule::DoDestroy() {
    onlinePassSec.Clear();
    QModule::DoDestroy();
}

}  // namespace archery
