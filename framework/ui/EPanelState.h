#pragma once

namespace qelto {

// Carried by every panel state change.
enum class EPanelState {
    Closed = 0,   // the panel has finished closing
    Opening = 1,  // the panel starts opening (also for a direct open)
    Opened = 2,   // the panel has finished opening
    Closing = 3,  // the panel starts closing (also for a direct close)
};

}  // namespace qelto
