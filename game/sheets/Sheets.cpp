#include "game/sheets/Sheets.h"

#include <functional>

namespace archery {

namespace {

// Sheet assets name their class, so the loader creates sheets by name; rows are creatable records too.
// (QREGISTER names its flag by line, so the table's one-line expansion registers through the same helper.)
[[maybe_unused]] const bool kRegistered = [] {
#define ARCHERY_REGISTER_SHEET(Name, RowBase, COLUMNS)        \
    ::platform::detail::RegisterCreatable<Name##SheetData>(); \
    ::platform::detail::RegisterCreatable<Name##RowData>();
    ARCHERY_SHEETS(ARCHERY_REGISTER_SHEET)
#undef ARCHERY_REGISTER_SHEET
    return true;
}();

struct SheetKind {
    std::string_view id;
    std::function<std::shared_ptr<qelto::QSheetData>()> make;
};

const std::vector<SheetKind>& SheetKinds() {
    static const std::vector<SheetKind> kinds = {
#define ARCHERY_SHEET_KIND(Name, RowBase, COLUMNS) \
    {#Name, [] { return std::make_shared<Name##SheetData>(); }},
        ARCHERY_SHEETS(ARCHERY_SHEET_KIND)
#undef ARCHERY_SHEET_KIND
    };
    return kinds;
}

}  // namespace

const std::vector<std::string_view>& GameSheetIds() {
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> out;
        for (const auto& k : SheetKinds()) out.push_back(k.id);
        return out;
    }();
    return ids;
}

std::shared_ptr<qelto::QSheetData> NewGameSheet(std::string_view sheetId) {
    (void)kRegistered;
    for (const auto& k : SheetKinds()) {
        if (k.id == sheetId) return k.make();
    }
    return nullptr;
}

}  // namespace archery
