/*
 * Runs one UI panel from building to destruction. Build makes a canvas and camera of its own, and
 * DoStart puts the content under them. Load and PreLoad first get the template, then the atlases
 * and extra bundles, and call back when their waiting list is empty. Open, Opened, Close and
 * Closed move the state machine, with the host deciding whether a change is allowed. Paths
 * recorded while loading are given back by ReleaseLoadedAssets on close, on the next Load and on
 * destruction.
 */
#include "framework/ui/QPanel.h"

#include <algorithm>
#include <exception>

#include "framework/core/QDefine.h"
#include "framework/core/QEntry.h"
#include "framework/core/QTools.h"
#include "framework/resources/QLoadModule.h"
#include "framework/ui/QExtends.h"
#include "framework/ui/QPanelHost.h"
#include "framework/ui/QPanelMachine.h"
#include "framework/ui/QPoolUIComponent.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/Log.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sprite.h"

namespace qelto {

namespace {

// Local height given to the panel cameras, and to the canvas once closed.
constexpr float kParkedY = -100;

// "ui/shop/main.v2.prefab" gives "main.v2", since only the last extension goes. A file name whose
// only dot comes first, such as ".main", is kept whole.
std::string FileNameWithoutExtension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

template <class T>
std::shared_ptr<T> SharedOf(T* component) {
    return component ? std::static_pointer_cast<T>(component->shared_from_this()) : nullptr;
}

template <class T>
std::shared_ptr<T> GetOrAdd(platform::GameObject& go) {
    if (auto existing = go.GetComponentShared<T>()) return existing;
    return go.AddComponent<T>();
}

// The entry object, without a UI module to say so.
platform::GameObject* EntryObject() {
    QEntry* entry = QEntry::instance();
    return entry ? entry->gameObject() : nullptr;
}

// A child of the root by its exact name (names may hold "/", which Find would take as a path).
std::shared_ptr<platform::GameObject> ChildNamed(platform::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (const auto& child : root->children())
        if (child && !child->IsDestroyed() && child->Name() == name) return child;
    return nullptr;
}

// A zero reference size counts as scale 1 instead of dividing by zero.
float Scale(float screen, float reference) {
    return reference != 0 ? screen / reference : 1.0f;
}

}  // namespace

QPanel::QPanel(std::string templatePath, int fixDepth)
    : _templatePath(std::move(templatePath)), _fixDepth(fixDepth) {}

QPanel::~QPanel() = default;

// ---- construction ----

void QPanel::Build() {
    if (_built) return;
    // Set before the work starts, so a nested call returns at once instead of building again.
    _built = true;
    QExtends::InstallAtlasDecoder();
    _templateName = FileNameWithoutExtension(_templatePath);
    // An empty path would leave the canvas, camera and content objects without a usable name, so
    // the type name stands in.
    if (_templateName.empty()) _templateName = Type().Name();

    QPanelHost* host = QPanelHost::Current();
    platform::GameObject* root = host ? host->PanelRoot() : EntryObject();
    platform::Canvas* templateCanvas = nullptr;
    platform::CanvasScaler* templateScaler = nullptr;
    platform::Camera* templateCamera = nullptr;
    // The host supplies the template settings when there is one; otherwise they are read from the
    // named canvas under the entry object. Each of the three may be null, and the copying below
    // checks for that.
    if (host) {
        templateCanvas = host->PanelTemplateCanvas();
        templateScaler = host->PanelTemplateScaler();
        templateCamera = host->PanelTemplateCamera();
    } else if (auto canvasObject = ChildNamed(root, QDefine::UI_CANVAS_NAME)) {
        templateCanvas = canvasObject->GetComponent<platform::Canvas>();
        templateScaler = canvasObject->GetComponent<platform::CanvasScaler>();
        templateCamera = templateCanvas ? templateCanvas->worldCamera() : nullptr;
    }

    // Canvas: found again by name when a panel of this name was built before.
    _canvasObject = ChildNamed(root, _templateName + "_canvas");
    if (!_canvasObject) _canvasObject = platform::GameObject::Create(_templateName + "_canvas", root);
    _canvas = GetOrAdd<platform::Canvas>(*_canvasObject);
    QTools::SetLayer(_canvasObject.get(), QDefine::Layer_UI, true);
    _canvas->SetRenderMode(platform::RenderMode::ScreenSpaceCamera);
    _canvas->SetPixelPerfect(templateCanvas ? templateCanvas->pixelPerfect() : false);
    // Canvas, camera and raycaster stay off until Open, so a panel that is only built or preloaded
    // neither draws nor takes input.
    _canvas->SetEnabled(false);

    _cameraObject = ChildNamed(root, _templateName + "_camera");
    if (!_cameraObject) _cameraObject = platform::GameObject::Create(_templateName + "_camera", root);
    _camera = GetOrAdd<platform::Camera>(*_cameraObject);
    _camera->SetEnabled(false);
    _cameraObject->transform()->SetLocalPosition({0, kParkedY, 0});
    _camera->SetClearFlags(platform::CameraClearFlags::Depth);
    _camera->SetCullingMask(platform::Layers::MaskOf(QDefine::Layer_UI));
    // The view depth equals the z spacing UpdateLevels puts between panel cameras, so it reaches
    // no further than one slot.
    _camera->SetFarClipPlane(static_cast<float>(QDefine::Panel_Pos_Z_Interval));
    if (templateCamera) {
        _camera->SetOrthographic(templateCamera->orthographic());
        _camera->SetOrthographicSize(templateCamera->orthographicSize());
    }
    _camera->SetUseOcclusionCulling(false);
    _camera->SetAllowHDR(false);
    _camera->SetAllowMSAA(false);
    _camera->SetAllowDynamicResolution(false);
    _canvas->SetWorldCamera(_camera);

    _canvasScale = GetOrAdd<platform::CanvasScaler>(*_canvasObject);
    if (templateScaler) {
        _canvasScale->SetUiScaleMode(templateScaler->uiScaleMode());
        _canvasScale->SetReferenceResolution(templateScaler->referenceResolution());
        _canvasScale->SetMatchWidthOrHeight(templateScaler->matchWidthOrHeight());
        _canvasScale->SetReferencePixelsPerUnit(templateScaler->referencePixelsPerUnit());
    }
    _graphicRaycaster = GetOrAdd<platform::GraphicRaycaster>(*_canvasObject);
    _graphicRaycaster->SetEnabled(false);

    // The machine receives a shared pointer to this panel, which can't be had inside the
    // constructor; the build therefore runs later.
    _machine = std::make_shared<QPanelMachine>(SharedAs<QPanel>());
    _machine->Initialize();
}

// ---- properties ----

platform::Canvas* QPanel::canvas() const {
    // These accessors give null once the underlying object is destroyed, even while the panel
    // still holds its shared pointer, so callers must check each result.
    return platform::Alive(_canvas) ? _canvas.get() : nullptr;
}
platform::CanvasScaler* QPanel::canvasScale() const {
    return platform::Alive(_canvasScale) ? _canvasScale.get() : nullptr;
}
platform::Camera* QPanel::camera() const {
    return platform::Alive(_camera) ? _camera.get() : nullptr;
}
platform::GraphicRaycaster* QPanel::graphicRaycaster() const {
    return platform::Alive(_graphicRaycaster) ? _graphicRaycaster.get() : nullptr;
}
platform::GameObject* QPanel::canvasObject() const {
    return platform::Alive(_canvasObject) ? _canvasObject.get() : nullptr;
}
platform::GameObject* QPanel::cameraObject() const {
    return platform::Alive(_cameraObject) ? _cameraObject.get() : nullptr;
}
platform::RectTransform* QPanel::rectTransform() const {
    if (!platform::Alive(_sceneobject)) return nullptr;
    return dynamic_cast<platform::RectTransform*>(_sceneobject->transform());
}
platform::Animator* QPanel::animator() const {
    return platform::Alive(_animator) ? _animator.get() : nullptr;
}
platform::CanvasGroup* QPanel::canvasGroup() const {
    return platform::Alive(_canvasGroup) ? _canvasGroup.get() : nullptr;
}

// While the panel is opening or closing, both this and isClosed are false. Without a machine, as
// after destruction, the panel counts as closed.
bool QPanel::isOpened() const {
    return _machine && _machine->trunkState() &&
           _machine->trunkState()->Type().Is(QPanelOpenedState::StaticType());
}

bool QPanel::isClosed() const {
    return !_machine || !_machine->trunkState() ||
           _machine->trunkState()->Type().Is(QPanelClosedState::StaticType());
}

// Blends the width and height ratios by the scaler's match value. A 1600x720 screen with reference
// 1280x720 and match 0.5 has ratios 1.25 and 1, giving 1.125.
float QPanel::uiScale() const {
    auto* scaler = canvasScale();
    if (!scaler) return 1.0f;
    const platform::Vector2 reference = scaler->referenceResolution();
    return platform::Lerp(Scale(static_cast<float>(platform::Screen::width()), reference.x),
                          Scale(static_cast<float>(platform::Screen::height()), reference.y),
                          scaler->matchWidthOrHeight());
}

// The width ratio relative to the blended scale: in the example of uiScale, 1.25 / 1.125 is about
// 1.11, and uiScaleY gives 1 / 1.125, about 0.89.
float QPanel::uiScaleX() const {
    auto* scaler = canvasScale();
    float scale = uiScale();
    if (!scaler || scale == 0) return 1.0f;
    return Scale(static_cast<float>(platform::Screen::width()), scaler->referenceResolution().x) / scale;
}

float QPanel::uiScaleY() const {
    auto* scaler = canvasScale();
    float scale = uiScale();
    if (!scaler || scale == 0) return 1.0f;
    return Scale(static_cast<float>(platform::Screen::height()), scaler->referenceResolution().y) / scale;
}

std::shared_ptr<platform::Sprite> QPanel::GetSprite(const std::string& name) const {
    // The atlas is set by OnAssetLoaded and dropped by ReleaseLoadedAssets, so between a close and
    // the next load there is no sprite to give.
    if (!_panelSpriteAtlas) return nullptr;
    return QExtends::GetSpriteOptimize(_panelSpriteAtlas, name);
}

std::vector<std::shared_ptr<QBundle>> QPanel::PreLoadAsset(const platform::Args&) {
    return {};
}

// ---- binding ----

void QPanel::DoStart() {
    EnsureBuilt();
    // Content is bound once; a later call changes nothing while the panel holds it.
    if (_sceneobject || !canvasObject()) return;
    std::shared_ptr<platform::GameObject> content;
    // TemplateStep or PreLoad has set this flag: true asks the pool for an instance, false looks
    // for content already placed under the canvas.
    if (_sceneObjectFromPool) {
        if (auto loader = QLoadModule::Current()) content = loader->GetInstance(_templatePath);
    } else {
        content = ChildNamed(_canvasObject.get(), _templateName);
    }
    if (!content) {
        // Not a pool instance then: it is destroyed with the panel rather than handed to the pool.
        _sceneObjectFromPool = false;
        content = platform::GameObject::Create(_templateName, _canvasObject.get());
    }
    _sceneobject = content;
    content->SetParent(_canvasObject.get(), false);
    QTools::SetLayer(content.get(), _canvasObject->layer(), true);
    // Anchors from 0 to 1 with a zero size delta make the content fill the canvas, whatever the
    // template had stored.
    if (auto* rect = dynamic_cast<platform::RectTransform*>(content->transform())) {
        rect->SetAnchoredPosition3D({0, 0, 0});
        rect->SetSizeDelta({0, 0});
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetPivot({0.5f, 0.5f});
        rect->SetLocalRotation(0);
    } else {
        content->transform()->SetLocalPosition({0, 0, 0});
        content->transform()->SetLocalRotation(0);
    }
    content->transform()->SetLocalScale({1, 1, 1});
    content->SetActive(true);

    _view = SharedOf(content->GetComponentInParent<QView>());

    _canvasGroup = GetOrAdd<platform::CanvasGroup>(*content);
    _canvasGroup->SetInteractable(false);
    _canvasGroup->SetBlocksRaycasts(false);

    _animator = GetOrAdd<platform::Animator>(*content);
    // Content that brings its own controller keeps it; the host's default only fills the gap.
    if (!_animator->hasController())
        if (QPanelHost* host = QPanelHost::Current())
            _animator->SetController(host->PanelDefaultController());
    _animator->SetEnabled(true);
    _animator->SetUpdateMode(platform::AnimatorUpdateMode::UnscaledTime);
    // Unscaled time keeps panel animations and particles running while the game's time scale is 0.
    // Inactive children are included for the animators, but not for the particle systems below.
    for (auto* animator : content->GetComponentsInChildren<platform::Animator>(true))
        animator->SetUpdateMode(platform::AnimatorUpdateMode::UnscaledTime);
    if (auto* particles = content->GetComponent<platform::ParticleSystem>())
        particles->SetUseUnscaledTime(true);
    for (auto* particles : content->GetComponentsInChildren<platform::ParticleSystem>(false))
        particles->SetUseUnscaledTime(true);

    // ExtraAssetStep and PreloadExtraAssetStep take their atlas paths from this list, so content
    // must be bound before either runs.
    _spriteAtlasCollectors.clear();
    for (auto* collector : content->GetComponentsInChildren<QSpriteAtlasCollector>(true))
        _spriteAtlasCollectors.push_back(SharedOf(collector));
}

bool QPanel::HasPreplacedContent() const {
    return ChildNamed(_canvasObject.get(), _templateName) != nullptr;
}

std::string QPanel::AtlasPathOf(const QSpriteAtlasCollector& collector) const {
    // Needs at least one atlas name, since front() on an empty list is undefined; both callers
    // first check that there is exactly one.
    return QPoolUIComponent::AtlasBundlePath(_templatePath, collector.spriteAtlas.front());
}

// ---- load ----

void QPanel::Load(LoadCallBack callback, const platform::Args& args) {
    EnsureBuilt();
    _loadedCallBackList.push_back(std::move(callback));
    _loadArgsList.push_back(args);
    // A call during a running load only queues its callback and arguments; no second template
    // request starts.
    if (_inLoading) return;
    // Gives back what the previous load recorded, so reloading an already loaded panel doesn't
    // pile up references.
    ReleaseLoadedAssets();
    _inLoading = true;
    if (!_sceneobject) {
        TemplateStep();
        return;
    }
    RunQueuedExtraAssetSteps();
    // With nothing to wait for, no completion would arrive, so the load is finished from here with
    // an empty path.
    if (_inloadingAssetPathList.empty()) OnAssetLoaded({}, nullptr);
}

void QPanel::TemplateStep() {
    // Pre-placed content wins over the pool, and an empty path has nothing to request. Both go on
    // at once with an empty path, which tells OnTemplateLoaded that there is no asset to give
    // back.
    if (_templatePath.empty() || HasPreplacedContent()) {
        _sceneObjectFromPool = false;
        OnTemplateLoaded({}, nullptr);
        return;
    }
    _sceneObjectFromPool = true;
    auto loader = QLoadModule::Current();
    if (!loader) {
        platform::Log::Error("界面模板无法加载(没有加载模块),path>" + _templatePath);
        OnTemplateLoaded({}, nullptr);
        return;
    }
    // The weak pointer lets the panel be freed while the request is pending. In that case the
    // completion returns the asset itself, as no panel is left to do it.
    std::weak_ptr<QPanel> weak = WeakSelf();
    loader->GetAsset(_templatePath,
                     [weak](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                            const platform::Args&) {
                         if (auto self = weak.lock()) {
                             self->OnTemplateLoaded(path, asset);
                         } else if (!path.empty()) {
                             if (auto lm = QLoadModule::Current()) lm->RetrieveAsset(path, true);
                         }
                     },
                     {});
}

void QPanel::OnTemplateLoaded(const std::string& path, const std::shared_ptr<platform::Object>& asset) {
    // A destroyed panel binds nothing but still reaches the hand-back at the end, which keeps the
    // template's reference balanced.
    if (!isDestroyed()) {
        // The panel still runs: with an empty content object and no view.
        if (!path.empty() && !platform::Alive(asset))
            platform::Log::Error("界面模板加载失败,面板内容为空,path>" + path);
        // Must come before the extra steps, because binding the content fills the collector list
        // they walk.
        if (!_sceneobject) DoStart();
        RunQueuedExtraAssetSteps();
        if (_inloadingAssetPathList.empty()) OnAssetLoaded({}, nullptr);
    }
    // From now on the pooled instance keeps the template's bundle alive.
    if (!path.empty())
        if (auto loader = QLoadModule::Current()) loader->RetrieveAsset(path, true);
}

void QPanel::RunQueuedExtraAssetSteps() {
    while (!_loadArgsList.empty() && !isDestroyed()) {
        platform::Args args = std::move(_loadArgsList.front());
        // The entry is taken off the queue before its step runs, so a nested call can't process
        // the same arguments again.
        _loadArgsList.erase(_loadArgsList.begin());
        ExtraAssetStep(args);
    }
}

void QPanel::ExtraAssetStep(const platform::Args& args) {
    if (isDestroyed()) return;
    for (const auto& collector : _spriteAtlasCollectors) {
        // Only collectors naming exactly one atlas are loaded; those with none or several are
        // passed over.
        if (!platform::Alive(collector) || collector->spriteAtlas.size() != 1) continue;
        std::string path = AtlasPathOf(*collector);
        // The list outlives a single load, so checking for the path keeps later loads from adding
        // the same entry again.
        bool known = std::any_of(_fixedPath2CollectorDict.begin(), _fixedPath2CollectorDict.end(),
                                 [&](const PathCollector& pc) { return pc.path == path; });
        if (!known) _fixedPath2CollectorDict.push_back({path, collector});
    }
    auto loader = QLoadModule::Current();
    std::weak_ptr<QPanel> weak = WeakSelf();
    auto completion = [weak](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                             const platform::Args&) {
        if (auto self = weak.lock()) {
            self->OnAssetLoaded(path, asset);
        } else if (!path.empty()) {
            if (auto lm = QLoadModule::Current()) lm->RetrieveAsset(path, true);
        }
    };
    if (loader) {
        // Copied: a completion may run while the walk goes on.
        auto atlasPaths = _fixedPath2CollectorDict;
        for (const auto& pc : atlasPaths) {
            // Entered before the request, so a completion that runs inside GetAsset already finds
            // its path to remove.
            _inloadingAssetPathList.push_back(pc.path);
            loader->GetAsset(pc.path, completion, {});
        }
    } else if (!_fixedPath2CollectorDict.empty()) {
        platform::Log::Error("界面图集无法加载(没有加载模块):" + _templateName);
    }
    for (const auto& bundle : PreLoadAsset(args)) {
        if (!bundle) continue;
        // The completion removes its entry by path, so the path it reports has to equal this one
        // or the load keeps waiting.
        _inloadingAssetPathList.push_back(bundle->configPath());
        bundle->GetAsset(completion, {});
    }
}

void QPanel::OnAssetLoaded(const std::string& path, const std::shared_ptr<platform::Object>& asset) {
    // The panel was destroyed while the request ran, so the asset goes straight back and no
    // callback is made.
    if (isDestroyed()) {
        if (!path.empty())
            if (auto loader = QLoadModule::Current()) loader->RetrieveAsset(path, true);
        return;
    }
    if (!path.empty()) {
        auto it = std::find(_inloadingAssetPathList.begin(), _inloadingAssetPathList.end(), path);
        // Removes one entry only: a path requested twice needs two completions, and each is
        // recorded for its own release.
        if (it != _inloadingAssetPathList.end()) _inloadingAssetPathList.erase(it);
        _loadedAssetPathList.push_back(path);
        auto atlas = std::dynamic_pointer_cast<platform::SpriteAtlas>(asset);
        if (platform::Alive(atlas)) {
            auto pc = std::find_if(_fixedPath2CollectorDict.begin(), _fixedPath2CollectorDict.end(),
                                   [&](const PathCollector& e) { return e.path == path; });
            if (pc != _fixedPath2CollectorDict.end()) {
                if (auto collector = pc->collector.lock(); platform::Alive(collector)) {
                    // The atlas of the collector on the content object itself becomes the source
                    // for GetSprite; collectors on children only restore their own sprites.
                    if (collector->gameObject() == _sceneobject.get()) _panelSpriteAtlas = atlas;
                    collector->RecoverSprites(atlas);
                }
            }
        }
    }
    if (!_inloadingAssetPathList.empty()) return;
    // The flag is cleared and the callbacks are moved out before they are called, so a callback
    // may start a new Load without disturbing this list.
    _inLoading = false;
    auto callbacks = std::move(_loadedCallBackList);
    _loadedCallBackList.clear();
    Invoke(callbacks, "load");
}

void QPanel::Invoke(std::vector<LoadCallBack>& callbacks, const char* what) {
    // Holds the panel alive through the loop, even if a callback drops the last outside reference.
    auto self = SharedAs<QPanel>();
    for (auto& callback : callbacks) {
        if (!callback) continue;
        // An exception from one callback is logged and the remaining callbacks still run.
        try {
            callback(self);
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("界面") + what + "回调异常," + _templateName + ":" + e.what());
        }
    }
}

// ---- preload ----

void QPanel::PreLoad(LoadCallBack callback, const platform::Args& args) {
    EnsureBuilt();
    _preLoadedCallBackList.push_back(std::move(callback));
    _preLoadArgsList.push_back(args);
    // As with Load, a call during a running preload only joins the queues. Preloading has its own
    // flag and lists, so it can overlap a normal load.
    if (_inPreLoading) return;
    _inPreLoading = true;
    if (_sceneobject) {
        RunQueuedPreloadExtraAssetSteps();
        if (_inPreloadingAssetPathList.empty()) OnPreloadAssetLoaded({});
        return;
    }
    // As in Load: no path means the content is pre-placed or made empty, never asked of the pool.
    auto loader = QLoadModule::Current();
    if (_templatePath.empty() || HasPreplacedContent() || !loader) {
        if (!loader && !_templatePath.empty() && !HasPreplacedContent())
            platform::Log::Error("界面模板无法预加载(没有加载模块),path>" + _templatePath);
        _sceneObjectFromPool = false;
        OnPreloadTemplateLoaded();
        return;
    }
    _sceneObjectFromPool = true;
    std::weak_ptr<QPanel> weak = WeakSelf();
    loader->PreLoadAsset(
        _templatePath,
        [weak](const std::string&, const std::shared_ptr<platform::Object>&, const platform::Args&) {
            if (auto self = weak.lock()) self->OnPreloadTemplateLoaded();
        },
        0, {});
}

void QPanel::OnPreloadTemplateLoaded() {
    if (isDestroyed()) return;
    // A load may have bound the content while the template was being preloaded; then only the
    // extra steps remain.
    if (!_sceneobject) DoStart();
    RunQueuedPreloadExtraAssetSteps();
    if (_inPreloadingAssetPathList.empty()) OnPreloadAssetLoaded({});
}

void QPanel::RunQueuedPreloadExtraAssetSteps() {
    while (!_preLoadArgsList.empty() && !isDestroyed()) {
        platform::Args args = std::move(_preLoadArgsList.front());
        _preLoadArgsList.erase(_preLoadArgsList.begin());
        PreloadExtraAssetStep(args);
    }
}

void QPanel::PreloadExtraAssetStep(const platform::Args& args) {
    if (isDestroyed()) return;
    std::weak_ptr<QPanel> weak = WeakSelf();
    auto completion = [weak](const std::string& path, const std::shared_ptr<platform::Object>&,
                             const platform::Args&) {
        // Preloaded paths are not added to the list ReleaseLoadedAssets works through; the
        // completion only shortens the waiting list.
        if (auto self = weak.lock()) self->OnPreloadAssetLoaded(path);
    };
    auto loader = QLoadModule::Current();
    for (const auto& collector : _spriteAtlasCollectors) {
        if (!platform::Alive(collector) || collector->spriteAtlas.size() != 1 || !loader) continue;
        std::string path = AtlasPathOf(*collector);
        _inPreloadingAssetPathList.push_back(path);
        loader->PreLoadAsset(path, completion, 0, {});
    }
    for (const auto& bundle : PreLoadAsset(args)) {
        if (!bundle) continue;
        _inPreloadingAssetPathList.push_back(bundle->configPath());
        bundle->PreLoadAsset(completion, 0, {});
    }
}

void QPanel::OnPreloadAssetLoaded(const std::string& path) {
    if (isDestroyed()) return;
    if (!path.empty()) {
        auto it = std::find(_inPreloadingAssetPathList.begin(), _inPreloadingAssetPathList.end(), path);
        // A path that isn't waiting is reported, but the check for an empty list below still runs.
        if (it != _inPreloadingAssetPathList.end())
            _inPreloadingAssetPathList.erase(it);
        else
            platform::Log::Warning("界面预加载逻辑异常,path>" + path);
    }
    if (!_inPreloadingAssetPathList.empty()) return;
    // Same order as in OnAssetLoaded: state is reset first, so a callback can call PreLoad again.
    _inPreLoading = false;
    auto callbacks = std::move(_preLoadedCallBackList);
    _preLoadedCallBackList.clear();
    Invoke(callbacks, "预加载");
}

// ---- release ----

void QPanel::ReleaseLoadedAssets() {
    auto loader = QLoadModule::Current();
    // Moved out first, so a path recorded during the loop isn't lost and none is given back twice.
    auto paths = std::move(_loadedAssetPathList);
    _loadedAssetPathList.clear();
    if (loader) {
        for (const auto& path : paths) {
            loader->RetrieveAsset(path, true);
            // The flag comes from the last Close and also applies when Load or DoDestroy calls
            // this method.
            if (_gcAssetsMemoryWhenClosed) loader->SafeDestroy(path);
        }
    }
    _panelSpriteAtlas = nullptr;
}

// ---- levels, open and close ----

void QPanel::UpdateLevels(int level) {
    EnsureBuilt();
    if (auto* cam = camera()) {
        // Higher levels draw later and sit further back along z. Level 0 gets the start depth and
        // z of minus one interval; level 2 gets the start depth plus two depth intervals and z of
        // minus three intervals.
        cam->SetDepth(static_cast<float>(QDefine::Panel_Camera_Depth_Start +
                                         QDefine::Panel_Camera_Depth_Interval * level));
        cam->transform()->SetLocalPosition(
            {0, kParkedY,
             -static_cast<float>(QDefine::Panel_Pos_Z_Interval) * static_cast<float>(level + 1)});
    }
}

void QPanel::Raise(EPanelState state) {
    if (onPanelStateChange.Count() == 0) return;
    onPanelStateChange.Raise(SharedAs<QPanel>(), state);
}

void QPanel::Open(bool direct, const platform::Args&) {
    EnsureBuilt();
    if (!_machine) return;  // destroyed
    // Refuses a second Open both when the panel is open and while an earlier request is still on
    // its way.
    if (isOpened() || _requestOpened) {
        platform::Log::Error("逻辑异常……");
        return;
    }
    QPanelHost* host = QPanelHost::Current();
    // The host must expect this panel to open, so a direct call that bypasses it is refused before
    // anything is switched on.
    if (!host || !host->PanelWillOpen(*this)) {
        platform::Log::Error("调用不规范,界面的打开只能通过QUIModule的接口进行操作");
        return;
    }
    if (auto* c = canvas()) c->SetEnabled(true);
    if (auto* r = graphicRaycaster()) r->SetEnabled(true);
    if (auto* cam = camera()) cam->SetEnabled(true);
    // Set before the state change: it blocks another Open and lets Close be accepted before the
    // opened state is reached. Opened clears it.
    _requestOpened = true;
    if (direct)
        _machine->Enter<QPanelOpenedState>();
    else
        _machine->Enter<QPanelOpeningState>();
    Raise(EPanelState::Opening);
}

void QPanel::Opened() {
    EnsureBuilt();
    if (!_machine) return;
    _requestOpened = false;
    // Skipped when the machine is already in the opened state, as after a direct open, so the
    // state isn't entered twice.
    if (!isOpened()) _machine->Enter<QPanelOpenedState>();
    Raise(EPanelState::Opened);
}

void QPanel::Close(bool direct, bool gcAssetsMemoryWhenClosed) {
    EnsureBuilt();
    if (!_machine) return;
    // Closing is allowed from the opened state or during opening; a panel that is already closed
    // is refused.
    if (!isOpened() && !_requestOpened) {
        platform::Log::Error("逻辑异常……");
        return;
    }
    QPanelHost* host = QPanelHost::Current();
    // The reverse of the test in Open: a host that still wants the panel open refuses the close.
    // Without a host, closing is allowed.
    if (host && host->PanelWillOpen(*this)) {
        platform::Log::Error("调用不规范,界面的关闭只能通过QUIModule的接口进行操作……");
        return;
    }
    // Input stops as soon as closing starts, while canvas and camera stay on until Closed so the
    // closing can be seen.
    if (auto* r = graphicRaycaster()) r->SetEnabled(false);
    // Stored before the state change, since Closed reads it through ReleaseLoadedAssets.
    _gcAssetsMemoryWhenClosed = gcAssetsMemoryWhenClosed;
    _requestClosed = true;
    if (direct)
        _machine->Enter<QPanelClosedState>();
    else
        _machine->Enter<QPanelClosingState>();
    Raise(EPanelState::Closing);
}

void QPanel::Closed() {
    EnsureBuilt();
    if (!_machine) return;
    _requestClosed = false;
    if (!_machine->trunkState() || !_machine->trunkState()->Type().Is(QPanelClosedState::StaticType()))
        _machine->Enter<QPanelClosedState>();
    // Puts the camera back to the depth and position it had before UpdateLevels, so a closed panel
    // keeps no level.
    if (auto* cam = camera()) {
        cam->SetEnabled(false);
        cam->SetDepth(static_cast<float>(QDefine::Panel_Camera_Depth_Start));
        cam->transform()->SetLocalPosition({0, kParkedY, 0});
    }
    if (auto* c = canvas()) {
        c->SetEnabled(false);
        c->transform()->SetLocalPosition({0, kParkedY, 0});
    }
    if (QPanelHost* host = QPanelHost::Current()) host->PanelClosed(*this);
    Raise(EPanelState::Closed);
    // Comes last, so the host and the Closed listeners are told while the panel still holds its
    // atlas.
    ReleaseLoadedAssets();
}

// ---- passes ----

void QPanel::DoUpdate() {
    QLogic::DoUpdate();
    // The panel drives its machine by hand in each pass, after the base pass. The checks cover a
    // machine that was destroyed or already given up by DoDestroy.
    if (_machine && !_machine->isDestroyed()) _machine->DoUpdate();
}

void QPanel::DoFixedUpdate() {
    QLogic::DoFixedUpdate();
    if (_machine && !_machine->isDestroyed()) _machine->DoFixedUpdate();
}

void QPanel::DoLateUpdate() {
    QLogic::DoLateUpdate();
    if (_machine && !_machine->isDestroyed()) _machine->DoLateUpdate();
}

void QPanel::DoGui() {
    QLogic::DoGui();
    if (_machine && !_machine->isDestroyed()) _machine->DoGui();
}

void QPanel::DoDestroy() {
    if (isDestroyed()) {
        QLogic::DoDestroy();  // reports the second call
        return;
    }
    ReleaseLoadedAssets();
    // The member is emptied before the machine is destroyed, so Open, Opened, Close or Closed
    // called back during that step find no machine and return.
    if (auto machine = std::move(_machine)) {
        _machine = nullptr;
        if (!machine->isDestroyed()) machine->DoDestroy();
    }
    onPanelStateChange.Clear();
    if (_sceneobject) {
        auto loader = QLoadModule::Current();
        // An instance the loader still knows goes back to the pool; pre-placed or empty content,
        // or content without a loader, is destroyed.
        if (_sceneObjectFromPool && loader && loader->BundleOfInstance(_sceneobject.get()))
            loader->RetrieveInstance(_sceneobject, true);
        else
            platform::GameObject::Destroy(_sceneobject);
    }
    // The canvas and camera objects are not destroyed here; a later panel with the same template
    // name finds them again in Build.
    _sceneobject = nullptr;
    _view = nullptr;
    _animator = nullptr;
    _canvasGroup = nullptr;
    QLogic::DoDestroy();
}

}  // namespace qelto
