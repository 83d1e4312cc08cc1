/*
 * Runs the content build on small trees in temporary folders and checks the package it leaves
 * behind. The fixture writes sources into content_, BuildContent turns them into bundles and
 * manifests under out_, and the tests compare bytes, hashes, inodes and the lists in the report.
 * Many tests build twice, because the second run shows what change detection keeps, restores or
 * removes. Later tests plug in builders of their own, build the repository's real content and run
 * the command line tool.
 */
#include "tools/pipeline/ContentBuild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Log.h"
#include "platform/io/Md5.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Archive;
using platform::AssetKind;
using platform::BundleManifest;
using platform::ContentBuildReport;

// Sources are relative to the content folder and bundles to the package. A bundle keeps its
// folder's name under android, and the rest of its path is lower-cased: Home_Panel.prefab becomes
// home_panel.prefab. The manifest is a bundle too, named after its folder, hence uiproject twice.
constexpr const char* kPanel = "uiproject/Assets/QBundles/QPanels/Home_Panel.prefab";
constexpr const char* kPanelBundle = "android/uiproject/assets/qbundles/qpanels/home_panel.prefab";
constexpr const char* kLevel = "uiproject/Assets/QBundles/Levels/Level_1.prefab";
constexpr const char* kLevelBundle = "android/uiproject/assets/qbundles/levels/level_1.prefab";
constexpr const char* kEffect = "uiproject/Assets/QBundles/Fx/Hit.prefab";
constexpr const char* kEffectBundle = "android/uiproject/assets/qbundles/fx/hit.prefab";
constexpr const char* kSound = "uiproject/Assets/QBundles/Sounds/Click.wav";
constexpr const char* kManifestBundle = "android/uiproject/uiproject";

class ContentBuildTest : public ::testing::Test {
protected:
    // Lays down the smallest tree the tests need: a config, a resource file, a panel without
    // dependencies, a level that depends on an effect, and a sound that is not JSON. Tests change
    // single files of it before or between builds.
    void SetUp() override {
        Write("config.ini", "CDN=\nUPDATE_MODE=off");
        Write("resources/deployment.json", R"({"product.name":"ArrowGame"})");
        Write(kPanel, R"({"name":"Home_Panel","components":[],"children":[]})");
        // The level embeds the effect (declared with another letter case).
        Write(kLevel, R"({"name":"Level_1","dependencies":["assets/qbundles/FX/hit.prefab"]})");
        Write(kEffect, R"({"name":"Hit"})");
        // The length is given because the text holds zero bytes: without it the string would end
        // after "RIFF". Four letters, four zeros and four letters make 12.
        Write(kSound, std::string("RIFF\0\0\0\0WAVE", 12));
    }

    void Write(const std::string& rel, const std::string& bytes) {
        testing_support::WriteAll(content_.path() / rel, bytes);
    }
    std::string Read(const fs::path& p) const { return testing_support::ReadAll(p); }
    std::string Out(const std::string& rel) const { return (out_.path() / rel).string(); }

    ContentBuildReport Build() {
        return platform::BuildContent({content_.path().string(), out_.path().string()});
    }
    // Records a failed build but still returns the report, so the caller goes on and its own
    // checks show what else is wrong.
    ContentBuildReport BuildOk() {
        ContentBuildReport r = Build();
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and an
    // empty manifest returned. The caller's checks then fail as well, without touching an archive
    // that was not opened.
    BundleManifest Manifest(const std::string& bundle = kManifestBundle) const {
        std::string error;
        auto archive = Archive::OpenFile(Out(bundle), &error);
        EXPECT_TRUE(archive) << error;
        if (!archive) return {};
        auto m = BundleManifest::FromArchive(*archive, &error);
        EXPECT_TRUE(m) << error;
        return m ? *m : BundleManifest{};
    }
    // Tells a file left alone from one replaced by a new file with the same bytes, which Snapshot
    // cannot show. A missing file gives 0.
    ino_t Inode(const std::string& rel) const {
        struct stat st {};
        return ::stat(Out(rel).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Every file of the package with its bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(out_.path())) {
            // Folders are skipped, so two snapshots are equal when they have the same files with
            // the same bytes. The keys are relative and use forward slashes, like the paths in the
            // report.
            if (e.is_regular_file())
                files[fs::relative(e.path(), out_.path()).generic_string()] = Read(e.path());
        }
        return files;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    testing_support::TempDir content_, out_;
};

TEST_F(ContentBuildTest, BuildsOneBundlePerAssetAndTheFolderManifest) {
    Write("sheets/Level.csv", "key\n1\n");     // source-only folder: no bundle folder "sheets"
    Write("uiproject/.hidden/x.prefab", "{");  // hidden: skipped
    Write("extra/Assets/Note.txt", "hello");   // a second bundle folder
    Write("uiproject/Assets/QBundles/Fx/README.md", "notes");  // notes beside the assets: not content
    BuildOk();

    EXPECT_EQ(Read(Out("config.ini")), "CDN=\nUPDATE_MODE=off");
    EXPECT_EQ(Read(Out("resources/deployment.json")), R"({"product.name":"ArrowGame"})");
    EXPECT_FALSE(fs::exists(Out("android/sheets")));

    std::string error;
    auto panel = Archive::OpenFile(Out(kPanelBundle), &error);
    ASSERT_TRUE(panel) << error;
    // The main asset keeps the letter case of its source file although the bundle name is
    // lower-case, and the read below finds it by the lower-case name.
    EXPECT_EQ(panel->MainAssetName(), "Home_Panel");
    EXPECT_EQ(panel->Entries().size(), 1u);
    EXPECT_EQ(panel->MainEntry()->kind, AssetKind::ObjectTemplate);
    EXPECT_EQ(panel->Read("home_panel"), Read(content_.path() / kPanel));  // the bundle's own lookup name
    auto sound = Archive::OpenFile(Out("android/uiproject/assets/qbundles/sounds/click.wav"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->MainEntry()->kind, AssetKind::Raw);

    BundleManifest m = Manifest();
    // The names come in alphabetical order and include just the four sources of SetUp: neither the
    // hidden file nor the README has become a bundle.
    EXPECT_EQ(m.AllBundleNames(),
              (std::vector<std::string>{
                  "assets/qbundles/fx/hit.prefab", "assets/qbundles/levels/level_1.prefab",
                  "assets/qbundles/qpanels/home_panel.prefab", "assets/qbundles/sounds/click.wav"}));
    for (const auto& name : m.AllBundleNames()) {
        // The hash in the manifest is the MD5 of the finished bundle file, not of its source, so
        // it can be checked against the file as it lies in the package.
        EXPECT_EQ(m.HashOf(name), platform::Md5(Read(Out("android/uiproject/" + name)))) << name;
    }
    // The level declares its dependency with "FX" in capitals; the manifest must hold the name of
    // the real bundle, or a lookup by that name would miss it.
    EXPECT_EQ(m.DirectDependencies("assets/qbundles/levels/level_1.prefab"),
              (std::vector<std::string>{"assets/qbundles/fx/hit.prefab"}));
    EXPECT_TRUE(m.DirectDependencies("assets/qbundles/qpanels/home_panel.prefab").empty());

    BundleManifest extra = Manifest("android/extra/extra");
    EXPECT_EQ(extra.AllBundleNames(), (std::vector<std::string>{"assets/note.txt"}));
}

TEST_F(ContentBuildTest, RebuildTouchesOnlyWhatChanged) {
    BuildOk();
    auto before = Snapshot();
    // Inodes are noted before the next builds, so that a bundle written anew with equal bytes
    // would still be noticed.
    ino_t panelInode = Inode(kPanelBundle);
    ino_t effectInode = Inode(kEffectBundle);
    auto oldLevelHash = Manifest().HashOf("assets/qbundles/levels/level_1.prefab");

    ContentBuildReport same = BuildOk();
    EXPECT_TRUE(same.written.empty());
    EXPECT_TRUE(same.rebuilt.empty());
    EXPECT_EQ(Snapshot(), before);

    // The name changes the bytes, while the dependency is only spelled with other capitals and
    // still means the same effect. Thus the level alone has to be rebuilt, not the effect it
    // depends on.
    Write(kLevel, R"({"name":"Level_1 changed","dependencies":["Assets/QBundles/Fx/Hit.prefab"]})");
    ContentBuildReport changed = BuildOk();
    EXPECT_EQ(changed.rebuilt, (std::vector<std::string>{kLevelBundle}));
    // The manifest appears under written but not under rebuilt: its bytes change because the
    // level's hash did. With an unchanged manifest, as in the second build above, nothing is
    // written at all.
    EXPECT_EQ(changed.written, (std::vector<std::string>{kLevelBundle, kManifestBundle}));
    EXPECT_EQ(Inode(kPanelBundle), panelInode);  // not even rewritten
    EXPECT_EQ(Inode(kEffectBundle), effectInode);
    auto after = Snapshot();
    EXPECT_EQ(after[kPanelBundle], before[kPanelBundle]);
    BundleManifest m = Manifest();
    EXPECT_NE(m.HashOf("assets/qbundles/levels/level_1.prefab"), oldLevelHash);
    EXPECT_EQ(m.HashOf("assets/qbundles/qpanels/home_panel.prefab"), platform::Md5(before[kPanelBundle]));

    // Same bytes written again (a new modification time) build nothing.
    Write(kPanel, Read(content_.path() / kPanel));
    // Changes are judged by the bytes of a source, so a fresh checkout or a copied tree does not
    // cause a full rebuild.
    EXPECT_TRUE(BuildOk().rebuilt.empty());
}

TEST_F(ContentBuildTest, LostOrTamperedOutputsAreRestored) {
    BuildOk();
    auto before = Snapshot();
    fs::remove(Out(kPanelBundle));
    // The sources stay the same here, so comparing inputs alone would find nothing to do. The
    // build also has to look at the state of its outputs.
    testing_support::WriteAll(Out(kEffectBundle), "tampered");
    ContentBuildReport r = BuildOk();
    EXPECT_TRUE(Has(r.rebuilt, kPanelBundle));
    EXPECT_TRUE(Has(r.rebuilt, kEffectBundle));
    // Equal snapshots show both that the two bundles are back and that building the same source
    // again gives the same bytes.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ContentBuildTest, RemovedAssetsLeaveThePackageButForeignFilesStay) {
    BuildOk();
    // This file was not produced by a build, so the clean-up must not take it for a leftover, even
    // though no source belongs to it.
    testing_support::WriteAll(Out("android/uiproject/notes.txt"), "kept");
    fs::remove(content_.path() / kSound);
    ContentBuildReport r = BuildOk();
    // The list has to match exactly: the removal of one sound must not take another bundle with
    // it.
    EXPECT_EQ(r.removed, (std::vector<std::string>{"android/uiproject/assets/qbundles/sounds/click.wav"}));
    EXPECT_FALSE(fs::exists(Out("android/uiproject/assets/qbundles/sounds")));  // emptied folder pruned
    EXPECT_FALSE(Manifest().Contains("assets/qbundles/sounds/click.wav"));
    EXPECT_TRUE(fs::exists(Out("android/uiproject/notes.txt")));
}

// One source that must stop the build, with two pieces of text the error must contain: the file to
// look at and what is wrong with it.
struct BrokenCase {
    const char* what;
    const char* file;  // content-relative; written with `bytes`
    const char* bytes;
    const char* named;  // must appear in the error
    const char* problem;
};

// Each entry is added to the valid tree of SetUp, so its one file is the sole reason for the
// failure. Dependencies are lower-cased before the lookup, which is why "Assets/Nothing.prefab" is
// reported as "assets/nothing.prefab". HOME_PANEL.prefab is a second file only where the file
// system tells letter case apart; both sources would give the bundle home_panel.prefab. The
// lower-case readme.md is refused, while the README.md in an earlier test is passed over.
const BrokenCase kBroken[] = {
    {"invalid_json", "uiproject/Assets/QBundles/QPanels/Bad_Panel.prefab", "{\"name\": ", "Bad_Panel.prefab",
     "invalid JSON"},
    {"missing_dependency", "uiproject/Assets/Gift.prefab", R"({"dependencies":["Assets/Nothing.prefab"]})",
     "Gift.prefab", "\"assets/nothing.prefab\", which is not a bundle"},
    {"unsafe_dependency", "uiproject/Assets/Gift.prefab", R"({"dependencies":["../../etc/passwd"]})",
     "Gift.prefab", "not a usable asset path"},
    {"dependencies_not_array", "uiproject/Assets/Gift.prefab", R"({"dependencies":"Assets/Fx/Hit.prefab"})",
     "Gift.prefab", "not an array"},
    {"self_dependency", "uiproject/Assets/Gift.prefab", R"({"dependencies":["assets/gift.prefab"]})",
     "Gift.prefab", "depends on itself"},
    {"name_unusable_in_urls", "uiproject/Assets/My Panel.prefab", "{}", "My Panel.prefab",
     "cannot be a bundle name"},
    {"unknown_extension", "uiproject/Assets/readme.md", "x", "readme.md", "no builder takes \".md\""},
    {"same_name_ignoring_case", "uiproject/Assets/QBundles/QPanels/HOME_PANEL.prefab", "{}",
     "Home_Panel.prefab", "same bundle"},
    {"bundle_folder_name", "UIProject2/Assets/A.prefab", "{}", "UIProject2", "lower-case"},
    {"invalid_resource_json", "resources/deployment.json", "{\"product.name\":}", "resources/deployment.json",
     "invalid JSON"},
};

class ContentBuildBroken : public ContentBuildTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ContentBuildBroken, StopsNamingTheFileAndLeavesThePackageAlone) {
    // The good build comes first so that there is a package to protect. A build that wrote bundles
    // before it had checked all sources would leave a mix of old and new, and the last comparison
    // would catch it.
    BuildOk();
    auto before = Snapshot();
    const BrokenCase& c = GetParam();
    Write(c.file, c.bytes);
    ContentBuildReport r = Build();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.problem), std::string::npos) << r.error;
    EXPECT_EQ(Snapshot(), before);
}

// The short label of each case becomes part of the test's name, so labels must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Content, ContentBuildBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ContentBuildTest, DependencyCyclesAndAMissingConfigStopTheBuild) {
    // The level already depends on the effect, so making the effect depend on the level closes the
    // circle.
    Write(kEffect, R"({"dependencies":["Assets/QBundles/Levels/Level_1.prefab"]})");
    ContentBuildReport cycle = Build();
    EXPECT_FALSE(cycle.ok);
    EXPECT_NE(cycle.error.find("cycle"), std::string::npos) << cycle.error;

    // The cycle is undone before the config is removed; otherwise the second build could stop for
    // the first reason and prove nothing about the config.
    Write(kEffect, "{}");
    fs::remove(content_.path() / "config.ini");
    ContentBuildReport noConfig = Build();
    EXPECT_FALSE(noConfig.ok);
    EXPECT_NE(noConfig.error.find("config.ini"), std::string::npos) << noConfig.error;
}

TEST_F(ContentBuildTest, PackageInsideTheContentIsRefused) {
    // With the package inside the content, a later build would find its own output among the
    // sources. The paths alone are enough to refuse it; the folder pkg does not exist yet.
    ContentBuildReport r =
        platform::BuildContent({content_.path().string(), (content_.path() / "pkg").string()});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("must not contain each other"), std::string::npos) << r.error;
}

// A builder of the kind later ones will be: sources in a source-only folder, bundles in a bundle folder.
platform::ContentBuilder SheetLikeBuilder(const std::string& version, int* runs) {
    platform::ContentBuilder b;
    b.name = "sheet";
    // The version and the pointer are copied into the function, since it runs after
    // SheetLikeBuilder has returned. The counter itself belongs to the caller and has to outlive
    // the build.
    b.plan = [version, runs](const platform::ContentContext& ctx, std::vector<platform::BundleJob>& jobs,
                             std::string& error) {
        std::vector<std::string> files;
        if (!ctx.FilesUnder("sheets", files, error)) return false;
        for (const auto& rel : files) {
            platform::BundleJob job;
            job.folder = "uiproject";
            // The bundle takes the stem of the source: sheets/Level.csv gives
            // assets/qbundles/xlsxassets/level.asset. It lands in uiproject although its source
            // lies in another folder.
            job.bundleName = "assets/qbundles/xlsxassets/" +
                             platform::AsciiLower(fs::path(rel).stem().string()) + ".asset";
            // The version is part of the builder text that change detection compares, so raising
            // it makes old bundles stale even when their inputs have not changed.
            job.builder = "sheet/" + version;
            // Declared inputs are how the build knows which files a job depends on. What run reads
            // must be listed here, or an edit of it would go unnoticed.
            job.inputs = {rel};
            // The path is worked out now and copied into run, because ctx is only a reference
            // passed to the planning call and run is called later.
            std::string path = ctx.PathOf(rel);
            job.run = [path, runs](platform::BundleOutput& out, std::string&) {
                // Counts the real runs, which lets a test see work being skipped even when the
                // output would be the same.
                ++*runs;
                platform::ArchiveWriter w;
                std::string text = testing_support::ReadAll(path);
                w.Add("Level", AssetKind::DataSheet, text);
                w.SetMainAsset("Level");
                return w.Write(out.bytes);
            };
            jobs.push_back(std::move(job));
        }
        return true;
    };
    return b;
}

TEST_F(ContentBuildTest, FurtherBuildersShareChangeDetectionAndManifests) {
    Write("sheets/Level.csv", "key\n1\n");
    int runs = 0;
    // One helper for all three builds keeps the folders and the counter the same, so the version
    // is the only thing that differs between the calls.
    auto build = [&](const std::string& version) {
        ContentBuildReport r =
            platform::BuildContent({content_.path().string(), out_.path().string()},
                                   {platform::AssetFileBuilder(), SheetLikeBuilder(version, &runs)});
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    };
    build("1");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Manifest().Contains("assets/qbundles/xlsxassets/level.asset"));
    // The same version and the same sheet: the job is planned again but not run, so the counter
    // stays at 1.
    build("1");
    EXPECT_EQ(runs, 1);
    build("2");  // a new builder version runs again, though its bytes, and so the hash, stay the same
    EXPECT_EQ(runs, 2);
}

TEST_F(ContentBuildTest, ABundleWithoutItsMainAssetIsABuilderFault) {
    Write("sheets/Level.csv", "key\n1\n");
    platform::ContentBuilder bad;
    bad.name = "bad";
    bad.plan = [](const platform::ContentContext&, std::vector<platform::BundleJob>& jobs, std::string&) {
        // The bundle is named level.asset, so its main asset is expected to be "level". The
        // archive made below holds just "Other" and sets no main asset.
        platform::BundleJob job{
            "uiproject", "assets/qbundles/xlsxassets/level.asset", "bad/1", {"sheets/Level.csv"}, {}};
        job.run = [](platform::BundleOutput& out, std::string&) {
            platform::ArchiveWriter w;
            w.Add("Other", AssetKind::DataSheet, "x");
            return w.Write(out.bytes);
        };
        jobs.push_back(std::move(job));
        return true;
    };
    ContentBuildReport r = platform::BuildContent({content_.path().string(), out_.path().string()},
                                                  {platform::AssetFileBuilder(), bad});
    EXPECT_FALSE(r.ok);
    // The message names the job's source, so that the fault can be traced to a file even though a
    // builder caused it.
    EXPECT_NE(r.error.find("sheets/Level.csv"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("without its main asset \"level\""), std::string::npos) << r.error;
}

TEST_F(ContentBuildTest, ConfigLinesTheGameWouldWarnAboutAreReported) {
    // The sink must be added before the build to catch its warnings, and is removed again because
    // the log is shared by the tests of this process.
    auto log = std::make_shared<platform::CaptureLogSink>();
    platform::Log::AddSink(log);
    // The lines are a comment, CDN=, a blank, SHOW_LOG=true and, after the final newline, an empty
    // fifth line. So a newline at the end is enough for a warning, which is why the config of
    // SetUp ends without one.
    Write("config.ini", "// comment\nCDN=\n\nSHOW_LOG=true\n");
    BuildOk();
    platform::Log::RemoveSink(log);
    EXPECT_TRUE(log->Contains(platform::LogLevel::Warning, "config.ini: line 3 is blank"));
    EXPECT_TRUE(log->Contains(platform::LogLevel::Warning, "config.ini: line 5 is blank"));
    // A comment and a key with an empty value are both valid, so neither line may be mentioned at
    // any log level.
    EXPECT_FALSE(log->Contains("line 1"));
    EXPECT_FALSE(log->Contains("line 2"));
}

TEST(ContentBuildRepo, TheGameContentBuilds) {
    testing_support::TempDir out;
    // Builds the repository's own content folder into a temporary package, so a broken asset fails
    // here as well. The checks stay loose on purpose of the content changing: some bundle must
    // exist, not a certain number.
    ContentBuildReport r =
        platform::BuildContent({std::string(ARCHERY_SOURCE_DIR) + "/content", out.path().string()});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(fs::exists(out.path() / "config.ini"));
    EXPECT_TRUE(fs::exists(out.path() / "resources/deployment.json"));
    auto archive = Archive::OpenFile((out.path() / "android/uiproject/uiproject").string());
    ASSERT_TRUE(archive);
    auto manifest = BundleManifest::FromArchive(*archive);
    ASSERT_TRUE(manifest);
    EXPECT_GT(manifest->Size(), 0u);
}

// The command line the build runs: exit status and message.
struct ToolRun {
    int status;
    std::string output;
};
ToolRun Qcontent(std::vector<std::string> args) {
    // The program goes in front, as argv holds its path first; callers pass just the options.
    args.insert(args.begin(), std::string(ARCHERY_BINARY_DIR) + "/tools/qcontent");
    auto r = testing_support::RunChild({.argv = std::move(args)});
    // Output and errors are joined, so a test can look for a message without caring which stream
    // carried it.
    return {r.exitCode, r.out + r.err};
}

TEST_F(ContentBuildTest, CommandLineReportsThroughItsExitStatus) {
    const std::vector<std::string> args = {"--content", content_.path().string(), "--out",
                                           out_.path().string()};
    ToolRun good = Qcontent(args);
    // Status 0 means a finished package, 1 a content error that is printed, and 2 a command line
    // that cannot be used.
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(fs::exists(Out(kManifestBundle)));

    // The array is never closed, so the file is not valid JSON. It is added after the good run,
    // which shows that the same arguments fail on content alone.
    Write("uiproject/Assets/Broken.prefab", "[1,");
    ToolRun broken = Qcontent(args);
    EXPECT_EQ(broken.status, 1) << broken.output;
    EXPECT_NE(broken.output.find("uiproject/Assets/Broken.prefab"), std::string::npos) << broken.output;
    EXPECT_NE(broken.output.find("invalid JSON"), std::string::npos) << broken.output;

    // The option comes without its value, so the tool must stop at the arguments and not start a
    // build.
    EXPECT_EQ(Qcontent({"--content"}).status, 2);
}

}  // namespace
