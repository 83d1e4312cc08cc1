/*
 * Destroys the roots through a copy of the list, so changes to roots_ meanwhile cannot disturb the
 * loop.
 */
#include "platform/core/Scene.h"

#include "platform/core/GameObject.h"

namespace platform {

Scene::~Scene() {
    DestroyAll();
}

void Scene::DestroyAll() {
    auto roots = roots_;
    for (auto& r : roots) GameObject::DestroyImmediate(r);
    roots_.clear();
}

}  // namespace platform
