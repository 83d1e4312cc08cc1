/*
 * Turns a requested or recorded batch index into the leading bundle names to fetch. The public
 * accessors differ only in their offset and bounds, and all end in FirstNames, or in the whole
 * list when the position is out of range. The decoder fills the lists from archive bytes.
 */
#include "framework/resources/QAssetsBatchInfo.h"

#include <algorithm>

namespace qelto {

std::vector<std::string> QAssetsBatchInfo::FirstNames(int n) const {
    auto count = static_cast<long long>(bundleNameList.size());
    auto take = std::clamp<long long>(n, 0, count);
    return {bundleNameList.begin(), bundleNameList.begin() + static_cast<std::ptrdiff_t>(take)};
}

std::vector<std::string> QAssetsBatchInfo::NamesAtPosition(long long j) const {
    if (j < 0 || j >= static_cast<long long>(indexList.size())) return bundleNameList;
    return FirstNames(indexList[static_cast<std::size_t>(j)]);
}

std::vector<std::string> QAssetsBatchInfo::CacheStateNames(int k) const {
    // The signed size keeps an empty indexList from wrapping. With indexList {0, 3, 8}, k = 0
    // gives 3 names, k = 1 gives 8, and k = 2 gives all.
    if (k < 0 || static_cast<long long>(k) >= static_cast<long long>(indexList.size()) - 1)
        return bundleNameList;
    return FirstNames(indexList[static_cast<std::size_t>(k) + 1]);
}

std::vector<std::string> QAssetsBatchInfo::LaunchLoaderNames(int r) const {
    return NamesAtPosition(static_cast<long long>(r) + 1);
}

std::vector<std::string> QAssetsBatchInfo::BackgroundNames(int b) const {
    // Widened before adding, so a large b cannot overflow. With {0, 3, 8}, b = -1 gives 3 names.
    return NamesAtPosition(static_cast<long long>(b) + 2);
}

void QAssetsBatchInfo::RegisterDecoder() {
    platform::AssetDecoder decoder;
    decoder.decode = [](const platform::AssetSource& source,
                        std::string& error) -> std::shared_ptr<platform::Object> {
        auto data = platform::BatchInfoData::Decode(source.bytes, &error);
        if (!data) return nullptr;
        auto info = std::make_shared<QAssetsBatchInfo>(std::move(*data));
        info->SetName(source.entry.name);
        return info;
    };
    platform::SetAssetDecoder(platform::AssetKind::BatchInfo, std::move(decoder));
}

namespace {
// Batch infos load wherever the framework is linked in.
[[maybe_unused]] const bool kDecoderRegistered = (QAssetsBatchInfo::RegisterDecoder(), true);
}  // namespace

}  // namespace qelto
