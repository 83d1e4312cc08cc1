#pragma once
// Building sheet assets from CSV sources (content build only; the running game reads finished assets).
//
// A source is one CSV file per sheet and variant under the content folder's "sheets/": "<Sheet>.csv" for a
// sheet read through the empty name, "<Sheet>.<variant>.csv" for a named variant (e.g.
// "Level.dataon_choose5.csv"). Its first record names the columns: exactly the row class's fields (key
// included), in any order. Every cell is converted with the sheet's own cell parsers, the separators being
// kSheetSeparator1 / kSheetSeparator2. Stricter than the parsers, the builder refuses a cell the parsers
// would silently turn into a default (a number that is not one, a flag other than 0 or 1, too many vector
// components), and names the file, the row and the column. A duplicate key is only a warning: the run time
// keeps the first row.
//
// The asset is the JSON of QSheetData::ToAssetJson, stored as the main entry (kind DataSheet) of a bundle of
// its own in QDefine::xlsx_asset_folder: "assets/qbundles/xlsxassets/<sheet>.asset" (asset name "<sheet>") or
// "assets/qbundles/xlsxassets/<sheet>/<variant>.asset" (asset name "<variant>"), lower-cased.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/QSheetData.h"
#include "tools/pipeline/ContentBuild.h"

namespace qelto {

struct QSheetBuildReport {
    std::vector<std::string> errors;    // each names the file, the row (or the header) and the column
    std::vector<std::string> warnings;  // duplicate keys, the sheet's own checks
    std::size_t rowCount = 0;
};

// A sheet's own checks of its rows (in sheet order), for mistakes no single cell shows: each finding is a
// warning naming the file. Called only when every cell converted.
using QSheetRowCheck = std::function<void(std::string_view sheetId, std::string_view file,
                                          const std::vector<std::shared_ptr<QRowData>>& rows,
                                          std::vector<std::string>& warnings)>;

// CSV text to the sheet asset's bytes. `prototype` is any sheet of the class to build (only its class, row
// class and parsers are used). False when anything was reported as an error; `assetBytes` is then empty.
bool BuildSheetAsset(const QSheetData& prototype, std::string_view assetName, std::string_view csvText,
                     std::string_view file, std::string& assetBytes, QSheetBuildReport& report,
                     std::string_view sheetId = {}, const QSheetRowCheck& check = {});

// The row class's columns and their cell kinds ("key:int,path:string,..."); a change rebuilds the sheets.
std::string SheetSchema(const QSheetData& prototype);

struct QSheetSource {
    std::string sheet;       // "Level"
    std::string variant;     // "dataon_choose5", or empty
    std::string assetName;   // the sheet name it registers under
    std::string bundleName;  // "assets/qbundles/xlsxassets/level/dataon_choose5.asset"
};
// A source file name (without folders) to its sheet, variant, asset and bundle names; false with the reason.
bool ParseSheetSourceName(std::string_view fileName, QSheetSource& out, std::string& error);

inline constexpr std::string_view kSheetSourceDir = "sheets";

// An empty sheet of the class a source's sheet id names ("Level" → LevelSheetData), or null.
using QSheetFactory = std::function<std::shared_ptr<QSheetData>(std::string_view sheetId)>;

// The content build's builder of data sheets: one bundle of `folder` per file of "sheets/".
platform::ContentBuilder SheetContentBuilder(QSheetFactory factory, std::string folder,
                                             QSheetRowCheck check = {});

// The bundle a source makes, built in memory (used by the content builder, benchmarks and tests).
bool BuildSheetBundle(const QSheetFactory& factory, const std::string& path, const std::string& fileName,
                      platform::BundleOutput& out, std::string& error, const QSheetRowCheck& check = {});

}  // namespace qelto
