/*
 * Makes the batch info bundles from the content's batch list. BatchInfoBuilder parses and checks
 * the list in its finish step, when the other builders' first-step jobs are known, and collects
 * the bundle names of each listed folder. AssignBatches sorts those names into batches,
 * BatchInfoFromBatches flattens the result, and the job it plans later writes that data with
 * WriteBatchInfoArchive.
 */
#include "tools/pipeline/BatchInfoBuild.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "framework/resources/QLaunchLoader.h"
#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/io/Files.h"
#include "platform/io/JsonText.h"
#include "platform/io/Md5.h"

namespace platform {

namespace {

// Builder id; the digest of the listed names is appended, so a new or removed bundle rebuilds the info even
// when batches.json stays the same.
constexpr const char* kBuilderId = "batchinfo/1";

std::string Quote(std::string_view s) {
    return std::string("\"").append(s).append("\"");
}

// The part before the final slash must itself be a usable bundle name, so "/" alone is refused.
bool IsPrefixPattern(std::string_view p) {
    return p.size() > 1 && p.back() == '/' && IsSafeBundleName(p.substr(0, p.size() - 1));
}

}  // namespace

bool WriteBatchInfoArchive(const BatchInfoData& data, std::string& out, std::string* error) {
    ArchiveWriter writer;
    if (!writer.Add(kBatchInfoAssetName, AssetKind::BatchInfo, data.Encode(), error)) return false;
    writer.SetMainAsset(kBatchInfoAssetName);
    return writer.Write(out, error);
}

// Batch b covers the names from indexList[b] up to, not including, indexList[b + 1], so the list
// has one entry more than there are batches. Batches {a, b}, {} and {c} give the names a, b, c and
// the indexes 0, 2, 2, 3.
BatchInfoData BatchInfoFromBatches(const std::vector<std::vector<std::string>>& batches) {
    BatchInfoData data;
    data.indexList.push_back(0);
    for (const auto& batch : batches) {
        data.bundleNameList.insert(data.bundleNameList.end(), batch.begin(), batch.end());
        data.indexList.push_back(static_cast<int>(data.bundleNameList.size()));
    }
    return data;
}

bool AssignBatches(const std::vector<std::vector<std::string>>& patterns,
                   const std::vector<std::string>& names, std::vector<std::vector<std::string>>& batches,
                   std::string& error) {
    batches.clear();
    if (patterns.empty()) return (error = "the folder's batch list has no batch"), false;
    // Both tables map a lower-cased pattern to its batch number. Names are compared as they come,
    // so they must be lower-case already to match.
    std::map<std::string, std::size_t> exact, prefixes;
    for (std::size_t b = 0; b < patterns.size(); ++b) {
        for (const auto& raw : patterns[b]) {
            std::string p = AsciiLower(raw);
            bool prefix = IsPrefixPattern(p);
            if (!prefix && !IsSafeBundleName(p))
                return (error = "pattern " + Quote(raw) +
                                " is neither a bundle name nor a folder ending in \"/\""),
                       false;
            auto& table = prefix ? prefixes : exact;
            // The test spans the folder's batches and comes after lower-casing, so "A/" in one
            // batch and "a/" in another count as the same pattern.
            if (!table.emplace(p, b).second)
                return (error = "pattern " + Quote(raw) + " is given twice"), false;
        }
    }
    // A prefix may match nothing, but an exact name must exist, so a mistyped or removed bundle
    // stops the build.
    std::set<std::string_view> known(names.begin(), names.end());
    for (const auto& [name, unused] : exact) {
        if (!known.count(name))
            return (error = "pattern " + Quote(name) + " names no bundle of the folder"), false;
    }
    batches.assign(patterns.size(), {});
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& name : sorted) {
        // Starts at the last batch, which keeps names that no pattern takes.
        std::size_t batch = patterns.size() - 1;
        if (auto it = exact.find(name); it != exact.end()) {
            batch = it->second;
        } else {
            std::size_t best = 0;
            for (const auto& [p, b] : prefixes) {
                // The longest matching prefix wins whatever the map order. With "a/" in batch 0
                // and "a/b/" in batch 1, "a/b/c" goes to batch 1 and "a/x" to batch 0. The name
                // must be longer than the prefix.
                if (p.size() > best && name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
                    best = p.size();
                    batch = b;
                }
            }
        }
        batches[batch].push_back(name);
    }
    return true;
}

ContentBuilder BatchInfoBuilder() {
    ContentBuilder b;
    b.name = "batchinfo";
    b.finish = [](const ContentContext& ctx, const std::vector<const BundleJob*>& planned,
                  std::vector<BundleJob>& jobs, std::string& error) {
        const std::string listPath = ctx.PathOf(kBatchListFile);
        // The list is optional; without it no batch info is planned.
        if (!FileExists(listPath)) return true;
        std::string text;
        if (!ReadFile(listPath, text)) return (error = listPath + ": cannot be read"), false;
        auto parsed = ParseJson<nlohmann::json>(text);
        if (!parsed || !parsed->is_object())
            return (error = listPath + ": not a JSON object of bundle folders"), false;
        const auto& doc = *parsed;
        for (const auto& [folder, batchList] : doc.items()) {
            const std::string where = listPath + ": folder " + Quote(folder);
            if (std::find(ctx.bundleFolders.begin(), ctx.bundleFolders.end(), folder) ==
                ctx.bundleFolders.end())
                return (error = where + " is not a bundle folder of the content"), false;
            if (!batchList.is_array()) return (error = where + " is not a list of batches"), false;
            std::vector<std::vector<std::string>> patterns;
            for (const auto& batch : batchList) {
                if (!batch.is_array()) return (error = where + ": a batch is not a list of patterns"), false;
                auto& list = patterns.emplace_back();
                for (const auto& p : batch) {
                    if (!p.is_string()) return (error = where + ": a pattern is not a text"), false;
                    list.push_back(p.get<std::string>());
                }
            }
            std::vector<std::string> names;
            for (const BundleJob* job : planned) {
                // The batch info does not list itself. Should another builder have planned a
                // bundle of that name, PlanJobs reports the clash.
                if (job->folder == folder && job->bundleName != qelto::QLaunchLoader::BATCH_INFO_ABNAME)
                    names.push_back(job->bundleName);
            }
            std::vector<std::vector<std::string>> batches;
            std::string why;
            if (!AssignBatches(patterns, names, batches, why)) return (error = where + ": " + why), false;
            BatchInfoData data = BatchInfoFromBatches(batches);
            std::string digest;
            // The separators keep the names "ab", "c" apart from "a", "bc". The indexes go in too,
            // so a changed split also changes the digest.
            for (const auto& n : data.bundleNameList) digest += n + "\n";
            for (int i : data.indexList) digest += std::to_string(i) + ",";

            BundleJob job;
            job.folder = folder;
            job.bundleName = qelto::QLaunchLoader::BATCH_INFO_ABNAME;
            // The stamp compares this text, and the input hash covers batches.json alone, so the
            // bundle names have to count here.
            job.builder = std::string(kBuilderId) + "+" + HexString(Md5(digest), false);
            job.inputs = {kBatchListFile};
            // Captured by value, because the job runs after this function has returned.
            job.run = [data, where](BundleOutput& out, std::string& err) {
                out.dependencies.clear();
                std::string why;
                if (!WriteBatchInfoArchive(data, out.bytes, &why)) return (err = where + ": " + why), false;
                return true;
            };
            jobs.push_back(std::move(job));
        }
        return true;
    };
    return b;
}

}  // namespace platform
