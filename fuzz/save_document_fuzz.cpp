// The save-document reader on arbitrary stored texts: a document or a logged error and a fresh document,
// never a crash; a text that did not read is kept aside; whatever is saved afterwards reads back whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/QPlatform.h"
#include "framework/data/QData.h"
#include "framework/services/QArchiveModule.h"
#include "platform/io/Fields.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr const char* kArchiveKey = "Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2";

class FuzzRow : public qelto::QRowData {
    QTYPE(FuzzRow, qelto::QRowData)
};
class FuzzSheet : public qelto::QSheetDataT<FuzzRow> {
    QSHEET_TYPE(FuzzSheet)
};
using LevelBase = qelto::QData<FuzzRow, FuzzSheet>;
class Level : public LevelBase {
    QTYPE(Level, LevelBase)
public:
    int playTimes = 0;
    bool isReward = false;
    std::string note;
    void VisitFields(platform::FieldVisitor& v) override {
        LevelBase::VisitFields(v);
        v("playTimes", playTimes);
        v("isReward", isReward);
        v("note", note);
    }
};
class Levels : public qelto::QDataDict<FuzzRow, FuzzSheet, Level> {};

// Game fields after the framework's, as the game's archive has them.
class FuzzArchive : public qelto::QArchiveModule {
    QTYPE(FuzzArchive, qelto::QArchiveModule)
public:
    int _coins = 0;
    std::vector<int> _stars;
    Levels _levels;
    void VisitFields(platform::FieldVisitor& v) override {
        QArchiveModule::VisitFields(v);
        v("_coins", _coins);
        v("_stars", _stars);
        v("_levels", _levels);
    }
};

std::string Dump(FuzzArchive& a) {
    return platform::DumpJson(platform::WriteFields(a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Outcome = qelto::QArchiveModule::ReadOutcome;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto& prefs = qelto::QPlatform::Prefs();  // the in-memory stand-in: no engine here
    prefs.DeleteAll();
    prefs.SetString(kArchiveKey, text);

    Outcome outcome;
    auto archive = qelto::QArchiveModule::ReadFromPrefs<FuzzArchive>(&outcome);
    Check(archive != nullptr);
    static const std::string fresh = [] {
        FuzzArchive a;
        return Dump(a);
    }();
    if (outcome == Outcome::Unreadable || outcome == Outcome::Missing) Check(Dump(*archive) == fresh);
    const bool keptAside = prefs.HasKey(qelto::QArchiveModule::UnreadableArchiveKey());
    Check(keptAside == (outcome == Outcome::Unreadable || outcome == Outcome::Partial));
    if (keptAside) Check(prefs.GetString(qelto::QArchiveModule::UnreadableArchiveKey()) == text);

    // The index agrees with the list.
    size_t indexed = 0;
    for (int key : archive->_levels.GetKeys()) {
        auto records = archive->_levels.GetDatas(key);
        Check(!records.empty());
        for (const auto& r : records) Check(r && r->key() == key);
        indexed += records.size();
    }
    Check(indexed == archive->_levels.GetDatas().size());

    // What is saved reads back whole, to the same text.
    const std::string saved = archive->SaveAll();
    Check(prefs.GetString(kArchiveKey) == saved);
    FuzzArchive again;
    std::string error;
    Check(qelto::QArchiveModule::ReadDocument(again, saved, &error) == Outcome::Read);
    Check(Dump(again) == saved);
    return 0;
}
