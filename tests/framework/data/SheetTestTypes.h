#pragma once
// Small sheet classes for the framework's sheet tests, and a fixture with an empty registry and a log
// capture.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/data/QSheetData.h"
#include "framework/data/QSheetRegistry.h"
#include "platform/core/Log.h"

namespace sheet_test {

class FruitRow : public qelto::QRowData {
    QTYPE(FruitRow, qelto::QRowData)
public:
    std::string name;
    int price = 0;
    void VisitFields(platform::FieldVisitor& v) override {
        QRowData::VisitFields(v);
        v("name", name);
        v("price", price);
    }
};

class BerryRow : public FruitRow {
    QTYPE(BerryRow, FruitRow)
};

class FruitSheet : public qelto::QSheetDataT<FruitRow> {
    QSHEET_TYPE(FruitSheet)
public:
    // Rows of (key, name); `berries` makes them BerryRow objects (rows of the derived sheet below).
    void SetRows(std::initializer_list<std::pair<int, std::string>> rows, bool berries = false) {
        _rows.clear();
        _key2RowDataDict.clear();
        for (const auto& [key, name] : rows) {
            std::shared_ptr<FruitRow> row =
                berries ? std::make_shared<BerryRow>() : std::make_shared<FruitRow>();
            row->key = key;
            row->name = name;
            _rows.push_back(row);
        }
    }
};

// A sheet class derived from another, holding its own (derived) row class.
class BerrySheet : public FruitSheet {
    QTYPE(BerrySheet, FruitSheet)
};

class PlainTextRow : public qelto::TextRowBase {
    QTYPE(PlainTextRow, qelto::TextRowBase)
public:
    std::string chinese;
    std::string english;
    void VisitFields(platform::FieldVisitor& v) override {
        TextRowBase::VisitFields(v);
        v("chinese", chinese);
        v("english", english);
    }
};

class PlainTextSheet : public qelto::QSheetDataT<PlainTextRow> {
    QSHEET_TYPE(PlainTextSheet)
public:
    void Add(int key, std::string chinese, std::string english) {
        auto row = std::make_shared<PlainTextRow>();
        row->key = key;
        row->chinese = std::move(chinese);
        row->english = std::move(english);
        _rows.push_back(row);
        _key2RowDataDict.clear();
    }
};

template <class Sheet>
std::shared_ptr<Sheet> MakeSheet(std::string name) {
    auto sheet = std::make_shared<Sheet>();
    sheet->SetName(std::move(name));
    return sheet;
}

inline std::shared_ptr<FruitSheet> Fruits(std::string name,
                                          std::initializer_list<std::pair<int, std::string>> rows) {
    auto sheet = MakeSheet<FruitSheet>(std::move(name));
    sheet->SetRows(rows);
    return sheet;
}

// An empty registry, logging off, every log line captured; everything restored afterwards.
class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qelto::QSheetRegistry::Clear();
        savedLogEnable_ = qelto::Q::logEnable;
        qelto::Q::logEnable = false;
        log_ = std::make_shared<platform::CaptureLogSink>();
        platform::Log::AddSink(log_);
    }
    void TearDown() override {
        platform::Log::RemoveSink(log_);
        qelto::Q::logEnable = savedLogEnable_;
        qelto::QSheetRegistry::Clear();
    }
    platform::CaptureLogSink& log() { return *log_; }
    // Every captured line, for failure messages.
    std::string Lines() const {
        std::string out;
        for (const auto& e : log_->Entries())
            out += std::string(platform::LogLevelName(e.level)) + " " + e.text + "\n";
        return out;
    }

private:
    std::shared_ptr<platform::CaptureLogSink> log_;
    bool savedLogEnable_ = false;
};

}  // namespace sheet_test
