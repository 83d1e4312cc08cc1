/*
 * Keeps loaded sheets findable by class, by name and through the class of their rows. Register
 * fills one shared state: an entry per sheet class, holding its sheets both by name and in order,
 * plus the pairing of row class and sheet class. Row lookups go through FindRow, which resolves a
 * row class to its sheet class once, caches the result until the state's version changes, and then
 * asks the sheet for the row. Remove empties entries but leaves them in place, so cached pointers
 * to them stay usable; Clear destroys them and bumps the version instead.
 */
#include "framework/data/QSheetRegistry.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/core/Log.h"

namespace qelto {

struct QSheetRegistry::SheetTypeEntry {
    platform::Type type = nullptr;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, std::shared_ptr<QSheetData>, std::less<>> names;
    std::vector<std::shared_ptr<QSheetData>> list;  // registration order
};

namespace {

using Entry = QSheetRegistry::SheetTypeEntry;

struct State {
    // Sheet classes in the order they were first registered; entries are kept even when they empty out.
    std::vector<std::unique_ptr<Entry>> types;
    // Raw pointers into `types`. Each entry sits in its own heap block, so they stay valid when
    // that vector grows; only Clear destroys entries, and it empties this map too.
    std::unordered_map<platform::Type, Entry*> byType;
    // Row class → sheet class, in insertion order; never removed.
    std::vector<std::pair<platform::Type, platform::Type>> rowTypes;
    // Bumped whenever a row-class entry is added or everything is cleared, so cached resolutions are redone.
    std::uint64_t version = 1;
};

State& Registry() {
    static State* state = new State();  // lives to the very end: lookups may run from late destructors
    return *state;
}

Entry* FindEntry(platform::Type type) {
    auto& byType = Registry().byType;
    auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

std::string Where(std::string_view configPath) {
    return configPath.empty() ? std::string() : ",路径 " + std::string(configPath);
}

}  // namespace

bool QSheetRegistry::OnAssetLoaded(const std::shared_ptr<platform::Object>& asset,
                                   std::string_view configPath) {
    auto sheet = std::dynamic_pointer_cast<QSheetData>(asset);
    if (!sheet) return false;
    return Register(sheet, configPath);
}

bool QSheetRegistry::OnAssetPreUnLoaded(const std::shared_ptr<platform::Object>& asset, std::string_view) {
    auto sheet = std::dynamic_pointer_cast<QSheetData>(asset);
    if (!sheet) return false;
    return Remove(sheet);
}

// Works in two phases, checks and then storing. The class is the sheet's run-time class,
// identified by the address of its type object, so a derived sheet class gets an entry of its own.
bool QSheetRegistry::Register(const std::shared_ptr<QSheetData>& sheet, std::string_view configPath) {
    if (!sheet) return false;
    State& s = Registry();
    platform::Type type = &sheet->Type();
    const std::string& name = sheet->Name();
    Entry* entry = FindEntry(type);
    // Everything is checked before anything is stored, so a refused sheet leaves no trace and the name map
    // and the list always hold the same sheets.
    if (entry && entry->names.count(name)) {
        platform::Log::Error("数据表注册失败: " + type->FullName() + " 类型已有名为 " + name +
                             " 的数据表,后加载的同名数据表未注册" + Where(configPath));
        return false;
    }
    // The row class is taken from the first row. An empty sheet gives null here, so it skips the
    // ownership check and leaves the pairing to a later sheet that has rows.
    auto first = sheet->GetRowByIndex(0, false);
    platform::Type rowType = first ? &first->Type() : nullptr;
    bool rowTypeKnown = false;
    if (rowType) {
        for (const auto& [row, owner] : s.rowTypes) {
            if (row != rowType) continue;
            // A second sheet of the same class passes, since the pairing already names that class;
            // it must not be added or counted as a change again.
            if (owner != type) {
                platform::Log::Error("数据表注册失败: 数据行类型 " + rowType->FullName() +
                                     " 已属于数据表类型 " + owner->FullName() + ",数据表类型 " +
                                     type->FullName() + " 的数据表 " + name +
                                     " 未注册(每个数据行类型只能属于一个数据表类型)" + Where(configPath));
                return false;
            }
            rowTypeKnown = true;
            break;
        }
    }
    if (!entry) {
        auto made = std::make_unique<Entry>();
        made->type = type;
        entry = made.get();
        s.types.push_back(std::move(made));
        s.byType.emplace(type, entry);
    }
    entry->names.emplace(name, sheet);
    entry->list.push_back(sheet);
    // The version moves only for a new pairing. Another sheet of a known class needs no bump,
    // because caches hold the entry and read its list afresh on each lookup.
    if (rowType && !rowTypeKnown) {
        s.rowTypes.emplace_back(rowType, type);
        ++s.version;
    }
    return true;
}

bool QSheetRegistry::Remove(const std::shared_ptr<QSheetData>& sheet) {
    if (!sheet) return false;
    Entry* entry = FindEntry(&sheet->Type());
    if (!entry) return false;
    bool removed = false;
    // Only this very sheet's name entry: a refused duplicate of the same name must not take the
    // registered one with it.
    auto named = entry->names.find(sheet->Name());
    // Falls back to a search by pointer when the sheet's present name leads nowhere or to a
    // different sheet. For a refused duplicate the search finds nothing either, so the result is
    // false.
    if (named == entry->names.end() || named->second != sheet) {
        named = std::find_if(entry->names.begin(), entry->names.end(),
                             [&](const auto& pair) { return pair.second == sheet; });
    }
    if (named != entry->names.end()) {
        entry->names.erase(named);
        removed = true;
    }
    auto listed = std::find(entry->list.begin(), entry->list.end(), sheet);
    if (listed != entry->list.end()) {
        entry->list.erase(listed);
        removed = true;
    }
    return removed;
}

// An entry for the exact class decides the lookup, even when its list is empty or lacks the name.
// Derived classes are tried only when there is no such entry, and the first one registered settles
// it. An unknown name is logged only in the exact case.
std::shared_ptr<QSheetData> QSheetRegistry::GetSheet(platform::Type sheetType, std::string_view sheetName) {
    if (!sheetType) return nullptr;
    State& s = Registry();
    if (sheetName.empty()) {
        if (Entry* exact = FindEntry(sheetType)) return exact->list.empty() ? nullptr : exact->list.front();
        for (const auto& e : s.types) {
            if (e->type->IsSubclassOf(*sheetType)) return e->list.empty() ? nullptr : e->list.front();
        }
        return nullptr;
    }
    if (Entry* exact = FindEntry(sheetType)) {
        auto it = exact->names.find(sheetName);
        if (it != exact->names.end()) return it->second;
        platform::Log::Error("无法获取 " + sheetType->FullName() + " 类型的数据表 " + std::string(sheetName));
        return nullptr;
    }
    for (const auto& e : s.types) {
        if (!e->type->IsSubclassOf(*sheetType)) continue;
        auto it = e->names.find(sheetName);
        return it == e->names.end() ? nullptr : it->second;
    }
    return nullptr;
}

std::shared_ptr<const QRowData> QSheetRegistry::FindRow(const platform::TypeInfo& rowType,
                                                        RowTypeCache& cache, int keyOrIndex, bool byIndex,
                                                        std::string_view sheetName, bool tryGet) {
    State& s = Registry();
    // A new cache has version 0 and the state starts at 1, so the first call always resolves.
    // Example: a miss cached at version 1 stays a miss until a sheet with a new row class makes it
    // 2, and then the pairs are searched again.
    if (cache.version != s.version) {
        cache.entry = nullptr;
        cache.sheetType = nullptr;
        for (const auto& [row, owner] : s.rowTypes) {
            // Lets a row base find the sheet class of a row class derived from it; with several
            // candidates, the pairing recorded first wins.
            if (row->Is(rowType)) {
                cache.sheetType = owner;
                cache.entry = FindEntry(owner);
                break;
            }
        }
        cache.version = s.version;
    }
    if (!cache.sheetType) return nullptr;
    std::shared_ptr<QSheetData> named;
    const QSheetData* sheet = nullptr;
    if (sheetName.empty() && cache.entry) {
        // The row class's sheet class always has its own entry: one list access.
        sheet = cache.entry->list.empty() ? nullptr : cache.entry->list.front().get();
    } else {
        named = GetSheet(cache.sheetType, sheetName);
        sheet = named.get();
    }
    if (!sheet) return nullptr;
    // Key lookups pass false whatever `tryGet` says, so that flag affects index lookups only.
    return byIndex ? sheet->GetRowByIndex(keyOrIndex, tryGet) : sheet->GetRow(keyOrIndex, false);
}

void QSheetRegistry::ReportMissingSheet(const platform::TypeInfo& type) {
    if (QSheetData::LogEnabled()) platform::Log::Error("无法获取数据表 " + type.FullName());
}

void QSheetRegistry::ReportMissingRow(const platform::TypeInfo& type, const char* what, int value,
                                      std::string_view sheetName) {
    if (!QSheetData::LogEnabled()) return;
    std::string text = "无法获取数据行,type=" + type.FullName() + "," + what + "=" + std::to_string(value);
    if (!sheetName.empty()) text += ",sheet name=" + std::string(sheetName);
    platform::Log::Error(text);
}

// Lowers ASCII letters only, independent of the locale: "English" becomes "english".
std::string QSheetRegistry::LanguageColumnName(platform::SystemLanguage language) {
    std::string name = platform::SystemLanguageName(language);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string QSheetRegistry::LanguageText(int key, platform::SystemLanguage language) {
    auto row = RowData<TextRowBase>(key);
    if (!row) return {};
    std::string column = LanguageColumnName(language);
    // Null means the row class has no such column. A column with empty text is a valid result and
    // returns "" without an error.
    const std::string* text = row->TextColumn(column);
    if (!text) {
        platform::Log::Error("Text表不包含 " + column + " 语言!");
        return {};
    }
    return *text;
}

bool QSheetRegistry::TextSheetLacksLanguage(platform::SystemLanguage language) {
    // Asks quietly, as having no text row yet is an expected state here and gives false.
    auto first = GetRowByIndex<TextRowBase>(0, {}, true);
    return first && !first->HasTextColumn(LanguageColumnName(language));
}

// Returns a copy that shares ownership, so callers may register or remove sheets while walking it.
std::vector<std::shared_ptr<QSheetData>> QSheetRegistry::AllSheets() {
    std::vector<std::shared_ptr<QSheetData>> out;
    for (const auto& e : Registry().types) out.insert(out.end(), e->list.begin(), e->list.end());
    return out;
}

void QSheetRegistry::Clear() {
    State& s = Registry();
    s.types.clear();
    s.byType.clear();
    s.rowTypes.clear();
    // Caches still hold pointers to the entries just destroyed; the new version makes FindRow drop
    // them before reading them. The counter must therefore never be reset.
    ++s.version;
}

}  // namespace qelto
