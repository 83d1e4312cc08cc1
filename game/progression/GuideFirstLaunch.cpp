/*
 * Predicts which guide steps a first launch retires before the player has seen them.
 * WalkNewStepArchive decides one step through a lookup its caller supplies; CheckGameSheetRows
 * plays that walk over the sheet from top to bottom, with a lookup that imitates the records
 * existing at that point.
 */
#include "game/progression/GuideFirstLaunch.h"

#include <map>
#include <set>

namespace archery {

NewStepWalk WalkNewStepArchive(const GuideRowData& row, const std::function<NamedGuideRow(int key)>& named) {
    NewStepWalk walk;
    const auto& conditions = row.archiveConditions;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const auto kind = static_cast<EGuideArchiveCondition>(conditions[i]);
        if (kind != EGuideArchiveCondition::GuideComplete) {
            walk.staysOpen = true;
            walk.stoppedAt = kind;
            return walk;
        }
        // The parameter list may be shorter than the condition list; a missing or unreadable
        // number counts as None and passes.
        const auto* params = i < row.archiveParams.size() ? &row.archiveParams[i] : nullptr;
        const auto key = ParseGuideNumber(FirstParam(params));
        const auto what = key ? named(*key) : NamedGuideRow::None;
        if (what == NamedGuideRow::Open) {
            walk.staysOpen = true;
            return walk;
        }
        if (what == NamedGuideRow::Later && !walk.laterRow) walk.laterRow = *key;
    }
    // Also reached by a row without conditions, which therefore retires.
    return walk;
}

void CheckGameSheetRows(std::string_view sheetId, std::string_view file,
                        const std::vector<std::shared_ptr<qelto::QRowData>>& rows,
                        std::vector<std::string>& warnings) {
    if (sheetId != "Guide") return;
    std::map<int, std::size_t> position;  // key -> first row
    // With duplicate keys, emplace keeps the first row's position.
    for (std::size_t i = 0; i < rows.size(); ++i) position.emplace(rows[i]->key, i);
    std::set<int> retired;  // rows the first launch has retired so far
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto* row = dynamic_cast<const GuideRowData*>(rows[i].get());
        if (!row) continue;
        // Rows up to this one have their records by now (open unless retired); later rows have none.
        const auto walk = WalkNewStepArchive(*row, [&](int key) {
            auto at = position.find(key);
            if (at == position.end()) return NamedGuideRow::None;
            // For the second of rows 1, 2 and 3, naming 3 is Later and passes with a warning,
            // naming itself is Open, and naming 1 depends on whether 1 was retired.
            if (at->second > i) return NamedGuideRow::Later;
            return retired.count(key) ? NamedGuideRow::Finished : NamedGuideRow::Open;
        });
        if (walk.staysOpen) continue;
        retired.insert(row->key);
        if (walk.laterRow)
            warnings.push_back(std::string(file) + ": guide row " + std::to_string(row->key) +
                               " retires with row " + std::to_string(walk.laterRow) +
                               ", which comes after it: a first launch retires it unseen");
    }
}

}  // namespace archery
