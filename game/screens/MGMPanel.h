#pragma once
// The developer's cheat window: for now a shell with an empty content object named after its type. Nothing
// in the game opens it.
#include "framework/ui/QPanel.h"

namespace archery {

class MGMPanel : public qelto::QPanel {
    QTYPE(MGMPanel, qelto::QPanel)
public:
    MGMPanel();
};

}  // namespace archery
