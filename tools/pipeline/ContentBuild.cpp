/*
 * Turns a content folder into a package folder and rebuilds just the bundles whose inputs, builder
 * id or output changed. Builder runs its steps in a fixed order, each using what the earlier ones
 * left in its members: check and scan the folders, plan the copies and jobs, run the jobs, make
 * the manifests, write. The stamp of the last build, loaded before the run, decides which jobs can
 * be skipped and which old outputs are removed. The package stays untouched until Write has read
 * and checked the files to copy.
 */
#include "tools/pipeline/ContentBuild.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "framework/core/QDefine.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/JsonText.h"
#include "platform/io/Md5.h"
#include "tools/pipeline/BatchInfoBuild.h"
#include "tools/pipeline/SkeletonContentBuild.h"
#include "tools/pipeline/UiContentBuild.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A stamp with another number is ignored as a whole, so raise it when the stamp's fields change
// meaning.
constexpr int kStampFormat = 1;
// Counted from the folder given to FilesUnder; an entry that lies this many folders down fails the
// listing.
constexpr int kMaxFolderDepth = 64;
constexpr const char* kAndroidDir = "android";
constexpr const char* kResourcesDir = "resources";
constexpr const char* kConfigFile = qelto::QDefine::config_file;

// The length comes from the array itself, not from a terminating zero.
std::string_view BundleNameExceptChars() {
    return {qelto::QDefine::bundle_name_except_chars, std::size(qelto::QDefine::bundle_name_except_chars)};
}

// "'+', ' ' or '='" for the error text.
std::string ExceptCharsText() {
    std::string text;
    std::string_view chars = BundleNameExceptChars();
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) text += i + 1 == chars.size() ? " or " : ", ";
        text += std::string("'") + chars[i] + "'";
    }
    return text;
}

std::string Md5Hex(std::string_view bytes) {
    return HexString(Md5(bytes), false);
}

// Looks at the file name alone, so a dot in a folder name does not count. "a.b/Icon.PNG" gives
// ".png"; "a.b/icon" and a name whose single dot comes first, such as ".bytes", give an empty
// text.
std::string ExtensionOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return AsciiLower(file.substr(dot));
}

bool IsBundleFolderName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// A JSON parse error without the library's prefix, e.g. "parse error at line 3, column 1: ...".
std::string JsonProblem(const std::string& text) {
    // Parses the text again just for the message, and returns an empty text when it is valid. The
    // library's messages start with a bracketed id, which is cut after "] ".
    std::string what;
    if (ParseJson<nlohmann::json>(text, &what)) return {};
    std::size_t close = what.find("] ");
    return "invalid JSON: " + (close == std::string::npos ? what : what.substr(close + 2));
}

// What RunJobs needs to skip a job. The dependencies are kept because the folder manifest lists
// them even when the bundle's builder does not run.
struct StampBundle {
    std::string builder;
    std::map<std::string, std::string> inputs;  // content-relative path -> MD5
    std::vector<std::string> dependencies;
    std::string hash;  // MD5 of the output
};

struct Stamp {
    std::map<std::string, StampBundle> bundles;  // package-relative output path -> record
    std::set<std::string> outputs;               // every package-relative file the build owns
};

// A missing stamp is a normal first build and gives an empty one without a warning. With an empty
// stamp no bundle matches, and no old output is known, so Write removes nothing.
Stamp LoadStamp(const std::string& path) {
    Stamp stamp;
    if (!FileExists(path)) return stamp;
    std::string text;
    if (!ReadFile(path, text)) return stamp;
    auto parsed = ParseJson<nlohmann::json>(text);
    auto warn = [&] {
        Log::Warning("qcontent: ignoring unreadable stamp " + path + "; everything is rebuilt");
        return Stamp{};
    };
    if (!parsed || !parsed->is_object() || parsed->value("format", 0) != kStampFormat) return warn();
    const auto& doc = *parsed;
    try {
        for (const auto& [key, b] : doc.at("bundles").items()) {
            StampBundle sb;
            sb.builder = b.at("builder").get<std::string>();
            sb.inputs = b.at("inputs").get<std::map<std::string, std::string>>();
            sb.dependencies = b.at("dependencies").get<std::vector<std::string>>();
            sb.hash = b.at("hash").get<std::string>();
            stamp.bundles.emplace(key, std::move(sb));
        }
        for (const auto& o : doc.at("outputs")) stamp.outputs.insert(o.get<std::string>());
    } catch (const nlohmann::json::exception&) {
        // Returns a fresh stamp, not the half-filled one, so no record survives from a damaged
        // file.
        return warn();
    }
    return stamp;
}

// The maps and the set are sorted and the fields keep the order written here, so equal stamps give
// equal bytes. Write relies on that to leave an unchanged stamp file alone.
std::string EncodeStamp(const Stamp& stamp) {
    nlohmann::ordered_json doc;
    doc["format"] = kStampFormat;
    nlohmann::ordered_json bundles = nlohmann::ordered_json::object();
    for (const auto& [key, b] : stamp.bundles) {
        nlohmann::ordered_json item;
        item["builder"] = b.builder;
        item["inputs"] = b.inputs;
        item["dependencies"] = b.dependencies;
        item["hash"] = b.hash;
        bundles[key] = std::move(item);
    }
    doc["bundles"] = std::move(bundles);
    doc["outputs"] = stamp.outputs;
    return doc.dump(1, '\t');
}

// The start-up reader warns about every line that is not a comment and not exactly "key=value"; say so
// while the file is still being edited.
void LintConfig(const std::string& path, const std::string& text) {
    std::string normal;
    normal.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the \r of a \r\n pair; a lone \r stays part of its line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        normal += text[i];
    }
    std::size_t start = 0;
    int line = 1;
    while (true) {
        std::size_t end = normal.find('\n', start);
        std::string l = normal.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (l.rfind("//", 0) != 0 && std::count(l.begin(), l.end(), '=') != 1) {
            Log::Warning(
                path + ": line " + std::to_string(line) +
                (l.find_first_not_of(" \t") == std::string::npos ? " is blank" : " is not key=value") +
                "; the game warns about it at start-up (a final line break counts as a blank line)");
        }
        if (end == std::string::npos) break;
        start = end + 1;
        ++line;
    }
}

struct Copy {
    std::string source;  // content-relative
    std::string target;  // package-relative
};

// A job on its way through the build. RunJobs fills result, hash and inputs, either by running the
// job or from the stamp. MakeManifests reads the dependencies and the hash, and Write stores the
// record for the next build.
struct PlannedBundle {
    BundleJob job;
    std::string output;  // package-relative
    BundleOutput result;
    std::string hash;
    std::map<std::string, std::string> inputs;
    // True when result.bytes must be written; false for a skipped job and for one that produced
    // the bytes already on disk.
    bool ran = false;
};

// Compares whole path components, so "/a/content2" is not inside "/a/content", as it would be by
// text prefix. A path counts as inside itself.
bool Inside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Resolves links and ".." so that two spellings of a folder compare equal. The weak form also
// accepts a path that does not exist yet, as the package folder may not on a first build.
fs::path Canonical(const std::string& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::path(p) : c;
}

// Removes empty folders from the file's parent up to (not including) the root.
void PruneEmptyParents(const fs::path& file, const fs::path& root) {
    std::error_code ec;
    // Both paths must be canonical, or the comparison with the root would miss.
    for (fs::path dir = file.parent_path(); !dir.empty() && dir != root && Inside(dir, root);
         dir = dir.parent_path()) {
        // Stops at the first folder that still holds something, since its parents are not empty
        // either.
        if (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec)) break;
        if (!fs::remove(dir, ec)) break;
    }
}

// State of a single build. The options and builders are held by reference and must outlive it, and
// the lists grow as the steps run, so one object serves one Run.
class Builder {
public:
    Builder(const ContentBuildOptions& options, const std::vector<ContentBuilder>& builders)
        : options_(options), builders_(builders) {}

    ContentBuildReport Run() {
        // The first step that fails ends the chain with its text in report_.error. The order
        // matters: the copies and jobs need the scanned context, and the manifests need the hashes
        // that RunJobs leaves.
        if (!CheckFolders() || !ScanContent() || !PlanCopies() || !PlanJobs() || !RunJobs() ||
            !MakeManifests() || !Write()) {
            report_.ok = false;
            Log::Error("qcontent: " + report_.error);
            return report_;
        }
        report_.ok = true;
        Log::Info("qcontent: " + std::to_string(report_.written.size()) + " files written, " +
                  std::to_string(report_.unchanged.size()) + " unchanged, " +
                  std::to_string(report_.removed.size()) + " removed (" +
                  std::to_string(report_.rebuilt.size()) + " bundles built) in " + options_.outDir);
        return report_;
    }

private:
    bool Fail(std::string text) {
        report_.error = std::move(text);
        return false;
    }
    std::string Out(const std::string& relative) const { return JoinPath(options_.outDir, relative); }

    bool CheckFolders() {
        if (options_.contentDir.empty() || !DirectoryExists(options_.contentDir)) {
            return Fail(options_.contentDir + ": the content folder does not exist");
        }
        if (options_.outDir.empty()) return Fail("no package folder given");
        fs::path content = Canonical(options_.contentDir), out = Canonical(options_.outDir);
        // A package inside the content could be scanned as content by the next build, and content
        // inside the package would lie where outputs are written and removed.
        if (Inside(out, content) || Inside(content, out)) {
            return Fail(options_.outDir + ": the package folder and the content folder " +
                        options_.contentDir + " must not contain each other");
        }
        // PathOf joins onto this, so the steps after this one can use it; the checks above still
        // use the option itself.
        ctx_.contentDir = options_.contentDir;
        return true;
    }

    bool ScanContent() {
        std::error_code ec;
        std::vector<std::string> folders;
        // Looks at the top level alone. The loop also ends on a listing error, which is told apart
        // from the normal end after it.
        for (fs::directory_iterator it(options_.contentDir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            // Kept apart from ec, so an entry whose type cannot be read is skipped without ending
            // the listing.
            std::error_code typeError;
            if (name.empty() || name[0] == '.' || !it->is_directory(typeError)) continue;
            const auto& sourceOnly = SourceOnlyContentDirs();
            if (std::find(sourceOnly.begin(), sourceOnly.end(), name) != sourceOnly.end()) continue;
            if (!IsBundleFolderName(name)) {
                return Fail(ctx_.PathOf(name) +
                            ": a bundle folder name is made of lower-case letters, digits, '_' and '-'");
            }
            folders.push_back(name);
        }
        if (ec) return Fail(options_.contentDir + ": cannot list the content folder: " + ec.message());
        // The file system gives no fixed order; sorting keeps jobs and manifests in the same order
        // from build to build.
        std::sort(folders.begin(), folders.end());
        ctx_.bundleFolders = folders;
        return true;
    }

    // The configuration goes to the top of the package, and resource files keep their relative
    // path. A content without a resources folder is fine, because FilesUnder then gives an empty
    // list.
    bool PlanCopies() {
        std::string config = ctx_.PathOf(kConfigFile);
        if (!FileExists(config))
            return Fail(config + ": missing (the package needs its start-up configuration)");
        copies_.push_back({kConfigFile, kConfigFile});
        std::vector<std::string> resources;
        std::string error;
        if (!ctx_.FilesUnder(kResourcesDir, resources, error)) return Fail(error);
        for (const auto& rel : resources) {
            if (!IsSafeRelativeName(rel)) return Fail(ctx_.PathOf(rel) + ": unusable file name");
            copies_.push_back({rel, rel});
        }
        return true;
    }

    bool PlanJobs() {
        auto take = [this](std::vector<BundleJob>& jobs) {
            for (auto& job : jobs) {
                PlannedBundle p;
                // Set before the job is moved from. Folder "ui" and bundle "a/b.prefab" give
                // "android/ui/a/b.prefab".
                p.output = std::string(kAndroidDir) + "/" + job.folder + "/" + job.bundleName;
                p.job = std::move(job);
                jobs_.push_back(std::move(p));
            }
        };
        for (const auto& b : builders_) {
            std::string error;
            std::vector<BundleJob> jobs;
            if (b.plan && !b.plan(ctx_, jobs, error)) return Fail(error);
            take(jobs);
        }
        // Second steps see the first steps' jobs only, so their order among themselves does not matter.
        std::vector<BundleJob> later;
        // These point into jobs_, so nothing may be added to it until the last finish has run;
        // that is why the second steps fill a list of their own.
        std::vector<const BundleJob*> planned;
        for (const auto& p : jobs_) planned.push_back(&p.job);
        for (const auto& b : builders_) {
            if (!b.finish) continue;
            std::string error;
            if (!b.finish(ctx_, planned, later, error)) return Fail(error);
        }
        take(later);
        // The checks run after both steps, so they cover the jobs of finish too, and jobs_ no
        // longer grows while the map points into it.
        std::map<std::string, const PlannedBundle*> byOutput;
        for (const auto& p : jobs_) {
            const BundleJob& j = p.job;
            // Names the file to look at in the error texts; a job without inputs is named by its
            // folder.
            std::string source = j.inputs.empty() ? ctx_.PathOf(j.folder) : ctx_.PathOf(j.inputs.front());
            if (std::find(ctx_.bundleFolders.begin(), ctx_.bundleFolders.end(), j.folder) ==
                ctx_.bundleFolders.end()) {
                return Fail(source + ": builder " + j.builder + " targets \"" + j.folder +
                            "\", which is not a bundle folder of the content");
            }
            if (!IsBuildableBundleName(j.bundleName)) {
                return Fail(source + ": \"" + j.bundleName +
                            "\" cannot be a bundle name (no '..', empty segment, backslash, leading '/', "
                            "control character, " +
                            ExceptCharsText() + ")");
            }
            // MakeManifests writes the folder's manifest to this very path.
            if (j.bundleName == j.folder) {
                return Fail(source + ": the bundle name \"" + j.bundleName +
                            "\" is taken by the folder's manifest");
            }
            auto [it, fresh] = byOutput.emplace(p.output, &p);
            // Asset bundle names are lower-cased, so "Icon.png" and "icon.png" in one folder meet
            // here.
            if (!fresh) {
                const BundleJob& other = it->second->job;
                std::string otherSource =
                    other.inputs.empty() ? other.folder : ctx_.PathOf(other.inputs.front());
                return Fail(source + ": makes the same bundle \"" + j.folder + "/" + j.bundleName + "\" as " +
                            otherSource + " (bundle names ignore letter case)");
            }
        }
        return true;
    }

    // Brings each job's dependencies and hash up to date, by running it or by taking them from the
    // stamp. Nothing is written here: new bytes stay in memory until Write, so a failing job
    // leaves the package as it was.
    bool RunJobs() {
        for (auto& p : jobs_) {
            for (const auto& input : p.job.inputs) {
                std::string bytes;
                if (!ReadFile(ctx_.PathOf(input), bytes))
                    return Fail(ctx_.PathOf(input) + ": cannot be read");
                // Keyed by path, so a renamed input counts as a change even when its content is
                // the same.
                p.inputs[input] = Md5Hex(bytes);
            }
            auto old = stamp_.bundles.find(p.output);
            std::string existing;
            // Reading the output as well means that a bundle deleted or edited in the package is
            // built again.
            bool haveExisting = FileExists(Out(p.output)) && ReadFile(Out(p.output), existing);
            // A job is skipped when the builder id, the set of inputs with their hashes and the
            // bytes on disk all match the stamp. A builder whose output changes for the same
            // inputs must therefore change its id, or the old bundle stays.
            if (old != stamp_.bundles.end() && old->second.builder == p.job.builder &&
                old->second.inputs == p.inputs && haveExisting && Md5Hex(existing) == old->second.hash) {
                p.result.dependencies = old->second.dependencies;
                p.hash = old->second.hash;
                continue;
            }
            std::string error;
            if (!p.job.run(p.result, error)) return Fail(error);
            // The framework opens the bundle and asks for the main asset by the bundle's own file name.
            std::string why, source = ctx_.PathOf(p.job.inputs.empty() ? p.job.folder : p.job.inputs.front());
            auto archive = Archive::Open(p.result.bytes, &why);
            if (!archive) return Fail(source + ": builder " + p.job.builder + " made a " + why);
            std::string mainName = MainAssetNameForPath(p.job.bundleName);
            // A bundle without that asset would open but give the game nothing, so it stops the
            // build here.
            if (!archive->Find(mainName)) {
                return Fail(source + ": builder " + p.job.builder + " made bundle \"" + p.job.bundleName +
                            "\" without its main asset \"" + mainName + "\"");
            }
            p.hash = Md5Hex(p.result.bytes);
            p.ran = true;
            // Counts jobs that ran, so a bundle can be listed as rebuilt and as unchanged too.
            report_.rebuilt.push_back(p.output);
            // Same bytes as the file already there: nothing to write, the hash stays.
            if (haveExisting && existing == p.result.bytes) {
                p.ran = false;
                p.result.bytes.clear();
            }
        }
        return true;
    }

    // Makes one manifest per bundle folder, including a folder without bundles. It works from
    // memory, so skipped jobs take part through the values RunJobs took from the stamp.
    bool MakeManifests() {
        for (const auto& folder : ctx_.bundleFolders) {
            BundleManifest manifest;
            // The folder's full list of names comes first, because a bundle may depend on one
            // planned after it.
            std::set<std::string> names;
            for (const auto& p : jobs_) {
                if (p.job.folder == folder) names.insert(p.job.bundleName);
            }
            for (const auto& p : jobs_) {
                if (p.job.folder != folder) continue;
                std::string source =
                    p.job.inputs.empty() ? ctx_.PathOf(folder) : ctx_.PathOf(p.job.inputs.front());
                for (const auto& d : p.result.dependencies) {
                    if (d == p.job.bundleName) return Fail(source + ": depends on itself");
                    // A manifest covers one folder, so a dependency on another folder's bundle
                    // cannot be expressed.
                    if (!names.count(d)) {
                        return Fail(source + ": depends on \"" + d +
                                    "\", which is not a bundle of folder \"" + folder + "\"");
                    }
                }
                // The hash is the hex text of an MD5 whether the job ran or was skipped, so its
                // 128 bits fill this type.
                Hash128 hash{};
                ParseHash128(p.hash, hash);
                std::string why;
                if (!manifest.Add(p.job.bundleName, hash, p.result.dependencies, &why)) {
                    return Fail(source + ": " + why);
                }
            }
            std::string why;
            if (!manifest.Validate(&why)) return Fail(ctx_.PathOf(folder) + ": " + why);
            std::string bytes;
            if (!manifest.WriteArchive(bytes, &why)) return Fail(ctx_.PathOf(folder) + ": " + why);
            // The manifest carries the folder's own name, for example "android/ui/ui".
            manifests_.push_back({std::string(kAndroidDir) + "/" + folder + "/" + folder, std::move(bytes)});
        }
        return true;
    }

    // Writes when the bytes differ from the file there now.
    bool Put(const std::string& relative, const std::string& bytes) {
        std::string path = Out(relative);
        std::string existing;
        if (FileExists(path) && ReadFile(path, existing) && existing == bytes) {
            report_.unchanged.push_back(relative);
            return true;
        }
        if (!CreateDirectories(fs::path(path).parent_path().string()) || !WriteFileAtomic(path, bytes)) {
            return Fail(path + ": cannot be written");
        }
        report_.written.push_back(relative);
        return true;
    }

    // The one step that changes the package. It goes through copies, bundles, manifests, removals
    // and the stamp in that order. If it stops part-way the old stamp remains, and the next build
    // compares the files on disk with it again.
    bool Write() {
        Stamp next;
        // Holds the bytes of the copied files, so an unreadable or invalid one is found before the
        // first write.
        std::vector<std::pair<std::string, std::string>> copies;
        for (const auto& c : copies_) {
            std::string bytes;
            if (!ReadFile(ctx_.PathOf(c.source), bytes))
                return Fail(ctx_.PathOf(c.source) + ": cannot be read");
            AssetKind kind{};
            // Resource files of a JSON kind are not run through a builder, so their syntax is
            // checked here; "resources/a.prefab" has to parse, while "a.png" is copied as it is.
            if (AssetKindForExtension(ExtensionOf(c.source), kind) && IsJsonAssetKind(kind)) {
                std::string problem = JsonProblem(bytes);
                if (!problem.empty()) return Fail(ctx_.PathOf(c.source) + ": " + problem);
                if (kind == AssetKind::AnimationController && !CheckAnimationController(bytes, problem))
                    return Fail(ctx_.PathOf(c.source) + ": " + problem);
            }
            if (c.source == kConfigFile) LintConfig(ctx_.PathOf(c.source), bytes);
            copies.emplace_back(c.target, std::move(bytes));
        }
        // Nothing has failed so far: from here on the package changes.
        if (!CreateDirectories(options_.outDir)) return Fail(options_.outDir + ": cannot be created");
        for (const auto& [target, bytes] : copies) {
            if (!Put(target, bytes)) return false;
            next.outputs.insert(target);
        }
        for (auto& p : jobs_) {
            // RunJobs has compared the bytes with the file on disk, so there is no second
            // comparison as in Put.
            if (p.ran) {
                if (!CreateDirectories(fs::path(Out(p.output)).parent_path().string()) ||
                    !WriteFileAtomic(Out(p.output), p.result.bytes)) {
                    return Fail(Out(p.output) + ": cannot be written");
                }
                report_.written.push_back(p.output);
            } else {
                report_.unchanged.push_back(p.output);
            }
            next.outputs.insert(p.output);
            // Skipped bundles are recorded again as well; a bundle left out would be rebuilt next
            // time.
            next.bundles[p.output] = {p.job.builder, p.inputs, p.result.dependencies, p.hash};
        }
        // Manifests last, so they never list a hash whose bundle is not written yet.
        for (const auto& [target, bytes] : manifests_) {
            if (!Put(target, bytes)) return false;
            next.outputs.insert(target);
        }
        fs::path root = Canonical(options_.outDir);
        for (const auto& old : stamp_.outputs) {
            // What the last build owned and this one did not make is removed. Files that no stamp
            // lists are left alone. The stamp is an editable file, so its names are checked before
            // anything is deleted by them.
            if (next.outputs.count(old) || !IsSafeRelativeName(old)) continue;
            if (FileExists(Out(old))) {
                if (!DeleteFile(Out(old))) return Fail(Out(old) + ": cannot be removed");
                report_.removed.push_back(old);
            }
            // Runs even when the file is already gone, so the folder it left empty still goes.
            PruneEmptyParents(Canonical(Out(old)), root);
        }
        // Written last, so a stamp describes a package that was completed. The stamp file itself
        // appears neither in the outputs nor in the report.
        std::string stamp = EncodeStamp(next), oldStamp;
        if (FileExists(Out(kContentStampFile)) && ReadFile(Out(kContentStampFile), oldStamp) &&
            oldStamp == stamp) {
            return true;
        }
        if (!WriteFileAtomic(Out(kContentStampFile), stamp))
            return Fail(Out(kContentStampFile) + ": cannot be written");
        return true;
    }

public:
    // Must come before Run. Without it the build still works, but runs the jobs again and removes
    // no old files.
    void LoadOldStamp() { stamp_ = LoadStamp(JoinPath(options_.outDir, kContentStampFile)); }

private:
    const ContentBuildOptions& options_;
    const std::vector<ContentBuilder>& builders_;
    ContentContext ctx_;
    ContentBuildReport report_;
    // The record of the previous build; Write collects the new one separately.
    Stamp stamp_;
    std::vector<Copy> copies_;
    std::vector<PlannedBundle> jobs_;
    std::vector<std::pair<std::string, std::string>> manifests_;
};

}  // namespace

// Kinds whose text must parse as JSON. AssetFileBuilder also reads declared dependencies from
// them.
bool IsJsonAssetKind(AssetKind kind) {
    return kind == AssetKind::ObjectTemplate || kind == AssetKind::Scene ||
           kind == AssetKind::AnimationController;
}

std::string ContentContext::PathOf(const std::string& relative) const {
    return JoinPath(contentDir, relative);
}

// Lists regular files at any depth as sorted, content-relative paths with forward slashes. A
// missing folder gives an empty list and success, so callers need not test for it.
bool ContentContext::FilesUnder(const std::string& relativeDir, std::vector<std::string>& out,
                                std::string& error) const {
    out.clear();
    fs::path root = fs::path(contentDir) / relativeDir;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return true;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.') {
            // Skipping the entry alone would still walk into a hidden folder.
            if (it->is_directory(typeError)) it.disable_recursion_pending();
            continue;
        }
        if (it.depth() >= kMaxFolderDepth)
            return (error = it->path().string() + ": folders nest too deep"), false;
        if (!it->is_regular_file(typeError)) continue;
        // For relativeDir "ui" and a file "a/b.png" below it, this gives "ui/a/b.png", which
        // PathOf accepts.
        out.push_back((fs::path(relativeDir) / it->path().lexically_relative(root)).generic_string());
    }
    // Covers a failure to open the folder as well as one in the middle of the walk; either would
    // otherwise look like a shorter list.
    if (ec) {
        error = root.string() + ": cannot be listed: " + ec.message();
        return false;
    }
    std::sort(out.begin(), out.end());
    return true;
}

// ScanContent passes over these, so they get no manifest, and PlanJobs refuses a job that targets
// one of them.
const std::vector<std::string>& SourceOnlyContentDirs() {
    static const std::vector<std::string> dirs = {kResourcesDir, "sheets",     "sprites",
                                                  "sounds",      "animations", "skeletons"};
    return dirs;
}

// Takes the extension with its dot, in any letter case. When it is unknown, out keeps its old
// value.
bool AssetKindForExtension(std::string_view extension, AssetKind& out) {
    static const std::map<std::string, AssetKind, std::less<>> kinds = {
        {".prefab", AssetKind::ObjectTemplate},
        {".json", AssetKind::ObjectTemplate},
        {".scene", AssetKind::Scene},
        {".controller", AssetKind::AnimationController},
        {".wav", AssetKind::Raw},
        {".ogg", AssetKind::Raw},
        {".mp3", AssetKind::Raw},
        {".png", AssetKind::Raw},
        {".jpg", AssetKind::Raw},
        {".bytes", AssetKind::Raw},
        {".txt", AssetKind::Text},
    };
    auto it = kinds.find(AsciiLower(extension));
    if (it == kinds.end()) return false;
    out = it->second;
    return true;
}

// Files and declared dependencies both go through here, so a reference finds its bundle whatever
// the letter case: "UI/Main.prefab" becomes "ui/main.prefab".
std::string BundleNameForAssetPath(std::string_view assetPath) {
    return AsciiLower(assetPath);
}

bool IsBuildableBundleName(std::string_view name) {
    if (!IsSafeBundleName(name)) return false;
    return name.find_first_of(BundleNameExceptChars()) == std::string_view::npos;
}

// JSON that is not an object, or has no "dependencies", is valid and gives an empty list.
// Otherwise the names keep their order and repeats are dropped after lower-casing: "UI/A.prefab"
// and "ui/a.prefab" give one entry. Whether the bundles exist is checked later, in MakeManifests.
bool DeclaredDependencies(const std::string& json, std::vector<std::string>& bundleNames,
                          std::string& error) {
    bundleNames.clear();
    auto parsed = ParseJson<nlohmann::json>(json);
    if (!parsed) return (error = JsonProblem(json)), false;
    const auto& doc = *parsed;
    if (!doc.is_object()) return true;
    auto deps = doc.find("dependencies");
    if (deps == doc.end()) return true;
    if (!deps->is_array()) return (error = "\"dependencies\" is not an array of asset paths"), false;
    for (const auto& d : *deps) {
        if (!d.is_string())
            return (error = "\"dependencies\" holds something that is not an asset path"), false;
        std::string name = BundleNameForAssetPath(d.get<std::string>());
        if (!IsBuildableBundleName(name)) {
            return (error = "dependency \"" + d.get<std::string>() + "\" is not a usable asset path"), false;
        }
        if (std::find(bundleNames.begin(), bundleNames.end(), name) == bundleNames.end()) {
            bundleNames.push_back(std::move(name));
        }
    }
    return true;
}

namespace {

// The match is exact, at any depth. "readme.md" is not taken as notes and fails for its extension.
bool IsNotesFile(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return (slash == std::string_view::npos ? path : path.substr(slash + 1)) == "README.md";
}

}  // namespace

// Plans one bundle per file of the bundle folders. Planning looks at names alone; contents are
// read when the job runs, so an up-to-date asset is not parsed again.
ContentBuilder AssetFileBuilder() {
    ContentBuilder b;
    b.name = "asset";
    b.plan = [](const ContentContext& ctx, std::vector<BundleJob>& jobs, std::string& error) {
        for (const auto& folder : ctx.bundleFolders) {
            std::vector<std::string> files;
            if (!ctx.FilesUnder(folder, files, error)) return false;
            for (const auto& rel : files) {
                // Drops the folder and its slash: "ui/a/b.png" in folder "ui" becomes "a/b.png".
                std::string assetPath = rel.substr(folder.size() + 1);
                std::string path = ctx.PathOf(rel);
                // Notes on the assets of a folder, for the people and generators that make them.
                if (IsNotesFile(assetPath)) continue;
                AssetKind kind{};
                std::string ext = ExtensionOf(assetPath);
                // An unknown extension stops the build, so a file is not left out of the package
                // unnoticed.
                if (!AssetKindForExtension(ext, kind)) {
                    error =
                        path + ": no builder takes " +
                        (ext.empty() ? std::string("files without an extension") : "\"" + ext + "\" files");
                    return false;
                }
                BundleJob job;
                job.folder = folder;
                job.bundleName = BundleNameForAssetPath(assetPath);
                // Raise the number when the archive made below changes for the same file, or the
                // stamp keeps the old bundles.
                job.builder = "asset/1";
                job.inputs = {rel};
                // Copies what it needs, because the loop variables are gone when RunJobs calls it.
                job.run = [path, assetPath, kind](BundleOutput& out, std::string& err) {
                    std::string bytes;
                    if (!ReadFile(path, bytes)) return (err = path + ": cannot be read"), false;
                    out.dependencies.clear();
                    if (IsJsonAssetKind(kind)) {
                        std::string why;
                        if (!DeclaredDependencies(bytes, out.dependencies, why))
                            return (err = path + ": " + why), false;
                        if (kind == AssetKind::AnimationController && !CheckAnimationController(bytes, why))
                            return (err = path + ": " + why), false;
                    }
                    ArchiveWriter writer;
                    // RunJobs looks for the main asset by the bundle name, so both have to lead to
                    // the same entry.
                    std::string name = MainAssetNameForPath(assetPath);
                    std::string why;
                    if (!writer.Add(name, kind, std::move(bytes), &why))
                        return (err = path + ": " + why), false;
                    writer.SetMainAsset(name);
                    if (!writer.Write(out.bytes, &why)) return (err = path + ": " + why), false;
                    return true;
                };
                jobs.push_back(std::move(job));
            }
        }
        return true;
    };
    return b;
}

// BatchInfoBuilder works in the finish step, so its place in this list does not decide which
// bundles it sees.
std::vector<ContentBuilder> DefaultContentBuilders() {
    return {AssetFileBuilder(), SpriteAtlasBuilder(), AnimationControllerBuilder(), SkeletonBuilder(),
            BatchInfoBuilder()};
}

ContentBuildReport BuildContent(const ContentBuildOptions& options) {
    return BuildContent(options, DefaultContentBuilders());
}

ContentBuildReport BuildContent(const ContentBuildOptions& options,
                                const std::vector<ContentBuilder>& builders) {
    // The references to options and builders last as long as this call, and so does the object.
    Builder builder(options, builders);
    builder.LoadOldStamp();
    return builder.Run();
}

}  // namespace platform
