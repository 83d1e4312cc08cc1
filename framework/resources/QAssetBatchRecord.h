#pragma once
// The recorded asset-batch state the resource layer reads, through the save module (QArchiveModule) when one
// is registered: the batch the save asks for, and the batch the last valid caching pass recorded in the
// preferences store (index, and whether it came from the content server).

namespace qelto {

class QAssetBatchRecord {
public:
    // The save's highest requested batch (the archive's request_asset_batch_index); 0 without a save module.
    static int RequestAssetBatchIndex();

    // The save module's answers, or the same rules read here without one: -1 in update mode Off, else the
    // preferences integer Valid_asset_batch_index (-1 when absent).
    static int ValidAssetBatchIndex();
    // The preferences integer Valid_asset_batch_from_server is above 0.
    static bool ValidAssetBatchFromServer();

    // Points the load module's seams at these: bundles read from the content server once its batch is the
    // valid one, background caching picks its names from the batch infos. Idempotent.
    static void InstallLoadModuleHooks();
};

}  // namespace qelto
