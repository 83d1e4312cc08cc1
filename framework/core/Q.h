#pragma once
// The facade through which framework and game code reach configuration, machines and modules.

namespace qelto {

class Q {
public:
    // Framework information logs are written only while this is on (set from SHOW_LOG by the entry).
    static bool logEnable;
};

}  // namespace qelto
