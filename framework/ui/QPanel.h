#pragma once
// One screen of the UI: a logic object built once per panel type and registered in the UI module, plus the
// scene objects it drives. Each panel has its own canvas and orthographic camera under the entry object (so
// panels stack by camera depth), named after the template ("<name>_canvas", "<name>_camera"). Its content is
// an instance of its object template from the load module's pool (or a pre-placed child of its canvas),
// stretched over the canvas. Before each opening the panel loads its sprite atlases and the extra bundles its
// subclass asks for, holding one use of each until its closing completes. Opening and closing run through
// the panel's four-state machine, and every step is announced on onPanelStateChange.
//
// Build panels with QPanel::Create<T>(...): the canvas, camera and machine need the finished object (its
// type name and an owning pointer). A panel made otherwise builds them on first use.
//
// Open and Close are valid only through the UI module (the host, QPanelHost), which also delivers Opened
// and Closed and drives the panel while it is open.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/QLogic.h"
#include "framework/ui/EPanelState.h"
#include "framework/ui/QSpriteAtlasCollector.h"
#include "framework/ui/QView.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"

namespace platform {
class Animator;
class Camera;
class Canvas;
class CanvasGroup;
class CanvasScaler;
class GraphicRaycaster;
class Object;
class RectTransform;
class Sprite;
class SpriteAtlas;
}  // namespace platform

namespace qelto {

class QBundle;
class QPanelMachine;

class QPanel : public QLogic {
    QTYPE(QPanel, QLogic)
public:
    using LoadCallBack = std::function<void(const std::shared_ptr<QPanel>&)>;
    // Dynamic depth: stacked in opening order below every fixed-depth panel.
    static constexpr int kDynamicDepth = INT_MIN;

    // templatePath: the bundle asset path of the panel's object template; empty or a bare name for a panel
    // whose content is pre-placed (or made empty).
    explicit QPanel(std::string templatePath, int fixDepth = kDynamicDepth);
    ~QPanel() override;

    template <class T, class... A>
    static std::shared_ptr<T> Create(A&&... args) {
        auto panel = std::make_shared<T>(std::forward<A>(args)...);
        panel->Build();
        return panel;
    }

    // (panel, state): raised for every state change; the UI module subscribes when it registers the panel.
    platform::Event<std::shared_ptr<QPanel>, EPanelState> onPanelStateChange;

    // ---- passes (children first, then the machine; only while the UI module drives the panel) ----
    // Binds the content object (once); subclasses extend it to pick up their views (call this first).
    void DoStart() override;
    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoLateUpdate() override;
    void DoGui() override;
    void DoDestroy() override;

    // ---- added slots ----
    // Camera depth 20 + 4 × level, camera position (0, -100, -200 × (level + 1)).
    virtual void UpdateLevels(int level);
    // Subclasses extend Open and Close (calling the base first) to read their arguments and refresh.
    virtual void Open(bool direct, const platform::Args& args);
    virtual void Opened();
    virtual void Close(bool direct, bool gcAssetsMemoryWhenClosed);
    virtual void Closed();
    // The extra bundles to load before opening with these arguments; none in the base.
    virtual std::vector<std::shared_ptr<QBundle>> PreLoadAsset(const platform::Args& args);

    // Loads the template (first time), the atlases and the extra bundles, taking one use of each atlas and
    // extra bundle, then calls back with the panel. A load requested while one runs joins it.
    void Load(LoadCallBack callback, const platform::Args& args);
    // The same without taking uses, to warm a panel up early; restores no sprites.
    void PreLoad(LoadCallBack callback, const platform::Args& args);
    // Gives back the held uses (and destroys the bundles nobody else uses when the last close asked for it).
    void ReleaseLoadedAssets();

    template <class T>
    std::shared_ptr<T> GetView() const {
        return std::dynamic_pointer_cast<T>(_view);
    }
    // The panel atlas's sprite of that name through the sprite cache; null while the atlas is not loaded.
    std::shared_ptr<platform::Sprite> GetSprite(const std::string& name) const;

    // ---- properties ----
    platform::Canvas* canvas() const;
    platform::CanvasScaler* canvasScale() const;
    platform::Camera* camera() const;
    platform::GraphicRaycaster* graphicRaycaster() const;
    platform::GameObject* canvasObject() const;
    platform::GameObject* cameraObject() const;
    const std::shared_ptr<platform::GameObject>& sceneobject() const { return _sceneobject; }
    // Null when the content object has a plain transform (or there is none).
    platform::RectTransform* rectTransform() const;
    const std::shared_ptr<QView>& view() const { return _view; }
    platform::Animator* animator() const;
    platform::CanvasGroup* canvasGroup() const;
    const std::shared_ptr<QPanelMachine>& machine() const { return _machine; }
    bool requestOpened() const { return _requestOpened; }
    bool requestClosed() const { return _requestClosed; }
    bool isOpening() const { return _requestOpened; }
    bool isClosing() const { return _requestClosed; }
    // The machine is in the opened state.
    bool isOpened() const;
    // The machine has no state yet or is in the closed state.
    bool isClosed() const;
    const std::string& templateName() const { return _templateName; }
    const std::string& panelTemplatePath() const { return _templatePath; }
    int fixDepth() const { return _fixDepth; }
    const std::shared_ptr<platform::SpriteAtlas>& spriteAtlas() const { return _panelSpriteAtlas; }
    // lerp(screen width / reference width, screen height / reference height, match) of the panel's scaler.
    float uiScale() const;
    float uiScaleX() const;
    float uiScaleY() const;

    bool inLoading() const { return _inLoading; }
    bool inPreLoading() const { return _inPreLoading; }
    bool sceneObjectFromPool() const { return _sceneObjectFromPool; }
    const std::vector<std::string>& inloadingAssetPathList() const { return _inloadingAssetPathList; }
    const std::vector<std::string>& loadedAssetPathList() const { return _loadedAssetPathList; }
    const std::vector<std::string>& inPreloadingAssetPathList() const { return _inPreloadingAssetPathList; }
    const std::vector<std::shared_ptr<QSpriteAtlasCollector>>& spriteAtlasCollectors() const {
        return _spriteAtlasCollectors;
    }

protected:
    // Canvas, camera, scaler, raycaster and machine; runs once (Create does it).
    void Build();
    void EnsureBuilt() {
        if (!_built) Build();
    }

private:
    struct PathCollector {
        std::string path;
        std::weak_ptr<QSpriteAtlasCollector> collector;
    };

    void TemplateStep();
    void OnTemplateLoaded(const std::string& path, const std::shared_ptr<platform::Object>& asset);
    void ExtraAssetStep(const platform::Args& args);
    void RunQueuedExtraAssetSteps();
    void OnAssetLoaded(const std::string& path, const std::shared_ptr<platform::Object>& asset);
    void OnPreloadTemplateLoaded();
    void PreloadExtraAssetStep(const platform::Args& args);
    void RunQueuedPreloadExtraAssetSteps();
    void OnPreloadAssetLoaded(const std::string& path);
    void Invoke(std::vector<LoadCallBack>& callbacks, const char* what);
    void Raise(EPanelState state);
    std::string AtlasPathOf(const QSpriteAtlasCollector& collector) const;
    bool HasPreplacedContent() const;
    std::weak_ptr<QPanel> WeakSelf() { return std::static_pointer_cast<QPanel>(shared_from_this()); }

    bool _built = false;
    std::shared_ptr<platform::GameObject> _canvasObject;
    std::shared_ptr<platform::GameObject> _cameraObject;
    std::shared_ptr<platform::Canvas> _canvas;
    std::shared_ptr<platform::CanvasScaler> _canvasScale;
    std::shared_ptr<platform::Camera> _camera;
    std::shared_ptr<platform::GraphicRaycaster> _graphicRaycaster;
    std::shared_ptr<platform::GameObject> _sceneobject;
    std::shared_ptr<QView> _view;
    std::shared_ptr<platform::Animator> _animator;
    std::shared_ptr<platform::CanvasGroup> _canvasGroup;
    std::shared_ptr<QPanelMachine> _machine;
    bool _requestOpened = false;
    bool _requestClosed = false;
    std::string _templateName;
    std::string _templatePath;
    int _fixDepth = kDynamicDepth;
    bool _inLoading = false;
    std::vector<std::string> _inloadingAssetPathList;
    std::vector<LoadCallBack> _loadedCallBackList;
    std::vector<platform::Args> _loadArgsList;
    std::vector<std::string> _loadedAssetPathList;
    bool _sceneObjectFromPool = false;
    std::vector<std::shared_ptr<QSpriteAtlasCollector>> _spriteAtlasCollectors;
    // Atlas path to the first collector naming it, in the order found; kept for the panel's life.
    std::vector<PathCollector> _fixedPath2CollectorDict;
    std::shared_ptr<platform::SpriteAtlas> _panelSpriteAtlas;
    bool _gcAssetsMemoryWhenClosed = false;
    bool _inPreLoading = false;
    std::vector<std::string> _inPreloadingAssetPathList;
    std::vector<LoadCallBack> _preLoadedCallBackList;
    std::vector<platform::Args> _preLoadArgsList;
};

}  // namespace qelto
