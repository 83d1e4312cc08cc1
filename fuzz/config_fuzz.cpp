// libFuzzer over the config.ini reader: any text, local or remote, must parse without crashing and leave
// the configuration within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/core/Q.h"
#include "framework/core/QConfig.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::Log::ClearSinks();
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    // The first byte picks the source and the logging switch; the rest is the file.
    const bool fromRemote = data[0] & 1;
    qelto::Q::logEnable = data[0] & 2;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    qelto::QConfig config;
    config.AttachConfigs(text, fromRemote);
    config.AttachConfigs(text, !fromRemote);

    if (config.www_max_num < 10 || config.www_max_num > 100) std::abort();
    const int mode = static_cast<int>(config.assets_update_mode);
    if (mode < 0 || mode > 3) std::abort();
    // Without a content server (no http(s) CDN) there is no server root at all.
    const std::string root = config.server_asset_root_path();
    if (config.hasContentServer() ? !root.ends_with("/android/") : !root.empty()) std::abort();
    (void)config.server_config_file_path();
    (void)config.canHotFixs();
    return 0;
}
