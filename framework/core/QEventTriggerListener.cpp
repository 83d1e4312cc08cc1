/*
 * Finds the event relay on a scene object or adds one, so repeated calls share the same handlers.
 */
#include "framework/core/QEventTriggerListener.h"

namespace qelto {

QREGISTER(QEventTriggerListener);

QEventTriggerListener* QEventTriggerListener::Get(platform::GameObject* go) {
    if (!go) return nullptr;
    if (auto* relay = go->GetComponent<QEventTriggerListener>()) return relay;
    return go->AddComponent<QEventTriggerListener>().get();
}

}  // namespace qelto
