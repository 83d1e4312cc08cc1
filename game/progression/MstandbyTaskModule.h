#pragma once
// Up to three idle tasks for the player's level band, each claimable when its time since the last claim
// has passed, a limited number of times a day.
#include <memory>
#include <vector>

#include "framework/core/QModule.h"
#include "game/progression/ProgressRecords.h"
#include "platform/core/Event.h"

namespace archery {

class MArchive;

class MstandbyTaskModule : public qelto::QModule {
    QTYPE(MstandbyTaskModule, qelto::QModule)
public:
    using RowPtr = std::shared_ptr<const StandbyRowData>;
    static constexpr std::size_t kSlots = 3;

    void Initialize() override;
    void DoDestroy() override;
    // A record for every idle-task row without one (no claims until the next daily reset); subscribes the
    // slot seeding to the save's level-up event (after the unlock module, which subscribed at
    // initialisation, so a feature opened by the same level-up is seen here).
    void Init();
    // The rows of the player's band with a reward, sorted by slot; more than three is logged.
    std::vector<RowPtr> getAllTask() const;
    std::shared_ptr<MstandbyTaskData> getTaskMsg(int key) const;
    // Stores now as slot `taskIndex`'s last claim; logged and nothing stored when the slot has no entry.
    void setLastReceiveMsg(int taskIndex);

    const std::shared_ptr<MArchive>& mArchive() const { return _mArchive; }

private:
    // Once SbTask is open and the slots have no times: slot 1 due at once, slots 2 and 3 from now.
    void SeedSlots(int level);

    std::shared_ptr<MArchive> _mArchive;
    platform::Event<int>::Token _stageToken = 0;
};

}  // namespace archery
