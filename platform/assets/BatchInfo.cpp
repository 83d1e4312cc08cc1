/*
 * Converts a batch info to its JSON text and back. Encode writes the two lists without checking
 * them, so the consistency rules are enforced on the way in: Decode checks the envelope first,
 * then the names, then the index list, which is measured against the number of names just read.
 * The first broken rule ends the decoding with its reason, and no partly filled data gets out.
 */
#include "platform/assets/BatchInfo.h"

#include <nlohmann/json.hpp>
#include <set>

#include "platform/assets/Manifest.h"
#include "platform/io/JsonText.h"

namespace platform {

namespace {

constexpr const char* kFormat = "AssetBatchInfo";
constexpr int kFormatVersion = 1;

// Decode calls this on the left of a comma operator: the reason is stored first, then the nullopt
// on the right becomes the return value. The false result is dropped there.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string Quote(std::string_view s) {
    return std::string("\"").append(s).append("\"");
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
    // With three names, [0,2,3] passes. [0,3,2] stops at 2 because it is below the previous 3, and
    // [0,4] stops at 4 because it exceeds the count. Equal neighbours are accepted and describe an
    // empty batch.
    for (const auto& i : *indexes) {
        if (!i.is_number_integer())
            return Fail(error, "indexList holds something that is not a count"), std::nullopt;
        long long v = i.get<long long>();
        if (v < previous || v > count)
            return Fail(error, "indexList is not a rising count of names"), std::nullopt;
        previous = v;
        data.indexList.push_back(static_cast<int>(v));
    }
    // The loop bounds the values but not the ends: [0,2] with three names gets through it and is
    // refused here, since the last name would belong to no batch. With no names, [0] is valid.
    if (data.indexList.empty() || data.indexList.front() != 0 || data.indexList.back() != count)
        return Fail(error, "indexList must run from 0 to the number of names"), std::nullopt;
    return data;
}

}  // namespace platform
