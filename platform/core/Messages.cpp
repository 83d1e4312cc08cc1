#include "platform/core/Messages.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Hooks.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

using Handler = Messages::Handler;
using NameTable = std::map<std::string, Handler, std::less<>>;

std::unordered_map<const TypeInfo*, NameTable>& Declared() {
    static std::unordered_map<const TypeInfo*, NameTable> table;
    return table;
}

// Delivers to the object's own components, in order. A component added by a handler is not visited in the
// same send; one destroyed by an earlier handler is skipped.
int DeliverTo(GameObject& go, std::string_view name, const std::any& arg) {
    if (go.components().empty()) return 0;
    auto snapshot = go.components();
    int taken = 0;
    for (auto& c : snapshot) {
        if (c->IsDestroyed()) continue;
        const Handler* h = Messages::Find(c->Type(), name);
        if (!h) continue;
        ++taken;
        std::string error;
        bool ok = true;
        SafeHook(c.get(), "message", [&] { ok = (*h)(*c, arg, error); });
        if (!ok)
            Log::Error("Message \"" + std::string(name) + "\" to " + c->Type().FullName() + " on " +
                       go.Path() + ": " + error);
    }
    return taken;
}

int DeliverDown(GameObject& go, std::string_view name, const std::any& arg, int depth) {
    // Deeper trees than a template may hold are not walked (the stack stays bounded).
    if (depth > 256) return 0;
    int taken = DeliverTo(go, name, arg);
    if (go.IsDestroyed() || go.children().empty()) return taken;
    auto children = go.children();
    for (auto& ch : children)
        if (!ch->IsDestroyed()) taken += DeliverDown(*ch, name, arg, depth + 1);
    return taken;
}

void ReportNoReceiver(std::string_view name, const char* direction, GameObject* object) {
    Log::Error("Message \"" + std::string(name) + "\" sent " + direction + " from " +
               (object ? object->Path() : std::string("nothing")) + " has no receiver");
}

}  // namespace

void Messages::Register(const TypeInfo& type, std::string name, Handler handler) {
    if (name.empty() || !handler) return;
    Declared()[&type][std::move(name)] = std::move(handler);
}

const Messages::Handler* Messages::Find(const TypeInfo& type, std::string_view name) {
    auto& declared = Declared();
    for (const TypeInfo* t = &type; t; t = t->Base()) {
        auto it = declared.find(t);
        if (it == declared.end()) continue;
        auto h = it->second.find(name);
        if (h != it->second.end()) return &h->second;
    }
    return nullptr;
}

int SendDown(GameObject* root, std::string_view name, const std::any& arg, bool required) {
    int taken = Alive(root) ? DeliverDown(*root, name, arg, 0) : 0;
    if (taken == 0 && required) ReportNoReceiver(name, "down", root);
    return taken;
}

int SendUp(GameObject* object, std::string_view name, const std::any& arg, bool required) {
    int taken = 0;
    // The chain is taken first: a handler that moves or destroys objects does not change who hears it.
    std::vector<std::shared_ptr<GameObject>> chain;
    for (GameObject* g = Alive(object) ? object : nullptr; g; g = g->parent()) chain.push_back(g->Self());
    for (auto& g : chain)
        if (!g->IsDestroyed()) taken += DeliverTo(*g, name, arg);
    if (taken == 0 && required) ReportNoReceiver(name, "up", object);
    return taken;
}

}  // namespace platform
