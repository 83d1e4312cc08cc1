#pragma once
// How a first launch settles a step that has no saved record yet, and the content build's check of the guide
// sheet against it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/QRowData.h"
#include "game/progression/GuideTypes.h"
#include "game/sheets/Sheets.h"

namespace archery {

// What a GuideComplete parameter names when a new step is settled.
enum class NamedGuideRow {
    None,      // no row of the sheet, or no number: the condition passes
    Open,      // a record neither done nor retired: the step stays open
    Finished,  // a record done or retired: the condition passes
    Later,     // a row with no record yet (further down the sheet): the condition passes
};

struct NewStepWalk {
    bool staysOpen = false;
    std::optional<EGuideArchiveCondition> stoppedAt;  // a kind other than GuideComplete ended the walk
    int laterRow = 0;                                 // the first Later row a passing condition named
};

// The walk of a new step's archive conditions, in list order: a kind other than GuideComplete ends it with
// the step open, and so does a GuideComplete naming an open record; any other GuideComplete lets it go on.
// A walk that passes every condition retires the step.
NewStepWalk WalkNewStepArchive(const GuideRowData& row, const std::function<NamedGuideRow(int key)>& named);

// A GuideComplete naming a row further down finds no record at a first launch and counts as passed, so a
// row whose walk passes every condition is retired before it was ever shown. Adds a warning (naming `file`)
// for each such row of the "Guide" sheet; other sheets pass.
void CheckGameSheetRows(std::string_view sheetId, std::string_view file,
                        const std::vector<std::shared_ptr<qelto::QRowData>>& rows,
                        std::vector<std::string>& warnings);

}  // namespace archery
