#pragma once
// The saved state of one tutorial step, bound to its guide row: one flag per trigger, complete and archive
// condition of the row, and the retired mark. The flags turn into the step's three state changes: shown
// while every trigger flag holds (and its targets are found), done while every complete flag holds, retired
// for good once every archive flag holds. Shown and done are not saved; each run starts with neither.
#include <memory>
#include <vector>

#include "framework/data/QData.h"
#include "game/progression/GuideTypes.h"
#include "game/sheets/Sheets.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

namespace platform {
class Button;
class RectTransform;
}  // namespace platform

namespace archery {

using MGuideDynamicDataBase = qelto::QData<GuideRowData, GuideSheetData>;

class MGuideDynamicData : public MGuideDynamicDataBase,
                          public std::enable_shared_from_this<MGuideDynamicData> {
    QTYPE(MGuideDynamicData, MGuideDynamicDataBase)
public:
    using Ptr = std::shared_ptr<MGuideDynamicData>;
    using RowPtr = std::shared_ptr<const GuideRowData>;

    // For the save reader, which fills the key and the flags.
    MGuideDynamicData() = default;
    // Flag lists as long as the row's condition lists, all false; nothing is raised.
    explicit MGuideDynamicData(RowPtr rowData);

    // (step, shown), (step, done), (step): raised inside the flag update that caused them.
    platform::Event<Ptr, bool> onTrigger;
    platform::Event<Ptr, bool> onComplete;
    platform::Event<Ptr> onArchive;

    // The row given at construction, else the default guide sheet's row of this key (cached once found);
    // null when there is none.
    RowPtr row() const;

    // Copies of the row's condition lists (empty without a row).
    std::vector<EGuideTriggerCondition> triggerConditions() const;
    std::vector<EGuideCompleteCondition> completeConditions() const;
    std::vector<EGuideArchiveCondition> archiveCondition() const;
    bool HasTriggerCondition(EGuideTriggerCondition c) const;
    bool HasCompleteCondition(EGuideCompleteCondition c) const;
    bool HasArchiveCondition(EGuideArchiveCondition c) const;
    // The first position of the kind in the row's list; -1 when it is not listed.
    int TriggerPosition(EGuideTriggerCondition c) const;
    int CompletePosition(EGuideCompleteCondition c) const;
    int ArchivePosition(EGuideArchiveCondition c) const;
    // The parameter list of the kind's first position; null when the kind is not listed or the row's
    // parameter column has no list there.
    const qelto::BaseStringList* TriggerParams(EGuideTriggerCondition c) const;
    const qelto::BaseStringList* CompleteParams(EGuideCompleteCondition c) const;
    const qelto::BaseStringList* ArchiveParams(EGuideArchiveCondition c) const;

    // Sets the flag of the kind's first position. A change of the all-true state shows or hides the step
    // (trigger), marks it done or not (complete; a revoked completion of a shown step shows it again), or
    // retires it (archive: raised each time a flag is stored while all hold).
    void UpdateTriggerConditionValue(EGuideTriggerCondition c, bool value);
    void UpdateCompleteConditionValue(EGuideCompleteCondition c, bool value);
    void UpdateArchiveConditionValue(EGuideArchiveCondition ac, bool value);
    // Every condition of the row has a true flag (true for an empty list).
    bool TriggerAble() const;
    bool CompleteAble() const;
    bool ArchiveAble() const;

    // true: finds the targets and shows the step (not shown, and logged, when they are missing); false:
    // hides it (raised also when it was not shown).
    void Trigger(bool isTrigger);
    // Done and retired at once, every complete and archive flag true; nothing is raised.
    void ForceArchive();

    // Fits the saved flag lists to the row's condition lists (a save made under an older sheet): missing
    // flags are added false, surplus ones dropped. Without a row nothing changes.
    void FitFlagsToRow();
    // Takes the done state from the complete flags, for a record read back from the save (steps without
    // complete conditions stay not done: nothing could ever have completed them).
    void RestoreCompleted();

    bool triggered() const { return _triggered; }
    int triggeredFrameIndex() const { return _triggeredFrameIndex; }
    bool completed() const { return _completed; }
    bool archive() const { return _archive; }
    // Null once the object is gone.
    platform::RectTransform* hightLightTarget() const;
    platform::Vector2 hightLightViewportpoint() const { return _hightLightViewportpoint; }
    platform::Button* clickTarget() const;
    platform::Vector2 clickTargetViewportpoint() const { return _clickTargetViewportpoint; }

    const std::vector<bool>& triggerValues() const { return _triggerValues; }
    const std::vector<bool>& completeValues() const { return _completeValues; }
    const std::vector<bool>& archiveValues() const { return _archiveValues; }

    void VisitFields(platform::FieldVisitor& v) override;

private:
    enum class ListKind { Trigger, Complete, Archive };

    Ptr Self() { return weak_from_this().lock(); }
    // The row's condition list of that kind (empty without a row), and the parameter list of a value's
    // first position.
    const std::vector<int>& Conditions(ListKind kind) const;
    const qelto::BaseStringList* ParamsOf(ListKind kind, int value) const;
    std::vector<bool>& Flags(ListKind kind);
    // Stores the flag of the value's first position; false when the value is not listed or the flag
    // already holds it.
    bool StoreFlag(ListKind kind, int value, bool flag);

    RowPtr _row;
    std::vector<bool> _triggerValues;
    bool _triggered = false;
    int _triggeredFrameIndex = 0;
    std::weak_ptr<platform::RectTransform> _hightLightTarget;
    platform::Vector2 _hightLightViewportpoint{0, 0};
    std::weak_ptr<platform::Button> _clickTarget;
    platform::Vector2 _clickTargetViewportpoint{0, 0};
    std::vector<bool> _completeValues;
    bool _completed = false;
    std::vector<bool> _archiveValues;
    bool _archive = false;
};

// The tutorial's records inside the save document, at most one per guide row.
class MGuideDataDict : public qelto::QDataDict<GuideRowData, GuideSheetData, MGuideDynamicData> {};

}  // namespace archery
