#pragma once
// Calls one engine hook; an exception from it is logged and the frame goes on, as the engine would.
#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace platform {

template <class F>
inline void SafeHook(const Object* target, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + target->Type().FullName() + "." + hook + ": " + e.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + target->Type().FullName() + "." + hook);
    }
}

}  // namespace platform
