/*
 * Looks up and formats localized text, and adds helpers for bundle paths, scene objects and
 * folders. GetLanguageText fetches a row through the installed source, picks the column of the
 * language and, when there are arguments, hands the text to FormatText, which renders values with
 * FormatValue. The row source and the column cache are process-wide statics, so the source must be
 * installed before texts are requested. The folder helpers return false after logging a failure,
 * and CopyDirectory builds on CopyFile for the files of each level.
 */
#include "framework/core/QTools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "framework/core/Q.h"
#include "framework/core/QClientSetting.h"
#include "framework/core/QConfig.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/io/Md5.h"
#include "platform/ui/SpriteRenderer.h"

namespace qelto {
namespace fs = std::filesystem;
namespace {

// A function-local static is constructed on first use, so installing the source does not depend on
// the initialization order of other files.
QTools::TextRowSource& Source() {
    static QTools::TextRowSource source;
    return source;
}

// Only ASCII letters are changed, which keeps the column name independent of the process locale.
std::string LowerName(platform::SystemLanguage language) {
    std::string name = platform::SystemLanguageName(language);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The string field of that name, or null.
const std::string* FindStringField(platform::Record& row, const std::string& name) {
    struct Finder : platform::FieldVisitor {
        const std::string* wanted;
        const std::string* found = nullptr;
        void Visit(std::string_view fieldName, const platform::FieldRef& f) override {
            // The type check comes before the cast: a field with the right name but another type
            // is passed over. The first match wins.
            if (!found && fieldName == *wanted && f.type && *f.type == typeid(std::string))
                found = static_cast<const std::string*>(f.ptr);
        }
    } finder;
    finder.wanted = &name;
    row.VisitFields(finder);
    return finder.found;
}

// Per row type and language: whether the row type has that language's column. Kept for the process.
std::map<std::pair<platform::Type, platform::SystemLanguage>, bool>& LanguageColumns() {
    static std::map<std::pair<platform::Type, platform::SystemLanguage>, bool> columns;
    return columns;
}

// English is the fallback while there is no game configuration.
platform::SystemLanguage CurrentLanguage() {
    if (auto config = Q::GameConfig()) return config->currentLanguage;
    return platform::SystemLanguage::English;
}

// Without a precision, to_chars writes the shortest digits that read back as the same value, so
// 0.1f becomes "0.1".
template <class T>
std::string Shortest(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class T>
std::string Fixed(T v, int decimals) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, decimals);
    // A result too long for the buffer falls back to the shortest form: 1e200 with 2 decimals
    // would need 204 characters.
    if (r.ec != std::errc()) return Shortest(v);
    return std::string(buf, r.ptr);
}

// A value as composite formatting shows it; `format` handles the common numeric forms (F, N, D with digits).
std::string FormatValue(const std::any& a, std::string_view format) {
    // Clearing bit 0x20 folds an ASCII letter to upper case, so "f2" and "F2" act alike.
    char kind = format.empty() ? 0 : static_cast<char>(format[0] & ~0x20);
    int digits = -1;
    if (format.size() > 1) {
        int d = 0;
        auto r = std::from_chars(format.data() + 1, format.data() + format.size(), d);
        // The whole rest of the format must be a number from 0 to 30. Otherwise digits stays -1,
        // and F and N use their default of 2.
        if (r.ec == std::errc() && r.ptr == format.data() + format.size() && d >= 0 && d <= 30) digits = d;
    }
    auto integer = [&](long long v) -> std::string {
        if (kind == 'F' || kind == 'N') return Fixed(static_cast<double>(v), digits < 0 ? 2 : digits);
        std::string s = std::to_string(v < 0 ? -v : v);
        // Zeros are added before the sign is put back, so the sign does not count towards the
        // digits: -7 with "D3" gives "-007".
        if (kind == 'D' && digits > 0 && static_cast<int>(s.size()) < digits)
            s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
        return v < 0 ? "-" + s : s;
    };
    auto real = [&](double v, bool single) -> std::string {
        // Special values are handled first, so they keep these spellings whatever the format is.
        if (std::isnan(v)) return "NaN";
        if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
        if (kind == 'F' || kind == 'N') return Fixed(v, digits < 0 ? 2 : digits);
        // A float is narrowed back before printing; 0.1f printed as a double would show
        // 0.10000000149011612.
        return single ? Shortest(static_cast<float>(v)) : Shortest(v);
    };
    if (!a.has_value()) return "";
    if (auto* v = std::any_cast<std::string>(&a)) return *v;
    // A null character pointer becomes an empty text, since building a string from it would be
    // undefined.
    if (auto* v = std::any_cast<const char*>(&a)) return *v ? *v : "";
    if (auto* v = std::any_cast<char*>(&a)) return *v ? *v : "";
    if (auto* v = std::any_cast<std::string_view>(&a)) return std::string(*v);
    if (auto* v = std::any_cast<bool>(&a)) return *v ? "True" : "False";
    if (auto* v = std::any_cast<char>(&a)) return std::string(1, *v);
    if (auto* v = std::any_cast<int>(&a)) return integer(*v);
    if (auto* v = std::any_cast<long>(&a)) return integer(*v);
    if (auto* v = std::any_cast<long long>(&a)) return integer(*v);
    if (auto* v = std::any_cast<unsigned>(&a)) return integer(static_cast<long long>(*v));
    if (auto* v = std::any_cast<unsigned long>(&a)) return integer(static_cast<long long>(*v));
    if (auto* v = std::any_cast<float>(&a)) return real(*v, true);
    if (auto* v = std::any_cast<double>(&a)) return real(*v, false);
    // An unsupported type shows its type name in angle brackets, so formatting goes on instead of
    // failing.
    return std::string("<") + a.type().name() + ">";
}

std::string FolderErrorText(const std::string& configPath) {
    return "路径 \"" + configPath + "\" 不包含它所属的工程文件夹";
}

// Index of the first bundle folder that starts the path (as a whole first segment), or -1.
int FolderOf(const std::string& configPath) {
    const auto& folders = QClientSetting::instance().bundleFolders();
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string& f = folders[i];
        if (f.empty() || !configPath.starts_with(f)) continue;
        // The character after the folder must end the segment: folder "ui" matches "ui" and
        // "ui/icon" but not "uikit/icon".
        if (configPath.size() == f.size() || configPath[f.size()] == '/') return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

void QTools::SetTextRowSource(TextRowSource source) {
    Source() = std::move(source);
}

std::shared_ptr<platform::Record> QTools::TextRowByKey(int key) {
    return Source().byKey ? Source().byKey(key) : nullptr;
}

std::shared_ptr<platform::Record> QTools::TextRowByIndex(int index) {
    return Source().byIndex ? Source().byIndex(index) : nullptr;
}

std::string QTools::GetLanguageText(int key, const platform::Args& args) {
    return GetLanguageText(key, platform::SystemLanguage::Unknown, args);
}

std::string QTools::GetLanguageText(int key, platform::SystemLanguage language, const platform::Args& args) {
    auto row = TextRowByKey(key);
    // A missing row gives an empty text silently, while a missing language column below is logged.
    if (!row) return "";
    if (language == platform::SystemLanguage::Unknown) language = CurrentLanguage();
    if (!HasLanguageColumn(*row, language)) {
        platform::Log::Error("Text表不包含 " + LowerName(language) + " 语言!");
        return "";
    }
    const std::string* cell = FindStringField(*row, LowerName(language));
    std::string text = cell ? *cell : std::string();
    // Text without arguments skips the formatter, so stray braces in it are harmless and doubled
    // ones stay doubled.
    if (args.empty()) return text;
    std::string formatted;
    if (!FormatText(text, args, formatted)) {
        platform::Log::Error("Text " + std::to_string(key) + " is not a valid format for " +
                             std::to_string(args.size()) + " argument(s): " + text);
        // The unformatted text is returned so that something readable still appears.
        return text;
    }
    return formatted;
}

bool QTools::HasLanguageColumn(platform::Record& row, platform::SystemLanguage language) {
    // The key is the row's type, not the row, so the fields are searched once per type and
    // language. Negative answers are cached too.
    auto cacheKey = std::make_pair(&row.Type(), language);
    auto& columns = LanguageColumns();
    auto it = columns.find(cacheKey);
    if (it != columns.end()) return it->second;
    bool has = FindStringField(row, LowerName(language)) != nullptr;
    columns.emplace(cacheKey, has);
    return has;
}

// Works through the format from left to right into a local string and moves it to out only at the
// end. For "{0,5:F1}" with 2.5, the item splits into index 0, alignment 5 and format "F1"; the
// value "2.5" then gets two leading spaces.
bool QTools::FormatText(std::string_view format, const platform::Args& args, std::string& out) {
    std::string result;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                result.push_back('}');
                i += 2;
                continue;
            }
            // A single closing brace outside an item makes the whole format invalid.
            return false;
        }
        if (c != '{') {
            result.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            result.push_back('{');
            i += 2;
            continue;
        }
        // The item ends at the first closing brace, so an item format cannot contain one.
        size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos) return false;
        std::string_view item = format.substr(i + 1, close - i - 1);
        std::string_view itemFormat;
        // The colon is split off before the comma, so a comma inside the format part is not taken
        // for an alignment.
        if (size_t colon = item.find(':'); colon != std::string_view::npos) {
            itemFormat = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int alignment = 0;
        if (size_t comma = item.find(','); comma != std::string_view::npos) {
            std::string_view a = item.substr(comma + 1);
            while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
            while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
            auto r = std::from_chars(a.data(), a.data() + a.size(), alignment);
            // from_chars stops at the first character it cannot use, so comparing the end pointer
            // rejects leftovers such as "5x".
            if (a.empty() || r.ec != std::errc() || r.ptr != a.data() + a.size()) return false;
            // The limit bounds how much padding a single item can add.
            if (alignment > 4096 || alignment < -4096) return false;
            item = item.substr(0, comma);
        }
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        size_t index = 0;
        auto r = std::from_chars(item.data(), item.data() + item.size(), index);
        // The index is unsigned, so a minus sign is rejected here, as is a leading space; trailing
        // spaces were removed above.
        if (item.empty() || r.ec != std::errc() || r.ptr != item.data() + item.size()) return false;
        if (index >= args.size()) return false;
        std::string value = FormatValue(args[index], itemFormat);
        size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        if (value.size() < width) {
            // A positive alignment pads on the left and a negative one on the right, so "ab" with
            // -5 gets three spaces after it. Width is counted in bytes.
            if (alignment > 0)
                value.insert(0, width - value.size(), ' ');
            else
                value.append(width - value.size(), ' ');
        }
        result += value;
        i = close + 1;
    }
    out = std::move(result);
    return true;
}

std::string QTools::GetManifestFolderName(const std::string& configPath) {
    int i = FolderOf(configPath);
    if (i >= 0) return QClientSetting::instance().bundleFolders()[static_cast<size_t>(i)];
    std::string error = FolderErrorText(configPath);
    platform::Log::Error(error);
    return error;
}

std::string QTools::GetBundleNameByShortPath(const std::string& configPath) {
    int i = FolderOf(configPath);
    if (i >= 0) {
        // The extra 1 covers the slash: "ui/icon" with folder "ui" is cut at 3, giving "icon". For
        // a bare "ui" the cut lies beyond the end, where substr would throw, so the check returns
        // an empty text.
        size_t length = QClientSetting::instance().bundleFolders()[static_cast<size_t>(i)].size() + 1;
        return length >= configPath.size() ? std::string() : configPath.substr(length);
    }
    std::string error = FolderErrorText(configPath);
    platform::Log::Error(error);
    return error;
}

void QTools::SetLayer(platform::GameObject* o, int layer, bool recurrence) {
    if (!o) return;
    o->SetLayer(layer);
    if (!recurrence) return;
    for (auto& child : o->children()) SetLayer(child.get(), layer, true);
}

std::string QTools::CalculateMD5Hash(std::string_view input) {
    return platform::HexString(platform::Md5(input), true);
}

std::string QTools::GetHierarchyInfo(const platform::Transform* tf) {
    if (!tf || !tf->gameObject()) return "";
    std::string path;
    // The walk goes from the object up to the root, so each parent's name is put in front.
    for (const platform::GameObject* g = tf->gameObject(); g; g = g->parent())
        path = path.empty() ? g->Name() : g->Name() + "/" + path;
    return path;
}

bool QTools::CreateDirectory(const std::string& path) {
    std::string p = path;
    // Backslashes are unified first, because std::filesystem does not treat them as separators on
    // every platform.
    for (char& c : p)
        if (c == '\\') c = '/';
    fs::path folder(p);
    std::string last = folder.filename().string();
    // "a/b.txt" is reduced to "a". A folder whose own name contains a dot needs a trailing slash:
    // "a/v1.2/" has an empty last part and is created in full.
    if (!last.empty() && last != "." && last != ".." && folder.has_extension()) folder = folder.parent_path();
    // A bare file name has no parent folder, so there is nothing to create and the call succeeds.
    if (folder.empty()) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories returns false for a folder that already exists, so success is judged by
    // the error code and by what is on disk.
    if (ec || !fs::is_directory(folder, ec)) {
        platform::Log::Error("Cannot create folder " + folder.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool QTools::CleanDirectory(const std::string& sourcesDirectory) {
    std::error_code ec;
    if (!fs::exists(sourcesDirectory, ec)) return true;
    // The folder itself goes too, so a caller that wants it empty has to create it again.
    fs::remove_all(sourcesDirectory, ec);
    if (ec) {
        platform::Log::Error("Cannot delete folder " + sourcesDirectory + ": " + ec.message());
        return false;
    }
    return true;
}

bool QTools::CopyDirectory(const std::string& sourceDirectory, const std::string& destDirectory) {
    std::error_code ec;
    // Creating the source as well means a missing source is copied as an empty folder instead of
    // failing.
    fs::create_directories(sourceDirectory, ec);
    fs::create_directories(destDirectory, ec);
    // The files of this level come first, and a failure among them ends the copy before any
    // subfolder is visited.
    if (!CopyFile(sourceDirectory, destDirectory)) return false;
    bool ok = true;
    for (auto& entry : fs::directory_iterator(sourceDirectory, ec)) {
        if (!entry.is_directory(ec)) continue;
        // The recursive call stands before "&& ok", so a failed subfolder does not stop its
        // siblings from being copied.
        ok = CopyDirectory(entry.path().string(),
                           (fs::path(destDirectory) / entry.path().filename()).string()) &&
             ok;
    }
    if (ec) {
        platform::Log::Error("Cannot copy folder " + sourceDirectory + ": " + ec.message());
        return false;
    }
    return ok;
}

bool QTools::CopyFile(const std::string& sourceDirectory, const std::string& destDirectory) {
    std::error_code ec;
    bool ok = true;
    for (auto& entry : fs::directory_iterator(sourceDirectory, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        // A separate error code keeps one failed copy apart from a listing error, and the loop
        // goes on with the remaining files.
        std::error_code copyError;
        fs::copy_file(entry.path(), fs::path(destDirectory) / entry.path().filename(),
                      fs::copy_options::overwrite_existing, copyError);
        if (copyError) {
            platform::Log::Error("Cannot copy " + entry.path().string() + ": " + copyError.message());
            ok = false;
        }
    }
    if (ec) {
        platform::Log::Error("Cannot list folder " + sourceDirectory + ": " + ec.message());
        return false;
    }
    return ok;
}

platform::Rect QTools::GetBounds(platform::Transform* parent) {
    if (!parent || !parent->gameObject()) return {};
    // The transform is really moved while measuring, so its local values are saved here and no
    // path may return before they are restored.
    const platform::Vector3 pos = parent->localPosition();
    const float rot = parent->localRotation();
    const platform::Vector3 scale = parent->localScale();
    const platform::Vector3 world = parent->position();
    parent->SetPosition({0, 0, world.z});
    parent->SetRotation(0);
    parent->SetLocalScale({1, 1, 1});
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (auto* r : parent->gameObject()->GetComponentsInChildren<platform::SpriteRenderer>(true)) {
        platform::Rect b = r->localBounds();
        // Children may be rotated, so any corner can become an extreme, and all four are
        // transformed.
        const platform::Vector3 corners[] = {
            {b.xMin(), b.yMin()}, {b.xMax(), b.yMin()}, {b.xMin(), b.yMax()}, {b.xMax(), b.yMax()}};
        for (const auto& c : corners) {
            platform::Vector3 w = r->transform()->TransformPoint(c);
            // The first corner seeds the limits; starting from zero would wrongly pull the origin
            // into the bounds.
            if (!any) {
                minX = maxX = w.x;
                minY = maxY = w.y;
                any = true;
            }
            minX = std::min(minX, w.x);
            maxX = std::max(maxX, w.x);
            minY = std::min(minY, w.y);
            maxY = std::max(maxY, w.y);
        }
    }
    parent->SetLocalPosition(pos);
    parent->SetLocalRotation(rot);
    parent->SetLocalScale(scale);
    if (!any) return {};
    // Only the position is added back: limits of -1 to 1 on both axes with the transform at (5, 3)
    // give a rectangle from (4, 2) with size 2 by 2.
    return {minX + world.x, minY + world.y, maxX - minX, maxY - minY};
}

}  // namespace qelto
