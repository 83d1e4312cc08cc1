#pragma once
#include <string>

#include "app/AppOptions.h"

namespace archery {

// One run of the game with parsed options; returns the process exit code.
int RunApp(const AppOptions& options, const std::string& executablePath);

}  // namespace archery
