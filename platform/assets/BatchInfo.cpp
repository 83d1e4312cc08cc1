#include "platform/assets/BatchInfo.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/io/Files.h"
#include "platform/io/JsonText.h"
#include "platform/io/Md5.h"

namespace platform {

namespace {

constexpr const char* kFormat = "AssetBatchInfo";
constexpr int kFormatVersion = 1;
// Builder id; the digest of the listed names is appended, so a new or removed bundle rebuilds the info even
// when batches.json stays the same.
constexpr const char* kBuilderId = "batchinfo/1";

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

bool IsPrefixPattern(std::string_view p) {
    return p.size() > 1 && p.back() == '/' && IsSafeBundleName(p.substr(0, p.size() - 1));
}

}  // namespace

std::string BatchInfoData::Encode() const {
    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    doc["version"] = kFormatVersion;
    doc["indexList"] = indexList;
    doc["bundleNameList"] = bundleNameList;
    return doc.dump();
}

std::optional<BatchInfoData> BatchInfoData::Decode(std::string_view json, std::string* error) {
    auto parsed = ParseJson<nlohmann::json>(json);
    if (!parsed || !parsed->is_object()) return Fail(error, "batch info is not a JSON object"), std::nullopt;
    const auto& doc = *parsed;
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat)
        return Fail(error, "batch info has no format \"AssetBatchInfo\""), std::nullopt;
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || version->get<int>() != kFormatVersion)
        return Fail(error, "batch info has an unknown version"), std::nullopt;
    auto indexes = doc.find("indexList");
    auto names = doc.find("bundleNameList");
    if (indexes == doc.end() || !indexes->is_array() || names == doc.end() || !names->is_array())
        return Fail(error, "batch info lacks indexList or bundleNameList"), std::nullopt;

    BatchInfoData data;
    std::set<std::string> seen;
    for (const auto& n : *names) {
        if (!n.is_string())
            return Fail(error, "bundleNameList holds something that is not a name"), std::nullopt;
        std::string name = n.get<std::string>();
        if (!IsSafeBundleName(name)) return Fail(error, "unsafe bundle name " + Quote(name)), std::nullopt;
        if (!seen.insert(name).second)
            return Fail(error, "bundle " + Quote(name) + " is listed twice"), std::nullopt;
        data.bundleNameList.push_back(std::move(name));
    }
    const auto count = static_cast<long long>(data.bundleNameList.size());
    long long previous = 0;
    for (const auto& i : *indexes) {
        if (!i.is_number_integer())
            return Fail(error, "indexList holds something that is not a count"), std::nullopt;
        long long v = i.get<long long>();
        if (v < previous || v > count)
            return Fail(error, "indexList is not a rising count of names"), std::nullopt;
        previous = v;
        data.indexList.push_back(static_cast<int>(v));
    }
    if (data.indexList.empty() || data.indexList.front() != 0 || data.indexList.back() != count)
        return Fail(error, "indexList must run from 0 to the number of names"), std::nullopt;
    return data;
}

bool BatchInfoData::WriteArchive(std::string& out, std::string* error) const {
    ArchiveWriter writer;
    if (!writer.Add(kBatchInfoAssetName, AssetKind::BatchInfo, Encode(), error)) return false;
    writer.SetMainAsset(kBatchInfoAssetName);
    return writer.Write(out, error);
}

BatchInfoData BatchInfoData::FromBatches(const std::vector<std::vector<std::string>>& batches) {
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
            if (!table.emplace(p, b).second)
                return (error = "pattern " + Quote(raw) + " is given twice"), false;
        }
    }
    std::set<std::string_view> known(names.begin(), names.end());
    for (const auto& [name, unused] : exact) {
        if (!known.count(name))
            return (error = "pattern " + Quote(name) + " names no bundle of the folder"), false;
    }
    batches.assign(patterns.size(), {});
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& name : sorted) {
        std::size_t batch = patterns.size() - 1;
        if (auto it = exact.find(name); it != exact.end()) {
            batch = it->second;
        } else {
            std::size_t best = 0;
            for (const auto& [p, b] : prefixes) {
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
                if (job->folder == folder && job->bundleName != kBatchInfoBundleName)
                    names.push_back(job->bundleName);
            }
            std::vector<std::vector<std::string>> batches;
            std::string why;
            if (!AssignBatches(patterns, names, batches, why)) return (error = where + ": " + why), false;
            BatchInfoData data = BatchInfoData::FromBatches(batches);
            std::string digest;
            for (const auto& n : data.bundleNameList) digest += n + "\n";
            for (int i : data.indexList) digest += std::to_string(i) + ",";

            BundleJob job;
            job.folder = folder;
            job.bundleName = kBatchInfoBundleName;
            job.builder = std::string(kBuilderId) + "+" + HexString(Md5(digest), false);
            job.inputs = {kBatchListFile};
            job.run = [data, where](BundleOutput& out, std::string& err) {
                out.dependencies.clear();
                std::string why;
                if (!data.WriteArchive(out.bytes, &why)) return (err = where + ": " + why), false;
                return true;
            };
            jobs.push_back(std::move(job));
        }
        return true;
    };
    return b;
}

}  // namespace platform
