#pragma once
// The sheet registry: every loaded sheet by its class and asset name, the sheets of each class in
// registration order, and for each row class the sheet class that holds it. The maps are static: they are
// shared by the whole program and survive a restart of the framework together with the loaded sheet bundles.
//
// The load module hands sheets over: OnAssetLoaded when a data-sheet bundle's main asset has loaded (the
// asset is the sheet, its name the sheet name), OnAssetPreUnLoaded before that asset is unloaded. Everything
// runs on the main thread.
//
// Lookups never throw and give null on a miss. The empty sheet name means the first registered sheet of the
// class (or, when the class itself has none registered, of the first registered class derived from it).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/QRowData.h"
#include "framework/data/QSheetData.h"
#include "platform/device/Device.h"

namespace qelto {

class QSheetRegistry {
public:
    // --- hand-over from the load module ---
    // A loaded asset: when it is a sheet, registers it. True when it was a sheet and is now registered.
    // `configPath` (the bundle asset path) only makes the error messages easier to trace.
    static bool OnAssetLoaded(const std::shared_ptr<platform::Object>& asset,
                              std::string_view configPath = {});
    // An asset about to be unloaded: when it is a registered sheet, removes it. True when something was
    // removed.
    static bool OnAssetPreUnLoaded(const std::shared_ptr<platform::Object>& asset,
                                   std::string_view configPath = {});

    // Registers a sheet under its class and its name. Refused with an error, and nothing registered, when the
    // class already has a sheet of that name, or when the sheet's row class is already held by another sheet
    // class. An empty sheet registers by name and in its class's list but records no row class.
    static bool Register(const std::shared_ptr<QSheetData>& sheet, std::string_view configPath = {});
    // Removes exactly this sheet: its name entry only when the name still maps to it, and it from its list.
    // The class's (possibly empty) entries and the row-class entry stay.
    static bool Remove(const std::shared_ptr<QSheetData>& sheet);

    // --- the load module's lookups ---
    static std::shared_ptr<QSheetData> GetSheet(platform::Type sheetType, std::string_view sheetName);
    template <class T>
    static std::shared_ptr<T> GetSheet(std::string_view sheetName = {}) {
        return As<T>(GetSheet(&T::StaticType(), sheetName));
    }
    // T is a row class or a row base (GetRow<TextRowBase> reads the text sheet). A missing key logs the
    // sheet's warning when logging is on, key 0 included.
    template <class T>
    static std::shared_ptr<const T> GetRow(int key, std::string_view sheetName = {}) {
        static RowTypeCache cache;
        return AsRow<T>(FindRow(T::StaticType(), cache, key, false, sheetName, false));
    }
    // `tryGet` silences the sheet's index warning as well (the facade passes its own flag through).
    template <class T>
    static std::shared_ptr<const T> GetRowByIndex(int index, std::string_view sheetName = {},
                                                  bool tryGet = false) {
        static RowTypeCache cache;
        return AsRow<T>(FindRow(T::StaticType(), cache, index, true, sheetName, tryGet));
    }

    // --- the facade's forms (Q.SheetData, Q.RowData, Q.RowDataByIndex forward here): the same lookups with
    // the facade's own error when nothing is found and logging is on ---
    template <class T>
    static std::shared_ptr<T> SheetData(std::string_view xlsxName = {}) {
        auto sheet = GetSheet<T>(xlsxName);
        if (!sheet) ReportMissingSheet(T::StaticType());
        return sheet;
    }
    template <class T>
    static std::shared_ptr<const T> RowData(int key, std::string_view xlsxName = {}) {
        auto row = GetRow<T>(key, xlsxName);
        if (!row) ReportMissingRow(T::StaticType(), "key", key, xlsxName);
        return row;
    }
    template <class T>
    static std::shared_ptr<const T> RowDataByIndex(int index, std::string_view xlsxName = {},
                                                   bool tryGet = false) {
        auto row = GetRowByIndex<T>(index, xlsxName, tryGet);
        if (!row && !tryGet) ReportMissingRow(T::StaticType(), "index", index, xlsxName);
        return row;
    }

    // --- language text ---
    // The text of a key in a language's column of the text sheet (the first sheet holding a TextRowBase row
    // class). A missing row gives "" after RowData's error (logging on); a language without a column gives ""
    // with the error "Text表不包含 <language> 语言!" every time.
    static std::string LanguageText(int key, platform::SystemLanguage language);
    // The column name of a language: its name in lower case ("chinese", "english").
    static std::string LanguageColumnName(platform::SystemLanguage language);
    // Makes QTools::GetLanguageText read the text sheet through RowData / RowDataByIndex of TextRowBase. Done
    // once at start-up; tests that replace QTools' source call it to put the sheet back.
    static void InstallTextSource();
    // True when a text sheet is loaded and its row class has no column for the language (launch completion
    // then falls back to English); false when it has one or when there is no text row at all.
    static bool TextSheetLacksLanguage(platform::SystemLanguage language);

    // --- inspection (diagnostics, tests) ---
    // Every registered sheet: classes in registration order, each class's sheets in registration order.
    static std::vector<std::shared_ptr<QSheetData>> AllSheets();
    // Drops every registration. For tests and tools; the game never calls it.
    static void Clear();

    // One sheet class's registrations (opaque outside the registry).
    struct SheetTypeEntry;

private:
    // Per row type T: the sheet class entry resolved for it, valid while the row-class map is unchanged.
    struct RowTypeCache {
        std::uint64_t version = 0;
        const SheetTypeEntry* entry = nullptr;
        platform::Type sheetType = nullptr;
    };

    static std::shared_ptr<const QRowData> FindRow(const platform::TypeInfo& rowType, RowTypeCache& cache,
                                                   int keyOrIndex, bool byIndex, std::string_view sheetName,
                                                   bool tryGet);
    static void ReportMissingSheet(const platform::TypeInfo& type);
    static void ReportMissingRow(const platform::TypeInfo& type, const char* what, int value,
                                 std::string_view sheetName);

    template <class T>
    static std::shared_ptr<T> As(std::shared_ptr<QSheetData> sheet) {
        if (!sheet || !sheet->Type().Is(T::StaticType())) return nullptr;
        return std::static_pointer_cast<T>(std::move(sheet));
    }
    template <class T>
    static std::shared_ptr<const T> AsRow(std::shared_ptr<const QRowData> row) {
        if (!row || !row->Type().Is(T::StaticType())) return nullptr;
        return std::static_pointer_cast<const T>(std::move(row));
    }
};

}  // namespace qelto
