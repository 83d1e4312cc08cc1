/*
 * Exercises the file helpers, mostly against a real temporary folder; the name check and the path
 * join work on strings alone. A failing helper answers with false, an empty optional or an empty
 * list, and the last two tests tie that answer to the log through a CaptureLogSink added before
 * the failing calls. Disk tests get a TempDir of their own, so exact entry counts and fixed names
 * inside it hold.
 */
#include "platform/io/Files.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "tests/support/TestFiles.h"

namespace platform {
namespace {

// Dots are judged per path segment: "a..b/c" passes because ".." is only part of a name there,
// while "a/.." fails although it does not climb above its start.
TEST(FilesTest, SafeRelativeNames) {
    struct Case {
        // A std::string can carry the NUL of the three-byte case; a C string would end after "a"
        // and test a different name.
        std::string name;
        bool safe;
    } cases[] = {
        {"assets/qbundles/ui/main.prefab", true},
        {"config.ini", true},
        {"a..b/c", true},
        {"弓/箭 1.bin", true},
        {"", false},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"./a", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/", false},
        {"a\\..\\b", false},
        {"C:/windows", false},
        {"c:x", false},
        {std::string("a\0b", 3), false},
        {"a\nb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeRelativeName(c.name), c.safe);
    }
}

// An empty side brings no separator, so "" and "b" do not turn into the absolute path "/b".
TEST(FilesTest, JoinPathUsesOneSeparator) {
    EXPECT_EQ(JoinPath("a", "b"), "a/b");
    EXPECT_EQ(JoinPath("a/", "b"), "a/b");
    EXPECT_EQ(JoinPath("a", "/b"), "a/b");
    EXPECT_EQ(JoinPath("a/", "/b"), "a/b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_EQ(JoinPath("a", ""), "a");
}

TEST(FilesTest, WritesReadsListsAndDeletes) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The length 6 is spelled out to keep the NUL. With CR, LF and 0xFF beside it, text-mode or
    // C-string handling would change the bytes.
    std::string bytes("x\0y\r\n\xFF", 6);
    ASSERT_TRUE(CreateDirectories(dir / "deep/er/still"));
    EXPECT_TRUE(CreateDirectories(dir / "deep"));  // existing is fine
    ASSERT_TRUE(WriteFile(dir / "deep/b.bin", bytes));
    ASSERT_TRUE(WriteFileAtomic(dir / "deep/a.bin", "first"));
    // Writes over the file from the line before, so the atomic write has to replace an existing
    // target as well as create one.
    ASSERT_TRUE(WriteFileAtomic(dir / "deep/a.bin", bytes));
    EXPECT_EQ(ReadFile(dir / "deep/a.bin"), bytes);
    EXPECT_EQ(ReadFile(dir / "deep/b.bin"), bytes);
    EXPECT_TRUE(FileExists(dir / "deep/a.bin"));
    EXPECT_FALSE(FileExists(dir / "deep/er"));
    EXPECT_TRUE(DirectoryExists(dir / "deep/er"));
    EXPECT_FALSE(DirectoryExists(dir / "deep/a.bin"));

    auto entries = ListDirectory(dir / "deep");  // no temporary file left by the atomic writes
    ASSERT_EQ(entries.size(), 3u);
    // The expected order is by name, not by creation: b.bin was written before a.bin.
    EXPECT_EQ(entries[0].name, "a.bin");
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "b.bin");
    EXPECT_EQ(entries[2].name, "er");
    EXPECT_TRUE(entries[2].isDirectory);

    EXPECT_TRUE(DeleteFile(dir / "deep/b.bin"));
    EXPECT_TRUE(DeleteFile(dir / "deep/b.bin"));  // already gone
    EXPECT_FALSE(FileExists(dir / "deep/b.bin"));
    // The folder still holds a.bin and er/still here, so the delete has to be recursive.
    EXPECT_TRUE(DeleteDirectory(dir / "deep"));
    EXPECT_FALSE(DirectoryExists(dir / "deep"));
}

TEST(FilesTest, FailuresAreLoggedAndReported) {
    auto log = std::make_shared<CaptureLogSink>();
    Log::AddSink(log);
    testing_support::TempDir dir;
    EXPECT_FALSE(ReadFile(dir / "missing").has_value());
    EXPECT_FALSE(WriteFile(dir / "no/such/folder/f", "x"));
    EXPECT_FALSE(WriteFileAtomic(dir / "no/such/folder/f", "x"));
    EXPECT_TRUE(ListDirectory(dir / "missing").empty());
    ASSERT_TRUE(WriteFile(dir / "file", "x"));
    // A regular file stands where the parent folder would have to be, so the path cannot be
    // created.
    EXPECT_FALSE(CreateDirectories(dir / "file/sub"));
    Log::RemoveSink(log);
    // One entry per failed call: a read, two writes, a listing and a folder creation. A helper
    // that logged twice or stayed silent would break the count.
    EXPECT_EQ(log->Entries().size(), 5u);
    for (const auto& e : log->Entries()) EXPECT_EQ(e.level, LogLevel::Error) << e.text;
}

// With a place for the reason the failure is handed back instead of logged, and `out` is left alone.
TEST(FilesTest, ReadFileReportsTheReasonInsteadOfLoggingWhenAsked) {
    testing_support::TempDir dir;
    ASSERT_TRUE(CreateDirectories(dir / "folder"));  // opens, but reading fails
    auto log = std::make_shared<CaptureLogSink>();
    Log::AddSink(log);
    for (const std::string& path : {dir / "missing", dir / "folder"}) {
        SCOPED_TRACE(path);
        // Filled beforehand, so a failed read that cleared or partly filled it would show.
        std::string out = "kept", error;
        EXPECT_FALSE(ReadFile(path, out, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out, "kept");
    }
    EXPECT_TRUE(log->Entries().empty());
    std::string out;
    // A null error pointer switches back to logging, which gives the single entry checked below.
    EXPECT_FALSE(ReadFile(dir / "folder", out, nullptr));
    Log::RemoveSink(log);
    ASSERT_EQ(log->Entries().size(), 1u);
    // With start 0, rfind can match only at the front, so a result of 0 means the text begins with
    // this prefix. What follows the colon is not compared.
    EXPECT_EQ(log->Entries()[0].text.rfind("cannot read file " + (dir / "folder") + ": ", 0), 0u);
}

}  // namespace
}  // namespace platform
