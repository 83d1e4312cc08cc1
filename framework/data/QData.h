#pragma once
// Saved player records bound to sheet rows, and their keyed collections inside the save document.
//
//     using MLevelDataBase = qelto::QData<LevelRowData, LevelSheetData>;
//     class MLevelData : public MLevelDataBase {
//         QTYPE(MLevelData, MLevelDataBase)
//     public:
//         MLevelData() = default;
//         explicit MLevelData(int key) : QData(key) {}
//         int playTimes = 0;
//         void VisitFields(platform::FieldVisitor& v) override { QData::VisitFields(v); v("playTimes",
//         playTimes); }
//     };
//     class MLevelDataDict : public qelto::QDataDict<LevelRowData, LevelSheetData, MLevelData> {};
//
// A record saves its "_key" first, then its own fields; a collection saves {"_dataList":[record, ...]}. The
// row and the key index are never saved. Records are held by shared pointer: a collection tells records
// apart by object, so two records with the same key are two entries.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/data/QRowData.h"
#include "framework/data/QSheetData.h"
#include "framework/data/QSheetRegistry.h"
#include "platform/io/Fields.h"

namespace qelto {

template <class R, class S>
class QData : public platform::Record {
    static_assert(std::is_base_of_v<QRowData, R>, "R must be a row class");
    static_assert(std::is_base_of_v<QSheetData, S>, "S must be a sheet class");
    QTYPE(QData, platform::Record)
public:
    using RowClass = R;
    using SheetClass = S;

    explicit QData(int key) : _key(key) {}

    int key() const { return _key; }

    // The row of this record's key in the default (first registered) sheet of S. Found rows are cached for
    // the record's life; a miss (no sheet, no row, a row of another class) gives null and is asked again at
    // the next use. The sheet lookup logs its own error and the row miss its warning when logging is on.
    std::shared_ptr<const R> row() const {
        if (_row) return _row;
        auto sheet = QSheetRegistry::SheetData<S>();
        if (!sheet) return nullptr;
        _row = std::dynamic_pointer_cast<const R>(sheet->GetRow(_key, false));
        return _row;
    }

    void VisitFields(platform::FieldVisitor& v) override {
        Record::VisitFields(v);
        v("_key", _key);
    }

protected:
    // For the document reader, which fills "_key" afterwards.
    QData() = default;

    int _key = 0;

private:
    mutable std::shared_ptr<const R> _row;
};

template <class R, class S, class D>
class QDataDict : public platform::Record {
    static_assert(std::is_base_of_v<QData<R, S>, D>, "D must be a record class of QData<R, S>");
    QTYPE(QDataDict, platform::Record)
public:
    using DataPtr = std::shared_ptr<D>;
    using DataList = std::vector<DataPtr>;
    // Key → its records in list order. Ordered by key, so GetKeys() does not depend on the order records
    // were added or removed in.
    using Dict = std::map<int, DataList>;

    QDataDict() = default;

    // The index, built on first use from the list.
    virtual const Dict& dict() const {
        if (!_dict) {
            Dict built;
            for (const auto& data : _dataList)
                if (data) built[data->key()].push_back(data);
            _dict = std::move(built);
        }
        return *_dict;
    }

    bool HasData(int key) const {
        const auto& index = dict();
        auto it = index.find(key);
        return it != index.end() && !it->second.empty();
    }
    bool HasData(const DataPtr& data) const {
        if (!data) return false;
        const auto& index = dict();
        auto it = index.find(data->key());
        return it != index.end() && Contains(it->second, data);
    }

    // Fresh copies: changing them changes nothing here (the records in them are the held ones).
    std::vector<int> GetKeys() const {
        std::vector<int> keys;
        keys.reserve(dict().size());
        for (const auto& [key, list] : dict()) keys.push_back(key);
        return keys;
    }
    DataPtr GetData(int key) const {
        const auto& index = dict();
        auto it = index.find(key);
        return it == index.end() || it->second.empty() ? nullptr : it->second.front();
    }
    DataList GetDatas(int key) const {
        const auto& index = dict();
        auto it = index.find(key);
        return it == index.end() ? DataList{} : it->second;
    }
    DataList GetDatas() const { return _dataList; }

    // Adds a record at the end; true also when this very record is held already (nothing changes then).
    // False for null.
    bool AddData(const DataPtr& addData) {
        if (!addData) return false;
        dict();
        auto& list = (*_dict)[addData->key()];
        if (Contains(list, addData)) return true;
        _dataList.push_back(addData);
        list.push_back(addData);
        return true;
    }

    // Removes this very record; false for null or a record that is not held.
    bool DelData(const DataPtr& delData) {
        if (!delData) return false;
        dict();
        auto it = _dict->find(delData->key());
        if (it == _dict->end() || !Contains(it->second, delData)) return false;
        Erase(_dataList, delData);
        Erase(it->second, delData);
        if (it->second.empty()) _dict->erase(it);
        return true;
    }

    void VisitFields(platform::FieldVisitor& v) override {
        Record::VisitFields(v);
        const auto* before = _dataList.data();
        const auto count = _dataList.size();
        v.Visit("_dataList", ListField(_dataList));
        // A read replaces the list; the index then describes the old one.
        if (_dataList.data() != before || _dataList.size() != count) _dict.reset();
    }

protected:
    DataList _dataList;

private:
    static bool Contains(const DataList& list, const DataPtr& data) {
        return std::find(list.begin(), list.end(), data) != list.end();
    }
    static void Erase(DataList& list, const DataPtr& data) {
        auto it = std::find(list.begin(), list.end(), data);
        if (it != list.end()) list.erase(it);
    }

    // "_dataList" reads record by record: an element that is not an object is dropped, a record keeps
    // the fields that read (the others keep their defaults), and every problem is reported together once
    // the list holds what could be read.
    static platform::FieldRef ListField(DataList& list) {
        platform::FieldRef f = platform::MakeFieldRef(list);
        f.read = [](void* p, const platform::Json& j) {
            if (!j.is_array()) throw std::runtime_error("expected an array of records");
            DataList read;
            read.reserve(j.size());
            std::string problems;
            for (std::size_t i = 0; i < j.size(); ++i) {
                const auto& element = j[i];
                std::string why;
                if (!element.is_object()) {
                    why = "not an object, dropped";
                } else {
                    auto data = std::make_shared<D>();
                    platform::ReadFields(*data, element, &why);
                    read.push_back(std::move(data));
                }
                if (!why.empty()) {
                    if (!problems.empty()) problems += "; ";
                    problems += "[" + std::to_string(i) + "] " + why;
                }
            }
            *static_cast<DataList*>(p) = std::move(read);
            if (!problems.empty()) throw std::runtime_error(problems);
        };
        return f;
    }

    mutable std::optional<Dict> _dict;
};

}  // namespace qelto
