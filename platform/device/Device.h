#pragma once
// Facts about the device the game runs on. The headless run and tests set them; a desktop run keeps the
// screen facts in step with its window.
#include <string>
#include <string_view>

namespace platform {

// The numbers are stored in saved data (Chinese 6, English 10, ChineseSimplified 40 matter most).
enum class SystemLanguage {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};
constexpr int kSystemLanguageCount = 43;

// "Chinese", "English", ...; "Unknown" for a value outside the enumeration.
const char* SystemLanguageName(SystemLanguage language);
// Case-insensitive; false for an unknown name.
bool SystemLanguageFromName(std::string_view name, SystemLanguage& out);
// From a locale text such as "zh_CN.UTF-8": "zh..." → Chinese, anything else (empty included) → English.
SystemLanguage LanguageFromLocale(std::string_view locale);

enum class NetworkReachability { NotReachable = 0, ViaCarrierDataNetwork = 1, ViaLocalAreaNetwork = 2 };

enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;  // pixels, origin at the bottom left
};

struct Resolution {
    int width = 0, height = 0;
    int refreshRate = 60;
};

struct DeviceFacts {
    SystemLanguage systemLanguage = SystemLanguage::English;
    std::string regionName = "United States";  // the current region's native name
    NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;
    int screenWidth = 540;
    int screenHeight = 960;
    ScreenRect safeArea{0, 0, 540, 960};
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    Resolution currentResolution{540, 960, 60};
    std::string platformName = "Android";  // the name statistics report as the operating system
    std::string appVersion;
    std::string productName;
    std::string applicationId;
    std::string rawAssetFolder;        // the install package
    std::string persistentDataFolder;  // writable data kept across runs

    // Defaults, with the language (and region) taken from the LANG environment variable.
    static DeviceFacts FromEnvironment();
    // Sets the screen size, the current resolution, a full-screen safe area and the orientation (landscape
    // when wider than high) together.
    void SetScreen(int width, int height);
};

class Device {
public:
    virtual ~Device() = default;
    virtual const DeviceFacts& Facts() const = 0;
};

// Facts as set; nothing changes them behind the caller's back.
class HeadlessDevice : public Device {
public:
    HeadlessDevice() : facts_(DeviceFacts::FromEnvironment()) {}
    explicit HeadlessDevice(DeviceFacts facts) : facts_(std::move(facts)) {}
    const DeviceFacts& Facts() const override { return facts_; }
    DeviceFacts& MutableFacts() { return facts_; }
    void SetFacts(DeviceFacts facts) { facts_ = std::move(facts); }

private:
    DeviceFacts facts_;
};

}  // namespace platform
