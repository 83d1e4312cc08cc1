#pragma once
// The module that owns every UI panel. Code opens and closes panels by type through it; it never shows a
// panel itself. It finds the template canvas and camera every panel copies its settings from (the entry
// object's child "Canvas"), registers one panel object per type, queues open requests until each panel is
// loaded and opens them strictly in request order, keeps the open panels in two stacks (dynamic depth in
// opening order, fixed depth above them by their fixDepth), and delivers the "opened" and "closed"
// completions and the callers' callbacks from its update pass, never from inside the call that asked.
//
// Its drive list holds exactly the panels that are open, opening or closing.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/QModule.h"
#include "framework/ui/EPanelState.h"
#include "framework/ui/QPanel.h"
#include "framework/ui/QPanelHost.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

namespace qelto {

using PanelCallBack = std::function<void(const std::shared_ptr<QPanel>&)>;

// A recorded open request.
struct OpenRequest {
    OpenRequest(std::shared_ptr<QPanel> panel_, bool direct_, PanelCallBack callback, platform::Args args_)
        : panel(std::move(panel_)), direct(direct_), args(std::move(args_)) {
        if (callback) callBackList.push_back(std::move(callback));
    }

    std::shared_ptr<QPanel> panel;
    bool direct = false;
    std::vector<PanelCallBack> callBackList;
    platform::Args args;
};

class QUIModule : public QModule, public QPanelHost {
    QTYPE(QUIModule, QModule)
public:
    // Built-in resource of the animation controller given to panels whose content brings none.
    static constexpr const char* kDefaultAnimatorControllerPath = "UIAnimation/default/ctrl";

    // Finds the template canvas, its scaler and camera under the live entry's object, and loads the default
    // animation controller. Becomes the current panel host.
    QUIModule();
    // The same under the given object instead of the live entry's (tools and tests).
    explicit QUIModule(platform::GameObject* entryObject);
    ~QUIModule() override;

    // (panel, state) for every state change of a panel registered here.
    platform::Event<std::shared_ptr<QPanel>, EPanelState> onPanelStateChange;

    // A developer run: the developer keys work (Tab toggles the diagnostics panel; the game adds its own).
    // Off by default, so a player's run has no way into them.
    static bool developerRun;

    // Registers the two loading panels and the diagnostics panel; the game's subclass calls this first.
    void Initialize() override;
    // The module registration; a registered panel's state changes are relayed on onPanelStateChange.
    bool AddLogic(const Ptr& logic, bool replaceParent = false) override;
    void DoUpdate() override;
    // Closes every panel but the loading panels directly, then destroys every registered panel.
    void DoDestroy() override;

    // ---- lookup and queries ----
    std::shared_ptr<QPanel> GetPanel(platform::Type t) const;
    template <class T>
    std::shared_ptr<T> GetPanel() const {
        return std::dynamic_pointer_cast<T>(GetPanel(&T::StaticType()));
    }
    // Open, opening, or waiting in the open queue.
    bool IsPanelWillOpened(const std::shared_ptr<QPanel>& target) const;
    template <class T>
    bool IsPanelWillOpened() const {
        return IsPanelWillOpened(GetPanel(&T::StaticType()));
    }
    // The target is the top panel (the last fixed-depth one not excluded when containFixDepth and there is
    // one, else the last dynamic one not excluded); with requestOpened it must also be opened.
    bool IsPanelOnTop(const std::shared_ptr<QPanel>& target, bool containFixDepth = true,
                      const std::vector<std::shared_ptr<QPanel>>* excludeList = nullptr,
                      bool requestOpened = true) const;
    template <class T>
    bool IsPanelOnTop(bool containFixDepth = true,
                      const std::vector<std::shared_ptr<QPanel>>* excludeList = nullptr,
                      bool requestOpened = true) const {
        return IsPanelOnTop(GetPanel(&T::StaticType()), containFixDepth, excludeList, requestOpened);
    }
    // The panel IsPanelOnTop compares against; null when none.
    std::shared_ptr<QPanel> GetTopPanel(const std::vector<std::shared_ptr<QPanel>>* excludeList = nullptr,
                                        bool containFixDepth = true) const;
    // A UI raycast at the screen position hits anything.
    bool IsTouchOrMouseOnUI(platform::Vector2 screenPosition) const;
    // Any current touch (not the mouse) is over the UI.
    bool AnyTouchOrMouseOnUI() const;

    // ---- opening and closing: completion comes later, through the callbacks ----
    // True when a new open was queued.
    bool OpenPanel(const std::shared_ptr<QPanel>& panel, bool direct = false,
                   PanelCallBack callBack = nullptr, const platform::Args& args = {});
    bool OpenPanel(platform::Type panelType, bool direct = false, PanelCallBack callBack = nullptr,
                   const platform::Args& args = {});
    template <class T>
    bool OpenPanel(bool direct = false, PanelCallBack callBack = nullptr, const platform::Args& args = {}) {
        return OpenPanel(&T::StaticType(), direct, std::move(callBack), args);
    }
    void ClosePanel(const std::shared_ptr<QPanel>& panel, bool direct = false,
                    PanelCallBack callback = nullptr, bool releaseAtlasWhenClosed = false);
    void ClosePanel(platform::Type t, bool direct = false, PanelCallBack callback = nullptr,
                    bool releaseAtlasWhenClosed = false);
    template <class T>
    void ClosePanel(bool direct = false, PanelCallBack callback = nullptr,
                    bool releaseAtlasWhenClosed = false) {
        ClosePanel(&T::StaticType(), direct, std::move(callback), releaseAtlasWhenClosed);
    }
    // Closes (directly) the given types, or with `except` every registered type but those; the loading panels
    // are never closed this way.
    void ClosePanel(const std::vector<platform::Type>& types, bool except);
    // Closes the panel when it will be opened, else opens it. The Type form ignores an unregistered type.
    void TogglePanel(platform::Type t, bool direct = false, PanelCallBack callBack = nullptr,
                     const platform::Args& args = {});
    template <class T>
    void TogglePanel(bool direct = false, PanelCallBack callBack = nullptr, const platform::Args& args = {}) {
        if (IsPanelWillOpened<T>())
            ClosePanel<T>(direct, std::move(callBack), false);
        else
            OpenPanel<T>(direct, std::move(callBack), args);
    }
    // Brings an open dynamic-depth panel to the top; anything else is ignored.
    void FocusPanel(const std::shared_ptr<QPanel>& target);
    void FocusPanel(platform::Type t);
    template <class T>
    void FocusPanel() {
        FocusPanel(&T::StaticType());
    }
    // Starts the load of every registered panel, in registration order, without opening any.
    void PreLoadAllPanel();
    // The load callback OpenPanel gives: marks a queued panel's load finished.
    void OnPanelPreLoadComplete(const std::shared_ptr<QPanel>& panel);
    // Levels 1..n for the dynamic panels in order, then n+1.. for the fixed ones sorted by fixDepth.
    void UpdatePanelLevel();

    std::shared_ptr<OpenRequest> GetOpenRequest(const std::shared_ptr<QPanel>& panel) const;
    void RemoveOpenRequest(const std::shared_ptr<QPanel>& panel);

    // ---- properties ----
    platform::Camera* templetCamera() const;
    platform::Canvas* templetCanvas() const;
    platform::CanvasScaler* templetCanvasScale() const;
    // lerp(screen width / reference width, screen height / reference height, match) of the template scaler;
    // 1 without one.
    float templetUIScale() const;
    virtual std::shared_ptr<platform::AnimatorController> defaultAnimatorController() const {
        return _defaultAnimatorController;
    }
    // Whether the template camera exists and is enabled; setting it switches that camera when it exists.
    bool enableUI() const;
    void SetEnableUI(bool on);

    const std::vector<std::shared_ptr<QPanel>>& waitOpenList() const { return _waitOpenList; }
    const std::vector<std::shared_ptr<QPanel>>& dynamicDepthPanelList() const {
        return _dynamicDepthPanelList;
    }
    const std::vector<std::shared_ptr<QPanel>>& fixDepthPanelList() const { return _fixDepthPanelList; }
    std::vector<std::shared_ptr<OpenRequest>>& openRequestList() { return _openReuqestList; }
    // Panels with undelivered open (close) callbacks, in the order their entries were added.
    std::vector<std::shared_ptr<QPanel>> PendingOpenCallBackPanels() const;
    std::vector<std::shared_ptr<QPanel>> PendingCloseCallBackPanels() const;

    // ---- the panel host ----
    platform::GameObject* PanelRoot() const override;
    platform::Canvas* PanelTemplateCanvas() const override { return templetCanvas(); }
    platform::CanvasScaler* PanelTemplateScaler() const override { return templetCanvasScale(); }
    platform::Camera* PanelTemplateCamera() const override { return templetCamera(); }
    std::shared_ptr<platform::AnimatorController> PanelDefaultController() const override {
        return defaultAnimatorController();
    }
    bool PanelWillOpen(const QPanel& panel) const override;
    void PanelClosed(QPanel& panel) override;

private:
    using CallBackList = std::vector<PanelCallBack>;
    // A table keyed by panel that keeps the order in which its entries were added.
    template <class V>
    class PanelTable {
    public:
        V* Find(const QPanel* panel) {
            for (auto& e : entries_)
                if (e.first.get() == panel) return &e.second;
            return nullptr;
        }
        const V* Find(const QPanel* panel) const {
            for (auto& e : entries_)
                if (e.first.get() == panel) return &e.second;
            return nullptr;
        }
        V& At(const std::shared_ptr<QPanel>& panel) {
            if (V* v = Find(panel.get())) return *v;
            entries_.emplace_back(panel, V{});
            return entries_.back().second;
        }
        // Removes the entry and hands its value back; false when there was none.
        bool Take(const QPanel* panel, V& out) {
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->first.get() == panel) {
                    out = std::move(it->second);
                    entries_.erase(it);
                    return true;
                }
            return false;
        }
        void Erase(const QPanel* panel) {
            V dropped;
            Take(panel, dropped);
        }
        bool empty() const { return entries_.empty(); }
        void clear() { entries_.clear(); }
        const std::vector<std::pair<std::shared_ptr<QPanel>, V>>& entries() const { return entries_; }

    private:
        std::vector<std::pair<std::shared_ptr<QPanel>, V>> entries_;
    };

    void Panel_onPanelStateChange(const std::shared_ptr<QPanel>& panel, EPanelState state);
    static bool Contains(const std::vector<std::shared_ptr<QPanel>>& list, const QPanel* panel);
    static bool Remove(std::vector<std::shared_ptr<QPanel>>& list, const QPanel* panel);
    bool InOpenLists(const QPanel* panel) const;
    bool InQueue(const QPanel* panel) const;
    void InvokeCallBacks(CallBackList& callbacks, const std::shared_ptr<QPanel>& panel, const char* what);
    // Takes the panel's pending close (open) callbacks off their table and invokes them.
    void DeliverPendingClose(const std::shared_ptr<QPanel>& panel);
    void DeliverPendingOpen(const std::shared_ptr<QPanel>& panel);
    void OpenReadyQueueHead();
    void DeliverOpenings();
    void DeliverClosings();
    void ToggleDiagnosticsPanel();

    std::weak_ptr<platform::GameObject> _root;
    std::weak_ptr<platform::Camera> _templetCamera;
    std::weak_ptr<platform::Canvas> _templetCanvas;
    std::weak_ptr<platform::CanvasScaler> _templetCanvasScale;
    std::shared_ptr<platform::AnimatorController> _defaultAnimatorController;
    std::vector<std::shared_ptr<QPanel>> _waitOpenList;
    PanelTable<bool> _waitOpen2PreloadStateDict;
    PanelTable<bool> _waitOpenDirectDict;
    PanelTable<CallBackList> _waitOpenCallBackListDict;
    PanelTable<platform::Args> _waitOpenArgsDict;
    PanelTable<CallBackList> _waitClosedCallBackListDict;
    std::vector<std::shared_ptr<QPanel>> _dynamicDepthPanelList;
    std::vector<std::shared_ptr<QPanel>> _fixDepthPanelList;
    std::vector<std::shared_ptr<OpenRequest>> _openReuqestList;
};

}  // namespace qelto
