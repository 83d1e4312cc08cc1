/*
 * Moves the player along a chain of timed gifts whose position and remaining seconds live in the
 * save, so progress is held there and not in this module. Init needs the save that Initialize
 * fetched; it creates missing records, hooks the time module's online second and lists the
 * records. Each such second shortens the countdown, and GetReward advances the position and loads
 * the next gift's time.
 */
#include "game/progression/MOnlineGiftModule.h"

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "game/progression/MTimeModule.h"

namespace archery {

QREGISTER(MOnlineGiftModule);

void MOnlineGiftModule::Initialize() {
    QModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
}

void MOnlineGiftModule::DoDestroy() {
    QModule::DoDestroy();
    // The token is 0 until Init has subscribed, and the weak pointer allows for a time module that
    // is already gone.
    if (auto time = _time.lock(); time && _secToken) time->onlinePassSec.Remove(_secToken);
    _secToken = 0;
}

void MOnlineGiftModule::Init() {
    if (!_mArchive) return;
    AddMissingRecords(_mArchive->onlineGiftDict(), qelto::Q::SheetData<OnlineStandbySheetData>().get());
    // Init may run again: a second subscription would take two seconds off per tick. Without a
    // time module the token stays 0, so a later Init tries again.
    if (!_secToken) {
        if (auto time = qelto::Q::Module<MTimeModule>()) {
            std::weak_ptr<MOnlineGiftModule> self = SharedAs<MOnlineGiftModule>();
            _secToken = time->onlinePassSec.Add([self] {
                if (auto module = self.lock(); module && !module->isDestroyed()) module->CountdownTime();
            });
            _time = time;
        }
    }
    _onlineGifts = _mArchive->onlineGiftDict().GetDatas();
}

MOnlineGiftModule::DataPtr MOnlineGiftModule::GiftOf(int taskIndex) const {
    if (!_mArchive) return nullptr;
    const int highest = _mArchive->HighestLevel();
    // The first match in list order wins. The band follows the highest level, so the same
    // taskIndex can give another gift after a level is passed.
    for (const auto& gift : _onlineGifts) {
        auto row = gift->row();
        if (row && row->taskIndex == taskIndex && BandHolds(row->levelStage, highest)) return gift;
    }
    return nullptr;
}

MOnlineGiftModule::DataPtr MOnlineGiftModule::GetNowGiftMsg() const {
    return _mArchive ? GiftOf(_mArchive->OnlineGiftState()) : nullptr;
}

void MOnlineGiftModule::CountdownTime() {
    if (!_mArchive) return;
    const TimeSpan left = _mArchive->OnlineGiftTime();
    if (left.seconds >= 1) _mArchive->SetOnlineGiftTime(TimeSpan{left.seconds - 1});
}

void MOnlineGiftModule::GetReward() {
    if (_mArchive && GetNowGiftMsg()) {
        // The position must move first, because the lookup below reads it: at position 2 it
        // becomes 3, and a taskTime of 5 then sets 300 seconds. After the last gift the position
        // still moves once, the countdown stays as it was, and further calls only raise the event.
        _mArchive->SetOnlineGiftState(_mArchive->OnlineGiftState() + 1);
        if (auto next = GetNowGiftMsg()) {
            if (auto row = next->row()) _mArchive->SetOnlineGiftTime(TimeSpan::FromMinutes(row->taskTime));
        }
    }
    OnGetReward();
}

}  // namespace archery
