#pragma once
// Content-build checks of the guide sheet that no single cell shows.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/QRowData.h"

namespace archery {

// A first launch walks the guide rows in sheet order: a GuideComplete archive condition naming a row
// further down finds no record yet and counts as passed, so a row whose walk passes every condition is
// retired before it was ever shown. Adds a warning (naming `file`) for each such row of the "Guide" sheet;
// other sheets pass.
void CheckGameSheetRows(std::string_view sheetId, std::string_view file,
                        const std::vector<std::shared_ptr<qelto::QRowData>>& rows,
                        std::vector<std::string>& warnings);

}  // namespace archery
