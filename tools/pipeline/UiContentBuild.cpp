/*
 * Builds bundles for sprite atlases and animation controllers. Both builders work in two steps:
 * plan checks where the source files lie and queues jobs without opening them, and a job's run
 * later reads its inputs, converts them and writes an archive with a single main entry. The
 * conversions are separate functions working on bytes and text in memory, so they can be called
 * without a content folder. They report reasons without the source folder's path, which the jobs
 * add.
 */
#include "tools/pipeline/UiContentBuild.h"

#include <map>
#include <set>

#include "framework/core/QDefine.h"
#include "platform/anim/AnimatorController.h"
#include "platform/assets/Archive.h"
#include "platform/io/Files.h"
#include "platform/ui/Sprite.h"
#include "tools/pipeline/AtlasPacking.h"

namespace platform {

namespace {

constexpr const char* kAtlasBuilderId = "spriteatlas/2";  // 2: sprites packed onto shared pages
constexpr const char* kControllerBuilderId = "controller/1";

// The size test comes first because the subtraction after it would wrap around for a text shorter
// than the suffix.
bool EndsWithIgnoreCase(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           AsciiEqualsIgnoreCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

// Cuts at the last dot only: "btn.big.png" becomes "btn.big". A name whose only dot comes first,
// like ".png", is returned whole rather than as an empty name.
std::string WithoutExtension(const std::string& file) {
    std::size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// "a/b/c" split into its parts.
std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        // The last piece runs to the end of the path, so "a" gives one part, while "a/" gives "a"
        // and an empty one.
        std::size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

}  // namespace

// Works in stages: read and check the settings, decode the PNGs, pack them onto pages, then
// describe each sprite and serialise the atlas. `atlasBytes` is assigned only at the very end, so
// a failure leaves it as it was.
bool BuildSpriteAtlas(const std::string& atlasName,
                      const std::vector<std::pair<std::string, std::string>>& images,
                      const std::string& settingsJson, std::string& atlasBytes, std::string& error) {
    if (images.empty()) return (error = "an atlas without images"), false;
    // These defaults stand when there is no settings text, and also when the text leaves the
    // member out.
    float pixelsPerUnit = 100;
    Json perSprite = Json::object();
    if (!settingsJson.empty()) {
        std::string why;
        auto settings = ParseJson(settingsJson, &why);
        if (!settings) return (error = std::string(kAtlasSettingsFile) + ": " + why), false;
        if (!settings->is_object())
            return (error = std::string(kAtlasSettingsFile) + ": not a JSON object"), false;
        // Reading a member of the wrong type, such as a text for "pixelsPerUnit", throws; the
        // catch turns that into an ordinary error naming the settings file.
        try {
            pixelsPerUnit = settings->value("pixelsPerUnit", 100.0f);
            if (auto it = settings->find("sprites"); it != settings->end()) {
                if (!it->is_object())
                    return (error = std::string(kAtlasSettingsFile) + ": \"sprites\" is not an object"),
                           false;
                perSprite = *it;
            }
        } catch (const std::exception& e) {
            return (error = std::string(kAtlasSettingsFile) + ": " + e.what()), false;
        }
    }
    // Settings are matched to images by exact name before any PNG is decoded, so a misspelt or
    // wrongly cased sprite name stops the build instead of leaving its values unused.
    std::set<std::string> names;
    for (const auto& [name, png] : images) names.insert(name);
    for (const auto& [name, value] : perSprite.items()) {
        if (!names.count(name))
            return (error = std::string(kAtlasSettingsFile) + ": sprite \"" + name + "\" has no image"),
                   false;
        if (!value.is_object())
            return (error = std::string(kAtlasSettingsFile) + ": sprite \"" + name + "\" is not an object"),
                   false;
    }

    // Filled in the order of `images`. The loop after packing depends on this, as it uses one
    // index for both the image and its packed place.
    std::vector<std::shared_ptr<Texture2D>> textures;
    for (const auto& [name, png] : images) {
        std::string why;
        auto texture = Texture2D::FromPng(name, png, &why);
        if (!texture) return (error = name + ".png: " + why), false;
        textures.push_back(std::move(texture));
    }
    std::vector<SpriteAtlas::Page> pages;
    std::vector<PackedSprite> packed;
    if (!PackAtlasPages(textures, pages, packed, error)) return false;
    std::vector<Sprite::Info> sprites;
    // packed[i] is the place given to images[i]: which page it landed on and its rectangle there,
    // in whole numbers turned into floats.
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string& name = images[i].first;
        Sprite::Info info;
        info.name = name;
        info.page = packed[i].page;
        info.rect = {static_cast<float>(packed[i].x), static_cast<float>(packed[i].y),
                     static_cast<float>(packed[i].width), static_cast<float>(packed[i].height)};
        info.pixelsPerUnit = pixelsPerUnit;
        // Values are settled from general to specific: 100, then the atlas's own number, then the
        // sprite's. With 100 for the atlas and 50 for "btn_bg", that sprite gets 50 and a sprite
        // without an entry keeps 100. A missing pivot or border leaves what Sprite::Info starts
        // with.
        if (auto it = perSprite.find(name); it != perSprite.end()) {
            try {
                if (auto p = it->find("pivot"); p != it->end()) info.pivot = p->get<Vector2>();
                if (auto b = it->find("border"); b != it->end()) info.border = b->get<Vector4>();
                info.pixelsPerUnit = it->value("pixelsPerUnit", pixelsPerUnit);
            } catch (const std::exception& e) {
                return (error = std::string(kAtlasSettingsFile) + ": sprite \"" + name + "\": " + e.what()),
                       false;
            }
        }
        sprites.push_back(std::move(info));
    }
    std::string why;
    // Pages and sprites are moved in, so neither may be used after this call. A null result
    // carries its reason in `why`.
    auto atlas = SpriteAtlas::Create(atlasName, std::move(pages), std::move(sprites), pixelsPerUnit, &why);
    if (!atlas) return (error = why), false;
    atlasBytes = atlas->ToBytes();
    return true;
}

// Accepts whatever AnimatorController can parse. The canonical text is produced from the parsed
// controller, not from the input, and is written only on success; pass null to check alone.
bool CheckAnimationController(const std::string& json, std::string& error, std::string* canonical) {
    std::string why;
    auto controller = AnimatorController::Parse(json, &why);
    if (!controller) return (error = "not a usable animation controller: " + why), false;
    if (canonical) *canonical = DumpJson(controller->ToJson(), 1);
    return true;
}

ContentBuilder SpriteAtlasBuilder() {
    ContentBuilder b;
    b.name = "spriteatlas";
    b.plan = [](const ContentContext& ctx, std::vector<BundleJob>& jobs, std::string& error) {
        std::vector<std::string> files;
        if (!ctx.FilesUnder(kSpriteSourceDir, files, error)) return false;
        // folder -> atlas -> content-relative files, in name order.
        std::map<std::string, std::map<std::string, std::vector<std::string>>> atlases;
        for (const auto& rel : files) {
            std::vector<std::string> parts = Parts(rel);  // sprites, folder, atlas, file
            // Shorter paths are passed over silently, so "sprites/ui/notes.txt" is allowed. Deeper
            // ones, such as "sprites/ui/Main/old/a.png", are an error, because an atlas folder
            // can't have sub-folders.
            if (parts.size() < 4) continue;               // generators and notes beside the atlases
            if (parts.size() != 4) {
                error = ctx.PathOf(rel) + ": sprites go in sprites/<bundle folder>/<atlas>/<sprite>.png";
                return false;
            }
            const std::string& file = parts[3];
            // The settings file must be spelled exactly, while the image ending may be in any
            // case.
            if (file != kAtlasSettingsFile && !EndsWithIgnoreCase(file, ".png")) {
                error =
                    ctx.PathOf(rel) + ": an atlas folder holds only PNG sprites and " + kAtlasSettingsFile;
                return false;
            }
            // The nested maps keep folders and atlases sorted by name, so jobs are queued in the
            // same order whatever order the files were listed in.
            atlases[parts[1]][parts[2]].push_back(rel);
        }
        for (const auto& [folder, byAtlas] : atlases) {
            for (const auto& entry : byAtlas) {
                // Named copies: lambdas cannot capture structured bindings before C++20's clang support.
                const std::string atlas = entry.first;
                const std::vector<std::string> inputs = entry.second;
                BundleJob job;
                job.folder = folder;
                // Only the bundle name is lower-cased. The entry inside keeps the folder's
                // spelling, so an atlas "Main" sits as "Main" in a bundle whose file name starts
                // with "main".
                job.bundleName = std::string(qelto::QDefine::spriteatlas_asset_folder) + "/" +
                                 AsciiLower(atlas) + qelto::QDefine::SPRITE_ATLAS_SUFFIX;
                job.builder = kAtlasBuilderId;
                job.inputs = inputs;
                std::string where = ctx.PathOf(std::string(kSpriteSourceDir) + "/" + folder + "/" + atlas);
                // Everything is captured by value, the context included, since the job may run
                // after plan has returned.
                job.run = [ctx, atlas, inputs, where](BundleOutput& out, std::string& err) {
                    std::vector<std::pair<std::string, std::string>> images;
                    std::string settings;
                    // Settings and images can arrive in any order, so the atlas is built only
                    // after the loop. A folder holding nothing but atlas.json gets this far and is
                    // refused by BuildSpriteAtlas for having no images.
                    for (const auto& rel : inputs) {
                        std::string bytes;
                        if (!ReadFile(ctx.PathOf(rel), bytes))
                            return (err = ctx.PathOf(rel) + ": cannot be read"), false;
                        std::string file = Parts(rel).back();
                        if (file == kAtlasSettingsFile)
                            settings = std::move(bytes);
                        else
                            images.emplace_back(WithoutExtension(file), std::move(bytes));
                    }
                    std::string atlasBytes, why;
                    if (!BuildSpriteAtlas(atlas, images, settings, atlasBytes, why))
                        return (err = where + ": " + why), false;
                    ArchiveWriter writer;
                    if (!writer.Add(atlas, AssetKind::SpriteAtlas, std::move(atlasBytes), &why))
                        return (err = where + ": " + why), false;
                    writer.SetMainAsset(atlas);
                    out.dependencies.clear();
                    if (!writer.Write(out.bytes, &why)) return (err = where + ": " + why), false;
                    return true;
                };
                jobs.push_back(std::move(job));
            }
        }
        return true;
    };
    return b;
}

ContentBuilder AnimationControllerBuilder() {
    ContentBuilder b;
    b.name = "controller";
    b.plan = [](const ContentContext& ctx, std::vector<BundleJob>& jobs, std::string& error) {
        std::vector<std::string> files;
        if (!ctx.FilesUnder(kAnimationSourceDir, files, error)) return false;
        for (const auto& rel : files) {
            std::vector<std::string> parts = Parts(rel);  // animations, folder, path...
            // Stricter than the sprite plan: any file that isn't a controller is an error, as is
            // one lying directly under "animations/", which has only two parts and so names no
            // bundle folder.
            if (parts.size() < 3 || !EndsWithIgnoreCase(rel, ".controller")) {
                error = ctx.PathOf(rel) +
                        ": animation controllers go in animations/<bundle folder>/<path>.controller";
                return false;
            }
            const std::string& folder = parts[1];
            // Drops the source folder, the bundle folder and the two slashes after them. For
            // "animations/ui/menu/Open.controller" that is 10 + 2 + 2 = 14 characters, leaving
            // "menu/Open.controller".
            std::string assetPath = rel.substr(std::string(kAnimationSourceDir).size() + folder.size() + 2);
            BundleJob job;
            job.folder = folder;
            // Sub-folders and the extension stay in the bundle name, giving "menu/open.controller"
            // under the bundle folder, so controllers with the same file name in different
            // sub-folders don't collide.
            job.bundleName = std::string(kControllerBundleDir) + "/" + AsciiLower(assetPath);
            job.builder = kControllerBuilderId;
            job.inputs = {rel};
            std::string path = ctx.PathOf(rel);
            // The entry is named by the file alone, in its original case: "Open" in the same
            // example.
            std::string name = WithoutExtension(parts.back());
            job.run = [path, name](BundleOutput& out, std::string& err) {
                std::string bytes, canonical, why;
                if (!ReadFile(path, bytes)) return (err = path + ": cannot be read"), false;
                if (!CheckAnimationController(bytes, why, &canonical))
                    return (err = path + ": " + why), false;
                ArchiveWriter writer;
                // The canonical text is stored rather than the bytes read, so differences in the
                // source's layout don't reach the bundle.
                if (!writer.Add(name, AssetKind::AnimationController, std::move(canonical), &why))
                    return (err = path + ": " + why), false;
                writer.SetMainAsset(name);
                out.dependencies.clear();
                if (!writer.Write(out.bytes, &why)) return (err = path + ": " + why), false;
                return true;
            };
            jobs.push_back(std::move(job));
        }
        return true;
    };
    return b;
}

}  // namespace platform
