/*
 * Keeps a node and its camera on one object: the constructor hands the base the camera's own
 * object, or null when the camera is missing or dead, and then keeps or adds a camera there.
 */
#include "framework/services/QCamera.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Camera.h"

namespace qelto {

namespace {
std::shared_ptr<platform::GameObject> HostOf(const std::shared_ptr<platform::Camera>& cam) {
    if (!platform::Alive(cam) || !cam->gameObject()) return nullptr;
    return cam->gameObject()->Self();
}
}  // namespace

QCamera::QCamera(std::shared_ptr<platform::Camera> cam) : QSyncSceneObject(HostOf(cam)) {
    if (platform::Alive(HostOf(cam))) {
        _camera = std::move(cam);
    } else if (platform::Alive(_sceneobject)) {
        _camera = _sceneobject->AddComponent<platform::Camera>();
    }
}

void QCamera::DoDestroy() {
    // A repeated call skips the camera; it is dealt with before the base takes its turn.
    if (!isDestroyed()) {
        // Only the camera this wrapper made is its to destroy.
        if (_tempSceneObject && platform::Alive(_camera)) platform::Component::DestroyImmediate(_camera);
        _camera.reset();
    }
    QSyncSceneObject::DoDestroy();
}

}  // namespace qelto
