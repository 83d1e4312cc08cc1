/*
 * Reads and changes the saved item counts directly in the save's item dictionary, so this module
 * holds no count of its own. Initialize has to come first: without the cached save, Init and
 * ModifyItemCount do nothing and GetItemCount answers 0.
 */
#include "game/progression/MItemModule.h"

#include <limits>

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MItemModule);

void MItemModule::Initialize() {
    QModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
}

void MItemModule::Init() {
    if (!_mArchive) return;
    auto sheet = qelto::Q::SheetData<ItemSheetData>();
    AddMissingRecords(_mArchive->itemDict(), sheet.get(),
                      [](MUserItemData& data, const ItemRowData& row) { data.set_num(row.initCount); });
}

std::int64_t MItemModule::GetItemCount(int key) const {
    if (!_mArchive) return 0;
    auto data = _mArchive->itemDict().GetData(key);
    return data ? data->num() : 0;
}

void MItemModule::ModifyItemCount(EItem key, int count) {
    if (!_mArchive) return;
    auto data = _mArchive->itemDict().GetData(static_cast<int>(key));
    if (!data) return;
    using Limits = std::numeric_limits<int>;
    // Added in 64 bits because the sum may not fit an int: 2147483000 + 1000 gives 2147484000,
    // which is stored as 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(data->num()) + count;
    int next = static_cast<int>(sum);
    if (sum > Limits::max() || sum < Limits::min()) {
        next = sum > Limits::max() ? Limits::max() : Limits::min();
        platform::Log::Warning(std::string("MItemModule: ") + ItemName(key) + " " +
                               std::to_string(data->num()) + " + " + std::to_string(count) +
                               " is beyond the count's range; it stops at " + std::to_string(next));
    }
    // Stored before the event is raised, so a listener that calls GetItemCount already sees the
    // new count.
    data->set_num(next);
    ItemCountChange(key, next);
}

}  // namespace archery
