#pragma once
// The player's currencies (coins, diamonds, experience): one saved count per item row. Every change goes
// through ModifyItemCount, which raises ItemCountChange.
#include <cstdint>
#include <memory>

#include "framework/core/QModule.h"
#include "game/progression/ProgressionTypes.h"
#include "platform/core/Event.h"

namespace archery {

class MArchive;

class MItemModule : public qelto::QModule {
    QTYPE(MItemModule, qelto::QModule)
public:
    platform::Event<EItem, int> ItemCountChange;

    void Initialize() override;
    // A record, at the row's initCount, for every item row that has none; existing counts stay.
    void Init();
    // The record's count; 0 without a record.
    std::int64_t GetItemCount(int key) const;
    // Adds `count` (negative to spend) and raises ItemCountChange. A sum beyond the 32-bit range stops at
    // its end (logged). A key without a record changes nothing and raises nothing.
    void ModifyItemCount(EItem key, int count);

    const std::shared_ptr<MArchive>& mArchive() const { return _mArchive; }

private:
    std::shared_ptr<MArchive> _mArchive;
};

}  // namespace archery
