/*
 * Tests the preference stores, mainly the SQLite one, by closing and reopening real database files
 * in a temporary folder. Set and delete calls change what the same store reads at once, but reach
 * the file only through Save, which commits all pending changes or none. Opening is where damage
 * is handled: a broken file is moved aside under a new name and an empty database takes its place.
 * If no database can be opened at all, the store works from memory and Save reports failure.
 */
#include "platform/io/Prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "tests/support/TestFiles.h"

namespace platform {
namespace {

// Holds the folder and the captured log of one test. Stores are opened by the tests themselves,
// because when a store is opened or destroyed is often what is being tested.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        Log::AddSink(log_);
    }
    void TearDown() override { Log::RemoveSink(log_); }

    std::string DbPath() const { return SqlitePreferencesStore::PathIn(dir_.path().string()); }
    // Each call makes a separate store on the same file, so a second one sees only what the first
    // has committed.
    std::unique_ptr<SqlitePreferencesStore> Open() {
        return std::make_unique<SqlitePreferencesStore>(DbPath());
    }

    // Runs SQL on the database file through a connection of its own.
    void Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        // Copied before sqlite3_free releases it. The connection is closed before the assertion as
        // well, since a failing ASSERT returns at once and would leave it open.
        std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    testing_support::TempDir dir_;
    std::shared_ptr<CaptureLogSink> log_ = std::make_shared<CaptureLogSink>();
};

TEST_F(PrefsTest, ValuesBecomeDurableOnlyWhenSaved) {
    {
        auto store = Open();
        ASSERT_TRUE(store->IsOpen());
        store->SetString("saved", "yes");
        store->SetInt("count", 41);
        store->SetFloat("volume", 0.25f);
        ASSERT_TRUE(store->Save());
        // From here on nothing is saved. The block ends with a new key, a changed one and a
        // deleted one pending, and destroying the store must discard all three.
        store->SetString("unsaved", "lost");
        store->SetInt("count", 99);
        store->DeleteKey("volume");
        // Pending changes are what readers see.
        EXPECT_EQ(store->GetString("unsaved"), "lost");
        EXPECT_EQ(store->GetInt("count"), 99);
        EXPECT_FALSE(store->HasKey("volume"));
    }
    auto reopened = Open();
    EXPECT_EQ(reopened->GetString("saved"), "yes");
    // 41 is the saved value; 99 was pending when the store was destroyed.
    EXPECT_EQ(reopened->GetInt("count"), 41);
    EXPECT_FLOAT_EQ(reopened->GetFloat("volume"), 0.25f);
    EXPECT_FALSE(reopened->HasKey("unsaved"));
}

TEST_F(PrefsTest, SaveReachesTheFileWhileTheStoreStaysOpen) {
    auto writer = Open();
    writer->SetString("k", "v1");
    ASSERT_TRUE(writer->Save());
    auto reader = Open();  // a second connection: proves the commit is on disk, not only at close
    EXPECT_EQ(reader->GetString("k"), "v1");
    // Visible to the writer alone until it saves, so the store opened next still finds v1.
    writer->SetString("k", "v2");
    auto beforeSave = Open();
    EXPECT_EQ(beforeSave->GetString("k"), "v1");
}

TEST_F(PrefsTest, DeleteAllThenSetCommitsOnlyTheNewKeys) {
    {
        auto store = Open();
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        ASSERT_TRUE(store->Save());
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
        // Set after DeleteAll but before Save. The commit must clear the old rows first and then
        // write this key; the other order would lose it.
        store->SetInt("c", 3);
        ASSERT_TRUE(store->Save());
    }
    auto reopened = Open();
    EXPECT_FALSE(reopened->HasKey("a"));
    EXPECT_FALSE(reopened->HasKey("b"));
    EXPECT_EQ(reopened->GetInt("c"), 3);
}

TEST_F(PrefsTest, AFailedSaveCommitsNothingAndKeepsTheChangesPending) {
    {
        auto store = Open();
        store->SetString("a", "old");
        // This save also leaves the prefs table in the file, which the trigger below needs.
        ASSERT_TRUE(store->Save());
    }
    // A write that fails in the middle of the commit ("b" and "c" come before "poison" in key order).
    Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto store = Open();
    // An existing key is changed along with the new ones, so the failed save must restore the old
    // row of "a" as well as drop "b" and "c".
    store->SetString("a", "new");
    store->SetString("b", "1");
    store->SetString("c", "2");
    store->SetString("poison", "x");
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(log_->Contains(LogLevel::Error, "preferences not saved"));
    // The changes stay pending, so the later Save can write them all without their being set
    // again.
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetString("a"), "new");
    {
        auto other = Open();
        EXPECT_EQ(other->GetString("a"), "old");
        EXPECT_FALSE(other->HasKey("b"));
        EXPECT_FALSE(other->HasKey("c"));
    }
    // Removes the cause of the failure. The block above has already closed the extra store, so it
    // cannot hold a lock on the file.
    Exec("DROP TRIGGER refuse");
    EXPECT_TRUE(store->Save());
    auto other = Open();
    EXPECT_EQ(other->GetString("a"), "new");
    EXPECT_EQ(other->GetString("b"), "1");
    EXPECT_EQ(other->GetString("poison"), "x");
}

TEST_F(PrefsTest, ATypeIsKeptPerKeyAndOtherTypesReadAsTheDefault) {
    {
        auto store = Open();
        store->SetInt("i", 7);
        store->SetFloat("f", 1.5f);
        // Text that looks like a number stays text: GetInt on "s" gives the default, not 12.
        store->SetString("s", "12");
        // Six bytes: a NUL between two letters, then one three-byte UTF-8 character. Storing it as
        // a C string would cut it to "a".
        store->SetString("bytes", std::string("a\0b\xE4\xB8\xAD", 6));
        store->SetInt("min", INT32_MIN);
        ASSERT_TRUE(store->Save());
    }
    // Read through a new store, so the types must come back from the file and not from memory.
    auto store = Open();
    struct Case {
        const char* key;
        std::string asString;
        int asInt;
        float asFloat;
    } cases[] = {
        {"i", "dflt", 7, -1.0f},
        {"f", "dflt", -1, 1.5f},
        {"s", "12", -1, -1.0f},
        {"missing", "dflt", -1, -1.0f},
    };
    // The defaults differ from the stored values, so a conversion would show: "i" read as a float
    // must give -1, not 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->GetString(c.key, "dflt"), c.asString);
        EXPECT_EQ(store->GetInt(c.key, -1), c.asInt);
        EXPECT_FLOAT_EQ(store->GetFloat(c.key, -1.0f), c.asFloat);
    }
    EXPECT_EQ(store->GetString("bytes"), std::string("a\0b\xE4\xB8\xAD", 6));
    EXPECT_EQ(store->GetInt("min"), INT32_MIN);
    // Setting another type replaces the old one.
    store->SetString("i", "now text");
    EXPECT_EQ(store->GetInt("i", -1), -1);
    EXPECT_EQ(store->GetString("i"), "now text");
}

TEST_F(PrefsTest, ADamagedFileIsMovedAsideAndReplacedByAWorkingStore) {
    struct Case {
        const char* name;
        bool garbage;  // whole file garbage, else a valid file with its table page destroyed
    } cases[] = {{"not a database", true}, {"destroyed table page", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. A remaining .corrupt file would push the next
        // damaged one to another name, and an old log entry could satisfy the check for "is
        // damaged".
        DeleteFile(DbPath());
        DeleteFile(DbPath() + ".corrupt");
        log_->Clear();
        std::string damaged;
        if (c.garbage) {
            for (int i = 0; i < 200; ++i) damaged += "this is not a database ";
        } else {
            {
                // The block closes the store before the file is read back and overwritten.
                auto store = Open();
                store->SetString("k", std::string(100, 'v'));
                ASSERT_TRUE(store->Save());
            }
            damaged = ReadFile(DbPath()).value_or("");
            ASSERT_GE(damaged.size(), 8192u);
            // SQLite numbers pages from 1, so with pages of 4096 bytes page 2 covers offsets 4096
            // to 8191. Page 1 with the header and schema stays intact, and the file still looks
            // like a database until the table is read.
            std::fill(damaged.begin() + 4096, damaged.begin() + 8192, '\xAA');  // page 2: the table
        }
        ASSERT_TRUE(WriteFile(DbPath(), damaged));
        {
            auto store = Open();
            EXPECT_TRUE(store->IsOpen());
            EXPECT_TRUE(log_->Contains(LogLevel::Error, "is damaged"));
            EXPECT_FALSE(store->HasKey("k"));
            store->SetString("after", "works");
            EXPECT_TRUE(store->Save());
        }
        // The file set aside must match the damaged one byte for byte, so that whatever it still
        // holds can be recovered.
        EXPECT_EQ(ReadFile(DbPath() + ".corrupt").value_or(""), damaged);
        auto reopened = Open();
        EXPECT_EQ(reopened->GetString("after"), "works");
    }
}

TEST_F(PrefsTest, ASecondDamagedFileDoesNotOverwriteTheFirstOneKeptAside) {
    ASSERT_TRUE(WriteFile(DbPath(), std::string(5000, 'A')));
    // The returned store is destroyed at the end of the statement; opening alone is enough to move
    // the file aside. The next write then replaces the new database with a second damaged file.
    Open();
    ASSERT_TRUE(WriteFile(DbPath(), std::string(5000, 'B')));
    Open();
    EXPECT_EQ(ReadFile(DbPath() + ".corrupt").value_or(""), std::string(5000, 'A'));
    // The second file gets a number after the suffix because .corrupt is already taken.
    EXPECT_EQ(ReadFile(DbPath() + ".corrupt1").value_or(""), std::string(5000, 'B'));
}

TEST_F(PrefsTest, AFolderThatCannotHoldTheDatabaseGivesAMemoryStoreWhoseSaveFails) {
    // The database path is an existing folder: no file can be opened there, and nothing is moved aside.
    ASSERT_TRUE(CreateDirectories(DbPath()));
    SqlitePreferencesStore store(DbPath());
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(log_->Contains(LogLevel::Error, "cannot open the preferences database"));
    // Values still work for as long as the store lives, so a caller can carry on without a
    // database, but Save must not claim they were kept.
    store.SetInt("k", 1);
    EXPECT_EQ(store.GetInt("k"), 1);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(DirectoryExists(DbPath()));
    EXPECT_FALSE(FileExists(DbPath() + ".corrupt"));
}

TEST(MemoryPrefsTest, SaveClearsPendingChanges) {
    MemoryPreferencesStore store;
    EXPECT_FALSE(store.HasPendingChanges());
    store.SetInt("a", 1);
    store.DeleteKey("missing");  // deleting nothing is no change
    EXPECT_TRUE(store.HasPendingChanges());
    // With no file behind it, this store has nothing that can fail to be written, so Save succeeds
    // and the values stay. The SQLite store's memory fallback returns false instead, since there
    // durability was expected.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(store.GetInt("a"), 1);
}

}  // namespace
}  // namespace platform
