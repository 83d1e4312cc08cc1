/*
 * Keeps one pooled instance under a holder object. LoadSceneObject only records the path and sets
 * a flag; DoUpdate turns the flag into one request to the load module, and the answer comes back
 * through OnInstance, which either keeps and places the instance or hands it back.
 * _asyncBundlePath ties the steps together: an answer counts only while its path is still the
 * current one.
 */
#include "framework/resources/QAsyncSceneObject.h"

#include "framework/core/QTools.h"
#include "framework/resources/QLoadModule.h"
#include "platform/core/Log.h"

namespace qelto {

QAsyncSceneObject::QAsyncSceneObject(std::shared_ptr<platform::GameObject> specifyParentSceneObject)
    : QSyncSceneObject(std::move(specifyParentSceneObject), true) {}

void QAsyncSceneObject::LoadSceneObject(const std::string& shortPath, bool forceUpdate) {
    if (isDestroyed()) return;
    if (shortPath == _asyncBundlePath && !forceUpdate) return;
    if (_asyncSceneObject) {
        CleanSceneObject();
        // Raised with no instance held, so listeners can let go of the old one before the next
        // arrives.
        onAsyncSceneObjectUpdate.Raise(SharedAs<QAsyncSceneObject>());
    }
    if (!shortPath.empty()) _asyncBundlePath = shortPath;
    // Only a flag, so several calls before the next update pass end in one request, for the last
    // path given.
    if (!_asyncBundlePath.empty()) _requestAsyncLoad = true;
}

void QAsyncSceneObject::DoUpdate() {
    QSyncSceneObject::DoUpdate();
    if (!_requestAsyncLoad || isDestroyed()) return;
    _requestAsyncLoad = false;
    auto loader = QLoadModule::Current();
    if (!loader) {
        platform::Log::Error("QAsyncSceneObject: 没有加载模块,path>" + _asyncBundlePath);
        return;
    }
    // The callback holds the holder weakly, so a pending load does not keep it alive, and carries
    // its own copy of the path for OnInstance to compare.
    std::weak_ptr<QAsyncSceneObject> weak = SharedAs<QAsyncSceneObject>();
    loader->GetInstance(_asyncBundlePath,
                        [weak, path = _asyncBundlePath](const std::string&,
                                                        const std::shared_ptr<platform::GameObject>& instance,
                                                        const platform::Args&) {
                            auto self = weak.lock();
                            if (self) {
                                self->OnInstance(path, instance);
                            } else if (instance) {
                                if (auto lm = QLoadModule::Current()) lm->RetrieveInstance(instance, false);
                            }
                        },
                        {});
}

void QAsyncSceneObject::OnInstance(const std::string& path,
                                   const std::shared_ptr<platform::GameObject>& instance) {
    // Also when one is already held: a forced repeat of the same path must not leak the first instance.
    if (isDestroyed() || path != _asyncBundlePath || _asyncSceneObject) {
        if (instance)
            if (auto loader = QLoadModule::Current()) loader->RetrieveInstance(instance, false);
        return;
    }
    _asyncSceneObject = instance;
    // After a failed load the path stays set and no event is raised; asking for the same path
    // again needs forceUpdate.
    if (!instance) return;
    InitSceneObject();
    onAsyncSceneObjectUpdate.Raise(SharedAs<QAsyncSceneObject>());
}

void QAsyncSceneObject::InitSceneObject() {
    if (!_asyncSceneObject || !platform::Alive(_sceneobject)) return;
    QTools::SetLayer(_asyncSceneObject.get(), _sceneobject->layer(), true);
    _asyncSceneObject->SetParent(_sceneobject.get(), false);
    platform::Transform* t = _asyncSceneObject->transform();
    t->SetLocalPosition({0, 0, 0});
    t->SetLocalRotation(0);
    t->SetLocalScale({1, 1, 1});
}

void QAsyncSceneObject::CleanSceneObject() {
    if (_asyncSceneObject)
        if (auto loader = QLoadModule::Current()) loader->RetrieveInstance(_asyncSceneObject, isDirty());
    _asyncSceneObject = nullptr;
    // With the path forgotten, an answer still on its way fails the comparison in OnInstance, and
    // the same path can be asked for again without force.
    _asyncBundlePath.clear();
}

void QAsyncSceneObject::DoDestroy() {
    if (!isDestroyed()) {
        onAsyncSceneObjectUpdate.Clear();
        // Back in its pool before the holder, its parent, is destroyed.
        if (_asyncSceneObject) CleanSceneObject();
        _requestAsyncLoad = false;
    }
    QSyncSceneObject::DoDestroy();
}

}  // namespace qelto
