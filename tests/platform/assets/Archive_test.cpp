/*
 * Builds small archives in memory with ArchiveWriter, reopens them with Archive::Open, and checks
 * that what was written comes back and that damaged bytes are refused with a reason. Several tests
 * start from SmallArchive, a fixed 60-byte archive whose field positions are spelled out as
 * constants, so a test can overwrite one field and know which check must catch it. Failures are
 * recognised by a fragment of the error text, which ties the tests to the wording used by the
 * reader and writer. One test goes through real files in a temporary directory.
 */
#include "platform/assets/Archive.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "tests/support/EngineFixture.h"

namespace {

using platform::Archive;
using platform::ArchiveWriter;
using platform::AssetKind;

// A failed write is recorded but does not stop the caller: ASSERT_TRUE returns without a value, so
// it cannot be used in a function that returns the bytes.
std::string Build(ArchiveWriter& w) {
    std::string bytes, error;
    EXPECT_TRUE(w.Write(bytes, &error)) << error;
    return bytes;
}

// Main asset "a" (template "xyz"), then "b" (raw "12").
// Layout: 15 bytes of header with the main name, two 20-byte index entries, then 5 data bytes.
std::string SmallArchive() {
    ArchiveWriter w;
    EXPECT_TRUE(w.Add("a", AssetKind::ObjectTemplate, "xyz"));
    EXPECT_TRUE(w.Add("b", AssetKind::Raw, "12"));
    w.SetMainAsset("a");
    return Build(w);
}
// Starts of the two index entries and of the data. With a one-letter name, an entry has its name
// length at +0, the name at +2, the kind at +3, the offset at +4 and the size at +12, 20 bytes in
// all. Changing the names or the number of entries in SmallArchive moves these positions.
constexpr std::size_t kEntry0 = 15, kEntry1 = 35, kData = 55;

// Overwrites eight bytes with v, lowest byte first whatever the host's byte order: v = 3 gives 03
// and then seven zero bytes. The string must already reach at least to at + 8.
void PutU64(std::string& bytes, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(Archive, RoundTripKeepsEntriesInOrderWithKindsAndBytes) {
    // The length is given because the constructor without it would stop at the leading zero byte
    // and leave an empty string.
    std::string binary("\0\x01\xff\0tail", 8);
    ArchiveWriter w;
    ASSERT_TRUE(w.Add("Gaming_Panel", AssetKind::ObjectTemplate, "{\"name\":\"x\"}"));
    ASSERT_TRUE(w.Add("hit", AssetKind::Raw, binary));
    ASSERT_TRUE(w.Add("empty", AssetKind::Text, ""));
    ASSERT_TRUE(w.Add("文字", AssetKind::Sprite, "sprite"));
    w.SetMainAsset("Gaming_Panel");
    std::string error;
    auto archive = Archive::Open(Build(w), &error);
    ASSERT_TRUE(archive) << error;

    ASSERT_EQ(archive->Entries().size(), 4u);
    EXPECT_EQ(archive->MainAssetName(), "Gaming_Panel");
    ASSERT_NE(archive->MainEntry(), nullptr);
    EXPECT_EQ(archive->MainEntry()->kind, AssetKind::ObjectTemplate);
    const char* names[] = {"Gaming_Panel", "hit", "empty", "文字"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(archive->Entries()[i].name, names[i]);
    EXPECT_EQ(archive->Read("hit"), binary);
    EXPECT_EQ(archive->Read("empty"), "");
    EXPECT_EQ(archive->Find("文字")->kind, AssetKind::Sprite);
    // A missing name gives nullopt, which keeps it apart from the entry "empty", whose content is
    // an empty string.
    EXPECT_EQ(archive->Read("missing"), std::nullopt);
}

TEST(Archive, LookupIgnoresLetterCaseButPrefersTheExactName) {
    ArchiveWriter w;
    ASSERT_TRUE(w.Add("AssetBatchInfo", AssetKind::BatchInfo, "info"));
    w.SetMainAsset("assetbatchinfo");  // the bundle's lower-cased file name names the same entry
    auto archive = Archive::Open(Build(w));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Read("assetbatchinfo"), "info");
    EXPECT_EQ(archive->Read("ASSETBATCHINFO"), "info");
    ASSERT_NE(archive->MainEntry(), nullptr);
    // The entry keeps the spelling it was added with, not the one used to look it up.
    EXPECT_EQ(archive->MainEntry()->name, "AssetBatchInfo");
}

TEST(Archive, EqualInputGivesEqualBytes) {
    // Bundle hashes are the MD5 of the file: an unchanged asset must give the very same bytes.
    EXPECT_EQ(SmallArchive(), SmallArchive());
}

TEST(Archive, WriterRefusesBadNamesAndAMissingMainAsset) {
    ArchiveWriter w;
    ASSERT_TRUE(w.Add("Sprite", AssetKind::Sprite, "1"));
    std::string error;
    // Names that differ only in letter case count as duplicates, in line with the lookup that
    // ignores case.
    EXPECT_FALSE(w.Add("sprite", AssetKind::Sprite, "2", &error));
    EXPECT_NE(error.find("duplicate"), std::string::npos) << error;
    EXPECT_FALSE(w.Add("", AssetKind::Raw, ""));
    EXPECT_FALSE(w.Add("tab\there", AssetKind::Raw, ""));
    EXPECT_FALSE(w.Add(std::string(platform::kArchiveMaxNameLength + 1, 'n'), AssetKind::Raw, ""));
    EXPECT_FALSE(w.Add("kind", static_cast<AssetKind>(0), ""));
    // A refused Add leaves nothing behind: only the first entry is counted.
    EXPECT_EQ(w.EntryCount(), 1u);

    // The main name is only checked by Write, so it may be set before or after its entry is added.
    w.SetMainAsset("absent");
    std::string bytes;
    EXPECT_FALSE(w.Write(bytes, &error));
    EXPECT_NE(error.find("absent"), std::string::npos) << error;
}

TEST(Archive, EveryTruncationAndAnyExtraByteFailsCleanly) {
    std::string bytes = SmallArchive();
    ASSERT_TRUE(Archive::Open(bytes));
    // Cuts at 0 to 59 bytes, so the header, both index entries and the data are each broken at
    // every position.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_EQ(Archive::Open(bytes.substr(0, n), &error), nullptr) << "cut at " << n;
        EXPECT_FALSE(error.empty()) << "cut at " << n;
    }
    std::string error;
    EXPECT_EQ(Archive::Open(bytes + "!", &error), nullptr);
    EXPECT_NE(error.find("stray"), std::string::npos) << error;
}

// One way to damage SmallArchive, with a fragment that the resulting error must contain, so that a
// row passes only if the intended check refused it.
struct Corruption {
    const char* what;
    void (*apply)(std::string&);
    const char* errorFragment;
};

// The second entry's data starts at 58 and its 2 bytes end at 60, the end of the file. A size of 3
// would reach 61. A size of all ones would make 58 + size wrap to 57, which a plain comparison of
// the sum would accept. Raising the first size to 4 makes its data end at 59, so the second offset
// of 58 no longer follows on.
const Corruption kCorruptions[] = {
    {"magic", [](std::string& b) { b[0] = 'X'; }, "magic"},
    {"version", [](std::string& b) { b[4] = 2; }, "version"},
    {"flags", [](std::string& b) { b[6] = 1; }, "flags"},
    {"count over the limit", [](std::string& b) { std::memset(&b[8], 0xFF, 4); }, "over the limit"},
    {"count past the bytes", [](std::string& b) { b[8] = 3; }, "does not fit"},
    {"main name length", [](std::string& b) { b[12] = static_cast<char>(0xF0); }, "main asset name"},
    {"main not indexed", [](std::string& b) { b[14] = 'z'; }, "not in the index"},
    {"name length past the end", [](std::string& b) { b[kEntry0] = static_cast<char>(0xFF); }, "cut short"},
    {"control character in a name", [](std::string& b) { b[kEntry0 + 2] = '\n'; }, "invalid name"},
    {"unknown kind", [](std::string& b) { b[kEntry0 + 3] = 99; }, "unknown asset kind"},
    {"offset before the data", [](std::string& b) { PutU64(b, kEntry0 + 4, 0); }, "starts at"},
    {"offset past the end", [](std::string& b) { PutU64(b, kEntry1 + 4, ~0ull); }, "starts at"},
    {"size past the end", [](std::string& b) { PutU64(b, kEntry1 + 12, 3); }, "past the end"},
    {"size wrapping around", [](std::string& b) { PutU64(b, kEntry1 + 12, ~0ull); }, "past the end"},
    {"sizes overlapping", [](std::string& b) { PutU64(b, kEntry0 + 12, 4); }, "starts at"},
    {"duplicate name", [](std::string& b) { b[kEntry1 + 2] = 'A'; }, "duplicate"},
};

class ArchiveCorruption : public ::testing::TestWithParam<Corruption> {};

TEST_P(ArchiveCorruption, FailsWithAReason) {
    std::string bytes = SmallArchive();
    auto good = Archive::Open(bytes);
    ASSERT_TRUE(good);
    ASSERT_EQ(good->Entries()[0].offset, kData);  // the offsets below assume this layout
    ASSERT_EQ(good->Entries()[1].offset, kData + 3);
    GetParam().apply(bytes);
    std::string error;
    EXPECT_EQ(Archive::Open(bytes, &error), nullptr);
    EXPECT_NE(error.find(GetParam().errorFragment), std::string::npos) << error;
}

// Test names may hold only letters, digits and underscores, so "count over the limit" becomes
// "count_over_the_limit". Two rows must not end up with the same name after this. The cast is
// needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Archive, ArchiveCorruption, ::testing::ValuesIn(kCorruptions), [](const auto& info) {
    std::string n = info.param.what;
    for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

TEST(Archive, AnySingleByteChangeOpensConsistentlyOrFails) {
    // Whatever opens must describe only bytes inside the file.
    std::string bytes = SmallArchive();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Added modulo 256, these raise the byte by one, flip its top bit and lower it by one.
        for (int delta : {1, 0x80, 0xFF}) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] + delta);
            auto archive = Archive::Open(changed);
            if (!archive) continue;
            std::uint64_t total = 0;
            for (const auto& e : archive->Entries()) {
                EXPECT_LE(e.offset + e.size, changed.size());
                EXPECT_EQ(archive->Bytes(e).size(), e.size);
                // The sum is checked as well, since entries that share bytes could each fit on
                // their own.
                total += e.size;
            }
            EXPECT_LE(total, changed.size());
        }
    }
}

TEST(Archive, OpensFilesAndNamesTheFileOnFailure) {
    testing_support::TempDir dir;
    std::string good = (dir.path() / "good.bundle").string();
    std::string bad = (dir.path() / "bad.bundle").string();
    testing_support::WriteAll(good, SmallArchive());
    // 30 bytes end inside the first index entry, which spans 15 to 34.
    testing_support::WriteAll(bad, SmallArchive().substr(0, 30));

    std::string error;
    auto archive = Archive::OpenFile(good, &error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->Read("b"), "12");

    EXPECT_EQ(Archive::OpenFile(bad, &error), nullptr);
    EXPECT_NE(error.find("bad.bundle"), std::string::npos) << error;
    EXPECT_EQ(Archive::OpenFile((dir.path() / "none").string(), &error), nullptr);
    EXPECT_NE(error.find("none"), std::string::npos) << error;
}

TEST(AssetKind, NamesParseBack) {
    // Walks all byte values, so a newly added kind is covered without a change here. The counter
    // is an int because an 8-bit one would wrap and never reach 256.
    for (int v = 0; v < 256; ++v) {
        if (!platform::IsKnownAssetKind(static_cast<std::uint8_t>(v))) continue;
        AssetKind kind = static_cast<AssetKind>(v), parsed{};
        ASSERT_TRUE(platform::ParseAssetKind(platform::AssetKindName(kind), parsed)) << v;
        EXPECT_EQ(parsed, kind);
    }
    AssetKind parsed{};
    EXPECT_FALSE(platform::ParseAssetKind("unknown", parsed));
}

}  // namespace
