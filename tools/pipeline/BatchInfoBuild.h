#pragma once
// Writing the batch infos (the format is in platform/assets/BatchInfo.h).
//
// The content build makes them from the content's batch list "batches.json" (see BatchInfoBuilder), which
// says, per bundle folder, which bundles go into which batch:
//   {"uiproject": [["assets/qbundles/xlsxassets/", "assets/qbundles/qpanels/"], []]}
// Each batch is a list of patterns: a bundle name (an asset path, any letter case) or a folder prefix ending
// in "/". A bundle goes to the batch of its most specific pattern (its own name, else the longest prefix);
// bundles no pattern takes go to the last batch. Within a batch, bundles are in name order. A folder the list
// does not name gets no batch info and counts as one batch. A folder's batch info is the bundle
// qelto::QLaunchLoader::BATCH_INFO_ABNAME.
#include <string>
#include <vector>

#include "platform/assets/BatchInfo.h"
#include "tools/pipeline/ContentBuild.h"

namespace platform {

// The batch list, at the top of the content folder.
inline constexpr const char* kBatchListFile = "batches.json";

// Builds one from the batches in order (each a list of bundle names).
BatchInfoData BatchInfoFromBatches(const std::vector<std::vector<std::string>>& batches);
// The bundle's archive: one entry "AssetBatchInfo" (kind BatchInfo), also its main asset.
bool WriteBatchInfoArchive(const BatchInfoData& data, std::string& out, std::string* error = nullptr);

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
