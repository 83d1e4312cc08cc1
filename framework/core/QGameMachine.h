#pragma once
// The entry's game state machine and the base of its states. The start-up chain's states (asset caching,
// loading) register themselves from their own files; Initialize makes one of each, in their order.
#include <functional>
#include <memory>

#include "framework/core/QStateMachine.h"

namespace qelto {

class QGameState;

class QGameMachine : public QStateMachine {
    QTYPE(QGameMachine, QStateMachine)
public:
    using StartupStateFactory =
        std::function<std::shared_ptr<QGameState>(const std::shared_ptr<QGameMachine>&)>;

    // Registers, with replaceParent, a new state of every start-up registration, lowest order first.
    void Initialize() override;

    // For use from a state's own file, e.g.
    //   static const bool registered = QGameMachine::RegisterStartupState(&QLoadingState::StaticType(), 200,
    //       [](const auto& m) { return std::make_shared<QLoadingState>(m); });
    // One registration per type (a second one replaces the first); equal orders keep registration order.
    // Returns true so it can initialise a static.
    static bool RegisterStartupState(platform::Type type, int order, StartupStateFactory factory);
    static void UnregisterStartupState(platform::Type type);
};

class QGameState : public QState {
    QTYPE(QGameState, QState)
public:
    explicit QGameState(const std::shared_ptr<QGameMachine>& machine) : QState(machine) {}

    std::shared_ptr<QGameMachine> gameMachine() const {
        return std::dynamic_pointer_cast<QGameMachine>(machine());
    }
};

}  // namespace qelto
