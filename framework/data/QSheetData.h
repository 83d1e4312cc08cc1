#pragma once
// Data sheets: read-only assets holding an ordered list of rows of one row class, looked up by key or
// position.
//
// QSheetData is the abstract base with the four virtual row lookups and the cell parsers of the sheet
// builder. QSheetDataT<Row> is the one implementation every generated sheet class uses:
//
//     class LevelSheetData : public qelto::QSheetDataT<LevelRowData> { QSHEET_TYPE(LevelSheetData) };
//
// Rows are handed out as shared pointers to const rows: readers may keep them as long as they like, and
// nothing but AudioRowBase's normalisation writes to them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/data/QRowData.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/io/Fields.h"

namespace platform {
class Archive;
}

namespace qelto {

// The separators the sheet builder passes to the cell parsers, for every sheet: elements of a list and
// components of a vector are separated by '|', the elements inside one inner list (or one vector of a list of
// vectors) by ';'.
inline constexpr std::string_view kSheetSeparator1 = "|";
inline constexpr std::string_view kSheetSeparator2 = ";";

class QSheetData : public platform::Object {
    QTYPE(QSheetData, platform::Object)
public:
    // Row lookups. A miss gives null; `tryGet` tells that the caller expects misses, so nothing is logged.
    virtual std::shared_ptr<const QRowData> GetRow(unsigned key, bool tryGet) const = 0;
    virtual std::shared_ptr<const QRowData> GetRow(int key, bool tryGet) const = 0;
    virtual std::shared_ptr<const QRowData> GetRowByIndex(unsigned index, bool tryGet) const = 0;
    virtual std::shared_ptr<const QRowData> GetRowByIndex(int index, bool tryGet) const = 0;

    // Cell parsers: the text of one cell to a column value. They never fail: a text that does not convert
    // gives the default of its place (0, empty text, false, the zero vector, white). Every character of a
    // separator string is a separator on its own.
    virtual int GetColumnIndexByColumnName(std::string_view name) const;
    virtual std::uint8_t GetByte(std::string_view s) const;
    virtual std::int32_t GetInt32(std::string_view s) const;
    virtual float GetFloat(std::string_view s) const;
    virtual bool GetBoolean(std::string_view s) const;
    virtual std::string GetString(std::string_view s) const;
    virtual platform::Vector2 GetVector2(std::string_view s, std::string_view separator1) const;
    virtual platform::Vector3 GetVector3(std::string_view s, std::string_view separator1) const;
    virtual std::vector<BaseIntList> GetIntListList(std::string_view s, std::string_view separator1,
                                                    std::string_view separator2) const;

    platform::Vector4 GetVector4(std::string_view s, std::string_view separator1) const;
    platform::Color GetColor(std::string_view s, std::string_view separator1) const;
    platform::Color32 GetColor32(std::string_view s, std::string_view separator1) const;
    std::vector<std::uint8_t> GetByteList(std::string_view s, std::string_view separator1) const;
    std::vector<int> GetIntList(std::string_view s, std::string_view separator1) const;
    std::vector<float> GetFloatList(std::string_view s, std::string_view separator1) const;
    std::vector<bool> GetBoolList(std::string_view s, std::string_view separator1) const;
    std::vector<std::string> GetStringList(std::string_view s, std::string_view separator1) const;
    std::vector<platform::Vector2> GetVector2List(std::string_view s, std::string_view separator1,
                                                  std::string_view separator2) const;
    std::vector<platform::Vector3> GetVector3List(std::string_view s, std::string_view separator1,
                                                  std::string_view separator2) const;
    std::vector<platform::Vector4> GetVector4List(std::string_view s, std::string_view separator1,
                                                  std::string_view separator2) const;
    std::vector<platform::Color> GetColorList(std::string_view s, std::string_view separator1,
                                              std::string_view separator2) const;
    std::vector<platform::Color32> GetColor32List(std::string_view s, std::string_view separator1,
                                                  std::string_view separator2) const;
    std::vector<BaseByteList> GetByteListList(std::string_view s, std::string_view separator1,
                                              std::string_view separator2) const;
    std::vector<BaseFloatList> GetFloatListList(std::string_view s, std::string_view separator1,
                                                std::string_view separator2) const;
    std::vector<BaseBoolList> GetBoolListList(std::string_view s, std::string_view separator1,
                                              std::string_view separator2) const;
    std::vector<BaseStringList> GetStringListList(std::string_view s, std::string_view separator1,
                                                  std::string_view separator2) const;

    // The row class every row of this sheet has, and how many rows there are.
    virtual const platform::TypeInfo& RowType() const = 0;
    virtual std::size_t RowCount() const = 0;
    // A fresh row of the row class with its defaults (the sheet builder fills it cell by cell).
    virtual std::shared_ptr<QRowData> NewRow() const = 0;

    // The asset form: {"type": sheet class, "name": asset name, "_rows": [row objects in order]}.
    platform::Json ToAssetJson() const;

    // Framework information logging (the facade's switch), read here so headers need not see the facade.
    static bool LogEnabled();

protected:
    friend std::shared_ptr<QSheetData> ReadSheetAsset(std::string_view bytes, std::string* error);
    // Replaces the rows with those of the asset; false (rows unchanged) when any row does not read.
    virtual bool ReadRows(const platform::Json& rows, std::string* error) = 0;
    virtual platform::Json WriteRows() const = 0;

    void WarnMissingKey(long long key) const;
    void WarnMissingIndex(long long index) const;
    void ErrorDuplicateKey(int key) const;
};

// A sheet asset's bytes to a sheet of the class it names (a registered sheet class). Null, with the reason,
// for anything that is not a well-formed asset of a known sheet class; never throws.
std::shared_ptr<QSheetData> ReadSheetAsset(std::string_view bytes, std::string* error = nullptr);
std::string WriteSheetAsset(const QSheetData& sheet);
// The sheet a data-sheet bundle holds: its main entry, of kind DataSheet, whose asset name is the entry's
// name. Null, with the error logged (naming `configPath`), when the bundle holds no readable sheet.
std::shared_ptr<QSheetData> ReadSheetBundle(const platform::Archive& archive, std::string_view configPath);

template <class Row>
class QSheetDataT : public QSheetData {
public:
    using RowClass = Row;
    using RowPtr = std::shared_ptr<const Row>;

    // The key index, built on first use; a duplicate key keeps its first row (with an error).
    const std::unordered_map<int, RowPtr>& key2RowDataDict() const {
        if (_key2RowDataDict.empty()) BuildIndex();
        return _key2RowDataDict;
    }
    // The stored rows in authored order; read-only to every caller.
    const std::vector<RowPtr>& rows() const { return _rows; }

    // Typed lookup; a miss warns (whatever the logging switch) unless the key is 0 or `tryGet` is set.
    RowPtr GetRowData(int key, bool tryGet = false) const {
        const auto& index = key2RowDataDict();
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        if (key != 0 && !tryGet) WarnMissingKey(key);
        return nullptr;
    }
    RowPtr GetRowData(unsigned key, bool tryGet = false) const {
        return GetRowData(static_cast<int>(key), tryGet);
    }

    std::shared_ptr<const QRowData> GetRow(int key, bool tryGet) const override {
        const auto& index = key2RowDataDict();
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        if (LogEnabled() && !tryGet) WarnMissingKey(key);
        return nullptr;
    }
    std::shared_ptr<const QRowData> GetRow(unsigned key, bool tryGet) const override {
        return GetRow(static_cast<int>(key), tryGet);
    }
    std::shared_ptr<const QRowData> GetRowByIndex(int index, bool tryGet) const override {
        if (index >= 0 && static_cast<std::size_t>(index) < _rows.size()) return _rows[index];
        if (LogEnabled() && !tryGet) WarnMissingIndex(index);
        return nullptr;
    }
    std::shared_ptr<const QRowData> GetRowByIndex(unsigned index, bool tryGet) const override {
        return GetRowByIndex(static_cast<int>(index), tryGet);
    }

    const platform::TypeInfo& RowType() const override { return Row::StaticType(); }
    std::size_t RowCount() const override { return _rows.size(); }
    std::shared_ptr<QRowData> NewRow() const override { return std::make_shared<Row>(); }

protected:
    bool ReadRows(const platform::Json& rows, std::string* error) override {
        if (!rows.is_array()) {
            if (error) *error = "\"_rows\" is not an array";
            return false;
        }
        std::vector<RowPtr> read;
        read.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto row = std::make_shared<Row>();
            std::string why;
            if (!rows[i].is_object() || !platform::ReadFields(*row, rows[i], &why)) {
                if (error) *error = "row " + std::to_string(i) + ": " + (why.empty() ? "not an object" : why);
                return false;
            }
            read.push_back(std::move(row));
        }
        _rows = std::move(read);
        _key2RowDataDict.clear();
        return true;
    }
    platform::Json WriteRows() const override {
        platform::Json out = platform::Json::array();
        for (const auto& row : _rows) out.push_back(platform::WriteFields(const_cast<Row&>(*row)));
        return out;
    }

    std::vector<RowPtr> _rows;
    mutable std::unordered_map<int, RowPtr> _key2RowDataDict;

private:
    void BuildIndex() const {
        _key2RowDataDict.reserve(_rows.size());
        for (const auto& row : _rows) {
            if (!_key2RowDataDict.emplace(row->key, row).second) ErrorDuplicateKey(row->key);
        }
    }
};

}  // namespace qelto

// The run-time type of a sheet class built on QSheetDataT: its base type is QSheetData itself.
#define QSHEET_TYPE(Class)                                                                 \
public:                                                                                    \
    static const ::platform::TypeInfo& StaticType() {                                      \
        static const ::platform::TypeInfo info(::platform::detail::QualifiedName<Class>(), \
                                               &::qelto::QSheetData::StaticType());        \
        return info;                                                                       \
    }                                                                                      \
    const ::platform::TypeInfo& Type() const override {                                    \
        return StaticType();                                                               \
    }                                                                                      \
                                                                                           \
private:
