/*
 * Lists the fields of the row bases for a visitor, inherited fields first, and uses such a list to
 * look up a text column by name. The audio corrections write through a const reference, so
 * everyone sharing the row sees them.
 */
#include "framework/data/QRowData.h"

#include <typeinfo>

namespace qelto {

void AudioRowBase::VisitFields(platform::FieldVisitor& v) {
    QRowData::VisitFields(v);
    v("soundType", soundType);
    v("typeParams", typeParams);
    v("delayTime", delayTime);
    v("fadeInTime", fadeInTime);
    v("fadeOutTime", fadeOutTime);
    v("volume", volume);
    v("loopCount", loopCount);
    v("interval", interval);
    v("random", random);
    v("path", path);
}

int AudioRowBase::NormaliseLoopCount(const AudioRowBase& row) {
    // Rows are created writable and only handed out as const, so writing through here is sound.
    auto& target = const_cast<AudioRowBase&>(row);
    // -1 gives 9999, 0 gives 1 and 20000 gives 9999.
    int count = target.loopCount < 0 ? 9999 : target.loopCount;
    if (count < 1) count = 1;
    if (count > 9999) count = 9999;
    target.loopCount = count;
    return count;
}

void AudioRowBase::FitFadesToClip(const AudioRowBase& row, float clipSeconds) {
    auto& target = const_cast<AudioRowBase&>(row);
    // A 3 second clip with fades of 2 and 2 gets 1.5 and 1.5. The earlier values are overwritten,
    // so a longer clip used later with the same row does not bring them back.
    if (clipSeconds < target.fadeInTime + target.fadeOutTime) {
        target.fadeInTime = clipSeconds / 2;
        target.fadeOutTime = clipSeconds / 2;
    }
}

void EffectRowBase::VisitFields(platform::FieldVisitor& v) {
    QRowData::VisitFields(v);
    v("resPath", resPath);
    v("delayTime", delayTime);
    v("lastTime", lastTime);
    v("originTime", originTime);
}

void ProductRowBase::VisitFields(platform::FieldVisitor& v) {
    QRowData::VisitFields(v);
    v("nameInShop", nameInShop);
    v("productType", productType);
}

const std::string* TextRowBase::TextColumn(std::string_view fieldName) const {
    struct Finder : platform::FieldVisitor {
        std::string_view wanted;
        const std::string* found = nullptr;
        void Visit(std::string_view name, const platform::FieldRef& f) override {
            // The type test must precede the cast, since the field pointer is untyped. A
            // non-string field of the wanted name is passed over, and the first match wins.
            if (!found && name == wanted && *f.type == typeid(std::string)) {
                found = static_cast<const std::string*>(f.ptr);
            }
        }
    } finder;
    finder.wanted = fieldName;
    // The visitor only reads; VisitFields is not const because the same list also fills rows.
    const_cast<TextRowBase*>(this)->VisitFields(finder);
    return finder.found;
}

}  // namespace qelto
