/*
 * Opens, stacks and closes panels. OpenPanel puts a request in a queue and starts the load; the
 * update pass takes loaded panels off the head of the queue in order, moves them into the dynamic
 * or fixed depth list and opens them. ClosePanel takes a panel off those lists at once, while its
 * closing runs on. Callbacks wait in dictionaries keyed by panel until the panel reports opened or
 * closed, or until the opposite request forces them out first. Callbacks may call back into the
 * module, so the code works on copies and checks its state again afterwards.
 */
#include "framework/ui/QUIModule.h"

#include <algorithm>
#include <exception>

#include "framework/core/Q.h"
#include "framework/core/QDefine.h"
#include "framework/core/QEntry.h"
#include "framework/core/QPlatform.h"
#include "framework/services/QGMPanel.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QOtherLoadingPanel.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Screen.h"

namespace qelto {

namespace {

// Built-in resources are files of the install package under "resources/", named by their path plus the
// extension of their kind.
std::shared_ptr<platform::AnimatorController> LoadBuiltinController(const std::string& path) {
    // A path "ui/Default" becomes "resources/ui/Default.controller". A failed read and a failed
    // parse both end in the fallback below, so the result does not depend on the file being there.
    const std::string file = "resources/" + path + ".controller";
    std::string text, error;
    std::shared_ptr<platform::AnimatorController> controller;
    if (QPlatform::ReadPackageFile(file, text, error))
        controller = platform::AnimatorController::Parse(text, &error);
    if (controller) return controller;
    // Panels still animate with the compiled-in copy of the same four states.
    platform::Log::Warning("默认界面动画控制器 " + file + " 加载失败(" + error + "),使用内置副本");
    return platform::AnimatorController::Default();
}

// Looks at direct children only and takes the first live one of that name.
std::shared_ptr<platform::GameObject> ChildNamed(platform::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (const auto& child : root->children())
        if (child && !child->IsDestroyed() && child->Name() == name) return child;
    return nullptr;
}

template <class T>
std::shared_ptr<T> SharedOf(T* component) {
    return component ? std::static_pointer_cast<T>(component->shared_from_this()) : nullptr;
}

// A null list excludes nothing.
bool Excluded(const std::vector<std::shared_ptr<QPanel>>* excludeList, const std::shared_ptr<QPanel>& panel) {
    return excludeList && std::find(excludeList->begin(), excludeList->end(), panel) != excludeList->end();
}

// Searches from the back, where the topmost panel of a list stands.
std::shared_ptr<QPanel> LastNotExcluded(const std::vector<std::shared_ptr<QPanel>>& list,
                                        const std::vector<std::shared_ptr<QPanel>>* excludeList) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!Excluded(excludeList, *it)) return *it;
    return nullptr;
}

// Also true for types derived from the two loading panels.
bool IsLoadingPanelType(platform::Type type) {
    return type->Is(QFirstLoadingPanel::StaticType()) || type->Is(QOtherLoadingPanel::StaticType());
}

}  // namespace

namespace {
platform::GameObject* EntryObject() {
    QEntry* entry = QEntry::instance();
    return entry ? entry->gameObject() : nullptr;
}
}  // namespace

QUIModule::QUIModule() : QUIModule(EntryObject()) {}

// Tolerates a null root or missing template parts: it logs and goes on, and the accessors then
// return null. A missing canvas also means no camera, so both errors appear in that case.
QUIModule::QUIModule(platform::GameObject* root) {
    if (root) _root = root->Self();

    platform::Canvas* canvas = nullptr;
    if (auto canvasObject = ChildNamed(root, QDefine::UI_CANVAS_NAME))
        canvas = canvasObject->GetComponent<platform::Canvas>();
    if (!canvas) {
        platform::Log::Error("缺少UI系统的模板画布组件(Canvas)");
    } else {
        _templetCanvas = SharedOf(canvas);
        _templetCanvasScale = SharedOf(canvas->gameObject()->GetComponent<platform::CanvasScaler>());
    }
    platform::Camera* camera = canvas ? canvas->worldCamera() : nullptr;
    if (!camera) {
        // Panels then keep their own camera defaults; nothing is copied from the missing template.
        platform::Log::Error("缺少UI系统的模板相机");
    } else {
        _templetCamera = SharedOf(camera);
        camera->SetCullingMask(0);  // every panel draws with its own camera
    }
    // Loaded whether or not the template canvas and camera were found.
    _defaultAnimatorController = LoadBuiltinController(kDefaultAnimatorControllerPath);
}

QUIModule::~QUIModule() = default;

// ---- properties ----

platform::Camera* QUIModule::templetCamera() const {
    // The template parts are held weakly and checked on each call, so callers must expect null
    // once the scene object is gone.
    auto c = _templetCamera.lock();
    return platform::Alive(c) ? c.get() : nullptr;
}

platform::Canvas* QUIModule::templetCanvas() const {
    auto c = _templetCanvas.lock();
    return platform::Alive(c) ? c.get() : nullptr;
}

platform::CanvasScaler* QUIModule::templetCanvasScale() const {
    auto c = _templetCanvasScale.lock();
    return platform::Alive(c) ? c.get() : nullptr;
}

float QUIModule::templetUIScale() const {
    auto* scaler = templetCanvasScale();
    if (!scaler) return 1.0f;
    const platform::Vector2 reference = scaler->referenceResolution();
    // A screen of 1920 x 1080 against a reference of 960 x 1080 gives ratios 2 and 1, hence 1.5 at
    // a match of 0.5. A reference side of zero counts as ratio 1, which avoids a division by zero.
    auto scale = [](float screen, float ref) { return ref != 0 ? screen / ref : 1.0f; };
    return platform::Lerp(scale(static_cast<float>(platform::Screen::width()), reference.x),
                          scale(static_cast<float>(platform::Screen::height()), reference.y),
                          scaler->matchWidthOrHeight());
}

bool QUIModule::enableUI() const {
    // The switch is the template camera's enabled flag: without that camera the UI reads as
    // disabled and SetEnableUI has no effect.
    auto* camera = templetCamera();
    return camera && camera->enabled();
}

void QUIModule::SetEnableUI(bool on) {
    if (auto* camera = templetCamera()) camera->SetEnabled(on);
}

platform::GameObject* QUIModule::PanelRoot() const {
    auto root = _root.lock();
    return platform::Alive(root) ? root.get() : nullptr;
}

// Off unless set elsewhere; it gates the key that toggles QGMPanel.
bool QUIModule::developerRun = false;

// ---- registration ----

void QUIModule::Initialize() {
    // The module becomes the panel host before it creates its first panels.
    MakeCurrentPanelHost();
    AddLogic(QPanel::Create<QFirstLoadingPanel>(), true);
    AddLogic(QPanel::Create<QOtherLoadingPanel>(), true);
    AddLogic(QPanel::Create<QGMPanel>(), true);
}

// The purge runs even when the new logic is refused, since the lists must hold no destroyed panel
// in either case. Only panels get the state subscription; other logic is just registered.
bool QUIModule::AddLogic(const Ptr& logic, bool replaceParent) {
    const bool added = QModule::AddLogic(logic, replaceParent);
    if (replaceParent) {
        // A replaced panel is destroyed: it must not linger in the stacks or the queue.
        auto gone = [](const std::shared_ptr<QPanel>& p) { return !p || p->isDestroyed(); };
        for (auto* list : {&_waitOpenList, &_dynamicDepthPanelList, &_fixDepthPanelList})
            list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
    }
    if (!added) return false;
    if (auto panel = std::dynamic_pointer_cast<QPanel>(logic)) {
        // The handler holds the module weakly: the module owns its panels, so a strong reference
        // in a panel's event would form a cycle and keep both alive.
        std::weak_ptr<QUIModule> weak = SharedAs<QUIModule>();
        panel->onPanelStateChange.Add([weak](std::shared_ptr<QPanel> p, EPanelState state) {
            if (auto self = weak.lock(); self && !self->isDestroyed())
                self->Panel_onPanelStateChange(p, state);
        });
    }
    return true;
}

void QUIModule::Panel_onPanelStateChange(const std::shared_ptr<QPanel>& panel, EPanelState state) {
    if (onPanelStateChange.Count() == 0) return;
    onPanelStateChange.Raise(panel, state);
}

// ---- lookup ----

std::shared_ptr<QPanel> QUIModule::GetPanel(platform::Type t) const {
    return std::dynamic_pointer_cast<QPanel>(GetLogic(t));
}

bool QUIModule::Contains(const std::vector<std::shared_ptr<QPanel>>& list, const QPanel* panel) {
    for (const auto& p : list)
        if (p.get() == panel) return true;
    return false;
}

// Takes out the first match and keeps the order of the rest, which is the stacking order. The
// result tells ClosePanel which list held the panel.
bool QUIModule::Remove(std::vector<std::shared_ptr<QPanel>>& list, const QPanel* panel) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == panel) {
            list.erase(it);
            return true;
        }
    return false;
}

bool QUIModule::InOpenLists(const QPanel* panel) const {
    return Contains(_dynamicDepthPanelList, panel) || Contains(_fixDepthPanelList, panel);
}

bool QUIModule::InQueue(const QPanel* panel) const {
    return Contains(_waitOpenList, panel);
}

// True from the moment of the request, through loading and opening, until ClosePanel takes the
// panel off its list; a panel playing its closing animation no longer counts.
bool QUIModule::IsPanelWillOpened(const std::shared_ptr<QPanel>& target) const {
    return target && (InOpenLists(target.get()) || InQueue(target.get()));
}

bool QUIModule::PanelWillOpen(const QPanel& panel) const {
    return InOpenLists(&panel) || InQueue(&panel);
}

// ClosePanel leaves the panel on the drive list so that its closing can still advance; it leaves
// that list only here.
void QUIModule::PanelClosed(QPanel& panel) {
    RemoveFromDirveList(panel.SharedAs<QPanel>(), false);
}

std::shared_ptr<QPanel> QUIModule::GetTopPanel(const std::vector<std::shared_ptr<QPanel>>* excludeList,
                                               bool containFixDepth) const {
    // Fixed depth panels lie above all dynamic ones, so they are asked first. When each of them is
    // excluded, the search falls through to the dynamic list.
    if (containFixDepth)
        if (auto top = LastNotExcluded(_fixDepthPanelList, excludeList)) return top;
    return LastNotExcluded(_dynamicDepthPanelList, excludeList);
}

bool QUIModule::IsPanelOnTop(const std::shared_ptr<QPanel>& target, bool containFixDepth,
                             const std::vector<std::shared_ptr<QPanel>>* excludeList,
                             bool requestOpened) const {
    if (!target) return false;
    auto top = GetTopPanel(excludeList, containFixDepth);
    if (top != target) return false;
    // Being on top says nothing about the state: a panel still opening passes unless requestOpened
    // is set.
    return !requestOpened || target->isOpened();
}

bool QUIModule::IsTouchOrMouseOnUI(platform::Vector2 screenPosition) const {
    auto* events = platform::EventSystem::Current();
    return events && !events->RaycastAll(screenPosition).empty();
}

bool QUIModule::AnyTouchOrMouseOnUI() const {
    auto* events = platform::EventSystem::Current();
    if (!events) return false;
    // One touch over the UI is enough; without an event system the answer is false.
    for (const auto& touch : events->Touches())
        if (!events->RaycastAll(touch.position).empty()) return true;
    return false;
}

std::vector<std::shared_ptr<QPanel>> QUIModule::PendingOpenCallBackPanels() const {
    std::vector<std::shared_ptr<QPanel>> out;
    for (const auto& e : _waitOpenCallBackListDict.entries()) out.push_back(e.first);
    return out;
}

std::vector<std::shared_ptr<QPanel>> QUIModule::PendingCloseCallBackPanels() const {
    std::vector<std::shared_ptr<QPanel>> out;
    for (const auto& e : _waitClosedCallBackListDict.entries()) out.push_back(e.first);
    return out;
}

// ---- callbacks ----

void QUIModule::InvokeCallBacks(CallBackList& callbacks, const std::shared_ptr<QPanel>& panel,
                                const char* what) {
    // An empty callback is legal and skipped. A std::exception from one callback is logged and the
    // rest still run, so one faulty listener cannot stop the update pass.
    for (auto& callback : callbacks) {
        if (!callback) continue;
        try {
            callback(panel);
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("界面") + what + "回调异常," + panel->Type().FullName() + ":" +
                                 e.what());
        }
    }
}

void QUIModule::DeliverPendingClose(const std::shared_ptr<QPanel>& panel) {
    CallBackList callbacks;
    // The list is taken out of the dictionary before anything is called, so a callback that opens
    // or closes the same panel adds to a new entry and not to the list being walked.
    if (_waitClosedCallBackListDict.Take(panel.get(), callbacks)) InvokeCallBacks(callbacks, panel, "关闭");
}

void QUIModule::DeliverPendingOpen(const std::shared_ptr<QPanel>& panel) {
    CallBackList callbacks;
    if (_waitOpenCallBackListDict.Take(panel.get(), callbacks)) InvokeCallBacks(callbacks, panel, "打开");
}

// ---- open ----

bool QUIModule::OpenPanel(platform::Type panelType, bool direct, PanelCallBack callBack,
                          const platform::Args& args) {
    auto panel = GetPanel(panelType);
    if (!panel) {
        platform::Log::Warning((panelType ? panelType->FullName() : std::string("null")) +
                               ",未注册，无法打开!");
        return false;
    }
    return OpenPanel(panel, direct, std::move(callBack), args);
}

bool QUIModule::OpenPanel(const std::shared_ptr<QPanel>& panel, bool direct, PanelCallBack callBack,
                          const platform::Args& args) {
    // The return value tells whether a new request was queued. With false for a panel already open
    // or queued, the callback is still recorded and will be delivered.
    if (!panel || panel->isDestroyed()) return false;
    // Finishes a close still pending, so that the listeners hear of the closing before the panel
    // opens again.
    if (panel->requestClosed()) panel->Closed();
    DeliverPendingClose(panel);
    // Recorded even when empty: the entry is what makes DeliverOpenings look at this panel and
    // finish its opening.
    _waitOpenCallBackListDict.At(panel).push_back(std::move(callBack));
    if (InOpenLists(panel.get())) {
        if (Q::logEnable) platform::Log::Info(panel->Type().FullName() + ",已经将要打开……");
        return false;
    }
    // A repeated request leaves the first one's direct flag and arguments in force.
    if (InQueue(panel.get())) {
        if (Q::logEnable) platform::Log::Info(panel->Type().FullName() + ",正在等待打开……");
        return false;
    }
    // Everything is recorded before Load is called, because a load that completes at once looks
    // for the panel in the queue.
    _waitOpenList.push_back(panel);
    _waitOpen2PreloadStateDict.At(panel) = false;
    _waitOpenDirectDict.At(panel) = direct;
    _waitOpenArgsDict.At(panel) = args;
    std::weak_ptr<QUIModule> weak = SharedAs<QUIModule>();
    panel->Load(
        [weak](const std::shared_ptr<QPanel>& loaded) {
            if (auto self = weak.lock(); self && !self->isDestroyed()) self->OnPanelPreLoadComplete(loaded);
        },
        args);
    return true;
}

void QUIModule::OnPanelPreLoadComplete(const std::shared_ptr<QPanel>& panel) {
    // A load whose request was cancelled meanwhile is ignored here; marking it would leave a stale
    // entry behind.
    if (!panel || !InQueue(panel.get())) return;
    _waitOpen2PreloadStateDict.At(panel) = true;
}

void QUIModule::PreLoadAllPanel() {
    // Works on a copy, so a registration made during a load cannot disturb the loop. Nothing is
    // queued: the panels are loaded but not opened.
    const auto logics = _allLogicList;
    for (const auto& logic : logics)
        if (auto panel = std::dynamic_pointer_cast<QPanel>(logic); panel && !panel->isDestroyed())
            panel->Load(nullptr, {});
}

// ---- update ----

void QUIModule::DoUpdate() {
    // Opening comes before the callbacks, so a panel that is fully opened at once can be reported
    // in the same update.
    QModule::DoUpdate();
    OpenReadyQueueHead();
    if (!_waitOpenCallBackListDict.empty()) DeliverOpenings();
    if (!_waitClosedCallBackListDict.empty()) DeliverClosings();
    ToggleDiagnosticsPanel();
}

void QUIModule::OpenReadyQueueHead() {
    while (!_waitOpenList.empty()) {
        auto panel = _waitOpenList.front();
        const bool* loaded = _waitOpen2PreloadStateDict.Find(panel.get());
        // Strictly first come, first opened: if A is still loading and B behind it is ready, B
        // waits for A.
        if (!loaded || !*loaded) break;
        if (panel->requestClosed()) panel->Closed();
        DeliverPendingClose(panel);
        // A close callback may have cancelled or reordered the queue.
        if (_waitOpenList.empty() || _waitOpenList.front() != panel) continue;
        // The panel moves from the queue to an open list before Open is called, so code run by
        // Open already finds it there.
        _waitOpenList.erase(_waitOpenList.begin());
        _waitOpen2PreloadStateDict.Erase(panel.get());
        if (panel->fixDepth() == QPanel::kDynamicDepth)
            _dynamicDepthPanelList.push_back(panel);
        else
            _fixDepthPanelList.push_back(panel);
        const bool* direct = _waitOpenDirectDict.Find(panel.get());
        const platform::Args* args = _waitOpenArgsDict.Find(panel.get());
        // The flag and arguments are copied out first, because erasing the entries leaves the two
        // pointers dangling.
        const bool isDirect = direct && *direct;
        const platform::Args openArgs = args ? *args : platform::Args{};
        _waitOpenDirectDict.Erase(panel.get());
        _waitOpenArgsDict.Erase(panel.get());
        panel->Open(isDirect, openArgs);
        // Open may have destroyed the panel, which must then not be driven.
        if (!panel->isDestroyed()) AddToDirveList(panel);
        UpdatePanelLevel();
    }
}

void QUIModule::DeliverOpenings() {
    // Collected first and delivered afterwards, since callbacks may change the dictionary while it
    // would be iterated.
    std::vector<std::shared_ptr<QPanel>> ready;
    for (const auto& e : _waitOpenCallBackListDict.entries())
        if (e.first->isOpened()) ready.push_back(e.first);
    for (const auto& panel : ready) {
        // An earlier callback may have delivered, closed or re-queued this panel meanwhile.
        if (!_waitOpenCallBackListDict.Find(panel.get()) || !panel->isOpened()) continue;
        if (panel->requestOpened()) panel->Opened();
        DeliverPendingOpen(panel);
    }
}

void QUIModule::DeliverClosings() {
    std::vector<std::shared_ptr<QPanel>> ready;
    for (const auto& e : _waitClosedCallBackListDict.entries())
        if (e.first->isClosed()) ready.push_back(e.first);
    for (const auto& panel : ready) {
        // Checked again, because an earlier callback in this loop may have reopened the panel,
        // which already delivered its close callbacks.
        if (!_waitClosedCallBackListDict.Find(panel.get()) || !panel->isClosed()) continue;
        if (panel->requestClosed()) panel->Closed();
        DeliverPendingClose(panel);
    }
}

void QUIModule::ToggleDiagnosticsPanel() {
    // The key is asked for only in a developer run.
    if (!developerRun || !QGMPanel::ToggleKeyPressed()) return;
    if (IsPanelWillOpened<QGMPanel>())
        ClosePanel<QGMPanel>(true, nullptr, false);
    else
        OpenPanel<QGMPanel>(true, nullptr, {});
}

// ---- close ----

void QUIModule::ClosePanel(platform::Type t, bool direct, PanelCallBack callback,
                           bool releaseAtlasWhenClosed) {
    if (!t) {
        platform::Log::Warning("关闭一个未注册的界面!");
        return;
    }
    auto panel = GetPanel(t);
    if (!panel) {
        platform::Log::Warning("关闭一个未注册的界面," + t->FullName());
        return;
    }
    ClosePanel(panel, direct, std::move(callback), releaseAtlasWhenClosed);
}

void QUIModule::ClosePanel(const std::shared_ptr<QPanel>& panel, bool direct, PanelCallBack callback,
                           bool releaseAtlasWhenClosed) {
    if (!panel) return;
    // The second list is searched only if the first did not hold the panel. From here on the panel
    // no longer counts as open, even for the callbacks below.
    if (!Remove(_dynamicDepthPanelList, panel.get()) && !Remove(_fixDepthPanelList, panel.get())) {
        if (Remove(_waitOpenList, panel.get())) {
            // A queued request is cancelled: its callbacks are dropped; the load runs on and is ignored.
            _waitOpen2PreloadStateDict.Erase(panel.get());
            _waitOpenCallBackListDict.Erase(panel.get());
            _waitOpenArgsDict.Erase(panel.get());
            _waitOpenDirectDict.Erase(panel.get());
        }
        // A panel that was not in an open list has nothing to close, so the callback passed here
        // is not called.
        return;
    }
    // A pending opening is finished and reported first, so listeners hear opened before closed.
    if (panel->requestOpened()) panel->Opened();
    DeliverPendingOpen(panel);
    // Recorded before Close, which with direct set may finish at once. An empty callback still
    // creates the entry that DeliverClosings works from.
    _waitClosedCallBackListDict.At(panel).push_back(std::move(callback));
    panel->Close(direct, releaseAtlasWhenClosed);
}

void QUIModule::ClosePanel(const std::vector<platform::Type>& types, bool except) {
    std::vector<platform::Type> targets;
    // With except set, the list names the panels to keep: A given and A, B, C registered closes B
    // and C. The comparison is by exact type, so naming a base type does not spare its derived
    // panels.
    if (except) {
        for (platform::Type registered : _logicTypeList) {
            if (!registered->Is(QPanel::StaticType())) continue;
            if (std::find(types.begin(), types.end(), registered) == types.end())
                targets.push_back(registered);
        }
    } else {
        targets = types;
    }
    for (platform::Type type : targets) {
        // Loading panels are spared in both modes, even when named; the others close directly.
        if (!type || IsLoadingPanelType(type)) continue;
        ClosePanel(type, true, nullptr, false);
    }
}

void QUIModule::TogglePanel(platform::Type t, bool direct, PanelCallBack callBack,
                            const platform::Args& args) {
    auto panel = GetPanel(t);
    if (!panel) return;
    // A panel still waiting in the queue counts as open, so toggling it cancels the request. The
    // arguments matter only when opening.
    if (IsPanelWillOpened(panel))
        ClosePanel(panel, direct, std::move(callBack), false);
    else
        OpenPanel(panel, direct, std::move(callBack), args);
}

// ---- levels ----

void QUIModule::FocusPanel(platform::Type t) {
    if (auto panel = GetPanel(t)) FocusPanel(panel);
}

void QUIModule::FocusPanel(const std::shared_ptr<QPanel>& target) {
    if (!target || !Contains(_dynamicDepthPanelList, target.get())) return;
    // The last entry is the topmost, so a panel already there needs no new levels. Fixed depth
    // panels cannot be focused, as their place follows from their depth.
    if (_dynamicDepthPanelList.size() <= 1 || _dynamicDepthPanelList.back() == target) return;
    Remove(_dynamicDepthPanelList, target.get());
    _dynamicDepthPanelList.push_back(target);
    UpdatePanelLevel();
}

void QUIModule::UpdatePanelLevel() {
    // Levels start at 1 and run on from the dynamic into the fixed list: two dynamic panels get 1
    // and 2, then fixed depths 20 and 10 get 4 and 3.
    int level = 0;
    // Loops over a copy, so a panel that changes the list from UpdateLevels does not invalidate
    // the iteration.
    for (const auto& panel : std::vector(_dynamicDepthPanelList)) panel->UpdateLevels(++level);
    // A stable sort keeps panels of equal depth in the order in which they were opened.
    std::stable_sort(_fixDepthPanelList.begin(), _fixDepthPanelList.end(),
                     [](const auto& a, const auto& b) { return a->fixDepth() < b->fixDepth(); });
    for (const auto& panel : std::vector(_fixDepthPanelList)) panel->UpdateLevels(++level);
}

// ---- recorded requests ----

std::shared_ptr<OpenRequest> QUIModule::GetOpenRequest(const std::shared_ptr<QPanel>& panel) const {
    // Returns the first request recorded for the panel, or null.
    for (const auto& r : _openReuqestList)
        if (r && r->panel == panel) return r;
    return nullptr;
}

void QUIModule::RemoveOpenRequest(const std::shared_ptr<QPanel>& panel) {
    for (auto it = _openReuqestList.begin(); it != _openReuqestList.end(); ++it)
        if (*it && (*it)->panel == panel) {
            // Returns right after the erase, which invalidates the iterator; further requests for
            // the same panel would stay.
            _openReuqestList.erase(it);
            return;
        }
}

// ---- destruction ----

void QUIModule::DoDestroy() {
    if (!isDestroyed()) {
        // An empty list of exceptions selects every registered panel except the loading ones. This
        // must precede the clearing, since ClosePanel finds open panels through the lists.
        ClosePanel(std::vector<platform::Type>{}, true);
        _waitOpenList.clear();
        _dynamicDepthPanelList.clear();
        _fixDepthPanelList.clear();
        _waitOpen2PreloadStateDict.clear();
        _waitOpenDirectDict.clear();
        _waitOpenArgsDict.clear();
        // Callbacks still waiting at this point are dropped without being called.
        _waitOpenCallBackListDict.clear();
        _waitClosedCallBackListDict.clear();
        _openReuqestList.clear();
    }
    QModule::DoDestroy();
}

}  // namespace qelto
