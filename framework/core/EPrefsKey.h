#pragma once
// Keys of the device's preferences store. Each key is the name of its value; two more are built from the app
// version: the run marker of the version and its completed-launch counter.
#include <string>
#include <string_view>

namespace qelto {

enum class EPrefsKey {
    Global_volume = 0,
    Music_volume = 1,
    Effect_volume = 2,
    Pre_manifest_version_code = 3,
    Valid_full_manifest_version_code = 4,
    Valid_asset_batch_index = 5,
    Valid_asset_batch_from_server = 6,
    Pre_language = 7,
    Archive_bind_platform = 8,
    Archive_bind_id = 9,
    CurrentVersionCompleteLaunchTime = 10,
    Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2 = 11,
};

// The store key of the value ("Global_volume", ...); empty for a value outside the enumeration.
const char* PrefsKeyName(EPrefsKey key);
inline std::string PrefsKey(EPrefsKey key) {
    return PrefsKeyName(key);
}

// The value stored under the app version's own key on its first run.
inline constexpr std::string_view kAppVersionMarkerText = "标记这个版本是否运行过";

// The app version string itself: present once this version has run.
std::string AppVersionMarkerKey();
// The app version followed by "CurrentVersionCompleteLaunchTime": launches whose loading bar reached the end.
std::string LaunchCounterKey();

}  // namespace qelto
