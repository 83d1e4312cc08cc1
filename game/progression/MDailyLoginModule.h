#pragma once
// The daily gift: one a calendar day, its row chosen by the player's band. Whether today's gift is still
// there is the save's getDailyReward and GetVideoDailyReward.
#include <memory>

#include "framework/core/QModule.h"
#include "game/progression/ProgressRecords.h"

namespace archery {

class MArchive;

class MDailyLoginModule : public qelto::QModule {
    QTYPE(MDailyLoginModule, qelto::QModule)
public:
    void Initialize() override;
    // A record for every daily-gift row without one.
    void Init();
    // The first saved record (save order) whose row's band holds the highest level; null when none.
    std::shared_ptr<MDailyLoginData> GetDailyGiftData() const;

private:
    std::shared_ptr<MArchive> _mArchive;
};

}  // namespace archery
