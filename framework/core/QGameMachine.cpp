/*
 * Keeps one process-wide list of start-up state factories, sorted by order and holding at most one
 * entry per type, and turns it into states when a machine initialises. Registrations are made
 * ahead of that, from static initialisers; Initialize then runs the factories in list order and
 * passes each result to RegistState.
 */
#include "framework/core/QGameMachine.h"

#include <algorithm>
#include <vector>

namespace qelto {

namespace {
struct StartupRegistration {
    platform::Type type;
    int order;
    QGameMachine::StartupStateFactory factory;
};

// Function-local: registrations run from other files' static initialisers.
std::vector<StartupRegistration>& Registrations() {
    static std::vector<StartupRegistration> list;
    return list;
}
}  // namespace

bool QGameMachine::RegisterStartupState(platform::Type type, int order, StartupStateFactory factory) {
    UnregisterStartupState(type);
    auto& list = Registrations();
    // upper_bound lands behind equal orders: adding 200 to 100, 200, 300 inserts just before the
    // 300.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int o, const StartupRegistration& r) { return o < r.order; });
    list.insert(at, StartupRegistration{type, order, std::move(factory)});
    return true;
}

void QGameMachine::UnregisterStartupState(platform::Type type) {
    auto& list = Registrations();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const StartupRegistration& r) { return r.type == type; }),
               list.end());
}

void QGameMachine::Initialize() {
    auto self = SharedAs<QGameMachine>();
    // A copy: a factory may register further states.
    auto list = Registrations();
    for (auto& r : list) {
        if (!r.factory) continue;
        // A factory may return null, which adds no state.
        if (auto state = r.factory(self)) RegistState(state);
    }
}

}  // namespace qelto
