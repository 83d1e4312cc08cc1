/*
 * Holds the lenient cell parsers, the log messages and the JSON asset form of a sheet. List
 * parsers go through one helper that splits the cell, drops empty parts and converts each
 * remaining part with a single-value parser. Vector and colour parsers split as well but keep
 * empty parts, because there the position decides the component. Reading an asset goes from the
 * saved class name to a registered factory, and the new sheet then reads its own rows; the bundle
 * reader wraps this with checks on the archive entry. Both readers signal failure with null.
 */
#include "framework/data/QSheetData.h"

#include <cmath>

#include "framework/core/Q.h"
#include "framework/data/QSheetCells.h"
#include "platform/assets/Archive.h"
#include "platform/core/Log.h"

namespace qelto {

namespace {

float ClampUnit(float v, float hi) {
    return v < 0 ? 0 : (v > hi ? hi : v);
}

// The non-empty parts of a list cell.
std::vector<std::string_view> ListParts(std::string_view s, std::string_view separator) {
    std::vector<std::string_view> parts = cells::Split(s, separator);
    // Dropping parts shifts the later ones: "1||2" becomes two elements, with 2 at index 1.
    std::erase_if(parts, [](std::string_view p) { return p.empty(); });
    return parts;
}

// One element per non-empty part of a list cell, each made by `make`.
template <class T, class Make>
std::vector<T> MapParts(std::string_view s, std::string_view separator, Make make) {
    std::vector<T> out;
    // emplace_back constructs the element directly, which the explicit constructors of the list
    // wrappers need; push_back would not accept the bare vector that make returns for them.
    for (auto p : ListParts(s, separator)) out.emplace_back(make(p));
    return out;
}

}  // namespace

bool QSheetData::LogEnabled() {
    return Q::logEnable;
}

// Logs without asking LogEnabled(), as do the two methods below, so that decision lies with the
// caller.
void QSheetData::WarnMissingKey(long long key) const {
    platform::Log::Warning("配置表" + Type().FullName() + " 无法找到配置行 " + std::to_string(key));
}

void QSheetData::WarnMissingIndex(long long index) const {
    platform::Log::Warning("配置表" + Type().FullName() + " 找不到第 " + std::to_string(index) + " 行");
}

void QSheetData::ErrorDuplicateKey(int key) const {
    platform::Log::Error(Type().FullName() + ",数据表包含重复ID项目,ID " + std::to_string(key));
}

// --- single values ---------------------------------------------------------------------------------------

int QSheetData::GetColumnIndexByColumnName(std::string_view) const {
    return -1;
}

// A failed parse and a real 0 look the same to the caller. "256" gives 0, neither wrapped nor
// capped at 255.
std::uint8_t QSheetData::GetByte(std::string_view s) const {
    std::uint8_t v = 0;
    return cells::ParseByte(s, v) ? v : 0;
}

// The whole text must be an integer, so "3.5" gives 0 and not 3.
std::int32_t QSheetData::GetInt32(std::string_view s) const {
    std::int32_t v = 0;
    return cells::ParseInt32(s, v) ? v : 0;
}

float QSheetData::GetFloat(std::string_view s) const {
    float v = 0;
    return cells::ParseFloat(s, v) ? v : 0.f;
}

bool QSheetData::GetBoolean(std::string_view s) const {
    // The text is neither trimmed nor parsed, so " 0", "0.0" and "false" all count as true.
    return !(s.empty() || s == "0");
}

std::string QSheetData::GetString(std::string_view s) const {
    return std::string(s);
}

// --- vectors and colours ---------------------------------------------------------------------------------
// An empty text has no parts, so every component keeps its start value.

platform::Vector2 QSheetData::GetVector2(std::string_view s, std::string_view separator1) const {
    platform::Vector2 v;
    // Split makes one empty part of an empty text, so without this return x would be overwritten
    // with GetFloat(""), which is 0, instead of keeping its start value. The other vector and
    // colour parsers return early for the same reason.
    if (s.empty()) return v;
    // Empty parts hold their place here: "|5" split at '|' gives x = 0 and y = 5.
    auto parts = cells::Split(s, separator1);
    if (parts.size() > 0) v.x = GetFloat(parts[0]);
    if (parts.size() > 1) v.y = GetFloat(parts[1]);
    return v;
}

platform::Vector3 QSheetData::GetVector3(std::string_view s, std::string_view separator1) const {
    platform::Vector3 v;
    if (s.empty()) return v;
    auto parts = cells::Split(s, separator1);
    // A short text leaves the remaining components at their start values, and parts beyond the
    // third are ignored.
    if (parts.size() > 0) v.x = GetFloat(parts[0]);
    if (parts.size() > 1) v.y = GetFloat(parts[1]);
    if (parts.size() > 2) v.z = GetFloat(parts[2]);
    return v;
}

platform::Vector4 QSheetData::GetVector4(std::string_view s, std::string_view separator1) const {
    platform::Vector4 v;
    if (s.empty()) return v;
    auto parts = cells::Split(s, separator1);
    float* components[] = {&v.x, &v.y, &v.z, &v.w};
    // The limit of 4 keeps the index inside the pointer array when the cell has more parts.
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i) *components[i] = GetFloat(parts[i]);
    return v;
}

platform::Color QSheetData::GetColor(std::string_view s, std::string_view separator1) const {
    platform::Color c;
    if (s.empty()) return c;
    auto parts = cells::Split(s, separator1);
    // Components are on a 0 to 1 scale: 1.5 becomes 1 and -0.2 becomes 0, so a cell written as 128
    // saturates to 1. With three parts alpha keeps its start value.
    float* components[] = {&c.r, &c.g, &c.b, &c.a};
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i)
        *components[i] = ClampUnit(GetFloat(parts[i]), 1.f);
    return c;
}

platform::Color32 QSheetData::GetColor32(std::string_view s, std::string_view separator1) const {
    platform::Color32 c;
    if (s.empty()) return c;
    auto parts = cells::Split(s, separator1);
    // Clamping has to come before the cast, because converting a float such as 300 to an 8-bit
    // integer is undefined in C++. Here 300 gives 255 and -5 gives 0.
    std::uint8_t* components[] = {&c.r, &c.g, &c.b, &c.a};
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i) {
        // Clamped first, then truncated: 127.9 is 127.
        *components[i] = static_cast<std::uint8_t>(ClampUnit(GetFloat(parts[i]), 255.f));
    }
    return c;
}

// --- lists -----------------------------------------------------------------------------------------------

std::vector<std::uint8_t> QSheetData::GetByteList(std::string_view s, std::string_view separator1) const {
    // A part that does not parse still takes a place as 0, while an empty one vanishes: "1|x|3"
    // gives 1, 0, 3 but "1||3" gives 1, 3.
    return MapParts<std::uint8_t>(s, separator1, [this](std::string_view p) { return GetByte(p); });
}

std::vector<int> QSheetData::GetIntList(std::string_view s, std::string_view separator1) const {
    return MapParts<int>(s, separator1, [this](std::string_view p) { return GetInt32(p); });
}

std::vector<float> QSheetData::GetFloatList(std::string_view s, std::string_view separator1) const {
    return MapParts<float>(s, separator1, [this](std::string_view p) { return GetFloat(p); });
}

std::vector<bool> QSheetData::GetBoolList(std::string_view s, std::string_view separator1) const {
    // "1|0|no" gives true, false, true under the rule of GetBoolean.
    return MapParts<bool>(s, separator1, [this](std::string_view p) { return GetBoolean(p); });
}

std::vector<std::string> QSheetData::GetStringList(std::string_view s, std::string_view separator1) const {
    // Parts are copied untrimmed, so spaces next to a separator stay in the strings. A list cell
    // cannot express an empty string, as empty parts are dropped.
    return MapParts<std::string>(s, separator1, [](std::string_view p) { return std::string(p); });
}

std::vector<platform::Vector2> QSheetData::GetVector2List(std::string_view s, std::string_view separator1,
                                                          std::string_view separator2) const {
    // The outer split comes first: "1,2|3,4" with '|' and ',' gives (1,2) and (3,4). The lambda
    // may capture by reference because MapParts finishes with it before returning.
    return MapParts<platform::Vector2>(s, separator1,
                                       [&](std::string_view p) { return GetVector2(p, separator2); });
}

std::vector<platform::Vector3> QSheetData::GetVector3List(std::string_view s, std::string_view separator1,
                                                          std::string_view separator2) const {
    // Empty parts are dropped at the outer level only; an element "1,,3" still becomes (1,0,3).
    return MapParts<platform::Vector3>(s, separator1,
                                       [&](std::string_view p) { return GetVector3(p, separator2); });
}

std::vector<platform::Vector4> QSheetData::GetVector4List(std::string_view s, std::string_view separator1,
                                                          std::string_view separator2) const {
    return MapParts<platform::Vector4>(s, separator1,
                                       [&](std::string_view p) { return GetVector4(p, separator2); });
}

std::vector<platform::Color> QSheetData::GetColorList(std::string_view s, std::string_view separator1,
                                                      std::string_view separator2) const {
    return MapParts<platform::Color>(s, separator1,
                                     [&](std::string_view p) { return GetColor(p, separator2); });
}

std::vector<platform::Color32> QSheetData::GetColor32List(std::string_view s, std::string_view separator1,
                                                          std::string_view separator2) const {
    // Each element is clamped and truncated by GetColor32, so one bad component becomes 0 without
    // losing the rest of the colour.
    return MapParts<platform::Color32>(s, separator1,
                                       [&](std::string_view p) { return GetColor32(p, separator2); });
}

// --- lists of lists: one wrapper per non-empty part, even when none of its elements is left --------------

std::vector<BaseByteList> QSheetData::GetByteListList(std::string_view s, std::string_view separator1,
                                                      std::string_view separator2) const {
    // "1,2|,|3" gives {1,2}, {} and {3}: the middle part is a lone separator, so it is not empty
    // itself and keeps its wrapper. "1,2||3" gives only two wrappers.
    return MapParts<BaseByteList>(s, separator1,
                                  [&](std::string_view p) { return GetByteList(p, separator2); });
}

std::vector<BaseIntList> QSheetData::GetIntListList(std::string_view s, std::string_view separator1,
                                                    std::string_view separator2) const {
    return MapParts<BaseIntList>(s, separator1,
                                 [&](std::string_view p) { return GetIntList(p, separator2); });
}

std::vector<BaseFloatList> QSheetData::GetFloatListList(std::string_view s, std::string_view separator1,
                                                        std::string_view separator2) const {
    return MapParts<BaseFloatList>(s, separator1,
                                   [&](std::string_view p) { return GetFloatList(p, separator2); });
}

std::vector<BaseBoolList> QSheetData::GetBoolListList(std::string_view s, std::string_view separator1,
                                                      std::string_view separator2) const {
    return MapParts<BaseBoolList>(s, separator1,
                                  [&](std::string_view p) { return GetBoolList(p, separator2); });
}

std::vector<BaseStringList> QSheetData::GetStringListList(std::string_view s, std::string_view separator1,
                                                          std::string_view separator2) const {
    // If both separators share a character, the outer split uses it up first: "a|b" with '|' for
    // both gives two wrappers of one string each.
    return MapParts<BaseStringList>(s, separator1,
                                    [&](std::string_view p) { return GetStringList(p, separator2); });
}

// --- asset form ------------------------------------------------------------------------------------------

platform::Json QSheetData::ToAssetJson() const {
    // ReadSheetAsset demands these three keys, so a change to one of them has to be made on both
    // sides. The type name is also what selects the class on reading.
    platform::Json j = platform::Json::object();
    j["type"] = Type().FullName();
    j["name"] = Name();
    j["_rows"] = WriteRows();
    return j;
}

std::string WriteSheetAsset(const QSheetData& sheet) {
    return platform::DumpJson(sheet.ToAssetJson());
}

std::shared_ptr<QSheetData> ReadSheetAsset(std::string_view bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<QSheetData> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::string why;
    auto doc = platform::ParseJson(bytes, &why);
    if (!doc) return fail("not JSON: " + why);
    if (!doc->is_object()) return fail("not a sheet asset (expected a JSON object)");
    auto type = doc->find("type");
    auto name = doc->find("name");
    auto rows = doc->find("_rows");
    // The end test must come first, since an end iterator may not be dereferenced. For "_rows"
    // only presence is checked here; its content is left to ReadRows.
    if (type == doc->end() || !type->is_string()) return fail("no sheet class (\"type\")");
    if (name == doc->end() || !name->is_string()) return fail("no asset name (\"name\")");
    if (rows == doc->end()) return fail("no rows (\"_rows\")");
    // This refers into the parsed document, which has to outlive the error messages below.
    const std::string& typeName = type->get_ref<const std::string&>();
    const platform::TypeInfo* info = platform::TypeInfo::Find(typeName);
    // The name comes from the data, so it must resolve to a class derived from QSheetData that has
    // a factory. This is settled before any object is created; a registered row class, for
    // example, is refused.
    if (!info || !info->Is(QSheetData::StaticType()) || !info->GetFactory()) {
        return fail("\"" + typeName + "\" is not a known sheet class");
    }
    auto sheet = std::dynamic_pointer_cast<QSheetData>(info->GetFactory()());
    if (!sheet) return fail("\"" + typeName + "\" is not a known sheet class");
    // The name is set before the rows are read so that a row error can name the sheet.
    sheet->SetName(name->get<std::string>());
    // On failure the partly filled sheet is released with its pointer, and the caller never sees
    // it.
    if (!sheet->ReadRows(*rows, &why)) return fail(typeName + " \"" + sheet->Name() + "\": " + why);
    return sheet;
}

std::shared_ptr<QSheetData> ReadSheetBundle(const platform::Archive& archive, std::string_view configPath) {
    // Failures are logged here with the path, so the caller gets just null and no reason.
    auto fail = [&](const std::string& why) -> std::shared_ptr<QSheetData> {
        platform::Log::Error("数据表读取失败: " + platform::LogExcerpt(configPath) + ": " +
                             platform::LogExcerpt(why));
        return nullptr;
    };
    const platform::ArchiveEntry* entry = archive.MainEntry();
    if (!entry) return fail("the bundle has no main asset");
    // The kind is checked before the bytes are parsed, so another asset type is reported as such
    // and not as broken JSON.
    if (entry->kind != platform::AssetKind::DataSheet)
        return fail("the main asset " + entry->name + " is no sheet");
    std::string why;
    auto sheet = ReadSheetAsset(archive.Bytes(*entry), &why);
    if (!sheet) return fail(why);
    // The name is stored both in the JSON and in the archive entry, and the two must agree
    // exactly: an entry "Level" whose JSON says "level" is refused.
    if (sheet->Name() != entry->name) {
        return fail("the sheet calls itself \"" + sheet->Name() + "\" but its asset is " + entry->name);
    }
    return sheet;
}

}  // namespace qelto
