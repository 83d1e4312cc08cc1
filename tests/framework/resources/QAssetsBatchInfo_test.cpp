/*
 * Checks how a batch list is cut into names to load and how it is read from an archive. The
 * indexList holds running offsets into bundleNameList, so batch b spans indexList[b] up to
 * indexList[b + 1]. The three name methods each return names from the front of the list; they
 * differ in which offset they read and in what an index outside the list means. The remaining
 * tests cover clamping, loading and unloading, and the documents the decoder refuses.
 */
#include "framework/resources/QAssetsBatchInfo.h"

#include <gtest/gtest.h>

#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/BatchInfo.h"
#include "tools/pipeline/BatchInfoBuild.h"

namespace {

using qelto::QAssetsBatchInfo;

// Three batches of 3, 2 and 4 names.
std::shared_ptr<QAssetsBatchInfo> ThreeBatches() {
    auto info = std::make_shared<QAssetsBatchInfo>();
    // Batch sizes are the gaps between neighbours: 3 - 0, 5 - 3 and 9 - 5.
    info->indexList = {0, 3, 5, 9};
    for (int i = 0; i < 9; ++i) info->bundleNameList.push_back(std::string("n").append(std::to_string(i)));
    return info;
}

// Here user selects the method to call, index is its argument and names is how many names it must
// return.
struct ArithmeticCase {
    const char* user;
    int index;
    std::size_t names;
};

TEST(QAssetsBatchInfoTest, EachUserBoundsTheBatchArithmeticItsOwnWay) {
    // Index 0 reads offset 1 for cache and launch, giving 3 names, but offset 2 for background,
    // giving 5. Index -1 gives all 9, offset 0 (none) and offset 1 (3 names). An offset position
    // outside the list, such as -5 + 1 or 2 + 2, gives all 9.
    const ArithmeticCase cases[] = {
        // The caching state: every name for a negative index or one at or past the last batch.
        {"cache", -1, 9},
        {"cache", 0, 3},
        {"cache", 1, 5},
        {"cache", 2, 9},
        {"cache", 3, 9},
        {"cache", 99, 9},
        // The launch loader reads entry r + 1: -1 asks for no batch at all.
        {"launch", -1, 0},
        {"launch", 0, 3},
        {"launch", 1, 5},
        {"launch", 2, 9},
        {"launch", 3, 9},
        {"launch", -5, 9},
        // Background caching reads entry b + 2: the batch after the valid one.
        {"background", -1, 3},
        {"background", 0, 5},
        {"background", 1, 9},
        {"background", 2, 9},
        {"background", -7, 9},
    };
    const auto batches = ThreeBatches();
    const QAssetsBatchInfo& info = *batches;
    for (const auto& c : cases) {
        std::vector<std::string> names = std::string(c.user) == "cache"    ? info.CacheStateNames(c.index)
                                         : std::string(c.user) == "launch" ? info.LaunchLoaderNames(c.index)
                                                                           : info.BackgroundNames(c.index);
        // Stops at a wrong length, so the loop below compares only results of the expected size.
        ASSERT_EQ(names.size(), c.names) << c.user << " index " << c.index;
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], std::string("n").append(std::to_string(i)));
    }
}

TEST(QAssetsBatchInfoTest, CountsBeyondTheListAreClampedNotRead) {
    QAssetsBatchInfo info;
    // Offset 7 promises more names than the two that exist, so the result must stop at 2. A
    // negative count gives none.
    info.indexList = {0, 7, 2};
    info.bundleNameList = {"a", "b"};
    EXPECT_EQ(info.CacheStateNames(0).size(), 2u);
    EXPECT_EQ(info.FirstNames(-3).size(), 0u);
    QAssetsBatchInfo empty;
    EXPECT_TRUE(empty.LaunchLoaderNames(0).empty());
    EXPECT_TRUE(empty.BackgroundNames(0).empty());
}

TEST(QAssetsBatchInfoTest, ABatchInfoEntryLoadsAsTheFrameworkType) {
    // Batches of two names and one name become the offsets 0, 2, 3 checked below.
    auto data = platform::BatchInfoFromBatches({{"assets/a.prefab", "assets/b.prefab"}, {"assets/c.wav"}});
    std::string bytes, error;
    ASSERT_TRUE(platform::WriteBatchInfoArchive(data, bytes, &error)) << error;
    auto archive = platform::LoadedArchive::Open(platform::Archive::Open(bytes, &error), "batchinfo");
    ASSERT_TRUE(archive) << error;
    // The bundle's main asset is asked for by its lower-cased file name.
    auto info = std::dynamic_pointer_cast<QAssetsBatchInfo>(archive->LoadAsset("assetbatchinfo", &error));
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->indexList, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(info->bundleNameList,
              (std::vector<std::string>{"assets/a.prefab", "assets/b.prefab", "assets/c.wav"}));
    // The shared pointer keeps the object itself alive after the unload, so its destroyed state
    // and emptied name list can still be read.
    archive->Unload(true);
    EXPECT_TRUE(info->IsDestroyed());
    EXPECT_TRUE(info->bundleNameList.empty());
}

TEST(QAssetsBatchInfoTest, AnInconsistentBatchInfoDoesNotLoad) {
    // Each text breaks one rule, in order: last offset past the names, falling offsets, first
    // offset not 0, no offsets, repeated name, name with parent-folder steps, name that is no
    // string, other version, other format, no object at the top, no JSON.
    const char* bad[] = {
        R"({"format":"AssetBatchInfo","version":1,"indexList":[0,3],"bundleNameList":["a","b"]})",
        R"({"format":"AssetBatchInfo","version":1,"indexList":[0,2,1,2],"bundleNameList":["a","b"]})",
        R"({"format":"AssetBatchInfo","version":1,"indexList":[1,2],"bundleNameList":["a","b"]})",
        R"({"format":"AssetBatchInfo","version":1,"indexList":[],"bundleNameList":[]})",
        R"({"format":"AssetBatchInfo","version":1,"indexList":[0,2],"bundleNameList":["a","a"]})",
        R"({"format":"AssetBatchInfo","version":1,"indexList":[0,1],"bundleNameList":["../../etc/passwd"]})",
        R"({"format":"AssetBatchInfo","version":1,"indexList":[0,1],"bundleNameList":[7]})",
        R"({"format":"AssetBatchInfo","version":2,"indexList":[0],"bundleNameList":[]})",
        R"({"format":"Other","version":1,"indexList":[0],"bundleNameList":[]})",
        R"([0,1])",
        "{not json",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(platform::BatchInfoData::Decode(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // Equal neighbouring offsets are valid: [0,0,1] is an empty batch followed by a batch of one.
    EXPECT_TRUE(platform::BatchInfoData::Decode(
        R"({"format":"AssetBatchInfo","version":1,"indexList":[0,0,1],"bundleNameList":["a"]})"));
}

}  // namespace
