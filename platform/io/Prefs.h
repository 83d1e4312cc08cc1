#pragma once
// The preferences store: string, int and float values by key. Writes stay pending in memory until Save(),
// which commits all of them at once; reads always see the pending state.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace platform {

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    // A key that holds a value of another type reads as the default.
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;

    // Setting a key replaces its value and its type.
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;

    // Commits every pending change in one step; false (logged) when that failed, and the changes stay
    // pending for the next Save().
    virtual bool Save() = 0;
};

// Keeps everything in memory; Save() only clears the pending list. The base of the SQLite store and a
// stand-in for tests.
class MemoryPreferencesStore : public PreferencesStore {
public:
    using Value = std::variant<std::string, int, float>;

    bool HasKey(std::string_view key) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override;

    // True while some change has not been committed.
    bool HasPendingChanges() const { return clearAll_ || !pending_.empty(); }

protected:
    using ValueMap = std::map<std::string, Value, std::less<>>;
    // A pending change per key: the new value, or nullopt for a deletion.
    using PendingMap = std::map<std::string, std::optional<Value>, std::less<>>;

    // Writes the pending changes to the backing storage: first a wipe when clearAll, then each change.
    virtual bool Commit(bool clearAll, const PendingMap& changes);
    // Replaces the committed state (used when loading).
    void Reset(ValueMap values);

private:
    void Set(std::string_view key, Value value);

    ValueMap values_;  // the state readers see, pending changes included
    PendingMap pending_;
    bool clearAll_ = false;
};

// One SQLite database file (WAL journal) with the table
//   prefs(key TEXT PRIMARY KEY, type INTEGER, value)   type 0 string, 1 int, 2 float.
// The whole table is read when the store opens. A file that cannot be opened or read as such a database is
// moved aside (to the first free name of path + ".corrupt", ".corrupt1", ...), the rows still readable are
// kept, and a fresh database replaces it. When no database can be created at all the store keeps working in
// memory and every Save() fails.
class SqlitePreferencesStore : public MemoryPreferencesStore {
public:
    static constexpr const char* kFileName = "preferences.sqlite";

    explicit SqlitePreferencesStore(std::string databasePath);
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    // The database file used for a persistent-data folder.
    static std::string PathIn(std::string_view persistentDataFolder);

    const std::string& Path() const { return path_; }
    // False when the store runs without a database (every Save() fails).
    bool IsOpen() const { return db_ != nullptr; }

protected:
    bool Commit(bool clearAll, const PendingMap& changes) override;

private:
    bool OpenDatabase(ValueMap& rows, std::string& error);
    void Close();
    void MoveAside();

    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace platform
