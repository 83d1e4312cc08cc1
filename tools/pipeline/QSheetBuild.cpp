/*
 * Turns a CSV sheet source into a JSON sheet asset packed in its own bundle. SheetContentBuilder
 * plans a job per source file and settles names and row class before the job can run; the job then
 * reads the file and goes through BuildSheetBundle, BuildSheetAsset and the archive writer. The
 * row class drives the work: its fields are visited to list the expected columns, and each field's
 * C++ type picks a CellKind that first checks the cell text and then converts it. Checks come
 * before conversion, so bad text is reported with its row and column instead of being stored as
 * some converted value. Row errors are gathered across the sheet and fail the build, while
 * repeated keys only give warnings.
 */
#include "tools/pipeline/QSheetBuild.h"

#include <map>
#include <typeinfo>

#include "framework/core/QDefine.h"
#include "framework/data/QCsvReader.h"
#include "framework/data/QSheetCells.h"
#include "platform/assets/Archive.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/Md5.h"

namespace qelto {

namespace {

// Caps the error text of one sheet, not the checking: with 53 errors BuildSheetBundle prints 50
// lines and then "… and 3 more".
constexpr std::size_t kMaxReportedErrors = 50;

std::string Quote(std::string_view text) {
    return std::string("\"").append(text).append("\"");
}

// --- strict checks: "" when the text converts cleanly, else what is wrong --------------------------------

std::string CheckByte(std::string_view t) {
    // The parsed value is thrown away; only success counts here, and the row is filled later
    // through CellKind::fill. An empty cell passes this check and the other ones, so a column that
    // must not be empty needs its own test, as "key" has in BuildSheetAsset.
    std::uint8_t v;
    return t.empty() || cells::ParseByte(t, v) ? "" : Quote(t) + " is not a whole number from 0 to 255";
}
std::string CheckInt(std::string_view t) {
    std::int32_t v;
    return t.empty() || cells::ParseInt32(t, v) ? "" : Quote(t) + " is not a 32-bit whole number";
}
std::string CheckFloat(std::string_view t) {
    float v;
    return t.empty() || cells::ParseFloat(t, v) ? ""
                                                : Quote(t) + " is not a number (the decimal point is '.')";
}
std::string CheckBool(std::string_view t) {
    // Only the exact texts "0" and "1" pass, so "true", "01" or " 1" with a space is an error.
    return t.empty() || t == "0" || t == "1"
               ? ""
               : "a flag is 0 or 1, not " + Quote(t) + " (it would read as true)";
}
// Accepts every text. It exists so that string cells fit the same table and the same list
// templates as the checked kinds.
std::string CheckString(std::string_view) {
    return "";
}

using Check = std::string (*)(std::string_view);

// Too many components is an error, too few is not: for a Vector3, four parts are refused while two
// parts pass. A part left empty passes too, because CheckFloat accepts empty text.
template <std::size_t Components>
std::string CheckVector(std::string_view t, std::string_view separator) {
    if (t.empty()) return "";
    auto parts = cells::Split(t, separator);
    if (parts.size() > Components) {
        return Quote(t) + " has " + std::to_string(parts.size()) + " components, at most " +
               std::to_string(Components) + " are read";
    }
    for (auto p : parts) {
        std::string why = CheckFloat(p);
        if (!why.empty()) return why;
    }
    return "";
}

// Checks each non-empty element and stops at the first bad one. The number in the message counts
// non-empty elements only: for the parts "5", "" and "x" in an int list, the message speaks of
// element 2.
std::string CheckList(std::string_view t, std::string_view separator, Check element) {
    int n = 0;
    for (auto p : cells::Split(t, separator)) {
        if (p.empty()) continue;
        ++n;
        std::string why = element(p);
        if (!why.empty()) return "element " + std::to_string(n) + ": " + why;
    }
    return "";
}

// Two levels of splitting: the first separator parts the vectors, the second the components inside
// one. The component count is a template argument so that each instantiation has the plain Check
// signature and can stand in the CellKinds table.
template <std::size_t Components>
std::string CheckVectorList(std::string_view t) {
    int n = 0;
    for (auto p : cells::Split(t, kSheetSeparator1)) {
        if (p.empty()) continue;
        ++n;
        std::string why = CheckVector<Components>(p, kSheetSeparator2);
        if (!why.empty()) return "element " + std::to_string(n) + ": " + why;
    }
    return "";
}

// The element check is a template argument rather than a parameter for the same reason as in
// CheckVectorList: the result must convert to Check. Messages nest, so a bad int reads like: list
// 2, element 1: "x" is not a 32-bit whole number.
template <Check Element>
std::string CheckListList(std::string_view t) {
    int n = 0;
    for (auto p : cells::Split(t, kSheetSeparator1)) {
        if (p.empty()) continue;
        ++n;
        std::string why = CheckList(p, kSheetSeparator2, Element);
        if (!why.empty()) return "list " + std::to_string(n) + ", " + why;
    }
    return "";
}

// --- cell kinds: by the C++ type of the row field -------------------------------------------------------

struct CellKind {
    // Points at the result of typeid, which lives until the program ends, so keeping the pointer
    // is fine.
    const std::type_info* type;
    // Goes into SheetSchema and from there into the job's builder id, so renaming a kind rebuilds
    // the sheets that use it.
    const char* name;
    Check check;
    // Converts the text with the sheet's own getter and stores it in the field. The pointer must
    // address an object of exactly the C++ type given by "type"; nothing checks this at run time.
    void (*fill)(const QSheetData& sheet, std::string_view text, void* field);
};

// An unchecked cast: it is valid only because an entry is picked by the field's type_info and then
// casts to that same type. Keep the two in step when adding an entry.
template <class T>
T& As(void* p) {
    return *static_cast<T*>(p);
}

// The outer separator. A single vector or colour splits its components with this one; inside a
// list it splits the elements, and the components or inner lists use S2.
constexpr std::string_view S1 = kSheetSeparator1;
constexpr std::string_view S2 = kSheetSeparator2;

// The table is built on the first call and never changed afterwards, so pointers to its entries,
// as handed out by KindOf and kept in Column, stay valid. A new field type needs an entry with a
// check as strict as its getter requires, since fill has no way to report bad text.
const std::vector<CellKind>& CellKinds() {
    using namespace platform;
    static const std::vector<CellKind> kinds = {
        {&typeid(std::int32_t), "int", CheckInt,
         [](const QSheetData& s, std::string_view t, void* f) { As<std::int32_t>(f) = s.GetInt32(t); }},
        {&typeid(std::uint8_t), "byte", CheckByte,
         [](const QSheetData& s, std::string_view t, void* f) { As<std::uint8_t>(f) = s.GetByte(t); }},
        {&typeid(float), "float", CheckFloat,
         [](const QSheetData& s, std::string_view t, void* f) { As<float>(f) = s.GetFloat(t); }},
        {&typeid(bool), "bool", CheckBool,
         [](const QSheetData& s, std::string_view t, void* f) { As<bool>(f) = s.GetBoolean(t); }},
        {&typeid(std::string), "string", CheckString,
         [](const QSheetData& s, std::string_view t, void* f) { As<std::string>(f) = s.GetString(t); }},
        {&typeid(Vector2), "vector2", [](std::string_view t) { return CheckVector<2>(t, S1); },
         [](const QSheetData& s, std::string_view t, void* f) { As<Vector2>(f) = s.GetVector2(t, S1); }},
        {&typeid(Vector3), "vector3", [](std::string_view t) { return CheckVector<3>(t, S1); },
         [](const QSheetData& s, std::string_view t, void* f) { As<Vector3>(f) = s.GetVector3(t, S1); }},
        {&typeid(Vector4), "vector4", [](std::string_view t) { return CheckVector<4>(t, S1); },
         [](const QSheetData& s, std::string_view t, void* f) { As<Vector4>(f) = s.GetVector4(t, S1); }},
        {&typeid(Color), "color", [](std::string_view t) { return CheckVector<4>(t, S1); },
         [](const QSheetData& s, std::string_view t, void* f) { As<Color>(f) = s.GetColor(t, S1); }},
        {&typeid(Color32), "color32", [](std::string_view t) { return CheckVector<4>(t, S1); },
         [](const QSheetData& s, std::string_view t, void* f) { As<Color32>(f) = s.GetColor32(t, S1); }},
        {&typeid(std::vector<std::uint8_t>), "byte list",
         [](std::string_view t) { return CheckList(t, S1, CheckByte); },
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<std::uint8_t>>(f) = s.GetByteList(t, S1);
         }},
        {&typeid(std::vector<std::int32_t>), "int list",
         [](std::string_view t) { return CheckList(t, S1, CheckInt); },
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<std::int32_t>>(f) = s.GetIntList(t, S1);
         }},
        {&typeid(std::vector<float>), "float list",
         [](std::string_view t) { return CheckList(t, S1, CheckFloat); },
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<float>>(f) = s.GetFloatList(t, S1);
         }},
        {&typeid(std::vector<bool>), "bool list",
         [](std::string_view t) { return CheckList(t, S1, CheckBool); },
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<bool>>(f) = s.GetBoolList(t, S1);
         }},
        {&typeid(std::vector<std::string>), "string list", [](std::string_view) { return std::string(); },
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<std::string>>(f) = s.GetStringList(t, S1);
         }},
        {&typeid(std::vector<Vector2>), "vector2 list", CheckVectorList<2>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<Vector2>>(f) = s.GetVector2List(t, S1, S2);
         }},
        {&typeid(std::vector<Vector3>), "vector3 list", CheckVectorList<3>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<Vector3>>(f) = s.GetVector3List(t, S1, S2);
         }},
        {&typeid(std::vector<Vector4>), "vector4 list", CheckVectorList<4>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<Vector4>>(f) = s.GetVector4List(t, S1, S2);
         }},
        {&typeid(std::vector<Color>), "color list", CheckVectorList<4>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<Color>>(f) = s.GetColorList(t, S1, S2);
         }},
        {&typeid(std::vector<Color32>), "color32 list", CheckVectorList<4>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<Color32>>(f) = s.GetColor32List(t, S1, S2);
         }},
        {&typeid(std::vector<BaseByteList>), "byte list list", CheckListList<CheckByte>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<BaseByteList>>(f) = s.GetByteListList(t, S1, S2);
         }},
        {&typeid(std::vector<BaseIntList>), "int list list", CheckListList<CheckInt>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<BaseIntList>>(f) = s.GetIntListList(t, S1, S2);
         }},
        {&typeid(std::vector<BaseFloatList>), "float list list", CheckListList<CheckFloat>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<BaseFloatList>>(f) = s.GetFloatListList(t, S1, S2);
         }},
        {&typeid(std::vector<BaseBoolList>), "bool list list", CheckListList<CheckBool>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<BaseBoolList>>(f) = s.GetBoolListList(t, S1, S2);
         }},
        {&typeid(std::vector<BaseStringList>), "string list list", CheckListList<CheckString>,
         [](const QSheetData& s, std::string_view t, void* f) {
             As<std::vector<BaseStringList>>(f) = s.GetStringListList(t, S1, S2);
         }},
    };
    return kinds;
}

const CellKind* KindOf(const std::type_info& type) {
    for (const auto& k : CellKinds()) {
        // Compares the type_info objects, not their addresses: the language does not promise one
        // address per type.
        if (*k.type == type) return &k;
    }
    return nullptr;
}

struct Column {
    std::string name;
    const CellKind* kind = nullptr;  // null: a field type no cell converts to
};

// Lists the fields by visiting a fresh, throwaway row, in the order the row class visits them. A
// field without a matching kind is still listed, with a null kind, so that BuildSheetAsset can
// report it by name.
std::vector<Column> ColumnsOf(const QSheetData& prototype) {
    struct Lister : platform::FieldVisitor {
        std::vector<Column> columns;
        void Visit(std::string_view name, const platform::FieldRef& f) override {
            columns.push_back({std::string(name), KindOf(*f.type)});
        }
    } lister;
    prototype.NewRow()->VisitFields(lister);
    return lister.columns;
}

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale of
// the build machine.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Empty text is refused, which is how a name with a dangling dot such as "Item..csv" fails. A dot
// is never allowed, so "Item.a.b.csv" fails as well, its variant being "a.b".
bool IsNamePart(std::string_view text, bool allowDigitsAndMarks) {
    if (text.empty()) return false;
    for (char c : text) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!letter && !(allowDigitsAndMarks && other)) return false;
    }
    return true;
}

}  // namespace

// A text of the form SheetType<RowType>,key:int,name:string with the fields in visiting order.
// Adding, renaming, reordering or retyping a field changes it, and with it the builder id. A type
// that no cell converts to shows as "?".
std::string SheetSchema(const QSheetData& prototype) {
    std::string out = prototype.Type().FullName() + "<" + prototype.RowType().FullName() + ">";
    for (const auto& c : ColumnsOf(prototype)) out += "," + c.name + ":" + (c.kind ? c.kind->name : "?");
    return out;
}

// Works in stages, each relying on the one before: parse the CSV, match the header to the fields,
// check and fill the rows, run the extra check, write the JSON. On failure it returns false with
// at least one entry in report.errors and leaves assetBytes empty.
bool BuildSheetAsset(const QSheetData& prototype, std::string_view assetName, std::string_view csvText,
                     std::string_view file, std::string& assetBytes, QSheetBuildReport& report,
                     std::string_view sheetId, const QSheetRowCheck& check) {
    // Both outputs are reset first, so results of an earlier call with the same objects cannot mix
    // in.
    assetBytes.clear();
    report = {};
    const std::string where(file);
    auto headerError = [&](const std::string& column, const std::string& what) {
        report.errors.push_back(where + ": header (line 1), column " + Quote(column) + ": " + what);
    };

    std::vector<QCsvRecord> records;
    std::string why;
    if (!ReadCsv(csvText, records, &why)) {
        report.errors.push_back(where + ": " + why);
        return false;
    }
    if (records.empty()) {
        report.errors.push_back(where + ": no header row of column names");
        return false;
    }

    const std::vector<Column> columns = ColumnsOf(prototype);
    const std::string rowClass = prototype.RowType().FullName();
    // Header: every field exactly once, nothing else.
    const QCsvRecord& header = records.front();
    // Cells are looked up by field name, so the CSV columns may stand in another order than the
    // fields. The transparent comparator lets Filler search with a string_view without building a
    // string.
    std::map<std::string, std::size_t, std::less<>> cellOf;  // field name -> cell position
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
        const std::string& name = header.cells[i];
        bool known = false;
        // Tested before the name enters the map, so cellOf holds known fields only. When a column
        // appears twice, emplace keeps the first position and the second is reported.
        for (const auto& c : columns) known = known || c.name == name;
        if (!known) {
            headerError(name, "unknown column (" + rowClass + " has no such field)");
        } else if (!cellOf.emplace(name, i).second) {
            headerError(name, "the column appears twice");
        }
    }
    for (const auto& c : columns) {
        if (!cellOf.count(c.name)) headerError(c.name, "missing column (a field of " + rowClass + ")");
        if (!c.kind) headerError(c.name, "the field's type is not one a sheet cell converts to");
    }
    // The row loop needs this exit: past it, every column has a position in cellOf and a non-null
    // kind, and both are used there without a test.
    if (!report.errors.empty()) return false;

    platform::Json rows = platform::Json::array();
    std::vector<std::shared_ptr<QRowData>> built;
    std::map<int, std::pair<std::size_t, int>> firstRowOfKey;  // key -> (row number, line)
    for (std::size_t r = 1; r < records.size(); ++r) {
        const QCsvRecord& record = records[r];
        // The row number counts records after the header, starting at 1; the line is the one the
        // CSV reader recorded. Messages give both.
        const std::string at =
            where + ": row " + std::to_string(r) + " (line " + std::to_string(record.line) + ")";
        // Cell positions come from the header, so a shorter row would be read past its end. The
        // row is skipped, not the whole sheet, so one run can report problems in later rows too.
        if (record.cells.size() != header.cells.size()) {
            report.errors.push_back(at + ": has " + std::to_string(record.cells.size()) +
                                    " cells, the header has " + std::to_string(header.cells.size()));
            continue;
        }
        bool rowOk = true;
        for (const auto& c : columns) {
            std::string_view text = record.cells[cellOf.find(c.name)->second];
            std::string problem = c.kind->check(text);
            // The checks let empty text through, so the key column gets this extra test.
            if (problem.empty() && c.name == "key" && text.empty()) problem = "every row needs a key";
            if (!problem.empty()) {
                report.errors.push_back(at + ", column " + Quote(c.name) + ": " + problem);
                rowOk = false;
            }
        }
        // A row with a bad cell is never converted. It also does not enter firstRowOfKey, so its
        // key causes no duplicate warning.
        if (!rowOk) continue;

        auto row = prototype.NewRow();
        // Visits the fields of the new row and writes each converted cell straight into it through
        // the field pointer. It borrows the sheet, record and map by pointer, which is enough
        // because it is used up within this loop step.
        struct Filler : platform::FieldVisitor {
            const QSheetData* sheet;
            const QCsvRecord* record;
            const std::map<std::string, std::size_t, std::less<>>* cellOf;
            void Visit(std::string_view name, const platform::FieldRef& f) override {
                const CellKind* kind = KindOf(*f.type);
                auto it = cellOf->find(name);
                if (kind && it != cellOf->end()) kind->fill(*sheet, record->cells[it->second], f.ptr);
            }
        } filler;
        filler.sheet = &prototype;
        filler.record = &record;
        filler.cellOf = &cellOf;
        row->VisitFields(filler);

        // Must come after the fill, since it reads the converted key. emplace leaves an existing
        // entry alone, so with one key in rows 2, 5 and 9 both warnings name row 2. The later rows
        // are still written to the asset.
        auto [first, fresh] = firstRowOfKey.emplace(row->key, std::make_pair(r, record.line));
        if (!fresh) {
            report.warnings.push_back(at + ", column \"key\": key " + std::to_string(row->key) +
                                      " is already used by row " + std::to_string(first->second.first) +
                                      " (line " + std::to_string(first->second.second) +
                                      "); the game keeps the first row");
        }
        // The row is serialised before it is moved into "built", which keeps the row objects for
        // the extra check.
        rows.push_back(platform::WriteFields(*row));
        built.push_back(std::move(row));
    }
    // Placed after the loop so that the errors of many rows come out together. The extra check
    // below therefore sees only a sheet in which every row was converted.
    if (!report.errors.empty()) return false;
    // Optional. It gets the built rows and the warning list, and its call does not change whether
    // the build succeeds.
    if (check) check(sheetId, where, built, report.warnings);

    platform::Json asset = platform::Json::object();
    asset["type"] = prototype.Type().FullName();
    asset["name"] = std::string(assetName);
    asset["_rows"] = std::move(rows);
    // A throw while serialising becomes an ordinary build error, so callers need only look at the
    // return value.
    try {
        assetBytes = platform::DumpJson(asset);
    } catch (const std::exception& e) {
        report.errors.push_back(where + ": cannot be written as JSON: " + e.what());
        return false;
    }
    // The header is not counted. Rows that failed cannot be included, because errors have already
    // ended the build above.
    report.rowCount = records.size() - 1;
    return true;
}

// Derives every name from the file name alone. "Item.csv" gives the asset "item" and a bundle
// named after "item"; "Item.Foo_1.csv" gives sheet "Item", variant and asset "Foo_1", and a bundle
// path ending in "item/foo_1" plus the suffix. "out" is written only on success.
bool ParseSheetSourceName(std::string_view fileName, QSheetSource& out, std::string& error) {
    constexpr std::string_view kExtension = ".csv";
    // The length test comes first so that substr cannot start before the text; it also refuses a
    // bare ".csv". The extension may be in any letter case.
    if (fileName.size() <= kExtension.size() ||
        AsciiLower(fileName.substr(fileName.size() - kExtension.size())) != kExtension) {
        error = "a sheet source is a .csv file";
        return false;
    }
    std::string_view stem = fileName.substr(0, fileName.size() - kExtension.size());
    // Splits at the first dot. Without one, find gives npos, and substr(0, npos) is the whole
    // stem.
    std::size_t dot = stem.find('.');
    std::string_view sheet = stem.substr(0, dot);
    std::string_view variant = dot == std::string_view::npos ? std::string_view() : stem.substr(dot + 1);
    // The variant is judged by whether there was a dot, not by whether it is empty; otherwise
    // "Item..csv" would pass as a sheet without a variant.
    if (!IsNamePart(sheet, false) || (dot != std::string_view::npos && !IsNamePart(variant, true))) {
        error =
            "a sheet source is named <Sheet>.csv or <Sheet>.<variant>.csv (sheet: letters; variant: letters, "
            "digits, '_' and '-')";
        return false;
    }
    out.sheet = std::string(sheet);
    out.variant = std::string(variant);
    // A variant keeps its letter case in the asset name, whereas the bundle name below is
    // lower-cased throughout its sheet and variant parts.
    out.assetName = variant.empty() ? AsciiLower(sheet) : std::string(variant);
    out.bundleName = std::string(QDefine::xlsx_asset_folder) + "/" + AsciiLower(sheet) +
                     (variant.empty() ? "" : "/" + AsciiLower(variant)) + QDefine::ASSET_SUFFIX;
    return true;
}

// The body of a planned job. It parses the name and makes the prototype anew instead of taking
// them from the plan, so it also works when called directly. Every error is prefixed with the
// path.
bool BuildSheetBundle(const QSheetFactory& factory, const std::string& path, const std::string& fileName,
                      platform::BundleOutput& out, std::string& error, const QSheetRowCheck& check) {
    QSheetSource source;
    if (!ParseSheetSourceName(fileName, source, error)) {
        error = path + ": " + error;
        return false;
    }
    auto prototype = factory ? factory(source.sheet) : nullptr;
    if (!prototype) {
        error = path + ": there is no sheet class for \"" + source.sheet + "\"";
        return false;
    }
    std::string csv;
    if (!platform::ReadFile(path, csv)) {
        error = path + ": cannot be read";
        return false;
    }
    std::string asset;
    QSheetBuildReport report;
    bool built = BuildSheetAsset(*prototype, source.assetName, csv, path, asset, report, source.sheet, check);
    // Logged before the result is looked at, so warnings show up even when the sheet fails.
    for (const auto& w : report.warnings) platform::Log::Warning(w);
    if (!built) {
        error.clear();
        // Joins the errors with line breaks, putting none before the first.
        for (std::size_t i = 0; i < report.errors.size() && i < kMaxReportedErrors; ++i) {
            error += (i ? "\n" : "") + report.errors[i];
        }
        if (report.errors.size() > kMaxReportedErrors) {
            error += "\n… and " + std::to_string(report.errors.size() - kMaxReportedErrors) + " more";
        }
        return false;
    }
    platform::ArchiveWriter writer;
    std::string why;
    if (!writer.Add(source.assetName, platform::AssetKind::DataSheet, std::move(asset), &why)) {
        error = path + ": " + why;
        return false;
    }
    // The archive holds this one asset, and the main asset is set by the same name it was added
    // under.
    writer.SetMainAsset(source.assetName);
    // A sheet declares no dependencies; clearing drops whatever the caller's object held.
    out.dependencies.clear();
    if (!writer.Write(out.bytes, &why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// The factory, folder and check are moved into the plan function, so the returned builder does not
// depend on the caller's variables.
platform::ContentBuilder SheetContentBuilder(QSheetFactory factory, std::string folder,
                                             QSheetRowCheck check) {
    platform::ContentBuilder b;
    b.name = "sheet";
    b.plan = [factory = std::move(factory), folder = std::move(folder), check = std::move(check)](
                 const platform::ContentContext& ctx, std::vector<platform::BundleJob>& jobs,
                 std::string& error) {
        std::vector<std::string> files;
        if (!ctx.FilesUnder(std::string(kSheetSourceDir), files, error)) return false;
        for (const auto& rel : files) {
            std::string path = ctx.PathOf(rel);
            // Cuts off the source folder and its '/', relying on FilesUnder returning
            // content-relative paths.
            std::string fileName = rel.substr(kSheetSourceDir.size() + 1);
            // A '/' left over means the file lies in a subfolder. This stops the plan rather than
            // skipping the file, so a misplaced sheet is not silently left out of the package.
            if (fileName.find('/') != std::string::npos) {
                error = path + ": sheet sources sit directly in \"" + std::string(kSheetSourceDir) + "/\"";
                return false;
            }
            QSheetSource source;
            std::string why;
            if (!ParseSheetSourceName(fileName, source, why)) {
                error = path + ": " + why;
                return false;
            }
            // This prototype serves to confirm that the sheet class exists and to compute the
            // schema for the builder id; the job makes its own.
            auto prototype = factory(source.sheet);
            if (!prototype) {
                error = path + ": there is no sheet class for \"" + source.sheet + "\"";
                return false;
            }
            platform::BundleJob job;
            job.folder = folder;
            job.bundleName = source.bundleName;
            // The columns are part of the input: a changed row class rebuilds its sheets.
            job.builder =
                "sheet/1-" + platform::HexString(platform::Md5(SheetSchema(*prototype)), false).substr(0, 8);
            job.inputs = {rel};
            // Captures copies, not references, because the job runs after this loop and its locals
            // are gone. The CSV is read when the job runs, not here.
            job.run = [factory, path, fileName, check](platform::BundleOutput& out, std::string& err) {
                return BuildSheetBundle(factory, path, fileName, out, err, check);
            };
            jobs.push_back(std::move(job));
        }
        return true;
    };
    return b;
}

}  // namespace qelto
