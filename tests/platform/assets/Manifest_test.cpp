/*
 * Checks a bundle manifest: the list of bundles with their hashes and dependencies, its JSON form
 * and the archive that carries it. Add refuses bad names at once but accepts dependencies not
 * listed yet, so missing bundles and cycles are found later, by Validate or when Decode reads the
 * text. The helpers build one valid manifest and one-bundle JSON documents, from which the tests
 * derive good and broken input. Failures are told apart by fragments of the error text. The last
 * tests cover the version hash and the choice of version code.
 */
#include "platform/assets/Manifest.h"

#include <gtest/gtest.h>

#include "platform/assets/Archive.h"

namespace {

using platform::BundleManifest;
using platform::Hash128;

// Fills the hash with consecutive bytes from the seed, so H(1) is 01, 02, up to 10 in hex.
// Different seeds give different hashes, which lets a test tell which bundle a hash came from.
Hash128 H(std::uint8_t seed) {
    Hash128 h{};
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(seed + i);
    return h;
}

using Deps = std::vector<std::string>;

// a -> b, c; b -> d; c -> d, e: a diamond with a tail.
BundleManifest Diamond() {
    BundleManifest m;
    // "a" names b and c before they are listed. Add accepts that, so bundles can be added in any
    // order, and Validate checks the links once the list is complete.
    EXPECT_TRUE(m.Add("a", H(1), {"b", "c"}));
    EXPECT_TRUE(m.Add("b", H(2), {"d"}));
    EXPECT_TRUE(m.Add("c", H(3), {"d", "e"}));
    EXPECT_TRUE(m.Add("d", H(4), {}));
    EXPECT_TRUE(m.Add("e", H(5), {}));
    EXPECT_TRUE(m.Validate());
    return m;
}

std::string OneBundleJson(const std::string& name, const std::string& deps = "[]",
                          const std::string& hash = "\"00112233445566778899aabbccddeeff\"") {
    // The dependencies and the hash are pasted in as raw JSON, so callers bring their own quotes
    // and can pass a wrong type such as 17. The name goes between quotes, so a backslash in it
    // must already be escaped.
    return R"({"format":"AssetBundleManifest","version":1,"bundles":[{"name":")" + name + R"(","hash":)" +
           hash + R"(,"dependencies":)" + deps + "}]}";
}

TEST(Manifest, AnswersNamesHashesAndDependencies) {
    BundleManifest m = Diamond();
    EXPECT_EQ(m.AllBundleNames(), (Deps{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(m.HashOf("c"), H(3));
    // An unlisted bundle has no hash, but its dependency lists are merely empty. Those cannot tell
    // "not listed" from "no dependencies", so HashOf is the query that can.
    EXPECT_EQ(m.HashOf("z"), std::nullopt);
    EXPECT_EQ(m.DirectDependencies("a"), (Deps{"b", "c"}));
    EXPECT_TRUE(m.DirectDependencies("z").empty());
    // Each bundle once, depth first in declared order.
    EXPECT_EQ(m.AllDependencies("a"), (Deps{"b", "d", "c", "e"}));
    EXPECT_EQ(m.AllDependencies("c"), (Deps{"d", "e"}));
    EXPECT_TRUE(m.AllDependencies("d").empty());
    EXPECT_TRUE(m.AllDependencies("z").empty());
}

TEST(Manifest, SurvivesEncodingAndTheManifestBundle) {
    BundleManifest m = Diamond();
    std::string error;
    auto decoded = BundleManifest::Decode(m.Encode(), &error);
    ASSERT_TRUE(decoded) << error;
    // Compares the whole manifest, so a hash or a dependency lost in the JSON would show up here.
    EXPECT_TRUE(*decoded == m);

    std::string bytes;
    ASSERT_TRUE(m.WriteArchive(bytes, &error)) << error;
    auto archive = platform::Archive::Open(bytes, &error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->MainAssetName(), "AssetBundleManifest");
    auto read = BundleManifest::FromArchive(*archive, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(*read == m);
    // The order survives the round trip: from a comes b, then b's own d, then c, whose d is
    // already in the list, then e.
    EXPECT_EQ(read->AllDependencies("a"), (Deps{"b", "d", "c", "e"}));
}

TEST(Manifest, UnsafeNamesAreRefusedWhenAddedAndWhenRead) {
    for (std::string bad :
         {"", "../etc/passwd", "a/../../b", "/abs/path", "a\\b", "a//b", "a/", "./a", "C:/x"}) {
        SCOPED_TRACE(bad);
        BundleManifest m;
        std::string error;
        EXPECT_FALSE(m.Add(bad, H(0), {}, &error));
        // A bad dependency refuses the whole bundle even though its own name is fine. The size of
        // 0 below shows that a failed Add leaves nothing behind.
        EXPECT_FALSE(m.Add("ok", H(0), {bad}, &error));
        EXPECT_EQ(m.Size(), 0u);

        std::string escaped;
        // Doubles the backslash for JSON. Unescaped, the \b in "a\b" would be read as a backspace,
        // and the name under test would no longer hold a backslash.
        for (char c : bad) escaped += (c == '\\') ? std::string("\\\\") : std::string(1, c);
        EXPECT_FALSE(BundleManifest::Decode(OneBundleJson(escaped), &error));
        EXPECT_NE(error.find("unsafe"), std::string::npos) << error;
        EXPECT_FALSE(BundleManifest::Decode(OneBundleJson("ok", "[\"" + escaped + "\"]"), &error));
        EXPECT_NE(error.find("unsafe"), std::string::npos) << error;
    }
}

TEST(Manifest, InconsistentDependenciesAreAFailedRead) {
    struct Case {
        std::vector<std::pair<std::string, Deps>> bundles;
        const char* errorFragment;
    };
    // In the last row the cycle between a and b cannot be reached from x, which is listed first,
    // so a search that started at the first bundle alone would miss it.
    const Case cases[] = {
        {{{"a", {"missing"}}}, "\"missing\", which is not listed"},
        {{{"a", {"a"}}}, "cycle: a -> a"},
        {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}, "cycle: a -> b -> c -> a"},
        {{{"x", {}}, {"a", {"b"}}, {"b", {"a"}}}, "cycle"},
    };
    for (const auto& c : cases) {
        BundleManifest m;
        // Add takes even a bundle that depends on itself; the fault is left for Validate to find.
        for (const auto& [name, deps] : c.bundles) ASSERT_TRUE(m.Add(name, H(0), deps));
        std::string error;
        EXPECT_FALSE(m.Validate(&error));
        EXPECT_NE(error.find(c.errorFragment), std::string::npos) << error;
        // Encode writes an inconsistent manifest without complaint, and it is Decode that refuses
        // it, with the same reason Validate gives.
        EXPECT_FALSE(BundleManifest::Decode(m.Encode(), &error));
        EXPECT_NE(error.find(c.errorFragment), std::string::npos) << error;
        // Queries still end on a cyclic manifest.
        for (const auto& [name, deps] : c.bundles)
            EXPECT_LE(m.AllDependencies(name).size(), c.bundles.size());
    }
}

TEST(Manifest, MalformedDocumentsAreAFailedRead) {
    // Rows run from broken JSON through wrong header fields to faults in a single bundle. The hash
    // rows cover too few digits, digits that are not hex and a number instead of text. With "b"
    // named twice the duplicate is what gets reported, although b is not listed either.
    const std::pair<std::string, const char*> cases[] = {
        {"", "not valid JSON"},
        {"{\"format\":", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"version":1,"bundles":[]})", "format"},
        {R"({"format":"AssetBundleManifest","version":2,"bundles":[]})", "version"},
        {R"({"format":"AssetBundleManifest","version":1,"bundles":{}})", "\"bundles\""},
        {R"({"format":"AssetBundleManifest","version":1,"bundles":[7]})", "bundle 0 is not an object"},
        {OneBundleJson("a", "[]", "\"00112233\""), "32 hex"},
        {OneBundleJson("a", "[]", "\"zz112233445566778899aabbccddeeff\""), "32 hex"},
        {OneBundleJson("a", "[]", "17"), "\"hash\""},
        {OneBundleJson("a", "\"b\""), "not an array"},
        {OneBundleJson("a", "[1]"), "not text"},
        {OneBundleJson("a", "[\"b\",\"b\"]"), "twice"},
        {R"({"format":"AssetBundleManifest","version":1,"bundles":[
            {"name":"a","hash":"00112233445566778899aabbccddeeff"},
            {"name":"a","hash":"00112233445566778899aabbccddeeff"}]})",
         "listed twice"},
    };
    for (const auto& [json, fragment] : cases) {
        std::string error;
        EXPECT_FALSE(BundleManifest::Decode(json, &error)) << json;
        EXPECT_NE(error.find(fragment), std::string::npos) << json << " -> " << error;
    }
    // Dependencies may be left out.
    EXPECT_TRUE(BundleManifest::Decode(
        R"({"format":"AssetBundleManifest","version":1,"bundles":[{"name":"a","hash":"00112233445566778899AABBCCDDEEFF"}]})"));
}

TEST(Manifest, ManifestBundleNeedsItsManifestEntry) {
    std::string error;
    platform::ArchiveWriter w;
    // The entry has the right name and valid content but the kind Text, so the refusal is about
    // the kind, which the error names.
    ASSERT_TRUE(w.Add("AssetBundleManifest", platform::AssetKind::Text, Diamond().Encode()));
    std::string bytes;
    ASSERT_TRUE(w.Write(bytes));
    auto wrongKind = platform::Archive::Open(bytes);
    ASSERT_TRUE(wrongKind);
    EXPECT_FALSE(BundleManifest::FromArchive(*wrongKind, &error));
    EXPECT_NE(error.find("text"), std::string::npos) << error;

    platform::ArchiveWriter other;
    // Here the archive is readable but has no entry of the manifest's name, which must give a
    // different error from the wrong kind above.
    ASSERT_TRUE(other.Add("panel", platform::AssetKind::ObjectTemplate, "{}"));
    ASSERT_TRUE(other.Write(bytes));
    auto noManifest = platform::Archive::Open(bytes);
    ASSERT_TRUE(noManifest);
    EXPECT_FALSE(BundleManifest::FromArchive(*noManifest, &error));
    EXPECT_NE(error.find("no \"AssetBundleManifest\""), std::string::npos) << error;
}

TEST(ManifestVersion, TheManifestBundleHashCarriesTheVersionCodeInItsFirstWord) {
    Hash128 h = platform::ManifestBundleHash(0x01020304);
    EXPECT_EQ(platform::Hash128Words(h), (std::array<std::uint32_t, 4>{0x01020304, 0, 0, 0}));
    // The first word is stored lowest byte first, so 0x01020304 appears in the hex string as
    // 04030201, followed by twelve zero bytes.
    EXPECT_EQ(platform::HexString(h, false), "04030201000000000000000000000000");
    EXPECT_NE(platform::ManifestBundleHash(1), platform::ManifestBundleHash(2));

    // Four different words, two of them with the top bit set, would expose swapped words or a sign
    // error in the conversion there and back.
    std::array<std::uint32_t, 4> words{0xdeadbeef, 1, 0x80000000, 42};
    EXPECT_EQ(platform::Hash128Words(platform::Hash128FromWords(words)), words);
}

TEST(ManifestVersion, CodeComesFromTheValidVersionThenTheLastHandedOut) {
    // The first argument wins whenever it is present: 5 beats 9. The second is used when the first
    // is absent, and with neither the code is 0.
    EXPECT_EQ(platform::ManifestVersionCode(5, 9), 5u);
    EXPECT_EQ(platform::ManifestVersionCode(std::nullopt, 9), 9u);
    EXPECT_EQ(platform::ManifestVersionCode(std::nullopt, std::nullopt), 0u);
    EXPECT_EQ(platform::ManifestVersionCode(0, 9), 0u);  // a stored 0 is a value, not an absence
}

}  // namespace
