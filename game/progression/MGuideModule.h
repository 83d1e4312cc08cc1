#pragma once
// The tutorial module: registered with the game's modules and called at launch completion; for now it
// triggers no step.
#include "framework/core/QModule.h"

namespace archery {

class MGuideModule : public qelto::QModule {
    QTYPE(MGuideModule, qelto::QModule)
public:
    // The launch-time initialisation, before any screen opens.
    void InitAfterLaunch() {}
};

}  // namespace archery
