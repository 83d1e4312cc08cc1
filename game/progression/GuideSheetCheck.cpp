/*
 * Simulates one pass over the guide rows in sheet order and warns about those that a save without
 * guide records would retire at once. Row keys are first mapped to positions; the walk then tests
 * each row's archive conditions against that map and the set of keys retired so far. The rows must
 * be non-null, since their keys are read before any cast.
 */
#include "game/progression/GuideSheetCheck.h"

#include <map>
#include <set>

#include "game/progression/GuideTypes.h"
#include "game/sheets/Sheets.h"

namespace archery {

void CheckGameSheetRows(std::string_view sheetId, std::string_view file,
                        const std::vector<std::shared_ptr<qelto::QRowData>>& rows,
                        std::vector<std::string>& warnings) {
    if (sheetId != "Guide") return;
    std::map<int, std::size_t> position;  // key -> first row
    // emplace keeps the first position of a repeated key, so a later duplicate does not move it.
    for (std::size_t i = 0; i < rows.size(); ++i) position.emplace(rows[i]->key, i);
    std::set<int> retired;  // rows the walk has retired so far
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto* row = dynamic_cast<const GuideRowData*>(rows[i].get());
        if (!row) continue;
        bool staysOpen = false;
        int later = 0;  // a later row that lets the walk pass
        const auto& conditions = row->archiveConditions;
        for (std::size_t c = 0; c < conditions.size() && !staysOpen; ++c) {
            // A condition of another kind, None included, counts as unmet here, so the row stays.
            if (static_cast<EGuideArchiveCondition>(conditions[c]) != EGuideArchiveCondition::GuideComplete) {
                staysOpen = true;
                break;
            }
            const auto* params = c < row->archiveParams.size() ? &row->archiveParams[c] : nullptr;
            const auto key = ParseGuideNumber(FirstParam(params));
            const auto named = key ? position.find(*key) : position.end();
            if (named == position.end()) continue;  // names no row: passes
            if (named->second <= i) {
                // An earlier row (or this one) has its record: open unless already retired.
                staysOpen = !retired.count(*key);
            } else if (!later) {
                later = *key;
            }
        }
        if (staysOpen) continue;
        // Recorded before the next row is tested. With row 10 naming 20 and row 30 naming 10, row
        // 10 passes and is reported; row 30 then passes too, without a warning, as the row it
        // names comes earlier.
        retired.insert(row->key);
        if (later)
            warnings.push_back(std::string(file) + ": guide row " + std::to_string(row->key) +
                               " retires with row " + std::to_string(later) +
                               ", which comes after it: a first launch retires it unseen");
    }
}

}  // namespace archery
