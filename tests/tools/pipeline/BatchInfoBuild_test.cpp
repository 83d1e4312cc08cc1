/*
 * Checks how bundle names are split into ordered batches and how the split reaches the package.
 * The first tests call AssignBatches alone with patterns and names. The fixture then writes a
 * small content tree with a batches.json, builds it with the default builders and one more, and
 * decodes the batch info bundle from the output. Together they cover the order of the names, the
 * batch limits, change detection and the refusal of unusable lists.
 */
#include "tools/pipeline/BatchInfoBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/resources/QLaunchLoader.h"
#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using Batches = std::vector<std::vector<std::string>>;

TEST(AssignBatchesTest, TheMostSpecificPatternDecidesAndTheRestGoToTheLastBatch) {
    const std::vector<std::string> names = {"assets/qbundles/audio/bgm.wav", "assets/qbundles/audio/hit.wav",
                                            "assets/qbundles/qpanels/home.prefab",
                                            "assets/qbundles/levels/l1.prefab",
                                            "assets/qbundles/levels/boss/b1.prefab"};
    Batches batches;
    std::string error;
    // An exact name beats a folder and a longer folder beats a shorter one, whatever batch they
    // stand in. So bgm.wav goes to batch 0 although batch 1 takes its folder, and boss/b1.prefab
    // goes to batch 1 although batch 2 takes all of levels. Patterns match without regard to
    // letter case.
    ASSERT_TRUE(platform::AssignBatches({{"Assets/QBundles/QPanels/", "assets/qbundles/audio/bgm.wav"},
                                         {"assets/qbundles/audio/", "assets/qbundles/levels/boss/"},
                                         {"assets/qbundles/levels/"}},
                                        names, batches, error))
        << error;
    // Names inside a batch do not follow the patterns: bgm.wav comes first although the panel
    // folder is given before it.
    EXPECT_EQ(batches, (Batches{{"assets/qbundles/audio/bgm.wav", "assets/qbundles/qpanels/home.prefab"},
                                {"assets/qbundles/audio/hit.wav", "assets/qbundles/levels/boss/b1.prefab"},
                                {"assets/qbundles/levels/l1.prefab"}}));

    // An empty last batch is valid and collects the leftovers: five names less the one panel leave
    // four.
    ASSERT_TRUE(platform::AssignBatches({{"assets/qbundles/qpanels/"}, {}}, names, batches, error)) << error;
    EXPECT_EQ(batches[0], (std::vector<std::string>{"assets/qbundles/qpanels/home.prefab"}));
    EXPECT_EQ(batches[1].size(), 4u) << "names no pattern takes go to the last batch";
}

TEST(AssignBatchesTest, BrokenBatchListsAreRefusedWithTheReason) {
    const std::vector<std::string> names = {"assets/a.prefab"};
    // Each case pairs a list with a piece of the message it must cause: no batches at all, a
    // pattern that matches nothing, a path that climbs out, one name given in two batches with
    // different case, and a bare slash.
    const std::pair<Batches, const char*> cases[] = {
        {{}, "no batch"},
        {{{"assets/missing.prefab"}}, "names no bundle"},
        {{{"../assets/"}}, "neither a bundle name"},
        {{{"assets/a.prefab"}, {"Assets/A.prefab"}}, "given twice"},
        {{{"/"}}, "neither a bundle name"},
    };
    for (const auto& [patterns, why] : cases) {
        Batches batches;
        std::string error;
        EXPECT_FALSE(platform::AssignBatches(patterns, names, batches, error)) << why;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

class BatchInfoBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write("config.ini", "UPDATE_MODE=off");
        Write("uiproject/Assets/QBundles/QPanels/Home.prefab", R"({"name":"Home"})");
        Write("uiproject/Assets/QBundles/Audio/Hit.wav", "RIFF");
        Write("uiproject/Assets/QBundles/Audio/Bgm.wav", "RIFF");
        // The first batch names its folders and the second is empty, so the two sounds fall into
        // it. The xlsxassets folder has no source file here; its bundle comes from
        // SheetLikeBuilder.
        Write("batches.json",
              R"({"uiproject": [["assets/qbundles/qpanels/", "assets/qbundles/xlsxassets/"], []]})");
    }
    void Write(const std::string& rel, const std::string& bytes) {
        testing_support::WriteAll(content_.path() / rel, bytes);
    }
    std::string Read(const std::string& rel) const { return testing_support::ReadAll(out_.path() / rel); }
    // A second builder, as the game's sheet builder is: one bundle of its own.
    static platform::ContentBuilder SheetLikeBuilder() {
        platform::ContentBuilder b;
        b.name = "sheetlike";
        b.plan = [](const platform::ContentContext&, std::vector<platform::BundleJob>& jobs, std::string&) {
            // The job declares no inputs and always gives the same bytes, so this bundle adds a
            // name from a second builder without causing rebuilds of its own.
            platform::BundleJob job;
            job.folder = "uiproject";
            job.bundleName = "assets/qbundles/xlsxassets/text.asset";
            job.builder = "sheetlike/1";
            job.run = [](platform::BundleOutput& out, std::string& error) {
                platform::ArchiveWriter w;
                w.Add("text", platform::AssetKind::Raw, "x");
                w.SetMainAsset("text");
                return w.Write(out.bytes, &error);
            };
            jobs.push_back(std::move(job));
            return true;
        };
        return b;
    }
    platform::ContentBuildReport Build() {
        // The extra builder goes in after the default ones, and its bundle must still be counted:
        // the batch info has to look at the jobs of all builders, not just of those before it.
        auto builders = platform::DefaultContentBuilders();
        builders.push_back(SheetLikeBuilder());
        return platform::BuildContent({content_.path().string(), out_.path().string()}, builders);
    }
    // Gives nullopt when the archive cannot be opened or has no entry of the right name and kind,
    // so a test can tell a missing batch info from an empty one.
    std::optional<platform::BatchInfoData> Info() const {
        std::string bytes = Read(std::string("android/uiproject/") + qelto::QLaunchLoader::BATCH_INFO_ABNAME);
        auto archive = platform::Archive::Open(bytes);
        if (!archive) return std::nullopt;
        auto entry = archive->Find(platform::kBatchInfoAssetName);
        if (!entry || entry->kind != platform::AssetKind::BatchInfo) return std::nullopt;
        return platform::BatchInfoData::Decode(archive->Bytes(*entry));
    }

    testing_support::TempDir content_, out_;
};

TEST_F(BatchInfoBuildTest, TheFolderGetsABatchInfoListingEveryOtherBundleOfEveryBuilder) {
    auto report = Build();
    ASSERT_TRUE(report.ok) << report.error;
    auto info = Info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bundleNameList,
              (std::vector<std::string>{"assets/qbundles/qpanels/home.prefab",
                                        "assets/qbundles/xlsxassets/text.asset",
                                        "assets/qbundles/audio/bgm.wav", "assets/qbundles/audio/hit.wav"}));
    // Each number is where a batch starts in the name list, and one last number closes the final
    // batch. Batch 0 is names 0 and 1, batch 1 is names 2 and 3, and 4 is the total.
    EXPECT_EQ(info->indexList, (std::vector<int>{0, 2, 4}));

    auto manifest =
        platform::BundleManifest::FromArchive(*platform::Archive::Open(Read("android/uiproject/uiproject")));
    ASSERT_TRUE(manifest);
    // The batch info does not list itself, as the names above show, but the manifest must know it
    // like any other bundle.
    EXPECT_TRUE(manifest->Contains(qelto::QLaunchLoader::BATCH_INFO_ABNAME))
        << "the manifest lists the batch info";
}

TEST_F(BatchInfoBuildTest, ANewBundleRebuildsTheBatchInfoThoughTheListStaysTheSame) {
    ASSERT_TRUE(Build().ok);
    // The new panel matches a folder pattern that is already there, so batches.json keeps its
    // bytes while the names it stands for change. Change detection therefore has to depend on the
    // bundle names too.
    Write("uiproject/Assets/QBundles/QPanels/Shop.prefab", R"({"name":"Shop"})");
    auto report = Build();
    ASSERT_TRUE(report.ok) << report.error;
    const std::string bundle = std::string("android/uiproject/") + qelto::QLaunchLoader::BATCH_INFO_ABNAME;
    EXPECT_NE(std::find(report.rebuilt.begin(), report.rebuilt.end(), bundle), report.rebuilt.end());
    auto info = Info();
    ASSERT_TRUE(info);
    // Home, Shop and the text asset make three names in batch 0, so batch 1 now starts at 3 and
    // ends at 5.
    EXPECT_EQ(info->indexList, (std::vector<int>{0, 3, 5}));

    // A third build guards the other side: the dependence on the names must not make the bundle
    // rebuild each time.
    auto again = Build();
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(std::find(again.rebuilt.begin(), again.rebuilt.end(), bundle), again.rebuilt.end())
        << "nothing changed: nothing rebuilt";
}

TEST_F(BatchInfoBuildTest, WithoutABatchListNoFolderHasABatchInfo) {
    // SetUp wrote the list, so it is taken away before the first build; the build must still
    // succeed without it.
    fs::remove(content_.path() / "batches.json");
    ASSERT_TRUE(Build().ok);
    EXPECT_FALSE(fs::exists(out_.path() / "android/uiproject" / qelto::QLaunchLoader::BATCH_INFO_ABNAME));
}

TEST_F(BatchInfoBuildTest, ABrokenBatchListStopsTheBuildNamingTheFile) {
    // In turn: a folder the content does not have, a pattern without a bundle, a string in place
    // of the batches, a number in place of a pattern, and an array at the top. Each error must
    // name the file, since the mistake is in the list and not in an asset.
    const char* lists[] = {
        R"({"gameproject": [[]]})", R"({"uiproject": [["assets/qbundles/qpanels/nothere.prefab"]]})",
        R"({"uiproject": "all"})",  R"({"uiproject": [[3]]})",
        R"(["uiproject"])",
    };
    for (const char* list : lists) {
        Write("batches.json", list);
        auto report = Build();
        EXPECT_FALSE(report.ok) << list;
        EXPECT_NE(report.error.find("batches.json"), std::string::npos) << report.error;
    }
}

}  // namespace
