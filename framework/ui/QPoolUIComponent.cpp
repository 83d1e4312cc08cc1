/*
 * Takes a pooled instance of a template, dresses it as a widget under a parent and hands it back
 * on destruction. The constructor runs in a fixed order: instance, layer and parent, sprites, then
 * placement and activation. The collectors it gathers on the way are kept, so RecoverSprites can
 * bind an atlas again later without walking the children. DoDestroy returns the instance and drops
 * the references to it, so the widget is unusable afterwards.
 */
#include "framework/ui/QPoolUIComponent.h"

#include <algorithm>

#include "framework/core/QDefine.h"
#include "framework/core/QTools.h"
#include "framework/resources/QLoadModule.h"
#include "platform/assets/Archive.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace qelto {

namespace {

std::shared_ptr<platform::GameObject> TakeInstance(const std::string& templatePath) {
    auto loader = QLoadModule::Current();
    if (!loader) {
        platform::Log::Error("No load module to take a widget instance from, path=" + templatePath);
        return nullptr;
    }
    return loader->GetInstance(templatePath);
}

template <class T>
std::shared_ptr<T> SharedOf(T* component) {
    return component ? std::static_pointer_cast<T>(component->shared_from_this()) : nullptr;
}

}  // namespace

// For a bundle folder "Shop" and the atlas "Icons" this gives
// "shop/assets/qbundles/spriteatlas/icons.spriteatlas"; the atlas name is lower-cased with the
// rest.
std::string QPoolUIComponent::AtlasBundlePath(const std::string& templatePath, const std::string& atlasName) {
    return platform::AsciiLower(QTools::GetManifestFolderName(templatePath) + QDefine::BREAK +
                                QDefine::spriteatlas_asset_folder + QDefine::BREAK + atlasName +
                                QDefine::SPRITE_ATLAS_SUFFIX);
}

// The base is built before _templatePath, so TakeInstance still reads the full path before it is
// moved away; the body must use _templatePath, not the parameter.
QPoolUIComponent::QPoolUIComponent(std::string templatePath, platform::Transform* parent)
    : QUIComponent(TakeInstance(templatePath)), _templatePath(std::move(templatePath)) {
    // Without an instance the widget exists but stays empty: no collectors, no placement, and
    // nothing to return in DoDestroy.
    if (!_sceneobject) return;
    platform::GameObject* parentObject = parent ? parent->gameObject() : nullptr;
    if (parentObject) QTools::SetLayer(_sceneobject.get(), parentObject->layer(), true);
    if (_sceneobject->parent() != parentObject) _sceneobject->SetParent(parentObject, true);

    for (auto* collector : _sceneobject->GetComponentsInChildren<QSpriteAtlasCollector>(true))
        _spriteAtlasCollectors.push_back(SharedOf(collector));
    if (auto loader = QLoadModule::Current()) {
        // Each collector in turn, so two naming one atlas both restore (a panel restores only the first).
        for (const auto& collector : _spriteAtlasCollectors) {
            if (collector->spriteAtlas.size() != 1) continue;
            auto bundle = loader->GetBundle(AtlasBundlePath(_templatePath, collector->spriteAtlas.front()));
            if (!bundle) continue;
            auto atlas = bundle->GetAsset<platform::SpriteAtlas>();
            if (atlas) collector->RecoverSprites(atlas);
            // Follows every bundle found, even when it held no atlas, and comes only after the
            // collector has bound its sprites.
            bundle->RetrieveAsset(true);
        }
    }

    if (auto* rect = recttransform()) {
        rect->SetAnchoredPosition3D({0, 0, 0});
        rect->SetLocalScale({1, 1, 1});
        rect->SetLocalRotation(0);
        // Shown last, once sprites and placement are in place.
        _sceneobject->SetActive(true);
    }
}

void QPoolUIComponent::RecoverSprites(const std::shared_ptr<platform::SpriteAtlas>& atlas) {
    if (!platform::Alive(atlas)) return;
    for (const auto& collector : _spriteAtlasCollectors) {
        if (!platform::Alive(collector)) continue;
        // The length of the list is not checked here, so a collector naming several atlases takes
        // part too, unlike in the constructor.
        const auto& names = collector->spriteAtlas;
        if (std::find(names.begin(), names.end(), atlas->Name()) != names.end())
            collector->RecoverSprites(atlas);
    }
}

void QPoolUIComponent::DoDestroy() {
    // A second call finds the object already gone and gives nothing back twice.
    if (!isDestroyed() && _sceneobject) {
        // A widget built without an instance has nothing to give back.
        if (auto loader = QLoadModule::Current()) {
            loader->RetrieveInstance(_sceneobject, destroyInstance());
        } else if (auto bundle = QLoadModule::FindBundle(_templatePath); bundle && !bundle->isDestroyed()) {
            // With no current load module, the instance goes straight back to the template's
            // bundle if that is still alive.
            bundle->RetrieveInstance(_sceneobject, destroyInstance());
        }
        // Dropped after the return, because the pool may hand the same instance to another widget.
        _sceneobject = nullptr;
        _view = nullptr;
        _spriteAtlasCollectors.clear();
    }
    QLogic::DoDestroy();
}

}  // namespace qelto
