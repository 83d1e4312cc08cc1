/*
 * Runs the list of idle tasks from opening to closing. Open builds one widget per task row,
 * DoUpdate lets each live widget compare the clock with its ready time, and Closed destroys them
 * all. A claim records its time, pays the reward, lowers the claims left and refreshes the widget,
 * which starts the next wait. A widget is set up twice: its constructor fills it, and a second
 * refreshCompMsg, once a shared pointer owns it, binds the claim button.
 */
#include "game/screens/MStandbyTaskPanel.h"

#include "framework/core/Q.h"
#include "framework/resources/QLoadModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDefine.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MVideoPopPanel.h"
#include "game/screens/ScreenKit.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace archery {

QREGISTER(MStandbyTaskView);
QREGISTER(MStandbyTaskCompView);

namespace {

constexpr const char* kSource = "挂机任务";

// Scales channels from 0..255 to 0..1: the 103 of kReadyColor becomes about 0.404.
platform::Color ColorOf(platform::Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The text of keys[k mod count] (non-negative even when more claims are left than the row allows now);
// empty without keys.
std::string RotatingText(const std::vector<int>& keys, int k) {
    if (keys.empty()) return "";
    const int n = static_cast<int>(keys.size());
    // In C++ the remainder keeps the sign of k, so n is added and the remainder taken again. With
    // three keys, k = 4 gives index 1, and k = -1 gives -1 + 3 = 2, the last key.
    return qelto::QTools::GetLanguageText(keys[static_cast<std::size_t>(((k % n) + n) % n)]);
}

// The home screen recomputes when its tasks are ready, where it keeps those times.
template <class Home>
void RefreshHomeTaskTimes() {
    // Tested at compile time: for a Home without InitTaskMsg the body is dropped and the call does
    // nothing. The test sits in a template because the discarded branch must depend on a template
    // parameter to be left uncompiled.
    if constexpr (requires(Home & home) { home.InitTaskMsg(); }) {
        if (auto home = qelto::Q::Panel<Home>()) home->InitTaskMsg();
    }
}

}  // namespace

void MStandbyTaskView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("back_button", back_button);
    v("title_richlabel", title_richlabel);
    v("comps_recttransform", comps_recttransform);
}

void MStandbyTaskCompView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("title_richlabel", title_richlabel);
    v("coinReward_image", coinReward_image);
    v("coin_richlabel", coin_richlabel);
    v("diamondReward_image", diamondReward_image);
    v("diamond_richlabel", diamond_richlabel);
    v("describe_richlabel", describe_richlabel);
    v("downui_recttransform", downui_recttransform);
    v("getTimes_richlabel", getTimes_richlabel);
    v("getReward_button", getReward_button);
    v("getReward_richlabel", getReward_richlabel);
    v("time_image", time_image);
    v("remindTime_richlabel", remindTime_richlabel);
    v("soldout_image", soldout_image);
    v("soldout_richlabel", soldout_richlabel);
}

// ---- one task ----

MsbTaskComp::MsbTaskComp(RowPtr row, platform::Transform* parent,
                         const std::shared_ptr<platform::SpriteAtlas>& spriteAtlas)
    : QPoolUIComponent(MDefine::sbTaskComp, parent), standbyRowData(std::move(row)) {
    RecoverSprites(spriteAtlas);
    MV = GetView<MStandbyTaskCompView>();
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    taskModule = qelto::Q::Module<MstandbyTaskModule>();
    refreshCompMsg();
    timeFormat = getTimeFormat();
}

void MsbTaskComp::DoDestroy() {
    QPoolUIComponent::DoDestroy();
}

std::string MsbTaskComp::changeNumFormat(long num) {
    return CompactNumberText(num);
}

void MsbTaskComp::refreshCompMsg() {
    if (!standbyRowData || !MV) return;
    const StandbyRowData& row = *standbyRowData;
    // Looked up anew on each refresh, so the widget works on the module's current entry for this
    // row. It may be null, and the lines below count that as no claims left.
    _data = taskModule ? taskModule->getTaskMsg(row.key) : nullptr;
    auto* button = W(MV->getReward_button);
    // This method runs from the constructor, from the owner and after each claim. Without clearing
    // the listeners first, they would pile up and one click would claim several times.
    if (button) button->onClick().RemoveAllListeners();

    const int remain = _data ? _data->getRemainTimes() : 0;
    // The sold-out picture and the lower part with timer and button exclude each other: one claim
    // left shows the lower part, zero shows sold out.
    Show(MV->soldout_image, remain <= 0);
    Show(MV->downui_recttransform, remain > 0);
    Show(MV->coinReward_image, row.coinReward > 0);
    Show(MV->diamondReward_image, row.diamondReward > 0);
    SetText(MV->coin_richlabel, changeNumFormat(row.coinReward));
    SetText(MV->diamond_richlabel, changeNumFormat(row.diamondReward));
    SetKey(MV->getTimes_richlabel, 50003, {remain});
    // Without a save the last claim counts as kMinDate, which makes the task ready at once.
    const platform::DateTime last = mArchive ? mArchive->GetTaskDateTime(row.taskIndex) : kMinDate;
    // A 30 minute task is ready 30 * 60 = 1800 seconds' worth of ticks after its last claim. The
    // minutes are widened first so that the whole product is computed in 64 bits.
    nextTime = platform::DateTime{last.ticks + static_cast<std::int64_t>(row.taskTime) * 60 *
                                                   platform::DateTime::TicksPerSecond};
    // The constructor's set-up runs before the widget is shared: its owner runs this again to bind.
    auto weak = weak_from_this();
    if (button && !weak.expired()) {
        // The listener holds the widget weakly: a strong pointer would let the button keep its own
        // widget alive. A click that arrives after the widget is gone or destroyed does nothing.
        button->onClick().AddListener([self = weak] {
            auto comp = std::dynamic_pointer_cast<MsbTaskComp>(self.lock());
            if (comp && !comp->isDestroyed()) comp->getReward();
        });
    }
    SetKey(MV->getReward_richlabel, 50002);
    SetKey(MV->soldout_richlabel, 50004);
    changeCompDescribe();
}

void MsbTaskComp::changeCompDescribe() {
    if (!standbyRowData || !MV) return;
    const StandbyRowData& row = *standbyRowData;
    // The number of claims already made picks the text. With a maximum of 5 and 3 left, k is 2 and
    // the third text shows. With a maximum of 3 and 4 left, k is -1 and RotatingText wraps to the
    // last one.
    const int k = row.getMaximum - (_data ? _data->getRemainTimes() : 0);
    SetText(MV->describe_richlabel, RotatingText(row.taskDescribe, k));
    SetText(MV->title_richlabel, RotatingText(row.taskName, k));
}

std::string MsbTaskComp::getTimeFormat() const {
    if (!standbyRowData) return "";
    const int minutes = standbyRowData->taskTime;
    if (minutes <= 60) return "/" + std::to_string(minutes) + qelto::QTools::GetLanguageText(50005);
    return "/" + std::to_string(minutes / 60) + qelto::QTools::GetLanguageText(50006);
}

void MsbTaskComp::countdownTime() {
    if (!standbyRowData || !MV) return;
    const StandbyRowData& row = *standbyRowData;
    const platform::DateTime now = MArchive::Now();
    auto* button = W(MV->getReward_button);
    auto* fill = W(MV->time_image);
    auto* label = W(MV->getReward_richlabel);
    // Once ready, the label shows the task's full time instead of the time since the claim, so the
    // count stops at its target however long the player waits.
    if (nextTime <= now) {
        SetText(MV->remindTime_richlabel, FormatTimeSpan(TimeSpan::FromMinutes(row.taskTime)) + timeFormat);
        if (button) button->SetInteractable(true);
        if (fill) fill->SetFillAmount(1);
        if (label) label->SetColor(ColorOf(kReadyColor));
        return;
    }
    const platform::DateTime last = mArchive ? mArchive->GetTaskDateTime(row.taskIndex) : kMinDate;
    // Whole seconds since the last claim. For a 30 minute task claimed 12 minutes ago this is 720,
    // and the bar below fills to 12 / 30 = 0.4.
    _waitTime = TimeSpan{(now.ticks - last.ticks) / platform::DateTime::TicksPerSecond};
    SetText(MV->remindTime_richlabel, FormatTimeSpan(_waitTime) + timeFormat);
    // The test keeps a task of zero minutes from dividing by zero. Such a task gets here only when
    // its last claim lies later than the clock's present time.
    if (fill && row.taskTime > 0)
        fill->SetFillAmount(static_cast<float>(_waitTime.TotalMinutes()) / static_cast<float>(row.taskTime));
    if (button) button->SetInteractable(false);
    if (label) label->SetColor(ColorOf(kWaitColor));
}

// Expects a ready task with claims left and doesn't test for either. countdownTime makes the
// button live only when the time has come, and refreshCompMsg hides the part that holds it when no
// claims remain.
void MsbTaskComp::getReward() {
    PlayClick();
    if (!standbyRowData) return;
    const StandbyRowData& row = *standbyRowData;
    if (taskModule) taskModule->setLastReceiveMsg(row.taskIndex);
    if (auto items = qelto::Q::Module<MItemModule>()) {
        items->ModifyItemCount(EItem::COIN, row.coinReward);
        items->ModifyItemCount(EItem::DIAMOND, row.diamondReward);
    }
    auto rangers = qelto::Q::Module<RangersSDKModule>();
    if (rangers) rangers->OnGetCoins(ItemName(EItem::COIN), kSource, row.coinReward);
    if (_data) _data->set_getRemainTimes(_data->getRemainTimes() - 1);
    if (auto stats = qelto::Q::Module<MStatisticsModule>()) {
        const std::string key = std::to_string(row.key);
        stats->MSendResourceData("standby", static_cast<int>(EItem::COIN), key, row.coinReward);
        stats->MSendResourceData("standby", static_cast<int>(EItem::DIAMOND), key, row.diamondReward);
    }
    // Has to follow the recorded claim and the lowered count, because it reads both: the claims
    // left for the texts and the last claim's time for the next ready time.
    refreshCompMsg();
    RefreshHomeTaskTimes<MHomePanel>();
    // Diamonds are reported here only when the row gives some, whereas the statistics above get an
    // entry for both items even at an amount of 0.
    if (row.diamondReward > 0 && rangers)
        rangers->OnGetCoins(ItemName(EItem::DIAMOND), kSource, row.diamondReward);
    OpenScreen<MVideoPopPanel>({VideoPopMsg(130003, standbyRowData)});
    if (mArchive) mArchive->SetGetTaskTimes(mArchive->GetTaskTimes() + 1);
}

// ---- the screen ----

MStandbyTaskPanel::MStandbyTaskPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

std::vector<std::shared_ptr<qelto::QBundle>> MStandbyTaskPanel::PreLoadAsset(const platform::Args& args) {
    auto list = MPanel::PreLoadAsset(args);
    // The widgets come from a template of their own, so its bundle joins the panel's list and is
    // requested before Open builds them. Without a loader the base list goes out unchanged.
    if (auto loader = qelto::QLoadModule::Current()) list.push_back(loader->GetBundle(MDefine::sbTaskComp));
    return list;
}

void MStandbyTaskPanel::DoStart() {
    // Taken before the base call sets MV, so a later start doesn't bind the back button again.
    const bool bound = MV != nullptr;
    MPanel::DoStart();
    if (bound || !MV) return;
    BindClick(
        MV->back_button, [this] { backHome(); }, false);
    SetKey(MV->title_richlabel, 50001);
}

void MStandbyTaskPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    // Widgets left by an opening that never closed go back first.
    DestroyComps();
    auto tasks = qelto::Q::Module<MstandbyTaskModule>();
    // Without the task module the list is empty and the screen opens with no widgets.
    creatComps(tasks ? tasks->getAllTask() : std::vector<MsbTaskComp::RowPtr>{});
}

void MStandbyTaskPanel::creatComps(const std::vector<MsbTaskComp::RowPtr>& rows) {
    auto* parent = MV ? W(MV->comps_recttransform) : nullptr;
    for (const auto& row : rows) {
        auto comp = std::make_shared<MsbTaskComp>(row, parent, spriteAtlas());
        comp->refreshCompMsg();  // binds the claim button now that the widget is shared
        taskComps.push_back(std::move(comp));
    }
}

void MStandbyTaskPanel::DoUpdate() {
    MPanel::DoUpdate();
    // Destroyed widgets stay in the list until DestroyComps clears it, so they are skipped here.
    for (const auto& comp : taskComps)
        if (!comp->isDestroyed()) comp->countdownTime();
}

void MStandbyTaskPanel::DestroyComps() {
    // A widget that was already destroyed isn't destroyed a second time. Clearing the list then
    // drops the panel's shared pointers, after which a leftover click listener finds its weak
    // pointer expired unless someone else still holds the widget.
    for (const auto& comp : taskComps)
        if (!comp->isDestroyed()) comp->DoDestroy();
    taskComps.clear();
}

void MStandbyTaskPanel::Closed() {
    // The widgets go before the base class closes the panel that contains them.
    DestroyComps();
    MPanel::Closed();
}

void MStandbyTaskPanel::backHome() {
    PlayClick();
    CloseScreen<MStandbyTaskPanel>();
}

}  // namespace archery
