/*
 * Keeps preferences in memory and writes their changes to an SQLite file on request. Getters read
 * values_ alone; setters and deletions change values_ at once and note the change in pending_,
 * which Save() passes to the virtual Commit(). The SQLite store loads the whole table in its
 * constructor and overrides Commit() to write the batch in one transaction. A damaged file is
 * moved aside and replaced by a new one with the rows that could be read, while a file that cannot
 * be opened leaves the store running in memory.
 */
#include "platform/io/Prefs.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace platform {

// ---- MemoryPreferencesStore ----

bool MemoryPreferencesStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::string MemoryPreferencesStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Types are not converted: a key stored as the int 5 gives the default here, just as a
        // missing key does.
        if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    }
    return std::string(defaultValue);
}

int MemoryPreferencesStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (auto* i = std::get_if<int>(&it->second)) return *i;
    }
    return defaultValue;
}

float MemoryPreferencesStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (auto* f = std::get_if<float>(&it->second)) return *f;
    }
    return defaultValue;
}

void MemoryPreferencesStore::Set(std::string_view key, Value value) {
    // Copied here and moved in the next line; the other order would store an emptied value.
    values_.insert_or_assign(std::string(key), value);
    pending_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryPreferencesStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}
void MemoryPreferencesStore::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void MemoryPreferencesStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

void MemoryPreferencesStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Nothing is recorded for a key that is not loaded, and a deletion already pending for it
    // stands.
    if (it == values_.end()) return;
    values_.erase(it);
    // An empty optional marks a deletion and replaces any unsaved value of the key.
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

void MemoryPreferencesStore::DeleteAll() {
    values_.clear();
    // Earlier changes no longer matter once everything goes. Later ones are applied after the
    // clear: DeleteAll() and then SetInt("b", 2) leaves just "b".
    pending_.clear();
    clearAll_ = true;
}

bool MemoryPreferencesStore::Save() {
    if (!HasPendingChanges()) return true;
    // On failure pending_ and clearAll_ stay as they are, so the next Save() tries the same
    // changes again.
    if (!Commit(clearAll_, pending_)) return false;
    pending_.clear();
    clearAll_ = false;
    return true;
}

// There is nowhere to write, and reporting success lets Save() drop the pending changes.
bool MemoryPreferencesStore::Commit(bool, const PendingMap&) {
    return true;
}

// The given values are taken as already stored, so nothing is left pending.
void MemoryPreferencesStore::Reset(ValueMap values) {
    values_ = std::move(values);
    pending_.clear();
    clearAll_ = false;
}

// ---- SqlitePreferencesStore ----

namespace {

enum class OpenResult { Ok, Damaged, Unavailable };

// These numbers are stored in the type column; changing one would make existing rows read as
// another type.
enum ValueType { kString = 0, kInt = 1, kFloat = 2 };

// Errors that say the file's content is not a usable preferences database (as opposed to a lock, a missing
// folder or a permission problem, where the file must be left alone).
bool IsContentError(int code) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF is 11, SQLITE_CORRUPT.
    int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
           primary == SQLITE_MISMATCH || primary == SQLITE_FORMAT || primary == SQLITE_SCHEMA;
}

// Owns a prepared statement and finalizes it on every way out of a scope, early returns included.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return code_ == SQLITE_OK; }
    int Code() const { return code_; }
    sqlite3_stmt* Get() { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int code_;
};

std::string DbError(sqlite3* db) {
    // SQLite leaves the handle null only when it could not allocate one.
    return db ? sqlite3_errmsg(db) : "out of memory";
}

}  // namespace

SqlitePreferencesStore::SqlitePreferencesStore(std::string databasePath) : path_(std::move(databasePath)) {
    std::string folder = std::filesystem::path(path_).parent_path().string();
    if (!folder.empty() && !DirectoryExists(folder)) CreateDirectories(folder);

    ValueMap rows;
    std::string error;
    bool ok = OpenDatabase(rows, error);
    if (!ok && db_ == nullptr) {
        // Not the file's fault: keep it untouched and run in memory.
        Log::Error("cannot open the preferences database " + path_ + ": " + error +
                   "; preferences will not be saved in this run");
    } else if (!ok) {
        // The file must be closed before it is renamed. The rows read before the error stay in
        // rows.
        Close();
        std::size_t salvaged = rows.size();
        Log::Error("the preferences database " + path_ + " is damaged (" + error + "); it is replaced by " +
                   (salvaged ? "a new one holding the " + std::to_string(salvaged) + " readable values"
                             : std::string("an empty one")));
        MoveAside();
        // MoveAside() returns nothing, so the file still being there is the sign of failure.
        // Opening it again would only meet the same damage.
        if (FileExists(path_)) {
            Log::Error("cannot move the damaged preferences database " + path_ +
                       " aside; preferences will not be saved in this run");
        } else {
            ValueMap fresh;
            std::string freshError;
            if (!OpenDatabase(fresh, freshError)) {
                Close();
                Log::Error("cannot create the preferences database " + path_ + ": " + freshError +
                           "; preferences will not be saved in this run");
            } else if (!rows.empty()) {
                // Written directly, because Reset() below leaves nothing pending and a later
                // Save() would not write these rows.
                PendingMap changes;
                for (auto& [key, value] : rows) changes.emplace(key, value);
                Commit(false, changes);
            }
        }
    }
    // Reached on every path, so loaded values stay readable even without a database.
    Reset(std::move(rows));
}

// Does not save: changes made since the last successful Save() are lost.
SqlitePreferencesStore::~SqlitePreferencesStore() {
    Close();
}

std::string SqlitePreferencesStore::PathIn(std::string_view persistentDataFolder) {
    return JoinPath(persistentDataFolder, kFileName);
}

void SqlitePreferencesStore::Close() {
    // The v2 call tolerates statements that are still alive, as when OpenDatabase() fails inside a
    // Statement's scope; SQLite frees the connection after the last one is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Opens (creating when needed) and reads every row. On failure the result says whose fault it is: db_ is
// left set when the file opened but its content is unusable, null when it could not be opened at all.
bool SqlitePreferencesStore::OpenDatabase(ValueMap& rows, std::string& error) {
    int code = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed, so the text is read first.
        error = DbError(db_);
        Close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to two seconds for another connection's lock before giving up with a busy error.
    sqlite3_busy_timeout(db_, 2000);

    auto fail = [&](int failCode) {
        error = DbError(db_);
        if (!IsContentError(failCode)) Close();
        return false;
    };
    // Opening does not read the file yet, so a file that is no database at all first shows up
    // here.
    code = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code);
    code =
        sqlite3_exec(db_,
                     "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                     "value)",
                     nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code);

    {
        Statement select(db_, "SELECT key, type, value FROM prefs");
        if (!select.Ok()) return fail(select.Code());
        while ((code = sqlite3_step(select.Get())) == SQLITE_ROW) {
            sqlite3_stmt* s = select.Get();
            const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            // The byte count keeps keys that contain zero bytes whole.
            std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
            int type = sqlite3_column_int(s, 1);
            if (type == kString) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
                rows[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 2)));
            } else if (type == kInt) {
                sqlite3_int64 v = sqlite3_column_int64(s, 2);
                // SQLite integers have 64 bits: 3000000000 would turn into another number in the
                // cast, so the row is skipped and getters return their default.
                if (v < INT_MIN || v > INT_MAX) {
                    Log::Warning("preferences value of key " + LogExcerpt(key) +
                                 " is out of range and is ignored");
                    continue;
                }
                rows[key] = static_cast<int>(v);
            } else if (type == kFloat) {
                rows[key] = static_cast<float>(sqlite3_column_double(s, 2));
            } else {
                Log::Warning("preferences value of key " + LogExcerpt(key) +
                             " has an unknown type and is ignored");
            }
        }
        // The loop ends on errors too. Rows read so far stay in the map, which is what the
        // constructor salvages.
        if (code != SQLITE_DONE) return fail(code);
    }

    // Pages the table scan did not touch can still be damaged.
    {
        Statement check(db_, "PRAGMA quick_check");
        if (!check.Ok()) return fail(check.Code());
        code = sqlite3_step(check.Get());
        if (code != SQLITE_ROW) return fail(code);
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0));
        // A sound database answers with the single row "ok"; otherwise the first row names a
        // problem. Returning without Close() leaves db_ set, which tells the constructor that the
        // content is damaged.
        if (!verdict || std::string_view(verdict) != "ok") {
            error = std::string("integrity check failed: ") + (verdict ? verdict : "no answer");
            return false;
        }
    }
    return true;
}

void SqlitePreferencesStore::MoveAside() {
    std::string aside;
    for (int i = 0; i < 1000; ++i) {
        // Tries ".corrupt", then ".corrupt1" up to ".corrupt999", so earlier damaged copies are
        // not overwritten.
        std::string candidate = path_ + ".corrupt" + (i ? std::to_string(i) : std::string());
        if (!FileExists(candidate)) {
            aside = candidate;
            break;
        }
    }
    if (aside.empty() || std::rename(path_.c_str(), aside.c_str()) != 0) return;
    Log::Error("the damaged preferences database was kept as " + aside);
    // The journal belongs to the damaged file; the new database must not replay it.
    std::string wal = path_ + "-wal";
    // The journal moves along under the matching name, so it still belongs to the kept copy; if
    // that fails it is deleted.
    if (FileExists(wal) && std::rename(wal.c_str(), (aside + "-wal").c_str()) != 0) DeleteFile(wal);
    DeleteFile(path_ + "-shm");
}

bool SqlitePreferencesStore::Commit(bool clearAll, const PendingMap& changes) {
    if (!db_) {
        Log::Error("preferences not saved: no database is open (" + path_ + ")");
        return false;
    }
    auto fail = [&](const char* what) {
        // The message is read before the rollback, which would replace it.
        Log::Error(std::string("preferences not saved: ") + what + ": " + DbError(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock now, so waiting for another writer happens before any change.
    // On failure no transaction is open and there is nothing to roll back.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::Error("preferences not saved: cannot begin a transaction: " + DbError(db_));
        return false;
    }
    // Must come before the changes below, or it would delete the rows they write.
    if (clearAll && sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("cannot delete all keys");
    }
    Statement upsert(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)");
    Statement erase(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert.Ok() || !erase.Ok()) return fail("cannot prepare");
    for (const auto& [key, change] : changes) {
        sqlite3_stmt* s = change ? upsert.Get() : erase.Get();
        // A statement that has been stepped must be reset before it takes new bindings.
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (change) {
            if (auto* text = std::get_if<std::string>(&*change)) {
                sqlite3_bind_int(s, 2, kString);
                sqlite3_bind_text(s, 3, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
            } else if (auto* i = std::get_if<int>(&*change)) {
                sqlite3_bind_int(s, 2, kInt);
                sqlite3_bind_int(s, 3, *i);
            } else {
                sqlite3_bind_int(s, 2, kFloat);
                // A double holds every float exactly, so the cast back on loading gives the same
                // value.
                sqlite3_bind_double(s, 3, static_cast<double>(std::get<float>(*change)));
            }
        }
        // One failed row undoes the whole batch, the clear included, so the table never holds half
        // a save.
        if (sqlite3_step(s) != SQLITE_DONE) return fail(("cannot write key " + key).c_str());
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot commit");
    return true;
}

}  // namespace platform
