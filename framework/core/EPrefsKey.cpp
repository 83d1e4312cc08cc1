/*
 * Turns preference keys into the strings under which values are stored: fixed names come from a
 * switch, and the two keys tied to a version are built from the device's app version. Changing a
 * returned string makes values already saved under the old one unreachable.
 */
#include "framework/core/EPrefsKey.h"

#include "framework/core/QPlatform.h"

namespace qelto {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// key added without a name.
const char* PrefsKeyName(EPrefsKey key) {
    switch (key) {
        case EPrefsKey::Global_volume:
            return "Global_volume";
        case EPrefsKey::Music_volume:
            return "Music_volume";
        case EPrefsKey::Effect_volume:
            return "Effect_volume";
        case EPrefsKey::Pre_manifest_version_code:
            return "Pre_manifest_version_code";
        case EPrefsKey::Valid_full_manifest_version_code:
            return "Valid_full_manifest_version_code";
        case EPrefsKey::Valid_asset_batch_index:
            return "Valid_asset_batch_index";
        case EPrefsKey::Valid_asset_batch_from_server:
            return "Valid_asset_batch_from_server";
        case EPrefsKey::Pre_language:
            return "Pre_language";
        case EPrefsKey::Archive_bind_platform:
            return "Archive_bind_platform";
        case EPrefsKey::Archive_bind_id:
            return "Archive_bind_id";
        case EPrefsKey::CurrentVersionCompleteLaunchTime:
            return "CurrentVersionCompleteLaunchTime";
        case EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2:
            return "Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2";
    }
    // Reached only by a number cast to the enum that matches no case.
    return "";
}

std::string AppVersionMarkerKey() {
    return QPlatform::Device().appVersion;
}

// For app version "1.2" the key is "1.2CurrentVersionCompleteLaunchTime", so each new version
// starts its own count.
std::string LaunchCounterKey() {
    return QPlatform::Device().appVersion + PrefsKeyName(EPrefsKey::CurrentVersionCompleteLaunchTime);
}

}  // namespace qelto
