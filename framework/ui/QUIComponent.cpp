/*
 * Binds a widget to its scene object: the view is looked up once at construction, while the
 * transform is checked for life on each call.
 */
#include "framework/ui/QUIComponent.h"

#include "platform/ui/RectTransform.h"

namespace qelto {

QUIComponent::QUIComponent(std::shared_ptr<platform::GameObject> gb) : _sceneobject(std::move(gb)) {
    if (_sceneobject) _view = _sceneobject->GetComponentShared<QView>();
}

platform::RectTransform* QUIComponent::recttransform() const {
    if (!platform::Alive(_sceneobject)) return nullptr;
    return dynamic_cast<platform::RectTransform*>(_sceneobject->transform());
}

}  // namespace qelto
