/*
 * Builds the statistics record of one play from the level's saved record and its sheet row.
 * FromLevelData picks the row and the constructor copies what it needs, so the record does not
 * depend on the row afterwards.
 */
#include "game/progression/LevelEventMsg.h"

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "game/progression/ProgressRecords.h"

namespace archery {

QREGISTER(LevelEventMsg);

LevelEventMsg::LevelEventMsg(const MLevelData& data, const LevelRowData* row)
    : levelID(data.key()), entryNum(data.playTimes) {
    if (row) {
        levelName = LastSegment(row->path);
        suggestStars = row->suggestStars;
    }
}

std::shared_ptr<LevelEventMsg> LevelEventMsg::FromLevelData(const std::shared_ptr<MLevelData>& data) {
    if (!data) return nullptr;
    std::shared_ptr<const LevelRowData> row;
    if (auto archive = qelto::Q::ArchiveModule<MArchive>()) {
        if (auto sheet = qelto::Q::SheetData<LevelSheetData>(archive->levelConfig()))
            row = sheet->GetRowData(data->key(), false);
    }
    // Reached with no save module, no such sheet, or no row for the key in it.
    if (!row) row = data->row();
    return std::make_shared<LevelEventMsg>(*data, row.get());
}

std::string LevelEventMsg::LastSegment(const std::string& path) {
    const auto slash = path.rfind('/');
    // "a/b" gives "b"; a path ending in "/" gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace archery
