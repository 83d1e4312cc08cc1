#pragma once
// The online gift: a chain of gifts (by taskIndex) for the player's band, each released after a countdown
// of play time that runs only while the game runs.
#include <memory>
#include <vector>

#include "framework/core/QModule.h"
#include "game/progression/ProgressRecords.h"
#include "platform/core/Event.h"

namespace archery {

class MArchive;
class MTimeModule;

class MOnlineGiftModule : public qelto::QModule {
    QTYPE(MOnlineGiftModule, qelto::QModule)
public:
    using DataPtr = std::shared_ptr<MOnlineGiftData>;

    platform::Event<> OnGetReward;

    void Initialize() override;
    void DoDestroy() override;
    // A record for every online-gift row without one; the countdown follows the time module's online
    // second; the records are listed in save order.
    void Init();
    // The record of the gift now counting down (taskIndex = OnlineGiftState) in the player's band; null
    // when there is none.
    DataPtr GetNowGiftMsg() const;
    // One second off the countdown while at least one is left.
    void CountdownTime();
    // Moves the chain on to the next gift of the band and starts its countdown; OnGetReward in every case.
    void GetReward();

    const std::vector<DataPtr>& onlineGifts() const { return _onlineGifts; }
    const std::shared_ptr<MArchive>& mArchive() const { return _mArchive; }

private:
    DataPtr GiftOf(int taskIndex) const;

    std::shared_ptr<MArchive> _mArchive;
    std::vector<DataPtr> _onlineGifts;
    std::weak_ptr<MTimeModule> _time;
    platform::Event<>::Token _secToken = 0;
};

}  // namespace archery
