#pragma once
// The game's UI module: the framework's, plus one object of every game screen, registered at start-up.
#include "framework/ui/QUIModule.h"

namespace archery {

class MUIModule : public qelto::QUIModule {
    QTYPE(MUIModule, qelto::QUIModule)
public:
    using QUIModule::QUIModule;

    // The framework's panels first, then the game's screens; registering loads and opens nothing.
    void Initialize() override;
};

}  // namespace archery
