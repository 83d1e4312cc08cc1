#pragma once
// The batch info of a bundle folder: which bundles make up each asset batch. It is the main asset
// "AssetBatchInfo" of the folder's batch info bundle, stored as JSON:
//   {"format":"AssetBatchInfo","version":1,"indexList":[0,12,30],"bundleNameList":["assets/...", ...]}
// bundleNameList holds the folder's bundles ordered by batch; indexList[i] is the number of leading names
// that batches 0 to i-1 cover, so batch k is the names from indexList[k] up to indexList[k+1]. A decoded
// batch info is always consistent: indexList starts at 0, never falls and ends at the number of names; the
// names are safe bundle names, each once.
//
// The content pipeline writes it (tools/pipeline/BatchInfoBuild.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kBatchInfoAssetName = "AssetBatchInfo";

struct BatchInfoData {
    std::vector<int> indexList;
    std::vector<std::string> bundleNameList;

    std::string Encode() const;
    // Nullopt with the reason for anything but a consistent batch info.
    static std::optional<BatchInfoData> Decode(std::string_view json, std::string* error = nullptr);
};

}  // namespace platform
