#pragma once
// Feature unlocking from the unlock-sheet variant of the player's test group: one saved record per feature
// (opened flag and show cool-down), opened at launch when its condition holds already, else when the save
// reports a new highest level or a new total of weapon stars.
#include <map>
#include <memory>
#include <vector>

#include "framework/core/QModule.h"
#include "game/progression/ProgressRecords.h"
#include "game/progression/ProgressionTypes.h"
#include "platform/core/Event.h"

namespace archery {

class MArchive;

class MOpenModule : public qelto::QModule {
    QTYPE(MOpenModule, qelto::QModule)
public:
    using DataPtr = std::shared_ptr<MOpenData>;

    // Declared for listeners; never raised.
    platform::Event<EFunction, bool> onFunctionChange;

    void DoDestroy() override;
    // Caches the save and subscribes to its level, weapon-star and test-group events.
    void Initialize() override;

    // Rebuilds the unlock state from the variant named by the save's fullScreenConfig: records added for
    // new rows, records without a row in the variant deleted, features whose condition holds opened, and the
    // others put on the waiting list of their condition.
    void InitAndAdjustOpenDatas();

    // The feature's record exists and is opened.
    bool HasFunction(EFunction func) const;
    // Opened, and its show cool-down has run out.
    bool HasOpen(EFunction func) const;
    // ShowCD -= count (it may go below 0).
    void RefreshShowCD(EFunction func, int count);
    // ShowCD = the variant row's showCDcount.
    void InitShowCD(EFunction func);

    // Opens the waiting GAMESTAGE records whose level is at most `level`.
    void MsgPassLevel(int level);
    // Opens the waiting WEAPONLEVEL records whose tier and stars the save has reached (the launch test).
    void MsgWeaponUpdate(int star);

    const std::shared_ptr<OpenSheetData>& openSheet() const { return _openSheet; }
    // The records still waiting on a condition (empty when none).
    std::vector<DataPtr> Waiting(EOpenCondition condition) const;

private:
    std::shared_ptr<const OpenRowData> RowOf(const MOpenData& data) const;
    // The launch test of one record's row.
    bool ConditionHolds(const OpenRowData& row, int highestLevel) const;
    DataPtr Record(EFunction func, bool reportMissing) const;
    // Opens the records waiting on `condition` whose launch test holds at highest level `level`.
    void OpenWaiting(EOpenCondition condition, int level);
    void Unsubscribe();

    std::shared_ptr<OpenSheetData> _openSheet;
    std::shared_ptr<MArchive> _archive;
    std::map<int, std::vector<DataPtr>> _condition2DatasDict;
    platform::Event<int>::Token _stageToken = 0;
    platform::Event<int>::Token _forgeToken = 0;
    platform::Event<>::Token _configToken = 0;
};

}  // namespace archery
