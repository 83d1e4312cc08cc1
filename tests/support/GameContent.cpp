/*
 * Builds each entry of a folder into a sheet bundle in memory, reads it back and registers the
 * sheet under its file name.
 */
#include "tests/support/GameContent.h"

#include <filesystem>

#include "framework/data/QSheetRegistry.h"
#include "game/sheets/Sheets.h"
#include "platform/assets/Archive.h"
#include "tools/pipeline/QSheetBuild.h"

namespace testing_support {

int RegisterContentSheets(const std::string& sheetFolder, std::string& problems) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sheetFolder)) {
        std::string file = entry.path().filename().string();
        platform::BundleOutput out;
        std::string error;
        // A failed build is reported but not counted, while a sheet that builds counts even if
        // reading or registering it fails; success therefore needs `problems` checked too.
        if (!qelto::BuildSheetBundle(archery::NewGameSheet, entry.path().string(), file, out, error)) {
            problems += error + "\n";
            continue;
        }
        auto archive = platform::Archive::Open(out.bytes, &error);
        auto sheet = archive ? qelto::ReadSheetBundle(*archive, file) : nullptr;
        if (!sheet || !qelto::QSheetRegistry::Register(sheet, file)) problems += file + ": " + error + "\n";
        ++files;
    }
    return files;
}

}  // namespace testing_support
