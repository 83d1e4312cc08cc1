#pragma once
// The runtime configuration, filled from config.ini: first the install package's copy, then, when updates
// are allowed, the content server's. One per entry; the facade hands it to everyone else.
#include <map>
#include <string>
#include <string_view>

#include "platform/device/Device.h"

namespace qelto {

// The keys of config.ini.
enum class EConfig {
    NONE = 0,
    CDN = 1,
    UPDATE_MODE = 2,
    WWW_SYNC_NUM = 3,
    SHOW_LOG = 4,
    SHOW_GUI = 5,
    TIME_SCALE = 6,
    CLEAN_CACHE = 7,
    CLEAN_ARCHIVE = 8,
    FORCE_LANGUAGE = 9,
    REQUEST_MIN_ASSET_VERSION_INFO = 10,
};
const char* EConfigName(EConfig key);
// Exact (upper-case) names only.
bool EConfigFromName(std::string_view name, EConfig& out);

enum class EUpdateMode {
    Request = 0,  // always fetch from the content server, without request time-outs
    Auto = 1,     // fetch when any network is reachable
    Wifi = 2,     // fetch only over a local-area network
    Off = 3,      // never; no caching stages at all
};
const char* EUpdateModeName(EUpdateMode mode);

class QConfig {
public:
    QConfig();
    virtual ~QConfig() = default;
    QConfig(const QConfig&) = delete;
    QConfig& operator=(const QConfig&) = delete;

    // The install package's bundle root: raw-asset folder + "/android/" (logged on first use).
    const std::string& pack_asset_root_path();
    // cdn_url, one "/", then "android/" (logged on first use; rebuilt after a CDN change); empty without a
    // content server.
    const std::string& server_asset_root_path();
    const std::string& local_config_file_path() const { return _local_config_file_path; }
    // Server asset root + "config.ini" (logged on first use).
    const std::string& server_config_file_path();

    // The update mode is not Off.
    bool hotFixEnable() const { return assets_update_mode != EUpdateMode::Off; }
    // Whether the content server is asked now (there is one, the mode and the device's reachability).
    bool canHotFixs() const;
    // The CDN is an http:// or https:// address. An empty CDN means there is no content server, and a value
    // without a scheme is never read as a local path.
    bool hasContentServer() const;

    // Parses one config.ini text. Bad lines are logged and skipped; nothing throws.
    void AttachConfigs(std::string_view configs, bool fromRemote);
    // Stores the language's number under Pre_language (without saving the store).
    void ChangeLanguage(platform::SystemLanguage targetLanguage);

    std::string separator = "=";
    std::string cdn_url;
    EUpdateMode assets_update_mode = EUpdateMode::Wifi;
    int www_max_num = 20;
    bool show_log = false;
    bool show_gui = false;
    // As read; the engine's time scale refuses values it cannot use.
    float time_scale = 1;
    bool clean_cache = false;
    platform::SystemLanguage currentLanguage = platform::SystemLanguage::Chinese;
    std::map<platform::SystemLanguage, std::string> systemLanguage2StringDict;

    // One key/value pair (both trimmed, the value non-empty). Subclasses accept more keys by overriding and
    // calling this for the rest. False after a logged error.
    virtual bool OnGetOneConfig(const std::string& key, const std::string& value, bool fromRemote);

private:
    std::string _pack_asset_root_path;
    std::string _server_asset_root_path;
    std::string _local_config_file_path;
    std::string _server_config_file_path;
};

}  // namespace qelto
