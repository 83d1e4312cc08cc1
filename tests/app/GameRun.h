#pragma once
// The built game run from the tests: the command line of a headless run over a data folder, at a fixed
// clock, writing the bridge's calls to `bridgeLog` (callers append their own options); and the save document
// that runs leave in the data folder's preferences.
#include <optional>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "platform/io/JsonText.h"
#include "platform/io/Prefs.h"

namespace archery::apptest {

inline std::vector<std::string> GameRunArgv(const std::string& dataDir, const std::string& bridgeLog,
                                            const char* frames) {
    return {ARCHERY_BINARY_DIR "/app/archery",
            "--headless",
            "--frames",
            frames,
            "--data-dir",
            dataDir,
            "--bridge-log",
            bridgeLog,
            "--clock",
            "2026-03-02 09:00:00"};
}

inline std::string SaveKey() {
    return qelto::PrefsKey(qelto::EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2);
}

// The saved document; none when the data folder has none or it is not a JSON object.
inline std::optional<platform::Json> ReadSave(const std::string& dataDir) {
    platform::SqlitePreferencesStore prefs(platform::SqlitePreferencesStore::PathIn(dataDir));
    auto document = platform::ParseJson(prefs.GetString(SaveKey()));
    if (!document || !document->is_object()) return std::nullopt;
    return *document;
}

// Stores the document as the save the next run reads; false when the store cannot save.
inline bool WriteSave(const std::string& dataDir, const platform::Json& document) {
    platform::SqlitePreferencesStore prefs(platform::SqlitePreferencesStore::PathIn(dataDir));
    prefs.SetString(SaveKey(), platform::DumpJson(document));
    return prefs.Save();
}

// The record of `key` in a saved collection; null when it has none.
inline platform::Json SavedRecord(const platform::Json& dict, int key) {
    if (!dict.is_object() || !dict.contains("_dataList")) return platform::Json();
    for (const auto& r : dict["_dataList"])
        if (r.value("_key", 0) == key) return r;
    return platform::Json();
}

}  // namespace archery::apptest
