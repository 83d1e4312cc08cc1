#pragma once
// The game's sheets as the content build makes them: every CSV of content/sheets/ built into its bundle and
// registered, as the load module does at launch.
#include <string>

namespace testing_support {

// Registers every sheet source; the number of files, with what went wrong appended to `problems`.
int RegisterContentSheets(const std::string& sheetFolder, std::string& problems);

}  // namespace testing_support
