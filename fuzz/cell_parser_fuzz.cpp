// Cell parsers on arbitrary text and separators: they must never fail, and their results stay in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/data/QSheetCells.h"
#include "game/sheets/Sheets.h"

namespace {

// Runs the guide sheet's cell getters over one fuzz input and traps when a result breaks its
// bounds; a getter called without Check only has to return. The input supplies the separators and
// the cell text, which is read as single values, then as lists, then as lists of lists. Last, the
// free parsers in qelto::cells are compared with the sheet's getters on the same text.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool Unit(float v) {
    return v >= 0.f && v <= 1.f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly two bytes still run: the text is then empty, so the empty cell is covered too.
    if (size < 2) return 0;
    // Two bytes pick the separators (one or two characters each, possibly the same ones).
    std::string separator1(1, static_cast<char>(data[0]));
    // data[1] does double duty: ';' (0x3B, odd) makes separator1 two characters long and is itself
    // separator2, while ',' (0x2C, even) leaves separator1 at one.
    if (data[1] & 1) separator1 += '|';
    std::string separator2(1, static_cast<char>(data[1]));
    std::string_view s(reinterpret_cast<const char*>(data + 2), size - 2);

    static const archery::GuideSheetData sheet;
    sheet.GetByte(s);
    sheet.GetInt32(s);
    Check(std::isfinite(sheet.GetFloat(s)));
    sheet.GetBoolean(s);
    Check(sheet.GetString(s) == s);
    auto v2 = sheet.GetVector2(s, separator1);
    Check(std::isfinite(v2.x) && std::isfinite(v2.y));
    sheet.GetVector3(s, separator1);
    sheet.GetVector4(s, separator1);
    auto c = sheet.GetColor(s, separator1);
    Check(Unit(c.r) && Unit(c.g) && Unit(c.b) && Unit(c.a));
    sheet.GetColor32(s, separator1);
    sheet.GetByteList(s, separator1);
    auto ints = sheet.GetIntList(s, separator1);
    // Rules out counting empty pieces: "," split at ',' has two empty sides but only one
    // character.
    Check(ints.size() <= s.size());
    sheet.GetFloatList(s, separator1);
    sheet.GetBoolList(s, separator1);
    for (const auto& part : sheet.GetStringList(s, separator1)) Check(!part.empty());
    sheet.GetVector2List(s, separator1, separator2);
    sheet.GetVector3List(s, separator1, separator2);
    sheet.GetVector4List(s, separator1, separator2);
    for (const auto& colour : sheet.GetColorList(s, separator1, separator2))
        Check(Unit(colour.r) && Unit(colour.a));
    sheet.GetColor32List(s, separator1, separator2);
    sheet.GetByteListList(s, separator1, separator2);
    sheet.GetIntListList(s, separator1, separator2);
    sheet.GetFloatListList(s, separator1, separator2);
    sheet.GetBoolListList(s, separator1, separator2);
    sheet.GetStringListList(s, separator1, separator2);

    std::uint8_t b = 0;
    std::int32_t i = 0;
    float f = 0;
    // Agreement is required only where the parser accepts the text; what the getter returns for a
    // rejected one is not compared.
    if (qelto::cells::ParseByte(s, b)) Check(sheet.GetByte(s) == b);
    if (qelto::cells::ParseInt32(s, i)) Check(sheet.GetInt32(s) == i);
    if (qelto::cells::ParseFloat(s, f)) Check(std::isfinite(f));
    return 0;
}
