#pragma once
// The saved per-row records of the save document and their collections. Each record saves "_key" first,
// then its own fields in the order below; rows are read from the default sheet of their class.
#include <memory>
#include <vector>

#include "framework/data/QData.h"
#include "game/progression/MGuideDynamicData.h"
#include "game/sheets/Sheets.h"

namespace archery {

#define ARCHERY_RECORD_CLASS(Name, Row, Sheet)   \
    using Name##Base = qelto::QData<Row, Sheet>; \
    class Name : public Name##Base {             \
        QTYPE(Name, Name##Base)                  \
    public:                                      \
        Name() = default;                        \
        explicit Name(int key) : Name##Base(key) {}

// ---- weapon tier (weapon sheet) ----
ARCHERY_RECORD_CLASS(MWeaponData, WeaponRowData, WeaponSheetData)
// The last damage computed by weaponDamage(); every read recomputes it.
int _weaponDamage = 0;
// Forge experience towards the next star of this tier.
int nowExp = 0;
// Extra stars this tier may still get by video.
int videoStarTimes = 1;

int VideoStarTimes() const {
    return videoStarTimes;
}
void SetVideoStarTimes(int value) {
    videoStarTimes = value;
}
// The damage of this tier at the save's current stars (see WeaponDamage); stored in _weaponDamage. The
// row's base damage is 0 without a row.
int weaponDamage();

void VisitFields(platform::FieldVisitor& v) override {
    MWeaponDataBase::VisitFields(v);
    v("_weaponDamage", _weaponDamage);
    v("nowExp", nowExp);
    v("videoStarTimes", videoStarTimes);
}
};

// Damage at `stars` stars: the base below 2 stars; otherwise floor((1 + rate)^(stars - 1) * base) in single
// precision, rounded down to a multiple of 10.
int WeaponDamage(int baseDamage, float damagePromoteRate, int stars);

// ---- item count (item sheet) ----
ARCHERY_RECORD_CLASS(MUserItemData, ItemRowData, ItemSheetData)
int _num = 0;
int num() const {
    return _num;
}
void set_num(int value) {
    _num = value;
}
void VisitFields(platform::FieldVisitor& v) override {
    MUserItemDataBase::VisitFields(v);
    v("_num", _num);
}
}
;

// ---- idle task (standby sheet) ----
ARCHERY_RECORD_CLASS(MstandbyTaskData, StandbyRowData, StandbySheetData)
// Claims left today.
int _getRemainTimes = 0;
int getRemainTimes() const {
    return _getRemainTimes;
}
void set_getRemainTimes(int value) {
    _getRemainTimes = value;
}
void VisitFields(platform::FieldVisitor& v) override {
    MstandbyTaskDataBase::VisitFields(v);
    v("_getRemainTimes", _getRemainTimes);
}
}
;

// ---- feature unlock (unlock sheet) ----
ARCHERY_RECORD_CLASS(MOpenData, OpenRowData, OpenSheetData)
bool _opened = false;
// Occasions still to pass before the next show.
int _ShowCD = 0;
bool opened() const {
    return _opened;
}
void Open() {
    _opened = true;
}
int ShowCD() const {
    return _ShowCD;
}
void SetShowCD(int value) {
    _ShowCD = value;
}
void VisitFields(platform::FieldVisitor& v) override {
    MOpenDataBase::VisitFields(v);
    v("_opened", _opened);
    v("_ShowCD", _ShowCD);
}
}
;

// ---- level (level sheet) ----
ARCHERY_RECORD_CLASS(MLevelData, LevelRowData, LevelSheetData)
int playTimes = 0;
// The first-clear reward is still to be paid.
bool isReward = true;
bool unlockClue = false;
void VisitFields(platform::FieldVisitor& v) override {
    MLevelDataBase::VisitFields(v);
    v("playTimes", playTimes);
    v("isReward", isReward);
    v("unlockClue", unlockClue);
}
}
;

// ---- tutorial step (guide sheet): MGuideDynamicData, its own header ----

// ---- gifts: the key only ----
ARCHERY_RECORD_CLASS(MOnlineGiftData, OnlineStandbyRowData, OnlineStandbySheetData)
}
;
ARCHERY_RECORD_CLASS(MUmbrellaData, UmbrellaGiftRowData, UmbrellaGiftSheetData)
}
;
ARCHERY_RECORD_CLASS(MDailyLoginData, DailyGiftRowData, DailyGiftSheetData)
}
;

#undef ARCHERY_RECORD_CLASS

template <class D>
using RecordDict = qelto::QDataDict<typename D::RowClass, typename D::SheetClass, D>;

class MWeaponDataDict : public RecordDict<MWeaponData> {};
class MItemDataDict : public RecordDict<MUserItemData> {};
class MstandbyTaskDataDict : public RecordDict<MstandbyTaskData> {
public:
    // Every record's claims left = its row's getMaximum (the daily reset). Records without a row keep theirs.
    void RefreshReceiveTimes();
};
class MOpenDataDict : public RecordDict<MOpenData> {};
class MLevelDataDict : public RecordDict<MLevelData> {};
class MMOnlineGiftDataDict : public RecordDict<MOnlineGiftData> {};
class MUmbrellaDataDict : public RecordDict<MUmbrellaData> {};
class MDailyLoginDataDict : public RecordDict<MDailyLoginData> {};

// Adds a record for every row of `sheet` that has none; the records made are passed to `made` (for their
// starting values). Nothing without a sheet.
template <class Dict, class Sheet, class Made>
void AddMissingRecords(Dict& dict, const Sheet* sheet, Made&& made) {
    if (!sheet) return;
    for (const auto& row : sheet->rows()) {
        if (dict.HasData(row->key)) continue;
        auto data = std::make_shared<typename Dict::DataPtr::element_type>(row->key);
        made(*data, *row);
        dict.AddData(data);
    }
}
template <class Dict, class Sheet>
void AddMissingRecords(Dict& dict, const Sheet* sheet) {
    AddMissingRecords(dict, sheet, [](auto&, const auto&) {});
}

}  // namespace archery
