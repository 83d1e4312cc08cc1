/*
 * Turns a skeleton's source text and part images into one bundle that holds the skeleton and its
 * sprite atlas. The plan step of SkeletonBuilder only groups file paths into one job per skeleton;
 * file contents are read when a job runs, which then hands them to BuildSkeletonBundle. That
 * function parses the source first, since the expected image names and the atlas scale both come
 * from it. It then packs the images, binds the decoded atlas to the skeleton and writes the
 * archive. Failures come back as text, and the job puts the skeleton's folder in front.
 */
#include "tools/pipeline/SkeletonContentBuild.h"

#include <algorithm>
#include <map>

#include "platform/anim/SkeletonData.h"
#include "platform/assets/Archive.h"
#include "platform/io/Files.h"
#include "tools/pipeline/UiContentBuild.h"

namespace platform {

namespace {

constexpr const char* kSkeletonBuilderId = "skeleton/2";  // 2: part images packed onto shared pages

// Splits at every slash and keeps empty pieces, so the result has at least one part.
// "skeletons/ui/Hero/arm.png" gives four, and the plan step relies on that count.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return out;
        start = slash + 1;
    }
}

// The length must exceed 4, so a file called just ".png" is refused and the image name left after
// cutting the ending is not empty.
bool IsPng(const std::string& file) {
    return file.size() > 4 && AsciiLower(file.substr(file.size() - 4)) == ".png";
}

}  // namespace

bool BuildSkeletonBundle(const std::string& name, const std::string& source,
                         const std::vector<std::pair<std::string, std::string>>& images,
                         std::string& bundleBytes, std::string& error) {
    auto data = SkeletonData::Read(source, kSkeletonSourceFile, &error);
    if (!data) return false;
    std::vector<std::string> wanted = data->ImageNames();
    // This loop and the next compare the two name lists in both directions: the first finds images
    // the skeleton needs but lacks, the second finds images it doesn't use. Names match by exact
    // case.
    for (const auto& image : wanted) {
        bool found =
            std::any_of(images.begin(), images.end(), [&](const auto& i) { return i.first == image; });
        if (!found) return (error = image + ".png: missing; the skeleton's attachments show it"), false;
    }
    for (const auto& [image, png] : images)
        if (std::find(wanted.begin(), wanted.end(), image) == wanted.end())
            return (error = image + ".png: no attachment shows it"), false;
    // Reached with no images only when the skeleton names none; otherwise the first loop has
    // already failed.
    if (images.empty())
        return (error = std::string(kSkeletonSourceFile) + ": a skeleton without part images"), false;

    std::string atlasName = SkeletonAtlasEntryName(name), atlasBytes, why;
    // Written in the form of atlas.json so that the shared atlas code applies the skeleton's
    // scale. With no "sprites" member, the parts keep the default pivot and border.
    std::string settings = "{\"pixelsPerUnit\": " + std::to_string(data->pixelsPerUnit()) + "}";
    if (!BuildSpriteAtlas(atlasName, images, settings, atlasBytes, why)) return (error = why), false;
    // The bound atlas gives every attachment its size: a check that the compiled bundle decodes.
    auto atlas = SpriteAtlas::FromBytes(atlasBytes, &why);
    if (!atlas || !data->BindAtlas(atlas, &why)) return (error = why), false;

    ArchiveWriter writer;
    // The atlas bytes are moved into the archive here, so this has to stay after the decoding
    // check above.
    if (!writer.Add(name, AssetKind::Skeleton, data->ToJson(), &why) ||
        !writer.Add(atlasName, AssetKind::SpriteAtlas, std::move(atlasBytes), &why))
        return (error = why), false;
    writer.SetMainAsset(name);
    if (!writer.Write(bundleBytes, &why)) return (error = why), false;
    return true;
}

ContentBuilder SkeletonBuilder() {
    ContentBuilder b;
    b.name = "skeleton";
    b.plan = [](const ContentContext& ctx, std::vector<BundleJob>& jobs, std::string& error) {
        std::vector<std::string> files;
        if (!ctx.FilesUnder(kSkeletonSourceDir, files, error)) return false;
        // folder -> skeleton -> content-relative files, in name order.
        std::map<std::string, std::map<std::string, std::vector<std::string>>> skeletons;
        for (const auto& rel : files) {
            std::vector<std::string> parts = SplitPath(rel);  // skeletons, folder, name, file
            // Only files directly under the source folder are skipped. A three-part path such as
            // "skeletons/ui/notes.txt" falls through to the error below.
            if (parts.size() == 2) continue;                  // generators and notes
            if (parts.size() != 4 || (parts[3] != kSkeletonSourceFile && !IsPng(parts[3]))) {
                error = ctx.PathOf(rel) + ": skeletons go in skeletons/<bundle folder>/<name>/ as " +
                        kSkeletonSourceFile + " and PNG part images";
                return false;
            }
            skeletons[parts[1]][parts[2]].push_back(rel);
        }
        for (const auto& [folder, byName] : skeletons) {
            for (const auto& entry : byName) {
                // Copied because the job's function captures them and may run after this plan
                // call, and its local map, are gone.
                const std::string name = entry.first;
                const std::vector<std::string> inputs = entry.second;
                BundleJob job;
                job.folder = folder;
                job.bundleName = std::string(kSkeletonBundleDir) + "/" + AsciiLower(name) + kSkeletonSuffix;
                job.builder = kSkeletonBuilderId;
                job.inputs = inputs;
                std::string where = ctx.PathOf(std::string(kSkeletonSourceDir) + "/" + folder + "/" + name);
                job.run = [ctx, name, inputs, where](BundleOutput& out, std::string& err) {
                    std::string source;
                    bool haveSource = false;
                    std::vector<std::pair<std::string, std::string>> images;
                    for (const auto& rel : inputs) {
                        std::string bytes;
                        if (!ReadFile(ctx.PathOf(rel), bytes))
                            return (err = ctx.PathOf(rel) + ": cannot be read"), false;
                        std::string file = SplitPath(rel).back();
                        if (file == kSkeletonSourceFile) {
                            source = std::move(bytes);
                            haveSource = true;
                        } else {
                            // The plan step let only skeleton.json and names ending in a
                            // four-character ".png" through, so cutting four characters leaves the
                            // image name in its original case.
                            images.emplace_back(file.substr(0, file.size() - 4), std::move(bytes));
                        }
                    }
                    // A flag rather than a test for empty text: an empty skeleton.json counts as
                    // present and goes to the reader.
                    if (!haveSource) return (err = where + ": no " + kSkeletonSourceFile), false;
                    std::string why;
                    // Joined with a slash because reasons about a file start with its name, as in
                    // "<folder>/arm.png: missing".
                    if (!BuildSkeletonBundle(name, source, images, out.bytes, why))
                        return (err = where + "/" + why), false;
                    out.dependencies.clear();
                    return true;
                };
                jobs.push_back(std::move(job));
            }
        }
        return true;
    };
    return b;
}

}  // namespace platform
