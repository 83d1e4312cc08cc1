#pragma once
// The level list of the player's level variant, in play order (sortIndex), and one saved record per level.
// Indexes are 1-based everywhere (CurrentStage 1 is the first level).
#include <memory>
#include <vector>

#include "framework/core/QModule.h"
#include "game/sheets/Sheets.h"
#include "platform/core/Event.h"

namespace archery {

class MArchive;
class MLevelData;

class MLevelModule : public qelto::QModule {
    QTYPE(MLevelModule, qelto::QModule)
public:
    using RowPtr = std::shared_ptr<const LevelRowData>;
    // The level key getGameKey answers when it has no level for the index.
    static constexpr int kFirstLevelKey = 10001;

    // Caches the save and rebuilds the list whenever the test group is drawn.
    void Initialize() override;
    void DoDestroy() override;
    // Rebuilds the list from the variant named by the save's levelConfig, adding a record for each row
    // without one (records of other variants stay), then sorts it by sortIndex.
    void Init();

    const std::vector<RowPtr>& levelRowDatas() const { return _levelRowDatas; }
    void SetLevelRowDatas(std::vector<RowPtr> rows) { _levelRowDatas = std::move(rows); }

    // The row at `index`. Outside 1..count: CurrentStage becomes 1 and the first row is returned (null, with
    // an error, when the list is empty).
    RowPtr getGameData(int index);
    // The key of the row at `index`; outside 1..count CurrentStage becomes 1 and 10001 is returned.
    int getGameKey(int index);
    // The row of that key in the current variant (a miss is warned about).
    RowPtr getGameDataByKey(int key) const;
    // The record of the row at `index`; the first row's record outside 1..count (CurrentStage unchanged);
    // null when the list is empty.
    std::shared_ptr<MLevelData> GetLevelData(int index) const;
    // The record's first-clear reward is still to be paid; false without a record.
    bool HasReward(int key) const;

    const std::shared_ptr<MArchive>& mArchive() const { return _mArchive; }

private:
    bool InRange(int index) const {
        return index >= 1 && static_cast<std::size_t>(index) <= _levelRowDatas.size();
    }

    static void WarnBelowFirst(int index);

    std::vector<RowPtr> _levelRowDatas;
    std::shared_ptr<MArchive> _mArchive;
    platform::Event<>::Token _configToken = 0;
};

}  // namespace archery
