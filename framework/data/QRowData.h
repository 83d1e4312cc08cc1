#pragma once
// Sheet rows: the base of every row, the framework's row bases and the wrappers a list-of-lists cell becomes.
// Rows are shared by every reader and handed out read-only; the one sanctioned change after loading is the
// audio player's normalisation below.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/Fields.h"

namespace qelto {

class QRowData : public platform::Record {
    QTYPE(QRowData, platform::Record)
public:
    int key = 0;

    void VisitFields(platform::FieldVisitor& v) override { v("key", key); }
};

class AudioRowBase : public QRowData {
    QTYPE(AudioRowBase, QRowData)
public:
    std::uint8_t soundType = 0;
    std::vector<std::string> typeParams;
    float delayTime = 0;
    float fadeInTime = 0;
    float fadeOutTime = 0;
    float volume = 0;
    int loopCount = 0;
    float interval = 0;
    int random = 0;
    std::string path;

    void VisitFields(platform::FieldVisitor& v) override;

    // The audio player's corrections are written back into the shared row; these are the only writes a
    // loaded row ever sees, so they are spelled out here instead of handing out writable rows.
    // Negative means 9999, then kept within 1 … 9999; returns the value now in the row.
    static int NormaliseLoopCount(const AudioRowBase& row);
    // A clip shorter than both fades together gets both fades of half its length.
    static void FitFadesToClip(const AudioRowBase& row, float clipSeconds);
};

class EffectRowBase : public QRowData {
    QTYPE(EffectRowBase, QRowData)
public:
    std::string resPath;
    float delayTime = 0;
    float lastTime = 0;
    float originTime = 0;

    void VisitFields(platform::FieldVisitor& v) override;
};

class ProductRowBase : public QRowData {
    QTYPE(ProductRowBase, QRowData)
public:
    int nameInShop = 0;
    int productType = 0;

    void VisitFields(platform::FieldVisitor& v) override;
};

// A text row's columns are string fields named by the lower-cased name of their language ("chinese").
class TextRowBase : public QRowData {
    QTYPE(TextRowBase, QRowData)
public:
    // The text column of that field name; null when the row class has no such string column.
    const std::string* TextColumn(std::string_view fieldName) const;
    bool HasTextColumn(std::string_view fieldName) const { return TextColumn(fieldName) != nullptr; }
};

// List cell wrappers: each holds one list under the field "list".
#define QELTO_LIST_WRAPPER(Name, Element)                                         \
    class Name : public platform::Record {                                        \
        QTYPE(Name, platform::Record)                                             \
    public:                                                                       \
        std::vector<Element> list;                                                \
        Name() = default;                                                         \
        explicit Name(std::vector<Element> l) : list(std::move(l)) {}             \
        void VisitFields(platform::FieldVisitor& v) override { v("list", list); } \
        bool operator==(const Name& o) const { return list == o.list; }           \
    };

QELTO_LIST_WRAPPER(BaseByteList, std::uint8_t)
QELTO_LIST_WRAPPER(BaseIntList, int)
QELTO_LIST_WRAPPER(BaseFloatList, float)
QELTO_LIST_WRAPPER(BaseBoolList, bool)
QELTO_LIST_WRAPPER(BaseStringList, std::string)
QELTO_LIST_WRAPPER(BaseByteListList, BaseByteList)
QELTO_LIST_WRAPPER(BaseIntListList, BaseIntList)
QELTO_LIST_WRAPPER(BaseFloatListList, BaseFloatList)
QELTO_LIST_WRAPPER(BaseBoolListList, BaseBoolList)
QELTO_LIST_WRAPPER(BaseStringListList, BaseStringList)

#undef QELTO_LIST_WRAPPER

}  // namespace qelto
