/*
 * Turns bundle paths into live bundles, drives them frame by frame, and keeps the tables that lead
 * from folders, assets and pooled instances back to them. The tables sit in one static block that
 * outlasts a module, while progress, the destroy queue and the background-caching queue belong to
 * the module object. A request passes through GetBundle to CreateBundle, which registers the
 * bundle and its dependencies; DoUpdate then drives it, OnAssetLoaded files its asset and
 * OnAssetPreUnLoaded undoes that. A folder's manifest must be registered before its other bundles
 * are requested, because their hashes and dependencies come from it.
 */
#include "framework/resources/QLoadModule.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QClientSetting.h"
#include "framework/core/QGameMachine.h"
#include "framework/core/QPlatform.h"
#include "framework/core/QTools.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/BundleCache.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {

// Both hooks may stay empty and are tested before use. This one is called for each bundle
// CreateBundle returns, whether found or newly made, dependencies included.
std::function<void(const QLoadModule::BundlePtr&)> QLoadModule::bundleObtainedHook;
std::function<std::vector<std::string>(const std::string&, const std::shared_ptr<platform::Object>&,
                                       const platform::BundleManifest&)>
    QLoadModule::slientBatchSelector;

namespace {

// The tables are keyed by raw address, and an address can be reused once its object has died.
// Comparing the locked weak pointer with the object in hand tells a current entry from a stale
// one, and holding both sides weakly means the tables keep nothing alive.
template <class T>
struct Tracked {
    std::weak_ptr<T> object;
    std::weak_ptr<QBundle> bundle;
};

// Shared by every instance of the module; survives a restart of the framework.
struct Statics {
    std::shared_ptr<platform::GameObject> root;
    QLoadModule::BundleDict bundles;
    std::vector<QLoadModule::BundlePtr> loading;
    std::unordered_map<const platform::Object*, Tracked<platform::Object>> asset2bundle;
    std::map<std::string, std::shared_ptr<platform::ManifestAsset>> folder2manifest;
    // Keyed by the manifest's address, so an entry has to be erased before its manifest is let go.
    std::map<const platform::ManifestAsset*, std::vector<std::string>> manifest2names;
    std::map<std::string, std::shared_ptr<platform::Object>> folder2batchinfo;
    // Pooled instances to the bundle that made them. Static as well, so an instance handed out before a
    // restart can still be given back afterwards.
    std::unordered_map<const platform::GameObject*, Tracked<platform::GameObject>> instance2bundle;
    std::weak_ptr<QLoadModule> current;
};

// Built on first use, so it does not depend on the order in which static objects of other source
// files are initialised.
Statics& S() {
    static Statics s;
    return s;
}

// Sheets arrive as bundle assets; the sheet layer reads them.
void InstallSheetDecoder() {
    // Runs once per process however many modules are made, and leaves a decoder that is already
    // registered in place.
    static const bool installed = [] {
        if (platform::FindAssetDecoder(platform::AssetKind::DataSheet)) return true;
        platform::AssetDecoder decoder;
        decoder.decode = [](const platform::AssetSource& source,
                            std::string& error) -> std::shared_ptr<platform::Object> {
            auto sheet = ReadSheetAsset(source.bytes, &error);
            if (!sheet) return nullptr;
            // A sheet whose own name differs from its archive entry is refused with an error text.
            if (sheet->Name() != source.entry.name) {
                error =
                    "the sheet calls itself \"" + sheet->Name() + "\" but its asset is " + source.entry.name;
                return nullptr;
            }
            return sheet;
        };
        platform::SetAssetDecoder(platform::AssetKind::DataSheet, std::move(decoder));
        return true;
    }();
    (void)installed;
}

bool IsConfiguredFolder(const std::string& folder) {
    const auto& folders = QClientSetting::instance().bundleFolders();
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

std::optional<int> PrefsInt(EPrefsKey key) {
    auto& prefs = QPlatform::Prefs();
    const std::string name = PrefsKey(key);
    // A missing key is reported as nullopt, which keeps it apart from a stored 0.
    if (!prefs.HasKey(name)) return std::nullopt;
    return prefs.GetInt(name);
}

// With updates off no caching pass writes these keys, so the version stays 0 and the manifest cached at the
// first launch is served until the first run of a new app version empties the bundle cache.
platform::Hash128 ManifestHashFromPrefs() {
    return platform::ManifestBundleHash(
        platform::ManifestVersionCode(PrefsInt(EPrefsKey::Valid_full_manifest_version_code),
                                      PrefsInt(EPrefsKey::Pre_manifest_version_code)));
}

template <class V, class X>
bool Contains(const V& v, const X& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// The sheet registry is another layer's: nothing it does may end a bundle's update pass.
template <class F>
void SheetRegistryCall(const char* what, const std::string& configPath, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string(what) + " failed,path=" + configPath + ",error=" + e.what());
    } catch (...) {
        platform::Log::Error(std::string(what) + " failed,path=" + configPath);
    }
}

bool HasTypeNamed(const platform::TypeInfo& type, std::string_view fullName) {
    // Walks up the base types, so a type derived from the named one matches too.
    for (const platform::TypeInfo* t = &type; t; t = t->Base())
        if (t->FullName() == fullName) return true;
    return false;
}

}  // namespace

// ---- statics ----

QLoadModule::InstancePtr QLoadModule::Root() {
    // Returns the live pool root or makes one. Without an engine the result is null, and a later
    // call tries again.
    auto& s = S();
    if (s.root && !s.root->IsDestroyed()) return s.root;
    // The engine that owned the pool root is gone, and every bundle node with it.
    if (s.root) ResetStatics();
    auto* engine = platform::Engine::Current();
    if (!engine) return nullptr;
    auto root = platform::GameObject::Create("Pool", nullptr, &engine->activeScene());
    root->SetActive(false);
    platform::GameObject::DontDestroyOnLoad(root.get());
    S().root = root;
    return root;
}

const QLoadModule::BundleDict& QLoadModule::folderName2BundleName2BundleDict() {
    return S().bundles;
}

const std::vector<QLoadModule::BundlePtr>& QLoadModule::loadingBundleList() {
    return S().loading;
}

const std::map<std::string, std::shared_ptr<platform::ManifestAsset>>& QLoadModule::folder2manifestDict() {
    return S().folder2manifest;
}

const std::map<const platform::ManifestAsset*, std::vector<std::string>>&
QLoadModule::manifest2allbundlenames() {
    return S().manifest2names;
}

const std::map<std::string, std::shared_ptr<platform::Object>>& QLoadModule::folder2batchinfoDict() {
    return S().folder2batchinfo;
}

// A lookup that creates nothing and logs nothing. The folder must be followed by a slash or the
// end of the path: with a folder "Res", "Res/ui/a" gives the name "ui/a", while "Resources/a" does
// not match. The result may be a destroyed bundle, so callers test for that.
QLoadModule::BundlePtr QLoadModule::FindBundle(const std::string& configPath) {
    int index = -1;
    const auto& folders = QClientSetting::instance().bundleFolders();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const auto& f = folders[i];
        if (!f.empty() && configPath.starts_with(f) &&
            (configPath.size() == f.size() || configPath[f.size()] == '/')) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) return nullptr;
    const std::string& folder = folders[static_cast<std::size_t>(index)];
    // The length test covers a path that is just the folder, where substr would start past the end
    // and throw.
    std::string name =
        configPath.size() > folder.size() + 1 ? configPath.substr(folder.size() + 1) : std::string();
    auto& bundles = S().bundles;
    auto fit = bundles.find(folder);
    if (fit == bundles.end()) return nullptr;
    auto bit = fit->second.find(name);
    return bit == fit->second.end() ? nullptr : bit->second;
}

void QLoadModule::ResetStatics() {
    auto& s = S();
    // Sheets are taken out of the registry first, while the table can still reach them.
    for (auto& [key, tracked] : s.asset2bundle) {
        auto asset = tracked.object.lock();
        if (auto sheet = std::dynamic_pointer_cast<QSheetData>(asset))
            SheetRegistryCall("QSheetRegistry::OnAssetPreUnLoaded", sheet->Name(),
                              [&] { QSheetRegistry::OnAssetPreUnLoaded(sheet); });
    }
    auto root = std::move(s.root);
    // The swap leaves empty tables in place and moves the old ones into the local, which dies at
    // the end of the function, after the root is destroyed. Code run by those destructors
    // therefore meets the new tables, not half-cleared ones. The current module is carried over.
    Statics fresh;
    fresh.current = s.current;
    std::swap(s, fresh);
    if (root && !root->IsDestroyed()) platform::GameObject::DestroyImmediate(root);
}

std::shared_ptr<QLoadModule> QLoadModule::Current() {
    auto& slot = S().current;
    // A cached module that has been destroyed is passed over and the framework is asked instead;
    // the result is null when it has no live module either.
    if (auto module = slot.lock(); module && !module->isDestroyed()) return module;
    auto module = Q::Module<QLoadModule>();
    if (module && !module->isDestroyed()) {
        slot = module;
        return module;
    }
    return nullptr;
}

// ---- module ----

QLoadModule::QLoadModule() {
    InstallSheetDecoder();
    Root();
}

QLoadModule::~QLoadModule() = default;

// Takes the slot only when no live module holds it, unlike Initialize, which takes it over in any
// case. CreateBundle calls this, so a module can serve requests before it is initialised.
void QLoadModule::MakeCurrent() {
    auto& slot = S().current;
    auto live = slot.lock();
    if (!live || live->isDestroyed()) slot = SharedAs<QLoadModule>();
}

void QLoadModule::Initialize() {
    S().current = SharedAs<QLoadModule>();
}

void QLoadModule::DoUpdate() {
    // Holds the module for the whole pass, since the notices and bundle updates below may drop the
    // last outside reference to it.
    auto self = SharedAs<QLoadModule>();
    auto& s = S();
    // An interval of 10 gives a caching step in frames 0, 10, 20 and so on; the interval must not
    // be 0.
    if (platform::Time::frameCount() % _slientIntervalFrame == 0) SlientStep();
    // Progress 1 means idle, so new entries on the list open a loading phase. Setting it to 0
    // keeps the enter notice from repeating in the next frame, and doing this before the bundles
    // update puts the enter notice ahead of an exit in the same frame.
    if (!s.loading.empty() && std::fabs(_progress - 1.0f) < 1e-6f) {
        _progress = 0;
        onEnterLoading();
    }
    QModule::DoUpdate();
    // A bundle's update can lead to this module being destroyed; its queue and notices must then
    // be left alone.
    if (isDestroyed()) return;
    if (s.loading.empty()) {
        // Destruction waits until nothing is loading and no background bundle is under way, then
        // handles one live object per frame to spread the cost.
        if (!_slientingBundle && _doingDestroy) {
            while (!_destroyList.empty()) {
                auto [object, kind] = std::move(_destroyList.front());
                _destroyList.pop_front();
                // An object its bundle destroyed already costs nothing: go on to a live one.
                if (!platform::Alive(object)) continue;
                DestroyQueued(object, kind);
                break;
            }
            if (_destroyList.empty()) _doingDestroy = false;
        }
        return;
    }
    float sum = 0;
    // A copy, because finished and destroyed bundles are erased from the shared list inside the
    // loop.
    auto list = s.loading;
    for (const auto& bundle : list) {
        _updateBundle = bundle;
        if (!bundle || bundle->isDestroyed()) {
            s.loading.erase(std::remove(s.loading.begin(), s.loading.end(), bundle), s.loading.end());
            continue;
        }
        float p = bundle->progress();
        // A finished bundle leaves the list and no longer counts in the average. With bundles at
        // 1, 0.5 and 0.25 the first is removed and progress becomes 0.75 / 2 = 0.375. The
        // comparison is exact, so a bundle has to report precisely 1 to leave.
        if (p == 1.0f)
            s.loading.erase(std::remove(s.loading.begin(), s.loading.end(), bundle), s.loading.end());
        else
            sum += p;
    }
    _progress = s.loading.empty() ? 1.0f : sum / static_cast<float>(s.loading.size());
    onLoadingProgress(_progress);
    if (_progress == 1.0f) onExitLoading();
}

void QLoadModule::DestroyQueued(const std::shared_ptr<platform::Object>& object, platform::AssetKind kind) {
    // The object may have been destroyed by other means while it waited in the queue. The kind is
    // queued with it because releasing anything but a game object needs it.
    if (!platform::Alive(object)) return;
    if (auto go = std::dynamic_pointer_cast<platform::GameObject>(object))
        platform::GameObject::DestroyImmediate(go);
    else
        platform::ReleaseAsset(*object, kind);
}

void QLoadModule::DoDestroy() {
    if (!isDestroyed()) {
        auto& s = S();
        std::vector<QLogic::Ptr> bundles;
        for (auto& [folder, byName] : s.bundles)
            for (auto& [name, bundle] : byName)
                if (bundle) {
                    // Waiting requests are dropped unanswered, so no callback filed in this
                    // module's time fires under the next one.
                    bundle->ClearCallBack();
                    bundles.push_back(bundle);
                }
        // Every bundle this module drives stays alive for the next module.
        auto driven = _dirveList;
        for (auto& logic : driven) bundles.push_back(logic);
        RemoveFromDirveList(bundles, false, false);
        // Nothing drives them now and nobody waits for them: left on the loading list they would hold the
        // next module's progress below 1 until somebody happens to ask for them again.
        s.loading.clear();
        // No later update will work the queue off, so it is emptied here in one go. It is moved
        // out first because destroying an object may queue another, which would disturb the loop.
        auto queued = std::move(_destroyList);
        _destroyList.clear();
        for (auto& [object, kind] : queued) DestroyQueued(object, kind);
        _doingDestroy = false;
        _slientingBundle.reset();
        _updateBundle.reset();
        // A newer module may have taken the slot already, and its entry must stay.
        if (s.current.lock().get() == this) s.current.reset();
    }
    QModule::DoDestroy();
}

// ---- notices ----

void QLoadModule::OnAssetLoaded(const BundlePtr& bundle) {
    if (!bundle) return;
    auto asset = bundle->asset();
    if (!platform::Alive(asset)) return;
    auto& s = S();
    // Lets RetrieveAsset find the bundle when the caller holds only the asset.
    s.asset2bundle[asset.get()] = Tracked<platform::Object>{asset, bundle};
    switch (bundle->assetKind()) {
        case platform::AssetKind::FolderManifest:
            if (auto manifest = std::dynamic_pointer_cast<platform::ManifestAsset>(asset)) {
                bundle->UnloadAssetBundleSaveAsset();
                // The names of a replaced manifest are erased before the folder entry is
                // overwritten. That overwrite may free the old manifest, and its address would
                // then remain as a stale key.
                if (auto old = s.folder2manifest.find(bundle->folderName());
                    old != s.folder2manifest.end() && old->second != manifest)
                    s.manifest2names.erase(old->second.get());
                s.folder2manifest[bundle->folderName()] = manifest;
                s.manifest2names[manifest.get()] = manifest->manifest().AllBundleNames();
            }
            break;
        case platform::AssetKind::BatchInfo:
            bundle->UnloadAssetBundleSaveAsset();
            s.folder2batchinfo[bundle->folderName()] = asset;
            break;
        case platform::AssetKind::DataSheet:
            if (std::dynamic_pointer_cast<QSheetData>(asset)) {
                bundle->UnloadAssetBundleSaveAsset();
                // A second sheet type for a row type is refused (and logged) by the registry.
                SheetRegistryCall("QSheetRegistry::OnAssetLoaded", bundle->configPath(),
                                  [&] { QSheetRegistry::OnAssetLoaded(asset, bundle->configPath()); });
            }
            break;
        default:
            break;
    }
}

void QLoadModule::OnTemplateInistance(const InstancePtr& instance, const BundlePtr& bundle) {
    if (!instance) return;
    auto& dict = S().instance2bundle;
    auto it = dict.find(instance.get());
    // A repeated notice for the same living instance changes nothing; an entry left by a dead
    // object at the same address is overwritten.
    if (it != dict.end() && it->second.object.lock() == instance) return;
    dict[instance.get()] = Tracked<platform::GameObject>{instance, bundle};
}

void QLoadModule::OnInistancePreDestroy(const InstancePtr& instance, const BundlePtr&) {
    if (!instance) return;
    auto& dict = S().instance2bundle;
    // Once forgotten here, the instance leads to no bundle, so handing it back again has no
    // effect. The search below keeps it from being queued twice.
    if (auto it = dict.find(instance.get()); it != dict.end()) dict.erase(it);
    for (const auto& [queued, kind] : _destroyList)
        if (queued == instance) return;
    _destroyList.emplace_back(instance, platform::AssetKind::ObjectTemplate);
    _doingDestroy = true;
}

void QLoadModule::OnAssetPreUnLoaded(const BundlePtr& bundle) {
    if (!bundle) return;
    auto& s = S();
    if (auto fit = s.bundles.find(bundle->folderName()); fit != s.bundles.end()) {
        auto bit = fit->second.find(bundle->bundleName());
        // CreateBundle may have put a new bundle under this name after the old one was destroyed,
        // so the entry goes only if it is still this bundle. The manifest and batch-info entries
        // below are compared for the same reason.
        if (bit != fit->second.end() && bit->second == bundle) fit->second.erase(bit);
    }
    s.loading.erase(std::remove(s.loading.begin(), s.loading.end(), bundle), s.loading.end());
    RemoveFromDirveList(bundle, false);
    auto asset = bundle->asset();
    // A bundle that ends without an asset has nothing in the asset tables, so leaving the bundle
    // tables was enough.
    if (!asset) return;
    if (auto it = s.asset2bundle.find(asset.get()); it != s.asset2bundle.end()) s.asset2bundle.erase(it);
    switch (bundle->assetKind()) {
        case platform::AssetKind::FolderManifest:
            if (auto it = s.folder2manifest.find(bundle->folderName());
                it != s.folder2manifest.end() && it->second == asset) {
                s.manifest2names.erase(it->second.get());
                s.folder2manifest.erase(it);
            }
            break;
        case platform::AssetKind::BatchInfo:
            if (auto it = s.folder2batchinfo.find(bundle->folderName());
                it != s.folder2batchinfo.end() && it->second == asset)
                s.folder2batchinfo.erase(it);
            break;
        case platform::AssetKind::DataSheet:
            SheetRegistryCall("QSheetRegistry::OnAssetPreUnLoaded", bundle->configPath(),
                              [&] { QSheetRegistry::OnAssetPreUnLoaded(asset, bundle->configPath()); });
            break;
        case platform::AssetKind::SpriteAtlas:
            // Its decoder's release hook lets go of the cached sprites.
            if (platform::Alive(asset)) {
                bool queued = false;
                // The queue takes the atlas once and holds it by shared pointer, so it stays alive
                // until DoUpdate reaches it.
                for (const auto& [o, kind] : _destroyList) queued = queued || o == asset;
                if (!queued) _destroyList.emplace_back(asset, platform::AssetKind::SpriteAtlas);
                _doingDestroy = true;
            }
            break;
        default:
            break;
    }
}

std::shared_ptr<QSheetData> QLoadModule::GetSheet(platform::Type sheetType, std::string_view sheetName) {
    return QSheetRegistry::GetSheet(sheetType, sheetName);
}

// ---- bundles ----

QLoadModule::BundlePtr QLoadModule::GetBundle(const std::string& configPath) {
    // Unlike FindBundle this creates a missing bundle, and the result is not null, which is why
    // the request methods below use it without a test.
    std::string folder = QTools::GetManifestFolderName(configPath);
    std::string name = QTools::GetBundleNameByShortPath(configPath);
    return CreateBundle(folder, name);
}

// Returns the registered bundle, or builds one with its dependencies first. If A needs B and B
// needs C, they are registered in the order C, B, A. As a bundle is registered after its
// dependencies, the manifest's dependency graph must have no cycles.
QLoadModule::BundlePtr QLoadModule::CreateBundle(const std::string& folderName,
                                                 const std::string& bundleName) {
    MakeCurrent();
    auto& s = S();
    auto offer = [](const BundlePtr& bundle) {
        if (bundleObtainedHook) bundleObtainedHook(bundle);
    };
    if (auto fit = s.bundles.find(folderName); fit != s.bundles.end()) {
        auto bit = fit->second.find(bundleName);
        if (bit != fit->second.end() && bit->second && !bit->second->isDestroyed()) {
            BundlePtr bundle = bit->second;
            // The bundle may have been made under an earlier module, which stopped driving it when
            // it ended. It also returns to the loading list even when finished; the next update
            // takes it off again if it has no work.
            AddToDirveList(bundle);
            if (!Contains(s.loading, bundle)) s.loading.push_back(bundle);
            offer(bundle);
            return bundle;
        }
    }
    std::vector<BundlePtr> deps;
    platform::Hash128 hash{};
    // With no manifest registered for the folder, the bundle asked for is taken to be the manifest
    // itself, and its hash comes from the stored version codes.
    bool isManifest = true;
    std::string problem;
    const bool knownFolder = IsConfiguredFolder(folderName);
    if (auto mit = s.folder2manifest.find(folderName); mit != s.folder2manifest.end() && mit->second) {
        isManifest = false;
        // Held: obtaining a dependency may run code that replaces the registration.
        auto manifestAsset = mit->second;
        const platform::BundleManifest& manifest = manifestAsset->manifest();
        if (auto listed = manifest.HashOf(bundleName)) {
            hash = *listed;
            for (const auto& depName : manifest.DirectDependencies(bundleName)) {
                auto dep = CreateBundle(folderName, depName);
                // Counted for found and new dependencies alike, so each dependant holds one count
                // on the bundle it needs.
                dep->Depend();
                deps.push_back(std::move(dep));
            }
        } else {
            // An unlisted name still yields a registered bundle, but an invalid one, so callers
            // get an object and later requests find the same one.
            problem =
                "bundle " + folderName + "/" + bundleName + " is not listed in the manifest of " + folderName;
        }
    } else {
        hash = ManifestHashFromPrefs();
    }
    auto bundle = std::make_shared<QBundle>(std::move(deps), folderName, bundleName, hash, isManifest);
    // A path under no configured folder was reported by the path split; it never loads.
    if (!knownFolder)
        bundle->Invalidate({});
    else if (!problem.empty())
        bundle->Invalidate(problem);
    s.bundles[folderName][bundleName] = bundle;
    AddToDirveList(bundle);
    s.loading.push_back(bundle);
    // Offered after registration, so a hook that asks for the same path gets this bundle and not a
    // second one.
    offer(bundle);
    return bundle;
}

// For calls that give back or release something, which should not create a bundle just for that. A
// live bundle is still passed through GetBundle, so this module drives it again after a restart.
QLoadModule::BundlePtr QLoadModule::ExistingBundle(const std::string& configPath) {
    auto bundle = FindBundle(configPath);
    if (!bundle || bundle->isDestroyed()) return nullptr;
    return GetBundle(configPath);
}

void QLoadModule::GetAsset(const std::string& configPath, QBundle::AssetCallBack callback,
                           platform::Args args) {
    GetBundle(configPath)->GetAsset(std::move(callback), std::move(args));
}

std::shared_ptr<platform::Object> QLoadModule::GetAsset(const std::string& configPath) {
    return GetBundle(configPath)->GetAsset();
}

void QLoadModule::PreLoadAsset(const std::string& configPath, QBundle::AssetCallBack callback,
                               int instanceCount, platform::Args args) {
    GetBundle(configPath)->PreLoadAsset(std::move(callback), instanceCount, std::move(args));
}

void QLoadModule::RetrieveAsset(const std::string& configPath, bool unloadAsset) {
    if (auto bundle = ExistingBundle(configPath)) bundle->RetrieveAsset(unloadAsset);
}

void QLoadModule::RetrieveAsset(const std::shared_ptr<platform::Object>& asset, bool unloadAsset) {
    if (!asset) return;
    auto& dict = S().asset2bundle;
    auto it = dict.find(asset.get());
    // Guards against an address reused by another object, whose bundle would otherwise lose a use
    // it still needs.
    if (it == dict.end() || it->second.object.lock() != asset) return;
    auto bundle = it->second.bundle.lock();
    if (bundle && !bundle->isDestroyed()) bundle->RetrieveAsset(unloadAsset);
}

QLoadModule::InstancePtr QLoadModule::GetInstance(const std::string& configPath) {
    return GetBundle(configPath)->GetInstance();
}

void QLoadModule::GetInstance(const std::string& configPath, QBundle::InstanceCallBack callback,
                              platform::Args args) {
    GetBundle(configPath)->GetInstance(std::move(callback), std::move(args));
}

QLoadModule::BundlePtr QLoadModule::BundleOfInstance(const platform::GameObject* instance) const {
    if (!instance) return nullptr;
    auto& dict = S().instance2bundle;
    auto it = dict.find(instance);
    if (it == dict.end() || it->second.object.lock().get() != instance) return nullptr;
    return it->second.bundle.lock();
}

// The bundle is looked up first because the dirty path erases the instance's entry. A clean
// instance keeps its entry and can be handed out again; a dirty one is queued for destruction.
void QLoadModule::RetrieveInstance(const InstancePtr& instance, bool isDirty) {
    auto bundle = BundleOfInstance(instance.get());
    if (!bundle) return;
    bundle->RetrieveInstance(instance, isDirty);
    if (isDirty) OnInistancePreDestroy(instance, bundle);
}

// A plain query: it neither creates the bundle nor puts it back on the loading list.
bool QLoadModule::IsAssetLoaded(const std::string& configPath) const {
    auto bundle = FindBundle(configPath);
    return bundle && !bundle->isDestroyed() && bundle->assetLoaded();
}

void QLoadModule::UnloadAssetBundleSaveAsset(const std::string& configPath) {
    if (auto bundle = ExistingBundle(configPath)) bundle->UnloadAssetBundleSaveAsset();
}

void QLoadModule::SafeDestroy(const std::string& configPath) {
    if (auto bundle = ExistingBundle(configPath)) bundle->SafeDestroy();
}

void QLoadModule::GCUnUseBundle() {
    // Folder names and bundles are copied before the calls, because a bundle that is destroyed
    // takes itself out of these maps and would invalidate the iterators. The folder is looked up
    // afresh for the same reason.
    std::vector<std::string> folders;
    for (const auto& [folder, byName] : S().bundles) folders.push_back(folder);
    for (const auto& folder : folders) {
        auto fit = S().bundles.find(folder);
        if (fit == S().bundles.end()) continue;
        std::vector<BundlePtr> list;
        for (const auto& [name, bundle] : fit->second) list.push_back(bundle);
        for (const auto& bundle : list)
            if (bundle) bundle->SafeDestroy();
    }
}

// ---- background caching ----

bool QLoadModule::GameMachineInLoadingState() const {
    auto machine = Q::GameMachine();
    if (!machine) return false;
    const auto& trunk = machine->trunkState();
    return trunk && HasTypeNamed(trunk->Type(), "qelto::QLoadingState");
}

void QLoadModule::SlientStep() {
    // One bundle is cached at a time. Its path stays at the front of the queue until it finishes,
    // so the front entry is the one to remove, and the next bundle starts in a later step.
    if (_slientingBundle) {
        if (_slientingBundle->progress() != 1.0f) return;
        if (!_slientRequestQueue.empty()) _slientRequestQueue.pop_front();
        // If someone has asked for the main asset in the meantime, the bundle is in real use and
        // is kept.
        if (!_slientingBundle->requestAsset()) _slientingBundle->SafeDestroy();
        _slientingBundle.reset();
        return;
    }
    // Background work gives way to ordinary loading: it starts only with an empty loading list and
    // outside the loading state.
    if (!_enableSlientCache || !S().loading.empty() || GameMachineInLoadingState() ||
        _slientRequestQueue.empty())
        return;
    _slientingBundle = GetBundle(_slientRequestQueue.front());
}

void QLoadModule::SetEnableSlientCache(bool enable) {
    // Enabling again with paths left over continues with them. Disabling keeps the queue and lets
    // a bundle already under way finish.
    if (enable && _slientRequestQueue.empty()) FillSlientQueue();
    _enableSlientCache = enable;
}

void QLoadModule::FillSlientQueue() {
    auto cache = platform::BundleCache::Current();
    auto& s = S();
    for (const auto& [folder, manifestAsset] : s.folder2manifest) {
        if (!manifestAsset) continue;
        const platform::BundleManifest& manifest = manifestAsset->manifest();
        std::vector<std::string> names;
        auto batch = s.folder2batchinfo.find(folder);
        // The selector needs a batch info to work on; without either of them all bundles of the
        // manifest are considered.
        if (batch != s.folder2batchinfo.end() && batch->second && slientBatchSelector)
            names = slientBatchSelector(folder, batch->second, manifest);
        else
            names = manifest.AllBundleNames();
        for (const auto& name : names) {
            auto hash = manifest.HashOf(name);
            // The selector may return names the manifest does not list; these have no hash and are
            // skipped.
            if (!hash) continue;
            std::string url = QBundle::FullUrlPath(folder, name);
            // The hash is part of the test, so a bundle cached under another hash is queued again.
            // Without a cache nothing is skipped.
            if (cache && cache->IsCached(url, *hash)) continue;
            _slientRequestQueue.push_back(folder + "/" + name);
        }
    }
}

}  // namespace qelto
