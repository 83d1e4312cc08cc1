#include "platform/desktop/SkeletonDraw.h"

#include "platform/anim/SkeletonComponents.h"
#include "platform/core/GameObject.h"

namespace platform {

void CollectSkeletonRenderers(GameObject* go, std::vector<SkeletonRenderer*>& out) {
    if (!go || go->IsDestroyed() || !go->activeInHierarchy()) return;
    for (auto& c : go->components())
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && c->Type().Is(SkeletonRenderer::StaticType()))
            out.push_back(static_cast<SkeletonRenderer*>(c.get()));
    for (auto& child : go->children()) CollectSkeletonRenderers(child.get(), out);
}

}  // namespace platform
