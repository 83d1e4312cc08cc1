/*
 * Settles at construction where the scene object comes from, and uses that origin at destruction
 * to decide what happens to it. _sceneobject is the object in use; _tempSceneObject is set beside
 * it when the wrapper made it, _specifySceneObject when it was given, and neither when it came
 * from a pool.
 */
#include "framework/resources/QSyncSceneObject.h"

#include "framework/resources/QLoadModule.h"
#include "platform/core/Log.h"

namespace qelto {

QSyncSceneObject::QSyncSceneObject(std::shared_ptr<platform::GameObject> specifySceneObject)
    : QSyncSceneObject(std::move(specifySceneObject), false) {}

QSyncSceneObject::QSyncSceneObject(std::shared_ptr<platform::GameObject> specifySceneObject,
                                   bool quietWhenNull) {
    if (specifySceneObject) {
        _specifySceneObject = specifySceneObject;
        _sceneobject = std::move(specifySceneObject);
        return;
    }
    if (!quietWhenNull) platform::Log::Error("QSyncSceneObject: 指定的场景对象为空!");
    _tempSceneObject = platform::GameObject::Create(quietWhenNull ? "QAsyncSceneObject" : "QSyncSceneObject");
    _sceneobject = _tempSceneObject;
}

QSyncSceneObject::QSyncSceneObject(const std::string& bundlePath) {
    if (bundlePath.empty()) {
        platform::Log::Error("请指定资源地址!");
    } else {
        _bundlePath = bundlePath;
        if (auto loader = QLoadModule::Current()) _sceneobject = loader->GetInstance(bundlePath);
        if (!_sceneobject)
            platform::Log::Error("QSyncSceneObject: 没有可用的实例(资源未加载),path>" + bundlePath);
    }
    // Reached alike for an empty path, no load module and no instance, so the wrapper has an
    // object to work with in each case.
    if (!_sceneobject) {
        _tempSceneObject = platform::GameObject::Create("QSyncSceneObject");
        _sceneobject = _tempSceneObject;
    }
}

void QSyncSceneObject::DoDestroy() {
    // The isDestroyed() tests keep a second call from releasing the object twice, so the base
    // teardown has to come last.
    if (!isDestroyed() && _sceneobject) {
        if (_tempSceneObject) {
            platform::GameObject::Destroy(_tempSceneObject);
        } else if (!_specifySceneObject) {
            if (auto loader = QLoadModule::Current()) loader->RetrieveInstance(_sceneobject, isDirty());
        }
    }
    if (!isDestroyed()) {
        _bundlePath.clear();
        _tempSceneObject = nullptr;
        _specifySceneObject = nullptr;
        _sceneobject = nullptr;
    }
    QSceneObject::DoDestroy();
}

}  // namespace qelto
