#pragma once
// Builds the content sources into the install package (the qcontent tool is a thin command line over this).
// The package layout and the content conventions are described at the top of tools/qcontent/main.cpp.
//
// A build is a list of builders. Each builder looks at the content folder and plans bundle jobs: one job
// makes one bundle of one bundle folder from a few content files. A job whose builder id and input bytes
// match the stamp of the last build, and whose output file still has the recorded bytes, is not run again.
// Everything is built and checked in memory first; only a build without error touches the package, and it
// rewrites (atomically) only the files whose bytes changed.
#include <functional>
#include <string>
#include <vector>

#include "platform/assets/Archive.h"

namespace platform {

// What a bundle job produces.
struct BundleOutput {
    std::string bytes;                      // the archive
    std::vector<std::string> dependencies;  // bundle names of the same folder, in declared order
};

struct BundleJob {
    std::string folder;      // bundle folder, e.g. "uiproject"
    std::string bundleName;  // lower-cased asset path inside the folder
    // Builder name and version ("asset/1"): bump the version when the builder's output changes for the
    // same input, so existing packages are rebuilt.
    std::string builder;
    std::vector<std::string> inputs;  // content-relative '/'-separated paths of every file the job reads
    // Runs the job; on failure the error names the file and the problem.
    std::function<bool(BundleOutput& out, std::string& error)> run;
};

struct ContentContext {
    std::string contentDir;
    std::vector<std::string> bundleFolders;  // sorted

    // contentDir joined with a content-relative path.
    std::string PathOf(const std::string& relative) const;
    // Every regular file below contentDir/relativeDir, as content-relative paths, sorted; hidden files and
    // folders (a leading '.') are skipped. Empty when the folder does not exist; false when it cannot be
    // read.
    bool FilesUnder(const std::string& relativeDir, std::vector<std::string>& out, std::string& error) const;
};

struct ContentBuilder {
    std::string name;
    // Appends this builder's jobs; false with an error naming the file stops the build.
    std::function<bool(const ContentContext& context, std::vector<BundleJob>& jobs, std::string& error)> plan;
    // Optional second step, once every builder has planned: sees every job planned so far (all builders, in
    // planning order) and appends more (the batch info lists a folder's other bundles).
    std::function<bool(const ContentContext& context, const std::vector<const BundleJob*>& planned,
                       std::vector<BundleJob>& jobs, std::string& error)>
        finish;
};

// Top-level content folders that are sources for builders, never bundle folders themselves.
const std::vector<std::string>& SourceOnlyContentDirs();

// The builder of plain assets: every file of a bundle folder becomes one bundle holding it as its main
// asset, the kind coming from the extension.
ContentBuilder AssetFileBuilder();
std::vector<ContentBuilder> DefaultContentBuilders();

// Kind of a plain asset by its file extension (".prefab", case ignored); false for an extension no builder
// takes.
bool AssetKindForExtension(std::string_view extension, AssetKind& out);
// Templates, scenes and animation controllers are JSON; the build checks them and reads their dependencies.
bool IsJsonAssetKind(AssetKind kind);
// The bundle of an asset: its path inside the bundle folder, lower-cased.
std::string BundleNameForAssetPath(std::string_view assetPath);
// Safe for a bundle name and for a URL: a safe relative name without '+', ' ', '%', '#', '&' or '='.
bool IsBuildableBundleName(std::string_view name);

// Reads the dependencies a JSON asset declares: a top-level "dependencies" array of asset paths of the same
// bundle folder (any letter case). Returns their bundle names; false with a reason when the member is not an
// array of texts. Assets that are not a JSON object declare none.
bool DeclaredDependencies(const std::string& json, std::vector<std::string>& bundleNames, std::string& error);

struct ContentBuildOptions {
    std::string contentDir;
    std::string outDir;
};

struct ContentBuildReport {
    bool ok = false;
    std::string error;  // names the file and the problem
    // Package-relative paths ("android/uiproject/assets/x.prefab", "config.ini", ...).
    std::vector<std::string> written;    // files whose bytes were (re)written
    std::vector<std::string> unchanged;  // bundles, manifests and copies whose bytes were kept
    std::vector<std::string> removed;    // outputs of an earlier build that no longer have a source
    std::vector<std::string> rebuilt;    // bundles whose job ran (changed input, builder or output)
};

// Name of the stamp file in the package folder.
inline constexpr const char* kContentStampFile = ".qcontent-stamp.json";

ContentBuildReport BuildContent(const ContentBuildOptions& options);
ContentBuildReport BuildContent(const ContentBuildOptions& options,
                                const std::vector<ContentBuilder>& builders);

}  // namespace platform
