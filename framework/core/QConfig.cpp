/*
 * Turns config.ini text into the settings of one QConfig and derives the package and content
 * server paths from them. The constructor picks the starting language, then AttachConfigs cuts a
 * text into lines and key/value pairs and passes each pair to the virtual OnGetOneConfig, which
 * converts and stores it. Later values replace earlier ones, so a server text attached after the
 * package's wins, except for the CDN and the update mode. The server paths are cached on first use
 * and dropped when a new CDN arrives.
 */
#include "framework/core/QConfig.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QDefine.h"
#include "framework/core/QPlatform.h"
#include "platform/assets/BundleCache.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {
namespace {

// Indexed by the number of the EConfig value, in both directions, so the order must match the enum
// exactly: entry 3 is WWW_SYNC_NUM.
constexpr const char* kConfigNames[] = {
    "NONE",
    "CDN",
    "UPDATE_MODE",
    "WWW_SYNC_NUM",
    "SHOW_LOG",
    "SHOW_GUI",
    "TIME_SCALE",
    "CLEAN_CACHE",
    "CLEAN_ARCHIVE",
    "FORCE_LANGUAGE",
    "REQUEST_MIN_ASSET_VERSION_INFO",
};

std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Length of the white-space character (ASCII or one of the Unicode spaces) that starts at i, else 0.
size_t SpaceAt(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // Reads 0 past the end, so a sequence cut short at the end of the text matches none of the
    // tests below.
    auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;    // U+1680
    if (c == 0xE2 && at(1) == 0x80) {
        unsigned char d = static_cast<unsigned char>(at(2));
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF)
            return 3;  // U+2000..200A, 2028, 2029, 202F
    }
    if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Start of a white-space character that ends exactly at `end`, else `end`.
size_t SpaceEndingAt(std::string_view s, size_t end) {
    // Steps back over UTF-8 continuation bytes, three bytes at most, to reach the one that begins
    // the last character. For a text ending in E3 80 80, lengths 1 and 2 are skipped and length 3
    // matches as U+3000.
    for (size_t len = 1; len <= 3 && len <= end; ++len) {
        size_t start = end - len;
        // Only a lead byte can start a character.
        if ((static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) continue;
        if (SpaceAt(s, start) == len) return start;
        // The start of the last character is found and it is not a space, so looking further back
        // would only hit another character.
        return end;
    }
    return end;
}

// Returns a view into the caller's text, with nothing copied. A text of spaces alone gives an
// empty view, because the first loop has already moved b to the end.
std::string_view Trim(std::string_view s) {
    size_t b = 0;
    while (b < s.size()) {
        size_t n = SpaceAt(s, b);
        if (!n) break;
        b += n;
    }
    size_t e = s.size();
    while (e > b) {
        size_t start = SpaceEndingAt(s, e);
        if (start == e || start < b) break;
        e = start;
    }
    return s.substr(b, e - b);
}

// The parts are views into s, whose characters must outlive them. There is at least one part, and
// neighbouring separators give empty ones: "a==b" split on "=" is "a", "", "b".
std::vector<std::string_view> Split(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> parts;
    // Searching for an empty separator succeeds without moving on, so the loop below would never
    // end.
    if (sep.empty()) {
        parts.push_back(s);
        return parts;
    }
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + sep.size();
    }
}

// A whole decimal integer with an optional sign; false when it is not one or does not fit.
bool ParseInt(std::string_view s, int& out) {
    // from_chars takes a minus sign but no plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // Stopping before the end means trailing characters, so "12px" is refused.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A whole decimal number with an optional sign; false when it is not one.
bool ParseFloat(std::string_view s, float& out) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // One sign has been taken off already, and from_chars would accept another minus, so "--2" is
    // refused here.
    if (s.empty() || s.front() == '+' || s.front() == '-') return false;
    float v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = negative ? -v : v;
    return true;
}

// "true" / "false" in any letter case; anything else is false.
bool ParseBool(std::string_view s) {
    return AsciiLower(s) == "true";
}

// Leaves out unchanged for an unknown word, so the caller must test the result before using it.
bool ParseUpdateMode(std::string_view s, EUpdateMode& out) {
    std::string v = AsciiLower(s);
    if (v == "request")
        out = EUpdateMode::Request;
    else if (v == "auto")
        out = EUpdateMode::Auto;
    else if (v == "wifi")
        out = EUpdateMode::Wifi;
    else if (v == "off")
        out = EUpdateMode::Off;
    else
        return false;
    return true;
}

std::string ColourLine(std::string_view label, std::string_view path) {
    return "<color=#00FF00>" + std::string(label) + std::string(path) + "</color>";
}

}  // namespace

const char* EConfigName(EConfig key) {
    int i = static_cast<int>(key);
    if (i < 0 || i >= static_cast<int>(std::size(kConfigNames))) return "";
    return kConfigNames[i];
}

bool EConfigFromName(std::string_view name, EConfig& out) {
    for (size_t i = 0; i < std::size(kConfigNames); ++i) {
        if (name == kConfigNames[i]) {
            out = static_cast<EConfig>(i);
            return true;
        }
    }
    return false;
}

const char* EUpdateModeName(EUpdateMode mode) {
    switch (mode) {
        case EUpdateMode::Request:
            return "Request";
        case EUpdateMode::Auto:
            return "Auto";
        case EUpdateMode::Wifi:
            return "Wifi";
        case EUpdateMode::Off:
            return "Off";
    }
    return "";
}

QConfig::QConfig() {
    for (int i = 0; i < platform::kSystemLanguageCount; ++i) {
        auto language = static_cast<platform::SystemLanguage>(i);
        // Lower case, because FORCE_LANGUAGE compares its lower-cased value with these names.
        systemLanguage2StringDict[language] = AsciiLower(platform::SystemLanguageName(language));
    }
    _local_config_file_path = QPlatform::PackageFolder() + "/" + QDefine::config_file;
    platform::Log::Info(ColourLine("本机config.ini文件地址:", _local_config_file_path));

    auto& prefs = QPlatform::Prefs();
    const std::string preLanguage = PrefsKey(EPrefsKey::Pre_language);
    // A language stored by ChangeLanguage is taken as it is; only the device's language has
    // ChineseSimplified mapped to Chinese.
    if (prefs.HasKey(preLanguage)) {
        currentLanguage = static_cast<platform::SystemLanguage>(prefs.GetInt(preLanguage, 6));
    } else {
        currentLanguage = QPlatform::Device().systemLanguage;
        if (currentLanguage == platform::SystemLanguage::ChineseSimplified)
            currentLanguage = platform::SystemLanguage::Chinese;
    }
}

const std::string& QConfig::pack_asset_root_path() {
    if (_pack_asset_root_path.empty()) {
        _pack_asset_root_path = QPlatform::PackageFolder() + "/android/";
        platform::Log::Info(ColourLine("安装包自带资源目录:", _pack_asset_root_path));
    }
    return _pack_asset_root_path;
}

const std::string& QConfig::server_asset_root_path() {
    // An empty result is not final: each call checks the CDN again until there is a content
    // server.
    if (_server_asset_root_path.empty() && hasContentServer()) {
        _server_asset_root_path = cdn_url;
        // Adds the slash only when it is absent: a CDN ending in "/res" and one ending in "/res/"
        // both lead to "/res/android/".
        if (_server_asset_root_path.empty() || _server_asset_root_path.back() != '/')
            _server_asset_root_path += "/";
        _server_asset_root_path += "android/";
        platform::Log::Info(ColourLine("CDN资源目录:", platform::LogExcerpt(_server_asset_root_path)));
    }
    return _server_asset_root_path;
}

const std::string& QConfig::server_config_file_path() {
    if (_server_config_file_path.empty() && !server_asset_root_path().empty()) {
        _server_config_file_path = server_asset_root_path() + QDefine::config_file;
        platform::Log::Info(
            ColourLine("服务器config.ini文件地址:", platform::LogExcerpt(_server_config_file_path)));
    }
    return _server_config_file_path;
}

bool QConfig::hasContentServer() const {
    return platform::BundleCache::IsHttpUrl(cdn_url);
}

bool QConfig::canHotFixs() const {
    if (!hasContentServer()) return false;
    // Auto and Wifi read the device's reachability on every call, so the answer can change while
    // the game runs; Request does not look at it.
    switch (assets_update_mode) {
        case EUpdateMode::Request:
            return true;
        case EUpdateMode::Auto:
            return QPlatform::Device().reachability != platform::NetworkReachability::NotReachable;
        case EUpdateMode::Wifi:
            return QPlatform::Device().reachability == platform::NetworkReachability::ViaLocalAreaNetwork;
        case EUpdateMode::Off:
            return false;
    }
    return false;
}

void QConfig::AttachConfigs(std::string_view configs, bool fromRemote) {
    std::string text;
    text.reserve(configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        if (configs[i] == '\r' && i + 1 < configs.size() && configs[i + 1] == '\n') continue;
        text.push_back(configs[i]);
    }
    // The lines are views into text, so it must stay unchanged until the loop ends.
    for (std::string_view line : Split(text, "\n")) {
        // Tested before trimming, so the slashes must be the first two characters of the line.
        if (line.starts_with("//")) continue;
        auto parts = Split(Trim(line), separator);
        // Exactly one separator is allowed: with "=", a value that contains "=" itself makes three
        // parts and the line is skipped.
        if (parts.size() != 2) {
            platform::Log::Warning("无效配置," + platform::LogExcerpt(line));
            continue;
        }
        std::string key(Trim(parts[0]));
        std::string value(Trim(parts[1]));
        if (Q::logEnable) {
            platform::Log::Info(std::string(fromRemote ? "<color=#00FF00>读取服务器游戏配置 key: "
                                                       : "<color=#00FF00>读取本地游戏配置 key: ") +
                                platform::LogExcerpt(key) + " value: " + platform::LogExcerpt(value) +
                                "</color>");
        }
        // A key without a value leaves the current setting as it was.
        if (value.empty()) continue;
        try {
            OnGetOneConfig(key, value, fromRemote);
        } catch (...) {
            platform::Log::Warning("解析配置失败," + platform::LogExcerpt(line));
        }
    }
}

bool QConfig::OnGetOneConfig(const std::string& key, const std::string& value, bool fromRemote) {
    EConfig config;
    // Keys match in any letter case, since the table holds upper-case names: "cdn" becomes "CDN".
    if (!EConfigFromName(AsciiUpper(key), config)) {
        platform::Log::Error("配置错误,error=Requested value '" + platform::LogExcerpt(key) +
                             "' was not found.");
        return false;
    }
    switch (config) {
        case EConfig::CDN:
            // A server text cannot change the CDN nor, in the next case, the update mode.
            if (!fromRemote) {
                cdn_url = value;
                // Both paths were derived from the old CDN; once emptied, they are rebuilt on
                // their next use.
                _server_asset_root_path.clear();
                _server_config_file_path.clear();
                if (!hasContentServer())
                    platform::Log::Warning("CDN " + platform::LogExcerpt(value) +
                                           " is no http:// or https:// address: there is no content server");
            }
            break;
        case EConfig::UPDATE_MODE:
            if (!fromRemote) {
                EUpdateMode mode;
                if (ParseUpdateMode(value, mode))
                    assets_update_mode = mode;
                else
                    platform::Log::Warning("无效的资源更新模式配置 " + platform::LogExcerpt(value));
            }
            break;
        case EConfig::WWW_SYNC_NUM: {
            int n = 0;
            if (!ParseInt(value, n)) n = 0;
            // Kept within 10 to 100: "5" gives 10, "250" gives 100, and text that is no integer or
            // does not fit counts as 0 and so gives 10.
            www_max_num = n < 10 ? 10 : (n > 100 ? 100 : n);
            break;
        }
        case EConfig::SHOW_LOG:
            show_log = ParseBool(value);
            break;
        case EConfig::SHOW_GUI:
            show_gui = ParseBool(value);
            break;
        case EConfig::TIME_SCALE: {
            float scale = 1;
            if (!ParseFloat(value, scale)) scale = 1;
            time_scale = scale;
            // The engine refuses (with a warning) a scale it cannot run with; the value read stays here.
            platform::Time::SetTimeScale(time_scale);
            break;
        }
        case EConfig::CLEAN_CACHE:
            clean_cache = ParseBool(value);
            break;
        case EConfig::FORCE_LANGUAGE: {
            if (QPlatform::Prefs().HasKey(PrefsKey(EPrefsKey::Pre_language)))
                break;  // the player's choice wins
            std::string wanted = AsciiLower(value);
            for (auto& [language, name] : systemLanguage2StringDict) {
                if (name == wanted) {
                    currentLanguage = language;
                    return true;
                }
            }
            // No name matched. The device's language replaces even one set by an earlier
            // FORCE_LANGUAGE line, and the key still counts as handled, so the result is true.
            auto system = QPlatform::Device().systemLanguage;
            currentLanguage = system;
            platform::Log::Error("配置的语言 " + platform::LogExcerpt(value) + " 无效,将使用系统语言 " +
                                 platform::SystemLanguageName(system));
            break;
        }
        // Accepted with no effect here; a subclass that needs one of these must act on it in its
        // own override.
        case EConfig::NONE:
        case EConfig::CLEAN_ARCHIVE:
        case EConfig::REQUEST_MIN_ASSET_VERSION_INFO:
            break;
    }
    return true;
}

void QConfig::ChangeLanguage(platform::SystemLanguage targetLanguage) {
    if (targetLanguage == currentLanguage) return;
    currentLanguage = targetLanguage;
    // Once this key exists, a QConfig built later starts from it and FORCE_LANGUAGE is ignored.
    QPlatform::Prefs().SetInt(PrefsKey(EPrefsKey::Pre_language), static_cast<int>(targetLanguage));
}

}  // namespace qelto
