#pragma once
// The tutorial engine. For every condition kind of the guide sheet it keeps the steps that are not retired
// and list that kind, and turns game events into flag updates of exactly those steps: screen state changes
// from the UI module, the save's new highest level, weapon-star total and idle-task claims, the completion
// and retirement of other steps, and clicks on the overlay (MGuideInput). It relays the steps' shown, done
// and retired events to its own three, which the overlay listens to. Once per run, at launch completion
// and before any screen opens, it reconciles the saved steps with the sheet (InitAfterLaunch).
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/core/QModule.h"
#include "framework/ui/EPanelState.h"
#include "game/progression/GuideTypes.h"
#include "game/progression/MGuideDynamicData.h"
#include "platform/core/Event.h"

namespace qelto {
class QPanel;
class QUIModule;
}  // namespace qelto

namespace archery {

class MArchive;

class MGuideModule : public qelto::QModule {
    QTYPE(MGuideModule, qelto::QModule)
public:
    using Step = MGuideDynamicData::Ptr;
    using StepList = std::vector<Step>;

    // Relays of every open step's events; the overlay subscribes while it is open.
    platform::Event<Step, bool> onGuideTrigger;
    platform::Event<Step, bool> onGuideComplete;
    platform::Event<Step> onGuideArchive;

    // Caches the save and the UI module; an empty list for every value of the three enumerations.
    void Initialize() override;
    // Reconciles the saved steps with the guide sheet, indexes the open ones and subscribes to the game's
    // events; once per run, before the overlay and the first screen open.
    void InitAfterLaunch();
    void DoDestroy() override;

    // The registered screen of a panel index (opened or not); null for any other value.
    static std::shared_ptr<qelto::QPanel> GetPanel(EPanelIndex index);
    static std::shared_ptr<qelto::QPanel> GetPanel(int index);

    // Some index list holds a step.
    bool inGuide() const;

    // The open steps listing a kind, in guide sheet order (empty for a kind nobody lists).
    const StepList& StepsOf(EGuideTriggerCondition c) const;
    const StepList& StepsOf(EGuideCompleteCondition c) const;
    const StepList& StepsOf(EGuideArchiveCondition c) const;

    // ---- event handlers (subscribed by InitAfterLaunch) ----
    void Msg_OnPanelStateChange(const std::shared_ptr<qelto::QPanel>& panel, qelto::EPanelState state);
    void Msg_OnPassLevel(int level);
    void Msg_OnForgeWeapon(int star);
    void Msg_TaskTimes(int times);
    void Guide_OnTrigger(const Step& step, bool isTrigger);
    void Guide_OnComplete(const Step& step, bool isComplete);
    void Guide_OnArchive(const Step& step);

    // ---- the condition passes: each walks a copy of its kind's list ----
    void TC_PanelOnTop_True();
    void TC_PanelOnTop_False();
    void TC_ClosedPanel_True(const std::shared_ptr<qelto::QPanel>& closing);
    void TC_ClosedPanel_False(const std::shared_ptr<qelto::QPanel>& opened);
    void CC_OpenedPanel_True(const std::shared_ptr<qelto::QPanel>& opened);
    void CC_OpenedPanel_False(const std::shared_ptr<qelto::QPanel>& closing);
    void TC_PreGuideComplete_True(const Step& prerequisite);
    void TC_PreGuideComplete_False(const Step& prerequisite);
    void AC_GuideComplete_True(const Step& prerequisite);
    void AC_GuideComplete_False(const Step& prerequisite);
    void TC_OnPassLevel_True(int level);
    void TC_OnWeaponStars_True(int stars);
    void CC_WeaponStar_True(int stars);
    void CC_TaskTimes_True(int times);

private:
    struct StepTokens {
        platform::Event<Step, bool>::Token trigger = 0;
        platform::Event<Step, bool>::Token complete = 0;
        platform::Event<Step>::Token archive = 0;
    };

    // The parameter's screen is the changed one ("any" matches every screen).
    static bool NamesPanel(const qelto::BaseStringList* params, const std::shared_ptr<qelto::QPanel>& panel);
    // "Any", or the parameter is the step's key written in decimal (a text comparison).
    static bool NamesStep(const qelto::BaseStringList* params, const Step& step);
    // An empty list, or the parameter is a number p with p == -1 or p < value.
    static bool BelowValue(const qelto::BaseStringList* params, int value);
    // "Any", or the parameter is a number p <= value.
    static bool AtMostValue(const qelto::BaseStringList* params, int value);
    bool OnTop(const qelto::BaseStringList* params, bool requestOpened) const;

    void Subscribe(const Step& step);
    void Unsubscribe(const Step& step);
    void Index(const Step& step);
    void Unindex(const Step& step);
    // The record a launch-time GuideComplete or PreGuideComplete parameter names; null (logged) when the
    // parameter is missing, empty, not a number or names no record.
    Step Prerequisite(const qelto::BaseStringList* params) const;
    // A new record for a row that had none: stays open while some GuideComplete waits on a record that is
    // not done, else it is retired at once.
    void SettleNewStep(const Step& step);
    void UnsubscribeGame();

    std::map<EGuideTriggerCondition, StepList> _trigger2DynamicDataDict;
    std::map<EGuideCompleteCondition, StepList> _complete2DynamicDataDict;
    std::map<EGuideArchiveCondition, StepList> _archive2DynamicDataDict;
    std::shared_ptr<qelto::QUIModule> _uiModule;
    std::shared_ptr<MArchive> _archive;

    std::unordered_map<const MGuideDynamicData*, StepTokens> _stepTokens;
    platform::Event<std::shared_ptr<qelto::QPanel>, qelto::EPanelState>::Token _panelToken = 0;
    platform::Event<int>::Token _stageToken = 0;
    platform::Event<int>::Token _forgeToken = 0;
    platform::Event<int>::Token _taskToken = 0;
};

}  // namespace archery
