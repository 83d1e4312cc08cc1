#pragma once
// The umbrella gift: a randomly drawn gift group offered at most once a minute, each group at most once a
// launch.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/core/QModule.h"
#include "game/progression/ProgressRecords.h"
#include "platform/core/Event.h"

namespace archery {

class MArchive;

class UmbrellaModule : public qelto::QModule {
    QTYPE(UmbrellaModule, qelto::QModule)
public:
    using DataPtr = std::shared_ptr<MUmbrellaData>;
    static constexpr double kSpacingMinutes = 1.0;

    platform::Event<> OnGetGift;

    void Initialize() override;
    void DoDestroy() override;
    // A record for every umbrella row without one; the groups rebuilt from all saved records.
    void Init();
    // A minute or more since the last claim, and a drawn group has a gift for the player's band. Every call
    // that gets past the time test draws anew.
    bool HasUmbrella();
    // Draws a group and answers its first record for the player's band; null when no group is left or the
    // drawn one has none. The group of the gift answered is the one a claim takes.
    DataPtr GetUmbrellaMessge();
    // Takes the group of the gift last answered (so it is not offered again this launch), stores the claim
    // time and raises OnGetGift. Without a gift answered since the last claim it does nothing.
    void GetReward();

    const std::vector<int>& keys() const { return _keys; }
    const std::map<int, std::vector<DataPtr>>& umbrellas() const { return _umbrellas; }
    int randomIndex() const { return _randomIndex; }

private:
    std::shared_ptr<MArchive> _mArchive;
    std::map<int, std::vector<DataPtr>> _umbrellas;
    std::vector<int> _keys;
    int _randomIndex = 0;
    // The group of the gift last answered; a claim takes this one, not whatever _keys[_randomIndex] is now.
    std::optional<int> _drawnKey;
};

}  // namespace archery
