/*
 * Translates between language numbers, names and locale texts, and fills in the device facts that
 * depend on each other. The name table serves both directions: a language's number is its index,
 * and a name is found by a linear search. The environment's locale goes through the same file's
 * locale rule to choose the starting language and region.
 */
#include "platform/device/Device.h"

#include <cstdlib>

namespace platform {
namespace {

// Entry i must name the enumeration value i, so 6 is "Chinese" and 40 is "ChineseSimplified". An
// entry left out would shift later names and leave a null pointer at the end, which the name
// search would read.
const char* const kLanguageNames[kSystemLanguageCount] = {
    "Afrikaans",
    "Arabic",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Chinese",
    "Czech",
    "Danish",
    "Dutch",
    "English",
    "Estonian",
    "Faroese",
    "Finnish",
    "French",
    "German",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian",
    "Japanese",
    "Korean",
    "Latvian",
    "Lithuanian",
    "Norwegian",
    "Polish",
    "Portuguese",
    "Romanian",
    "Russian",
    "SerboCroatian",
    "Slovak",
    "Slovenian",
    "Spanish",
    "Swedish",
    "Thai",
    "Turkish",
    "Ukrainian",
    "Vietnamese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Unknown",
};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
    int i = static_cast<int>(language);
    return (i >= 0 && i < kSystemLanguageCount) ? kLanguageNames[i] : "Unknown";
}

// On false, out keeps its old value. "Unknown" is itself in the table, so it is found and returns
// true.
bool SystemLanguageFromName(std::string_view name, SystemLanguage& out) {
    for (int i = 0; i < kSystemLanguageCount; ++i) {
        if (EqualsIgnoreCase(name, kLanguageNames[i])) {
            out = static_cast<SystemLanguage>(i);
            return true;
        }
    }
    return false;
}

// Looks at the first two letters only, so "ZH-TW" gives Chinese and not ChineseTraditional.
SystemLanguage LanguageFromLocale(std::string_view locale) {
    if (locale.size() >= 2 && Lower(locale[0]) == 'z' && Lower(locale[1]) == 'h')
        return SystemLanguage::Chinese;
    return SystemLanguage::English;
}

DeviceFacts DeviceFacts::FromEnvironment() {
    DeviceFacts facts;
    const char* lang = std::getenv("LANG");
    // getenv returns null when LANG is not set, and a string_view must not be built from null.
    facts.systemLanguage = LanguageFromLocale(lang ? lang : "");
    if (facts.systemLanguage == SystemLanguage::Chinese) facts.regionName = "中国";
    return facts;
}

// The refresh rate is left as it was. A square screen such as 500 by 500 counts as portrait,
// because the width must be strictly greater for landscape.
void DeviceFacts::SetScreen(int width, int height) {
    screenWidth = width;
    screenHeight = height;
    currentResolution.width = width;
    currentResolution.height = height;
    safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    orientation = width > height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

}  // namespace platform
