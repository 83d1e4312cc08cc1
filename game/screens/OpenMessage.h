#pragma once
// A screen's open message: the first open argument, a plain message object held by value.
#include <any>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Log.h"

namespace archery {

// A copy of args[0] as a T; null, with a warning naming the screen, when there is none or it is another type.
template <class T>
std::shared_ptr<T> OpenMessage(const platform::Args& args, const std::string& screen, const char* message) {
    if (!args.empty()) {
        if (const auto* msg = std::any_cast<T>(&args[0])) return std::make_shared<T>(*msg);
        if (const auto* shared = std::any_cast<std::shared_ptr<T>>(&args[0]); shared && *shared)
            return std::make_shared<T>(**shared);
    }
    platform::Log::Warning(screen + " opened without its " + message + "; the previous content stays");
    return nullptr;
}

}  // namespace archery
