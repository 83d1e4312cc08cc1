/*
 * Answers which asset batch is wanted and which one was last recorded as valid. The archive module
 * is asked first, and fixed values or the preferences store stand in when there is none. Both
 * valid-batch answers also feed the bundle and load-module hooks, which read the record again on
 * each call.
 */
#include "framework/resources/QAssetBatchRecord.h"

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QAssetsBatchInfo.h"
#include "framework/resources/QBundle.h"
#include "framework/resources/QLoadModule.h"
#include "framework/services/QArchiveModule.h"

namespace qelto {

int QAssetBatchRecord::RequestAssetBatchIndex() {
    auto archive = Q::ArchiveModule();
    return archive ? archive->request_asset_batch_index() : 0;
}

int QAssetBatchRecord::ValidAssetBatchIndex() {
    if (auto archive = Q::ArchiveModule()) return archive->valid_asset_batch_index();
    auto config = Q::GameConfig();
    // Without a config the switch is not consulted and the stored integer is still read.
    if (config && !config->hotFixEnable()) return -1;
    return QPlatform::Prefs().GetInt(PrefsKey(EPrefsKey::Valid_asset_batch_index), -1);
}

bool QAssetBatchRecord::ValidAssetBatchFromServer() {
    if (auto archive = Q::ArchiveModule()) return archive->valid_asset_batch_from_server();
    return QPlatform::Prefs().GetInt(PrefsKey(EPrefsKey::Valid_asset_batch_from_server), 0) > 0;
}

void QAssetBatchRecord::InstallLoadModuleHooks() {
    // A source already set is kept, while the selector below is replaced on each call.
    if (!QBundle::validAssetBatchFromServerSource)
        QBundle::validAssetBatchFromServerSource = [] { return ValidAssetBatchFromServer(); };
    QLoadModule::slientBatchSelector = [](const std::string&, const std::shared_ptr<platform::Object>& info,
                                          const platform::BundleManifest& manifest) {
        // A null info or another type fails the cast and selects every bundle.
        if (auto batchInfo = std::dynamic_pointer_cast<QAssetsBatchInfo>(info))
            return batchInfo->BackgroundNames(ValidAssetBatchIndex());
        return manifest.AllBundleNames();
    };
}

}  // namespace qelto
