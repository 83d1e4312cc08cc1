/*
 * Drives the tutorial by sorting the open steps into lists by condition and turning panel, stage,
 * forging and task events into flag updates on the steps of the matching list. A step whose state
 * changes raises its own event, which comes back here, is passed on to outside listeners and sets
 * off further passes for the steps that depend on it. This cascade runs to its end inside the
 * first event. Initialize must come first, as it fetches the save; InitAfterLaunch then brings the
 * saved records in line with the sheet and only at its end starts to listen. Retired steps leave
 * the lists and lose their subscriptions.
 */
#include "game/progression/MGuideModule.h"

#include <algorithm>
#include <optional>
#include <string>

#include "framework/core/Q.h"
#include "framework/ui/QPanel.h"
#include "framework/ui/QUIModule.h"
#include "game/progression/GuideFirstLaunch.h"
#include "game/progression/MArchive.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MStudyPanel.h"
#include "game/screens/MVideoPopPanel.h"
#include "game/screens/MWeaponPanel.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MGuideModule);

namespace {

using Step = MGuideModule::Step;
using StepList = MGuideModule::StepList;
using Params = const qelto::BaseStringList*;

// ListOf returns a reference, so a missing entry needs a lasting empty list.
const StepList kNoSteps;
constexpr const char* kUnhandled = ",需要处理……";
constexpr const char* kBadPrerequisite = "error……";

// These overloads let WalkPass serve the three condition enums with one body: the enum type picks
// the parameter column and the update method.
Params ParamsOf(const Step& step, EGuideTriggerCondition c) {
    return step->TriggerParams(c);
}
Params ParamsOf(const Step& step, EGuideCompleteCondition c) {
    return step->CompleteParams(c);
}
Params ParamsOf(const Step& step, EGuideArchiveCondition c) {
    return step->ArchiveParams(c);
}
void Update(const Step& step, EGuideTriggerCondition c, bool v) {
    step->UpdateTriggerConditionValue(c, v);
}
void Update(const Step& step, EGuideCompleteCondition c, bool v) {
    step->UpdateCompleteConditionValue(c, v);
}
void Update(const Step& step, EGuideArchiveCondition c, bool v) {
    step->UpdateArchiveConditionValue(c, v);
}

template <class Kind>
const StepList& ListOf(const std::map<Kind, StepList>& map, Kind kind) {
    auto it = map.find(kind);
    return it == map.end() ? kNoSteps : it->second;
}

// One condition pass: walks a copy of the kind's list (an update may retire a step, which leaves the list,
// or set off other passes), skips retired steps and those `skip` names, and sets the flag to what `test`
// says about the step's parameter list (nothing when it says nothing).
template <class Kind, class Skip, class Test>
void WalkPass(const std::map<Kind, StepList>& map, Kind kind, Skip skip, Test test) {
    const StepList steps = ListOf(map, kind);
    for (const auto& step : steps) {
        // Asked anew at each turn, so a step retired by an earlier update of the same walk is
        // passed over although the copy still lists it.
        if (!step || step->archive() || skip(*step)) continue;
        std::optional<bool> value = test(ParamsOf(step, kind));
        if (value) Update(step, kind, *value);
    }
}

// This and the two below are skip rules: a pass given Shown leaves shown steps alone, one given
// NotShown touches shown steps only.
bool Shown(const MGuideDynamicData& step) {
    return step.triggered();
}
bool NotShown(const MGuideDynamicData& step) {
    return !step.triggered();
}
bool NoSkip(const MGuideDynamicData&) {
    return false;
}

// An empty result leaves the flag as it is, which differs from setting it false. Hence the
// separate passes for true and false.
std::optional<bool> SetIf(bool holds, bool value) {
    return holds ? std::optional<bool>(value) : std::nullopt;
}

// Takes out one entry per call. Unindex calls it once per listed condition, so a step that lists a
// condition twice, and was appended twice, loses both entries.
template <class Kind>
void RemoveOnce(std::map<Kind, StepList>& map, Kind kind, const Step& step) {
    auto it = map.find(kind);
    if (it == map.end()) return;
    auto at = std::find(it->second.begin(), it->second.end(), step);
    if (at != it->second.end()) it->second.erase(at);
}

// A kind refused here has no entry for the step, and RemoveOnce later simply finds nothing to
// remove.
template <class Kind>
void Append(std::map<Kind, StepList>& map, Kind kind, const Step& step) {
    if (!IsKnown(kind)) {
        platform::Log::Warning("MGuideModule: step " + std::to_string(step->key()) + " lists the condition " +
                               GuideConditionName(kind) + ", which nothing sets; it is not indexed");
        return;
    }
    map[kind].push_back(step);
}

template <class Kind>
bool AnyListed(const std::map<Kind, StepList>& map) {
    return std::any_of(map.begin(), map.end(), [](const auto& entry) { return !entry.second.empty(); });
}

}  // namespace

// ---- set-up and teardown ----

void MGuideModule::Initialize() {
    QModule::Initialize();
    _archive = qelto::Q::ArchiveModule<MArchive>();
    _uiModule = qelto::Q::UIModule();
    // Naming an entry creates it: operator[] adds an empty list for each known condition.
    for (auto c : kAllTriggerConditions) _trigger2DynamicDataDict[c];
    for (auto c : kAllCompleteConditions) _complete2DynamicDataDict[c];
    for (auto c : kAllArchiveConditions) _archive2DynamicDataDict[c];
}

// Listeners go before the base is torn down. The steps belong to the save and may outlive this
// module, so their events must not keep its callbacks. Retired steps are skipped because they lost
// their subscription when they retired or never had one.
void MGuideModule::DoDestroy() {
    if (_uiModule) {
        _uiModule->onPanelStateChange.Remove(_panelToken);
        _panelToken = 0;
        _uiModule = nullptr;
    }
    if (_archive)
        for (const auto& step : _archive->guideDict().GetDatas())
            if (step && !step->archive()) Unsubscribe(step);
    _stepTokens.clear();
    UnsubscribeGame();
    QModule::DoDestroy();
}

// Also called just before the launch code subscribes, so that a second launch pass doesn't leave
// two listeners on the same event.
void MGuideModule::UnsubscribeGame() {
    if (!_archive) return;
    _archive->onStageChange.Remove(_stageToken);
    _archive->forgeWeapon.Remove(_forgeToken);
    _archive->OnGetTask.Remove(_taskToken);
    _stageToken = _forgeToken = _taskToken = 0;
}

std::shared_ptr<qelto::QPanel> MGuideModule::GetPanel(EPanelIndex index) {
    using qelto::Q;
    switch (index) {
        case EPanelIndex::HomePanel:
            return Q::Panel<MHomePanel>();
        case EPanelIndex::StoryPanel:
            return Q::Panel<MStoryPanel>();
        case EPanelIndex::GamePanel:
            return Q::Panel<MGamePanel>();
        case EPanelIndex::StudyPanel:
            return Q::Panel<MStudyPanel>();
        case EPanelIndex::GameOverPanel:
            return Q::Panel<MOverPanel>();
        case EPanelIndex::sbTaskPanel:
            return Q::Panel<MStandbyTaskPanel>();
        case EPanelIndex::VideoPopPanel:
            return Q::Panel<MVideoPopPanel>();
        case EPanelIndex::WeaponPanel:
            return Q::Panel<MWeaponPanel>();
        case EPanelIndex::GameStartPanel:
            return Q::Panel<MGameStartPanel>();
        case EPanelIndex::None:
            break;
    }
    return nullptr;
}

// A sheet number that matches no case of the switch ends in null, like None.
std::shared_ptr<qelto::QPanel> MGuideModule::GetPanel(int index) {
    return GetPanel(static_cast<EPanelIndex>(index));
}

// True while at least one open step is indexed, shown or not. It is false before InitAfterLaunch
// and again once the last indexed step has retired.
bool MGuideModule::inGuide() const {
    return AnyListed(_trigger2DynamicDataDict) || AnyListed(_complete2DynamicDataDict) ||
           AnyListed(_archive2DynamicDataDict);
}

// Hands out the live list, which shrinks as steps retire. Copy it before updating steps in a loop,
// as WalkPass does.
const MGuideModule::StepList& MGuideModule::StepsOf(EGuideTriggerCondition c) const {
    return ListOf(_trigger2DynamicDataDict, c);
}
const MGuideModule::StepList& MGuideModule::StepsOf(EGuideCompleteCondition c) const {
    return ListOf(_complete2DynamicDataDict, c);
}
const MGuideModule::StepList& MGuideModule::StepsOf(EGuideArchiveCondition c) const {
    return ListOf(_archive2DynamicDataDict, c);
}

// ---- launch reconciliation ----

MGuideModule::Step MGuideModule::Prerequisite(Params params) const {
    // Finds a record that exists at this moment. The launch code calls it before it adds records
    // for new rows, so such a row is reported as an error and gives null; the callers then leave
    // the flag alone.
    auto key = ParseGuideNumber(FirstParam(params));
    if (!key || !_archive->guideDict().HasData(*key)) {
        platform::Log::Error(kBadPrerequisite);
        return nullptr;
    }
    return _archive->guideDict().GetData(*key);
}

// Decides whether a step without a saved record starts open or already retired. Rows are settled
// in sheet order, so a named row that is in the sheet but has no record yet must come later. While
// row 2 of 1, 2, 3 is settled, 1 is Finished or Open, 3 is Later and an unlisted 9 is None.
void MGuideModule::SettleNewStep(const Step& step) {
    auto& dict = _archive->guideDict();
    auto sheet = qelto::Q::SheetData<GuideSheetData>();
    const auto walk = WalkNewStepArchive(*step->row(), [&](int key) {
        if (auto other = dict.GetData(key))
            return other->completed() || other->archive() ? NamedGuideRow::Finished : NamedGuideRow::Open;
        return sheet && sheet->GetRowData(key, true) ? NamedGuideRow::Later : NamedGuideRow::None;
    });
    if (walk.stoppedAt) platform::Log::Error("待完善的条件," + GuideConditionName(*walk.stoppedAt));
    if (walk.staysOpen) return;
    // A later row has no record yet, so this step retires unseen: most likely a sheet mistake.
    if (walk.laterRow)
        platform::Log::Warning("MGuideModule: step " + std::to_string(step->key()) +
                               " waits on the later row " + std::to_string(walk.laterRow) +
                               " and is retired unseen at the first launch");
    // Raises nothing, which fits here: the step is neither indexed nor subscribed yet, and the
    // caller leaves it out once it is retired.
    step->ForceArchive();
}

// Until stage 6 this module listens to no step on a first run, so the flag updates of the earlier
// stages set off no passes. That is why stages 3 and 4 read the prerequisites' state directly. The
// order counts: resets before the done state is derived, done states before the dependants look at
// them, and all of it before indexing.
void MGuideModule::InitAfterLaunch() {
    if (!_archive) {
        platform::Log::Error("MGuideModule: no save; the tutorial does not run");
        return;
    }
    auto sheet = qelto::Q::SheetData<GuideSheetData>();
    if (!sheet) {
        // Without the sheet every saved step would look orphaned; keep them for a run that has it.
        platform::Log::Error("MGuideModule: no guide sheet; the tutorial does not run this time");
        return;
    }
    auto& dict = _archive->guideDict();

    // 1. Saved records: drop the orphans, reset what a run sets again.
    StepList orphans;
    for (const auto& step : dict.GetDatas()) {
        if (!step->row()) {
            // Gathered here and deleted after the loop, so that the records are not removed while
            // they are being walked.
            orphans.push_back(step);
            continue;
        }
        // Before anything reads or sets flags, since a save from another sheet may have lists of
        // another length.
        step->FitFlagsToRow();
        if (step->archive()) continue;
        for (auto ac : step->archiveCondition())
            if (ac != EGuideArchiveCondition::LevelBalance && ac != EGuideArchiveCondition::GuideComplete)
                platform::Log::Error(GuideConditionName(ac) + kUnhandled);
        // Clicks and opened panels belong to one run and start false; star and task progress lasts
        // and keeps its saved flag. Saved flags of true for both OpenedPanel and WeaponStar thus
        // become false and true, and the step isn't done.
        for (auto cc : step->completeConditions()) {
            switch (cc) {
                case EGuideCompleteCondition::AnyClick:
                case EGuideCompleteCondition::TargetClick:
                case EGuideCompleteCondition::OpenedPanel:
                    step->UpdateCompleteConditionValue(cc, false);
                    break;
                case EGuideCompleteCondition::WeaponStar:
                case EGuideCompleteCondition::GetTaskTimes:
                    break;
                default:
                    platform::Log::Error(GuideConditionName(cc) + kUnhandled);
            }
        }
        // Done is not saved: a step whose kept flags all hold is done from the start.
        step->RestoreCompleted();
        // A saved true must go for the panel conditions: StoreFlag ignores an unchanged flag, so
        // the first panel event of this run could not turn the list to all-true, and the step
        // would not show.
        for (auto tc : step->triggerConditions()) {
            switch (tc) {
                case EGuideTriggerCondition::PanelOnTop:
                case EGuideTriggerCondition::ClosedPanel:
                    step->UpdateTriggerConditionValue(tc, false);
                    break;
                case EGuideTriggerCondition::PreGuideComplete:
                case EGuideTriggerCondition::PassLevel:
                case EGuideTriggerCondition::WeaponStars:
                    break;
                default:
                    platform::Log::Error(GuideConditionName(tc) + kUnhandled);
            }
        }
    }
    // 2.
    for (const auto& step : orphans) dict.DelData(step);

    // 3. Archive flags from the prerequisites' state.
    for (const auto& step : dict.GetDatas()) {
        for (auto ac : step->archiveCondition()) {
            if (ac != EGuideArchiveCondition::GuideComplete) {
                platform::Log::Error(GuideConditionName(ac) + kUnhandled);
                continue;
            }
            auto pre = Prerequisite(step->ArchiveParams(ac));
            // The answer may also be false and take a saved flag back. A retired prerequisite
            // counts as a done one.
            if (pre) step->UpdateArchiveConditionValue(ac, pre->completed() || pre->archive());
        }
    }
    // 4. A prerequisite that is no longer done takes its flag back.
    for (const auto& step : dict.GetDatas()) {
        if (step->archive()) continue;
        for (auto tc : step->triggerConditions()) {
            switch (tc) {
                case EGuideTriggerCondition::PreGuideComplete: {
                    auto pre = Prerequisite(step->TriggerParams(tc));
                    // Only takes back, never grants. Say B waits on A, and A was done by a click
                    // last run: stage 1 cleared the click, A is open again, and B must wait for it
                    // once more. Had A retired, B would keep its flag.
                    if (pre && !pre->completed() && !pre->archive())
                        step->UpdateTriggerConditionValue(tc, false);
                    break;
                }
                case EGuideTriggerCondition::PanelOnTop:
                case EGuideTriggerCondition::ClosedPanel:
                case EGuideTriggerCondition::PassLevel:
                case EGuideTriggerCondition::WeaponStars:
                    break;
                default:
                    platform::Log::Error("不支持的触发条件," + GuideConditionName(tc));
            }
        }
    }
    // 5. A record for every row; the open ones indexed in sheet order.
    for (auto& list : _trigger2DynamicDataDict) list.second.clear();
    // Emptied first, so that running this again rebuilds the lists instead of doubling the
    // entries.
    for (auto& list : _complete2DynamicDataDict) list.second.clear();
    for (auto& list : _archive2DynamicDataDict) list.second.clear();
    // Sheet order carries over into the lists, so a pass reaches the step of an earlier row before
    // that of a later one.
    for (const auto& row : sheet->rows()) {
        auto step = dict.GetData(row->key);
        if (!step) {
            step = std::make_shared<MGuideDynamicData>(row);
            // Added before it is settled: a step that names itself as its prerequisite then finds
            // its own record and counts as Open, not Later.
            dict.AddData(step);
            SettleNewStep(step);
        }
        if (!step->archive()) Index(step);
    }
    // 6.
    for (const auto& step : dict.GetDatas())
        if (!step->archive()) Subscribe(step);
    // 7.
    std::weak_ptr<MGuideModule> weak = SharedAs<MGuideModule>();
    // The callbacks hold the module weakly, so a subscription doesn't keep it alive. The destroyed
    // check covers a module that has been shut down while something still holds it.
    auto live = [weak] {
        auto module = weak.lock();
        return module && !module->isDestroyed() ? module : nullptr;
    };
    // The token doubles as the mark that the panel listener exists, so a repeated call adds no
    // second one.
    if (_uiModule && !_panelToken)
        _panelToken = _uiModule->onPanelStateChange.Add(
            [live](std::shared_ptr<qelto::QPanel> panel, qelto::EPanelState state) {
                if (auto m = live()) m->Msg_OnPanelStateChange(panel, state);
            });
    // The save's events are dropped and added afresh, where the panel listener is kept.
    UnsubscribeGame();
    _stageToken = _archive->onStageChange.Add([live](int level) {
        if (auto m = live()) m->Msg_OnPassLevel(level);
    });
    _forgeToken = _archive->forgeWeapon.Add([live](int star) {
        if (auto m = live()) m->Msg_OnForgeWeapon(star);
    });
    _taskToken = _archive->OnGetTask.Add([live](int times) {
        if (auto m = live()) m->Msg_TaskTimes(times);
    });
}

// One entry for each listed condition, so the same step can stand in several lists of all three
// maps. Unindex must mirror this exactly, or a retired step stays listed and inGuide stays true.
void MGuideModule::Index(const Step& step) {
    for (auto c : step->triggerConditions()) Append(_trigger2DynamicDataDict, c, step);
    for (auto c : step->completeConditions()) Append(_complete2DynamicDataDict, c, step);
    for (auto c : step->archiveCondition()) Append(_archive2DynamicDataDict, c, step);
}

void MGuideModule::Unindex(const Step& step) {
    for (auto c : step->triggerConditions()) RemoveOnce(_trigger2DynamicDataDict, c, step);
    for (auto c : step->completeConditions()) RemoveOnce(_complete2DynamicDataDict, c, step);
    for (auto c : step->archiveCondition()) RemoveOnce(_archive2DynamicDataDict, c, step);
}

void MGuideModule::Subscribe(const Step& step) {
    // One set of tokens per step; subscribing twice would run each cascade twice and lose the
    // first tokens.
    if (_stepTokens.count(step.get())) return;
    std::weak_ptr<MGuideModule> weak = SharedAs<MGuideModule>();
    auto live = [weak] {
        auto module = weak.lock();
        return module && !module->isDestroyed() ? module : nullptr;
    };
    StepTokens tokens;
    tokens.trigger = step->onTrigger.Add([live](Step s, bool shown) {
        if (auto m = live()) m->Guide_OnTrigger(s, shown);
    });
    tokens.complete = step->onComplete.Add([live](Step s, bool done) {
        if (auto m = live()) m->Guide_OnComplete(s, done);
    });
    tokens.archive = step->onArchive.Add([live](Step s) {
        if (auto m = live()) m->Guide_OnArchive(s);
    });
    // Keyed by the bare address, which doesn't keep the step alive. A step has to be unsubscribed
    // before it is freed, or a new step at the same address would be taken for subscribed.
    _stepTokens[step.get()] = tokens;
}

void MGuideModule::Unsubscribe(const Step& step) {
    auto it = _stepTokens.find(step.get());
    // No tokens means nothing to remove, so a second call for the same step does nothing.
    if (it == _stepTokens.end()) return;
    step->onTrigger.Remove(it->second.trigger);
    step->onComplete.Remove(it->second.complete);
    step->onArchive.Remove(it->second.archive);
    _stepTokens.erase(it);
}

// ---- events ----

void MGuideModule::Msg_OnPanelStateChange(const std::shared_ptr<qelto::QPanel>& panel,
                                          qelto::EPanelState state) {
    // Other panel states change no condition; a panel counts as closed from the start of its
    // closing.
    if (state != qelto::EPanelState::Opened && state != qelto::EPanelState::Closing) return;
    TC_PanelOnTop_True();
    TC_PanelOnTop_False();
    // ClosedPanel and OpenedPanel are opposites: closing a panel sets the first and clears the
    // second, opening does the reverse. Both come after the on-top passes, whose answer can change
    // with either event.
    if (state == qelto::EPanelState::Closing) {
        TC_ClosedPanel_True(panel);
        CC_OpenedPanel_False(panel);
    } else {
        TC_ClosedPanel_False(panel);
        CC_OpenedPanel_True(panel);
    }
}

void MGuideModule::Msg_OnPassLevel(int level) {
    platform::Log::Info("更新关卡" + std::to_string(level));
    TC_OnPassLevel_True(level);
}

void MGuideModule::Msg_OnForgeWeapon(int star) {
    // Completion goes first, so a step finished by this star has already released its dependants
    // when the star is tested as a trigger.
    CC_WeaponStar_True(star);
    TC_OnWeaponStars_True(star);
}

void MGuideModule::Msg_TaskTimes(int times) {
    CC_TaskTimes_True(times);
}

void MGuideModule::Guide_OnTrigger(const Step& step, bool isTrigger) {
    onGuideTrigger.Raise(step, isTrigger);
}

void MGuideModule::Guide_OnComplete(const Step& step, bool isComplete) {
    // Outside listeners hear that the step is done before its dependants react. If step 6 waits on
    // step 5, they get the completion of 5 and then the showing of 6. A step whose archive
    // condition names itself retires within this same call.
    onGuideComplete.Raise(step, isComplete);
    if (isComplete) {
        TC_PreGuideComplete_True(step);
        AC_GuideComplete_True(step);
    } else {
        // Takes the flag back from dependants that are being shown; those not shown keep it.
        TC_PreGuideComplete_False(step);
        AC_GuideComplete_False(step);
    }
}

void MGuideModule::Guide_OnArchive(const Step& step) {
    // A retired step releases its dependants as a done one does.
    TC_PreGuideComplete_True(step);
    // The step is already marked retired, so these passes skip it even though it is still indexed.
    AC_GuideComplete_True(step);
    Unsubscribe(step);
    Unindex(step);
    // Raised last, when the step has left the lists, so a listener that asks inGuide gets the
    // answer without it.
    onGuideArchive.Raise(step);
}

// ---- parameter tests ----

bool MGuideModule::NamesPanel(Params params, const std::shared_ptr<qelto::QPanel>& panel) {
    if (IsAnyParam(params)) return true;
    auto index = ParseGuideNumber(FirstParam(params));
    if (!index) return false;
    auto named = GetPanel(*index);
    // The null check matters: a panel that isn't there must not match a null argument.
    return named && named == panel;
}

bool MGuideModule::NamesStep(Params params, const Step& step) {
    // Compares text, not numbers: "7" names step 7, "07" does not, although Prerequisite goes by
    // the parsed number.
    return IsAnyParam(params) || FirstParam(params) == std::to_string(step->key());
}

// Strict: with the parameter 3, a value of 4 passes and 3 does not. A missing list, an empty one
// or -1 accepts every value; text that is no number accepts none.
bool MGuideModule::BelowValue(Params params, int value) {
    if (!params || params->list.empty()) return true;
    auto p = ParseGuideNumber(FirstParam(params));
    return p && (*p == -1 || *p < value);
}

// Inclusive, unlike BelowValue: with the parameter 3, a value of 3 already passes and 2 does not.
bool MGuideModule::AtMostValue(Params params, int value) {
    if (IsAnyParam(params)) return true;
    auto p = ParseGuideNumber(FirstParam(params));
    return p && *p <= value;
}

// No number, no such panel and no UI module all count as not on top.
bool MGuideModule::OnTop(Params params, bool requestOpened) const {
    auto index = ParseGuideNumber(FirstParam(params));
    auto panel = index ? GetPanel(*index) : nullptr;
    return panel && _uiModule && _uiModule->IsPanelOnTop(panel, false, nullptr, requestOpened);
}

// ---- passes ----

void MGuideModule::TC_PanelOnTop_True() {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::PanelOnTop, Shown,
             [this](Params p) { return SetIf(IsAnyParam(p) || OnTop(p, true), true); });
}

void MGuideModule::TC_PanelOnTop_False() {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::PanelOnTop, NoSkip, [this](Params p) {
        if (IsAnyParam(p)) return std::optional<bool>(true);
        // An unreadable parameter leaves the flag alone. OnTop would answer false for it and so
        // clear the flag.
        if (!ParseGuideNumber(FirstParam(p))) return std::optional<bool>();
        return SetIf(!OnTop(p, false), false);
    });
}

void MGuideModule::TC_ClosedPanel_True(const std::shared_ptr<qelto::QPanel>& closing) {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::ClosedPanel, Shown,
             [&](Params p) { return SetIf(NamesPanel(p, closing), true); });
}

// Shown steps are included, so opening the named panel hides a step that was shown because that
// panel had closed. With the any-parameter, every opened panel clears the flag.
void MGuideModule::TC_ClosedPanel_False(const std::shared_ptr<qelto::QPanel>& opened) {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::ClosedPanel, NoSkip,
             [&](Params p) { return SetIf(NamesPanel(p, opened), false); });
}

// Also reaches steps that aren't shown yet, so such a step can be done before it appears.
void MGuideModule::CC_OpenedPanel_True(const std::shared_ptr<qelto::QPanel>& opened) {
    WalkPass(_complete2DynamicDataDict, EGuideCompleteCondition::OpenedPanel, NoSkip,
             [&](Params p) { return SetIf(NamesPanel(p, opened), true); });
}

// May revoke a completion; a step still shown with all its trigger flags true is then shown again.
void MGuideModule::CC_OpenedPanel_False(const std::shared_ptr<qelto::QPanel>& closing) {
    WalkPass(_complete2DynamicDataDict, EGuideCompleteCondition::OpenedPanel, NoSkip,
             [&](Params p) { return SetIf(NamesPanel(p, closing), false); });
}

// Runs for a done and for a retired prerequisite alike. The flag is saved with the dependant, so
// it also holds in later runs unless the launch check takes it back.
void MGuideModule::TC_PreGuideComplete_True(const Step& prerequisite) {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::PreGuideComplete, Shown,
             [&](Params p) { return SetIf(NamesStep(p, prerequisite), true); });
}

// A dependant that isn't shown keeps its flag until the next launch, where stage 4 looks at the
// prerequisite again.
void MGuideModule::TC_PreGuideComplete_False(const Step& prerequisite) {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::PreGuideComplete, NotShown,
             [&](Params p) { return SetIf(NamesStep(p, prerequisite), false); });
}

// A dependant whose last open archive flag this is retires at once, and its own retirement sets
// off the same passes for the steps that wait on it.
void MGuideModule::AC_GuideComplete_True(const Step& prerequisite) {
    WalkPass(_archive2DynamicDataDict, EGuideArchiveCondition::GuideComplete, NoSkip,
             [&](Params p) { return SetIf(NamesStep(p, prerequisite), true); });
}

// Has no effect on dependants already retired, since WalkPass skips them.
void MGuideModule::AC_GuideComplete_False(const Step& prerequisite) {
    WalkPass(_archive2DynamicDataDict, EGuideArchiveCondition::GuideComplete, NoSkip,
             [&](Params p) { return SetIf(NamesStep(p, prerequisite), false); });
}

// Has no counterpart that clears: a level once passed stays passed, and a lower level reported
// later changes nothing. With the parameter 2, level 3 sets the flag and level 2 does not.
void MGuideModule::TC_OnPassLevel_True(int level) {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::PassLevel, NoSkip,
             [&](Params p) { return SetIf(BelowValue(p, level), true); });
}

void MGuideModule::TC_OnWeaponStars_True(int stars) {
    WalkPass(_trigger2DynamicDataDict, EGuideTriggerCondition::WeaponStars, NoSkip,
             [&](Params p) { return SetIf(BelowValue(p, stars), true); });
}

// The same star count is tested inclusively here and strictly as a trigger: with the parameter 3
// in both, 3 stars complete a step but trigger none, 4 do both.
void MGuideModule::CC_WeaponStar_True(int stars) {
    WalkPass(_complete2DynamicDataDict, EGuideCompleteCondition::WeaponStar, NoSkip,
             [&](Params p) { return SetIf(AtMostValue(p, stars), true); });
}

// Sets the flag from the count reported with the event; the step doesn't add up tasks itself. With
// the parameter 2, a report of 1 leaves the flag alone and one of 2 sets it.
void MGuideModule::CC_TaskTimes_True(int times) {
    WalkPass(_complete2DynamicDataDict, EGuideCompleteCondition::GetTaskTimes, NoSkip,
             [&](Params p) { return SetIf(AtMostValue(p, times), true); });
}

}  // namespace archery
