#pragma once
// The batch info of a bundle folder: which bundles make up each asset batch. It is the main asset
// "AssetBatchInfo" of the folder's bundle "assets/qbundles/assetbatchinfo.asset", stored as JSON:
//   {"format":"AssetBatchInfo","version":1,"indexList":[0,12,30],"bundleNameList":["assets/...", ...]}
// bundleNameList holds the folder's bundles ordered by batch; indexList[i] is the number of leading names
// that batches 0 to i-1 cover, so batch k is the names from indexList[k] up to indexList[k+1]. A decoded
// batch info is always consistent: indexList starts at 0, never falls and ends at the number of names; the
// names are safe bundle names, each once.
//
// The content build makes it from the content's batch list "batches.json" (see BatchInfoBuilder), which
// says, per bundle folder, which bundles go into which batch:
//   {"uiproject": [["assets/qbundles/xlsxassets/", "assets/qbundles/qpanels/"], []]}
// Each batch is a list of patterns: a bundle name (an asset path, any letter case) or a folder prefix ending
// in "/". A bundle goes to the batch of its most specific pattern (its own name, else the longest prefix);
// bundles no pattern takes go to the last batch. Within a batch, bundles are in name order. A folder the list
// does not name gets no batch info and counts as one batch.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/ContentBuild.h"

namespace platform {

inline constexpr const char* kBatchInfoAssetPath = "Assets/QBundles/AssetBatchInfo.asset";
inline constexpr const char* kBatchInfoBundleName = "assets/qbundles/assetbatchinfo.asset";
inline constexpr const char* kBatchInfoAssetName = "AssetBatchInfo";
// The batch list, at the top of the content folder.
inline constexpr const char* kBatchListFile = "batches.json";

struct BatchInfoData {
    std::vector<int> indexList;
    std::vector<std::string> bundleNameList;

    std::string Encode() const;
    // Nullopt with the reason for anything but a consistent batch info.
    static std::optional<BatchInfoData> Decode(std::string_view json, std::string* error = nullptr);
    // The bundle's archive: one entry "AssetBatchInfo" (kind BatchInfo), also its main asset.
    bool WriteArchive(std::string& out, std::string* error = nullptr) const;

    // Builds one from the batches in order (each a list of bundle names).
    static BatchInfoData FromBatches(const std::vector<std::vector<std::string>>& batches);
};

// Sorts the bundle names of one folder into batches by the folder's batch patterns (see above). Patterns are
// compared lower-cased. False with the reason for an empty batch list, a pattern that is neither a safe
// bundle name nor a prefix ending in "/", the same pattern twice, or a bundle name that names no bundle.
bool AssignBatches(const std::vector<std::vector<std::string>>& patterns,
                   const std::vector<std::string>& names, std::vector<std::vector<std::string>>& batches,
                   std::string& error);

// The content builder of the batch infos: reads batches.json (when the content has one) and, once every
// other builder has planned, makes the batch info bundle of each folder it names from that folder's other
// bundles (the folder manifest and the batch info itself are not listed).
ContentBuilder BatchInfoBuilder();

}  // namespace platform
