/*
 * Turns the condition flags of one tutorial step into its shown, done and retired states. An
 * update names a condition by its enum value; StoreFlag writes the flag at that value's first
 * position in the row's list, and the caller then checks whether the whole list holds. The
 * resulting event is raised inside the update, so a listener may come back into this or another
 * step before the update returns. Showing a step also looks up its targets in the panel that its
 * PanelOnTop parameter names.
 */
#include "game/progression/MGuideDynamicData.h"

#include <algorithm>
#include <string>

#include "framework/core/Q.h"
#include "framework/ui/QPanel.h"
#include "game/progression/MGuideModule.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace archery {

namespace {

// Stands in for the row's list when there is no row, because Conditions returns a reference.
const std::vector<int> kNoConditions;

// With the list {4, 7, 4}, 4 gives 0, 7 gives 1 and 9 gives -1.
template <class E>
int FirstPosition(const std::vector<int>& list, E c) {
    auto it = std::find(list.begin(), list.end(), static_cast<int>(c));
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The cast checks nothing: a sheet number outside the enum comes through, so a switch over the
// result needs a default.
template <class E>
std::vector<E> Copy(const std::vector<int>& list) {
    std::vector<E> out;
    out.reserve(list.size());
    for (int v : list) out.push_back(static_cast<E>(v));
    return out;
}

// Position -1 (condition not listed) and a parameter column shorter than the condition list both
// end in null. The pointer leads into the row's own storage and must not outlive the row.
const qelto::BaseStringList* ParamsAt(const std::vector<qelto::BaseStringList>& params, int position) {
    return position >= 0 && position < static_cast<int>(params.size()) ? &params[position] : nullptr;
}

// Every condition position has a true flag; a position past the end of the flags counts as false.
bool AllHold(const std::vector<int>& conditions, const std::vector<bool>& flags) {
    if (flags.size() < conditions.size()) return false;
    // Surplus flags are ignored: two conditions with the flags {true, true, false} hold.
    return std::all_of(flags.begin(), flags.begin() + static_cast<long>(conditions.size()),
                       [](bool f) { return f; });
}

// Flags are matched by position, not by kind: {true} fitted to 3 becomes {true, false, false}, and
// reordering a row's conditions would hand saved flags to other conditions.
void Fit(std::vector<bool>& flags, std::size_t length) {
    flags.resize(length, false);
}

// The viewport point of a world position through the panel's camera; the centre without a camera.
platform::Vector2 ViewportOf(const qelto::QPanel& panel, platform::Vector3 world) {
    auto* camera = panel.camera();
    if (!camera) return {0.5f, 0.5f};
    auto p = camera->WorldToViewportPoint(world);
    return {p.x, p.y};
}

}  // namespace

// The base is built before _row, so the key is read while rowData still holds the row; the move
// comes after.
MGuideDynamicData::MGuideDynamicData(RowPtr rowData)
    : MGuideDynamicDataBase(rowData ? rowData->key : 0), _row(std::move(rowData)) {
    if (_row) {
        _triggerValues.assign(_row->triggerConditions.size(), false);
        _completeValues.assign(_row->completeConditions.size(), false);
        _archiveValues.assign(_row->archiveConditions.size(), false);
    }
}

MGuideDynamicData::RowPtr MGuideDynamicData::row() const {
    if (_row) return _row;
    return MGuideDynamicDataBase::row();
}

// The reference points into the row, not into a copy, so callers use it at once and don't keep it.
const std::vector<int>& MGuideDynamicData::Conditions(ListKind kind) const {
    auto r = row();
    if (!r) return kNoConditions;
    switch (kind) {
        case ListKind::Trigger:
            return r->triggerConditions;
        case ListKind::Complete:
            return r->completeConditions;
        case ListKind::Archive:
            break;
    }
    return r->archiveConditions;
}

// Condition and parameter columns run in parallel: the condition at position 1 takes the parameter
// list at index 1.
const qelto::BaseStringList* MGuideDynamicData::ParamsOf(ListKind kind, int value) const {
    auto r = row();
    if (!r) return nullptr;
    const int position = FirstPosition(Conditions(kind), value);
    switch (kind) {
        case ListKind::Trigger:
            return ParamsAt(r->triggerParams, position);
        case ListKind::Complete:
            return ParamsAt(r->completeParams, position);
        case ListKind::Archive:
            break;
    }
    return ParamsAt(r->archiveParams, position);
}

std::vector<bool>& MGuideDynamicData::Flags(ListKind kind) {
    switch (kind) {
        case ListKind::Trigger:
            return _triggerValues;
        case ListKind::Complete:
            return _completeValues;
        case ListKind::Archive:
            break;
    }
    return _archiveValues;
}

std::vector<EGuideTriggerCondition> MGuideDynamicData::triggerConditions() const {
    return Copy<EGuideTriggerCondition>(Conditions(ListKind::Trigger));
}
std::vector<EGuideCompleteCondition> MGuideDynamicData::completeConditions() const {
    return Copy<EGuideCompleteCondition>(Conditions(ListKind::Complete));
}
std::vector<EGuideArchiveCondition> MGuideDynamicData::archiveCondition() const {
    return Copy<EGuideArchiveCondition>(Conditions(ListKind::Archive));
}

int MGuideDynamicData::TriggerPosition(EGuideTriggerCondition c) const {
    return FirstPosition(Conditions(ListKind::Trigger), c);
}
int MGuideDynamicData::CompletePosition(EGuideCompleteCondition c) const {
    return FirstPosition(Conditions(ListKind::Complete), c);
}
int MGuideDynamicData::ArchivePosition(EGuideArchiveCondition c) const {
    return FirstPosition(Conditions(ListKind::Archive), c);
}
bool MGuideDynamicData::HasTriggerCondition(EGuideTriggerCondition c) const {
    return TriggerPosition(c) >= 0;
}
bool MGuideDynamicData::HasCompleteCondition(EGuideCompleteCondition c) const {
    return CompletePosition(c) >= 0;
}
bool MGuideDynamicData::HasArchiveCondition(EGuideArchiveCondition c) const {
    return ArchivePosition(c) >= 0;
}

const qelto::BaseStringList* MGuideDynamicData::TriggerParams(EGuideTriggerCondition c) const {
    return ParamsOf(ListKind::Trigger, static_cast<int>(c));
}
const qelto::BaseStringList* MGuideDynamicData::CompleteParams(EGuideCompleteCondition c) const {
    return ParamsOf(ListKind::Complete, static_cast<int>(c));
}
const qelto::BaseStringList* MGuideDynamicData::ArchiveParams(EGuideArchiveCondition c) const {
    return ParamsOf(ListKind::Archive, static_cast<int>(c));
}

// Worked out from the flags at each call, nothing is cached. Without a row the list is empty, so
// this and the two below answer true.
bool MGuideDynamicData::TriggerAble() const {
    return AllHold(Conditions(ListKind::Trigger), _triggerValues);
}
bool MGuideDynamicData::CompleteAble() const {
    return AllHold(Conditions(ListKind::Complete), _completeValues);
}
bool MGuideDynamicData::ArchiveAble() const {
    return AllHold(Conditions(ListKind::Archive), _archiveValues);
}

bool MGuideDynamicData::StoreFlag(ListKind kind, int value, bool flag) {
    const auto& conditions = Conditions(kind);
    const int position = FirstPosition(conditions, value);
    if (position < 0) return false;
    auto& flags = Flags(kind);
    // A save from an older sheet may lack this position.
    if (flags.size() < conditions.size()) Fit(flags, conditions.size());
    // An unchanged flag ends here, so passes that repeat the same answer raise nothing.
    if (flags[position] == flag) return false;
    flags[position] = flag;
    return true;
}

// One flag can turn the all-true state only in its own direction, so value is also the new state.
// With the flags {true, false}, setting the second calls Trigger(true); clearing the first
// afterwards calls Trigger(false); clearing the second as well calls nothing.
void MGuideDynamicData::UpdateTriggerConditionValue(EGuideTriggerCondition c, bool value) {
    const bool before = TriggerAble();
    if (!StoreFlag(ListKind::Trigger, static_cast<int>(c), value)) return;
    if (TriggerAble() != before) Trigger(value);
}

void MGuideDynamicData::UpdateCompleteConditionValue(EGuideCompleteCondition c, bool value) {
    const bool before = CompleteAble();
    if (!StoreFlag(ListKind::Complete, static_cast<int>(c), value)) return;
    if (CompleteAble() == before) return;
    // Set before the event, since listeners read completed() while it is being raised.
    _completed = value;
    onComplete.Raise(Self(), value);
    // Read after the event: a listener may have hidden the step meanwhile, and then it stays
    // hidden.
    if (!value && _triggered && TriggerAble()) Trigger(true);
}

void MGuideDynamicData::UpdateArchiveConditionValue(EGuideArchiveCondition ac, bool value) {
    if (!StoreFlag(ListKind::Archive, static_cast<int>(ac), value)) return;
    if (!ArchiveAble()) return;
    // Set before the event so that the passes set off by it already skip this step. That ends the
    // chain when two steps retire on each other. Clearing an archive flag later doesn't bring the
    // step back.
    _archive = true;
    onArchive.Raise(Self());
}

// The show path gathers everything in locals and writes the members only once the targets are
// there, so a failed attempt leaves the earlier state and targets untouched. After a failure
// nothing retries by itself; the trigger flags must first turn false and then true again.
void MGuideDynamicData::Trigger(bool isTrigger) {
    if (!isTrigger) {
        _triggered = false;
        onTrigger.Raise(Self(), false);
        return;
    }
    std::shared_ptr<platform::RectTransform> highlight;
    std::shared_ptr<platform::Button> click;
    platform::Vector2 highlightPoint{0.5f, 0.5f};
    platform::Vector2 clickPoint{0.5f, 0.5f};
    auto r = row();
    const bool onTargetClick = HasCompleteCondition(EGuideCompleteCondition::TargetClick);
    // WeaponStar needs the second path to be listed but not its button to be found; TargetClick
    // needs the button itself. With two paths and no button at the second, a WeaponStar step can
    // still be shown, a TargetClick step cannot.
    const bool needsClickPath = onTargetClick || HasCompleteCondition(EGuideCompleteCondition::WeaponStar);
    const int targetType = r ? r->targetType : 0;
    if (targetType == static_cast<int>(EGuideTargetType::UI)) {
        std::shared_ptr<qelto::QPanel> panel;
        // The paths are relative to this panel. Without a readable panel number here there is no
        // root, and neither target can be found.
        if (auto index = ParseGuideNumber(FirstParam(TriggerParams(EGuideTriggerCondition::PanelOnTop))))
            panel = MGuideModule::GetPanel(*index);
        platform::RectTransform* root = panel ? panel->rectTransform() : nullptr;
        const auto& paths = r->targetParams;
        if (root && !paths.empty()) {
            if (auto* go = root->gameObject()->Find(paths[0])) {
                highlight = go->GetComponentShared<platform::RectTransform>();
                // Taken once, at the moment of showing; a target that moves afterwards is not
                // followed.
                if (highlight) highlightPoint = ViewportOf(*panel, highlight->position());
            }
        }
        if (root && needsClickPath && paths.size() >= 2) {
            if (auto* go = root->gameObject()->Find(paths[1])) {
                // The button must sit on the named object itself, parents and children are not
                // searched.
                click = go->GetComponentShared<platform::Button>();
                if (click) clickPoint = ViewportOf(*panel, go->transform()->position());
            }
        }
        // A step that completes on a target needs both paths, whatever the first one finds.
        if (needsClickPath && paths.size() < 2) highlight = nullptr;
    } else if (targetType == static_cast<int>(EGuideTargetType::None)) {
        platform::Log::Info("成功进入");
    } else {
        platform::Log::Error("不支持的引导目标类型,key=" + std::to_string(key()) +
                             ",targetType=" + std::to_string(targetType));
    }
    if (!highlight || (onTargetClick && !click)) {
        platform::Log::Error("找不到引导目标，无法触发引导,key=" + std::to_string(key()));
        return;
    }
    // Targets, points and the shown mark are all in place before the event, because its listeners
    // read them from the step.
    _hightLightTarget = highlight;
    _hightLightViewportpoint = highlightPoint;
    _clickTarget = click;
    _clickTargetViewportpoint = clickPoint;
    _triggered = true;
    _triggeredFrameIndex = platform::Time::frameCount();
    onTrigger.Raise(Self(), true);
}

// Fitted first, since the fills reach only as far as the lists are long. As no event tells the
// module, a step retired this way must not be indexed yet. The trigger flags keep their values.
void MGuideDynamicData::ForceArchive() {
    FitFlagsToRow();
    std::fill(_completeValues.begin(), _completeValues.end(), true);
    std::fill(_archiveValues.begin(), _archiveValues.end(), true);
    _completed = true;
    _archive = true;
}

void MGuideDynamicData::FitFlagsToRow() {
    // Without this check a missing row would count as empty lists and wipe the saved flags.
    if (!row()) return;
    Fit(_triggerValues, Conditions(ListKind::Trigger).size());
    Fit(_completeValues, Conditions(ListKind::Complete).size());
    Fit(_archiveValues, Conditions(ListKind::Archive).size());
}

// Raises no event; steps that depend on this one have to read completed() themselves, as the
// launch code does.
void MGuideDynamicData::RestoreCompleted() {
    _completed = !Conditions(ListKind::Complete).empty() && CompleteAble();
}

// The step holds its targets weakly and the local lock ends on return, so the raw pointer is for
// immediate use and not for keeping.
platform::RectTransform* MGuideDynamicData::hightLightTarget() const {
    auto target = _hightLightTarget.lock();
    return platform::Alive(target) ? target.get() : nullptr;
}

platform::Button* MGuideDynamicData::clickTarget() const {
    auto target = _clickTarget.lock();
    return platform::Alive(target) ? target.get() : nullptr;
}

// The shown and done marks and the targets are left out: done comes back through RestoreCompleted,
// the rest through the next Trigger.
void MGuideDynamicData::VisitFields(platform::FieldVisitor& v) {
    MGuideDynamicDataBase::VisitFields(v);
    v("_triggerValues", _triggerValues);
    v("_completeValues", _completeValues);
    v("_archiveValues", _archiveValues);
    v("_archive", _archive);
}

}  // namespace archery
