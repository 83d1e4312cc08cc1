// qcontent: builds the content sources into the install package.
//
//   qcontent --content <content folder> --out <package folder>
//
// Content folder (sources):
//   config.ini                   start-up configuration; copied as it is
//   resources/**                 built-in resources loaded by path (launch scene, entry template, client
//                                setting, deployment settings, default animation controller); copied as they
//                                are, JSON ones (.json .prefab .scene .controller) checked
//   <folder>/<asset path>        a bundle folder: any top-level folder whose name is lower-case letters,
//                                digits, '_' or '-', except the source-only folders below. The game's one
//                                folder is "uiproject"; asset paths look like
//                                "Assets/QBundles/QPanels/X.prefab"
//   sheets/ sprites/ sounds/ animations/ skeletons/
//                                source-only: read by their own builders, never bundle folders themselves
//   batches.json                 the batch list: per bundle folder, which bundles make up each asset batch
//                                (patterns and rules in tools/pipeline/BatchInfoBuild.h); each folder it
//                                names gets its batch info bundle "assets/qbundles/assetbatchinfo.asset"
//   sheets/<Sheet>[.<variant>].csv
//                                data sheets: one bundle each in "uiproject" under
//                                "assets/qbundles/xlsxassets" (rules in tools/pipeline/QSheetBuild.h)
//   skeletons/<folder>/<Name>/   a skeleton source and its part images: one bundle each under
//                                "assets/qbundles/skeletons" (tools/pipeline/SkeletonContentBuild.h)
//   hidden files and folders (a leading '.') are skipped everywhere
//
// Package folder (output):
//   config.ini, resources/**     the copies
//   android/<folder>/<bundle>    one bundle per asset; <bundle> is the asset path lower-cased, and the bundle
//                                holds the asset as its main entry, named by its file name without extension
//   android/<folder>/assets/qbundles/assetbatchinfo.asset
//                                the folder's batch info (main asset "AssetBatchInfo"): its other bundles in
//                                batch order with the cumulative count of each batch
//   android/<folder>/<folder>    the folder's manifest bundle: main asset "AssetBundleManifest" listing every
//                                bundle of the folder with the MD5 of its file and its direct dependencies
//   .qcontent-stamp.json         what the last build read and wrote, so the next one redoes only what changed
//
// Plain assets by extension: .prefab .json object template, .scene scene, .controller animation
// controller (all JSON), .wav .ogg .mp3 .png .jpg .bytes raw bytes, .txt text. Any other extension in a
// bundle folder stops the build. A JSON asset declares the bundles it needs with a top-level "dependencies"
// array of asset paths in the same folder (any letter case), e.g. "dependencies":
// ["Assets/QBundles/Fx/Hit.prefab"]; a panel template declares none.
//
// More builders (data sheets, sprite atlases, animation controllers, batch infos) plug in as further entries
// of DefaultContentBuilders() in tools/pipeline/ContentBuild.cpp: each plans bundle jobs from its own
// sources, and the build handles change detection, manifests and atomic writes for all of them.
//
// Exit status: 0 built, 1 a content error (the message names the file and the problem), 2 bad usage.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/progression/GuideFirstLaunch.h"
#include "game/sheets/Sheets.h"
#include "platform/core/Log.h"
#include "tools/pipeline/ContentBuild.h"
#include "tools/pipeline/QSheetBuild.h"

namespace {

// The game's data sheets go into its one bundle folder.
constexpr const char* kSheetBundleFolder = "uiproject";

int Usage(const char* error) {
    if (error) std::fprintf(stderr, "qcontent: %s\n", error);
    std::fprintf(stderr, "usage: qcontent --content <content folder> --out <package folder>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Log::AddSink(std::make_shared<platform::TerminalLogSink>(::isatty(2) != 0));
    platform::ContentBuildOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(nullptr);
            return 0;
        }
        if ((arg == "--content" || arg == "--out") && i + 1 < argc) {
            (arg == "--content" ? options.contentDir : options.outDir) = argv[++i];
            continue;
        }
        return Usage(("unknown or incomplete option " + std::string(arg)).c_str());
    }
    if (options.contentDir.empty() || options.outDir.empty())
        return Usage("both --content and --out are needed");
    std::vector<platform::ContentBuilder> builders = platform::DefaultContentBuilders();
    builders.push_back(
        qelto::SheetContentBuilder(archery::NewGameSheet, kSheetBundleFolder, archery::CheckGameSheetRows));
    platform::ContentBuildReport report = platform::BuildContent(options, builders);
    return report.ok ? 0 : 1;
}
