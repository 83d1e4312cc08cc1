#pragma once
// The running play's statistics record, saved in the save document as JSON text until it is sent.
#include <memory>
#include <string>

#include "platform/io/Fields.h"

namespace archery {

class LevelRowData;
class MLevelData;

class LevelEventMsg : public platform::Record {
    QTYPE(LevelEventMsg, platform::Record)
public:
    int levelID = 0;
    // The last "/"-separated segment of the level row's path.
    std::string levelName;
    // Plays of the level when this play began, this one included.
    int entryNum = 0;
    // 0 lost or restarted, 1 won, 2 abandoned.
    int winLose = 0;
    int shootTimes = 0;
    int suggestStars = 0;

    LevelEventMsg() = default;
    // From a level's record and its row (null: the name and stars stay empty).
    LevelEventMsg(const MLevelData& data, const LevelRowData* row);

    // The record for a level, with the row of the player's level variant (the record's own row comes from
    // the default variant, which may be another level with the same key). Null without a record.
    static std::shared_ptr<LevelEventMsg> FromLevelData(const std::shared_ptr<MLevelData>& data);

    // The last segment of a "/"-separated path.
    static std::string LastSegment(const std::string& path);

    void VisitFields(platform::FieldVisitor& v) override {
        v("levelID", levelID);
        v("levelName", levelName);
        v("entryNum", entryNum);
        v("winLose", winLose);
        v("shootTimes", shootTimes);
        v("suggestStars", suggestStars);
    }
};

}  // namespace archery
