#pragma once
// The game's sheet and row classes (AudioSheetData/AudioRowData … WeaponSheetData/WeaponRowData), declared
// from the table in SheetTable.h.
#include <memory>
#include <string_view>
#include <vector>

#include "framework/data/QSheetData.h"
#include "game/sheets/SheetTable.h"

namespace archery {

#define ARCHERY_SHEET_FIELD(type, field) type field{};
#define ARCHERY_SHEET_VISIT(type, field) v(#field, field);

#define ARCHERY_DECLARE_SHEET(Name, RowBase, COLUMNS)                  \
    class Name##RowData : public RowBase {                             \
        QTYPE(Name##RowData, RowBase)                                  \
    public:                                                            \
        COLUMNS(ARCHERY_SHEET_FIELD)                                   \
        void VisitFields(platform::FieldVisitor& v) override {         \
            RowBase::VisitFields(v);                                   \
            COLUMNS(ARCHERY_SHEET_VISIT)                               \
        }                                                              \
    };                                                                 \
    class Name##SheetData : public qelto::QSheetDataT<Name##RowData> { \
        QSHEET_TYPE(Name##SheetData)                                   \
    };

ARCHERY_SHEETS(ARCHERY_DECLARE_SHEET)

#undef ARCHERY_DECLARE_SHEET
#undef ARCHERY_SHEET_VISIT
#undef ARCHERY_SHEET_FIELD

// Prop effects shown by the effect sheet's rows 20001 to 20005.
enum class EEffectKey { Speed = 20001, SlowDown = 20002, Buff = 20003, DeBuff = 20004, Peeling = 20005 };

// The sheet ids of the table ("Audio" … "Weapon"), as the content's CSV files are named.
const std::vector<std::string_view>& GameSheetIds();
// An empty sheet of the class of that id ("Level" → LevelSheetData); null for an unknown id.
std::shared_ptr<qelto::QSheetData> NewGameSheet(std::string_view sheetId);

}  // namespace archery
