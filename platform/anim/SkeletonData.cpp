/*
 * Turns skeleton JSON into SkeletonData, ties its attachments to atlas images, writes it back as
 * JSON and finds skeletons by asset path. SkeletonReader throws at the first problem, and
 * SkeletonData::Read turns that into a null result with an error text. Sections are read in the
 * order bones, slots, skins, events, animations, because later ones store indices found by name in
 * earlier ones. DecodeSkeletonAsset runs Read, then BindAtlas with the atlas from the same bundle,
 * and wraps the result as an asset. Resolve asks an installed resolver if there is one, and
 * otherwise searches the loaded bundles and then the install package.
 */
#include "platform/anim/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/io/Fields.h"
#include "platform/io/Files.h"
#include "platform/io/JsonText.h"

namespace platform {

namespace {

using Limits = SkeletonLimits;

// Thrown inside the reader only; Read turns it into the error text.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn is what lets Stepped end in a call to this without returning a value.
[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
    throw ReadError(where + ": " + problem);
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// A missing member and an explicit null look the same to the caller. The shared static null lets a
// reference be returned when there is nothing to refer to.
const Json& Member(const Json& obj, const char* key) {
    static const Json none;
    auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

// Rejecting unknown members makes a misspelt optional one an error instead of a silently used
// default. It also proves that the value is an object before the caller looks up members.
void OnlyMembers(const Json& obj, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!obj.is_object()) Fail(where, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) Fail(where, "unknown member " + Quoted(it.key()));
    }
}

float Number(const Json& obj, const char* key, float fallback, const std::string& where) {
    const Json& v = Member(obj, key);
    if (v.is_null()) return fallback;
    if (!v.is_number()) Fail(where, Quoted(key) + " must be a number");
    double d = v.get<double>();
    // Tested as a double before narrowing, so the float that comes out is finite and at most 1e9
    // in size.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(where, Quoted(key) + " is out of range");
    return static_cast<float>(d);
}

std::string Name(const Json& v, const std::string& where, const char* what) {
    if (!v.is_string()) Fail(where, std::string(what) + " must be a text");
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty()) Fail(where, std::string(what) + " is empty");
    if (s.size() > Limits::kMaxName) Fail(where, std::string(what) + " is too long");
    return s;
}

// An absent name comes back empty, while an empty text in the document is an error, so callers can
// take empty to mean "not given".
std::string OptionalName(const Json& obj, const char* key, const std::string& where) {
    const Json& v = Member(obj, key);
    return v.is_null() ? std::string() : Name(v, where, Quoted(key).c_str());
}

Color ReadColor(const Json& v, const std::string& where) {
    if (v.is_null()) return Color{};
    if (!v.is_array() || v.size() != 4) Fail(where, "a colour is an array of four numbers");
    float c[4];
    for (int i = 0; i < 4; ++i) {
        if (!v[i].is_number()) Fail(where, "a colour is an array of four numbers");
        double d = v[i].get<double>();
        // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
        if (!(d >= 0 && d <= 1)) Fail(where, "colour channels go from 0 to 1");
        c[i] = static_cast<float>(d);
    }
    return {c[0], c[1], c[2], c[3]};
}

Json ColorJson(Color c) {
    return Json::array(
        {detail::ShortFloat(c.r), detail::ShortFloat(c.g), detail::ShortFloat(c.b), detail::ShortFloat(c.a)});
}

// Null passes through for an optional section, so callers must test for it before walking the
// members.
const Json& ObjectMember(const Json& obj, const char* key, const std::string& where) {
    const Json& v = Member(obj, key);
    if (!v.is_null() && !v.is_object()) Fail(where, Quoted(key) + " must be an object");
    return v;
}

// Null is an error here, unlike in ObjectMember, which is why Read tests the optional "slots"
// itself before calling this.
const Json& ArrayMember(const Json& obj, const char* key, const std::string& where) {
    const Json& v = Member(obj, key);
    if (!v.is_array()) Fail(where, Quoted(key) + " must be an array");
    return v;
}

bool Stepped(const Json& key, const std::string& where) {
    const Json& c = Member(key, "curve");
    if (c.is_null()) return false;
    if (c == "linear") return false;
    if (c == "stepped") return true;
    Fail(where, "\"curve\" is \"linear\" or \"stepped\"");
}

}  // namespace

// Reads into a SkeletonData, counting what it allocates against the limits.
class SkeletonReader {
public:
    explicit SkeletonReader(SkeletonData& d) : d_(d) {}

    void Read(const Json& doc) {
        OnlyMembers(doc, "skeleton",
                    {"name", "pixelsPerUnit", "bones", "slots", "skins", "events", "animations"});
        d_.name_ = Name(Member(doc, "name"), "skeleton", "\"name\"");
        d_.pixelsPerUnit_ = Number(doc, "pixelsPerUnit", 100, "skeleton");
        // BindAtlas divides by this when a sprite brings no pixels-per-unit value of its own.
        if (!(d_.pixelsPerUnit_ > 0)) Fail("skeleton", "\"pixelsPerUnit\" must be above 0");
        ReadBones(ArrayMember(doc, "bones", "skeleton"));
        const Json& slots = Member(doc, "slots");
        if (!slots.is_null()) ReadSlots(ArrayMember(doc, "slots", "skeleton"));
        ReadSkins(ObjectMember(doc, "skins", "skeleton"));
        ReadEvents(ObjectMember(doc, "events", "skeleton"));
        ReadAnimations(ObjectMember(doc, "animations", "skeleton"));
        // Runs last because slots are read before the skins that hold their attachments. The name
        // must be in the default skin; having it in another skin is not enough.
        for (const auto& slot : d_.slots_) {
            if (slot.attachment.empty()) continue;
            if (!d_.defaultSkin()->Find(slot.index, slot.attachment))
                Fail("slots/" + slot.name,
                     "the setup attachment " + Quoted(slot.attachment) + " is not in the default skin");
        }
    }

private:
    void ReadBones(const Json& bones) {
        if (bones.empty()) Fail("bones", "a skeleton needs at least one bone");
        // Checked before the reserve, so an oversized array is refused before memory is set aside
        // for it.
        if (bones.size() > static_cast<std::size_t>(Limits::kMaxBones)) Fail("bones", "too many bones");
        d_.bones_.reserve(bones.size());
        for (std::size_t i = 0; i < bones.size(); ++i) {
            const Json& b = bones[i];
            std::string where = "bones[" + std::to_string(i) + "]";
            OnlyMembers(b, where, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"});
            BoneData bone;
            bone.name = Name(Member(b, "name"), where, "\"name\"");
            where = "bones/" + bone.name;
            // FindBone sees only the bones added so far. Here that finds duplicates, and in the
            // parent lookup below it forces parents to come before children: if bones[1] names
            // bones[2] as its parent, the lookup gives -1 and the read fails. Cycles are therefore
            // impossible, and one forward pass over the vector meets each parent before its
            // children.
            if (d_.FindBone(bone.name) >= 0) Fail(where, "the name appears twice");
            bone.index = static_cast<int>(i);
            std::string parent = OptionalName(b, "parent", where);
            if (i == 0 && !parent.empty()) Fail(where, "the first bone is the root and has no parent");
            if (i > 0) {
                if (parent.empty()) Fail(where, "every bone but the first needs a parent");
                bone.parent = d_.FindBone(parent);
                if (bone.parent < 0)
                    Fail(where, "the parent " + Quoted(parent) + " is not a bone listed before it");
            }
            bone.x = Number(b, "x", 0, where);
            bone.y = Number(b, "y", 0, where);
            bone.rotation = Number(b, "rotation", 0, where);
            bone.scaleX = Number(b, "scaleX", 1, where);
            bone.scaleY = Number(b, "scaleY", 1, where);
            // Added only after its parent was looked up, so a bone cannot name itself as parent.
            d_.bones_.push_back(std::move(bone));
        }
    }

    void ReadSlots(const Json& slots) {
        if (slots.size() > static_cast<std::size_t>(Limits::kMaxSlots)) Fail("slots", "too many slots");
        d_.slots_.reserve(slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const Json& s = slots[i];
            std::string where = "slots[" + std::to_string(i) + "]";
            OnlyMembers(s, where, {"name", "bone", "attachment", "color"});
            SlotData slot;
            slot.name = Name(Member(s, "name"), where, "\"name\"");
            where = "slots/" + slot.name;
            if (d_.FindSlot(slot.name) >= 0) Fail(where, "the name appears twice");
            // The index equals the position in slots_, which is what lets other code use a stored
            // slot number directly as a subscript.
            slot.index = static_cast<int>(i);
            std::string bone = Name(Member(s, "bone"), where, "\"bone\"");
            slot.bone = d_.FindBone(bone);
            if (slot.bone < 0) Fail(where, "no bone " + Quoted(bone));
            slot.attachment = OptionalName(s, "attachment", where);
            slot.color = ReadColor(Member(s, "color"), where);
            d_.slots_.push_back(std::move(slot));
        }
    }

    void ReadSkins(const Json& skins) {
        // The default skin takes the first place even if the document has no skins, so the check
        // of setup attachments always has a skin to search.
        d_.skins_.push_back(Skin{"default", {}});
        if (skins.is_null()) return;
        if (skins.size() > static_cast<std::size_t>(Limits::kMaxSkins)) Fail("skins", "too many skins");
        for (auto it = skins.begin(); it != skins.end(); ++it) {
            std::string where = "skins/" + it.key();
            // Wrapping the key as a JSON text puts it through the same empty and length checks as
            // a name given as a value.
            std::string name = Name(Json(it.key()), where, "a skin name");
            // This pointer goes into a vector that may move its elements when it grows. It is
            // taken again after the push below, and no skin is added while the entries are being
            // filled.
            Skin* skin = &d_.skins_.front();
            if (name != "default") {
                d_.skins_.push_back(Skin{name, {}});
                skin = &d_.skins_.back();
            }
            if (!it->is_object()) Fail(where, "a skin is an object of slots");
            for (auto s = it->begin(); s != it->end(); ++s) {
                std::string slotWhere = where + "/" + s.key();
                int slot = d_.FindSlot(s.key());
                if (slot < 0) Fail(slotWhere, "no slot " + Quoted(s.key()));
                if (!s->is_object()) Fail(slotWhere, "a skin's slot is an object of attachments");
                for (auto a = s->begin(); a != s->end(); ++a) {
                    std::string aWhere = slotWhere + "/" + a.key();
                    // Counts over all skins together, not for each one. Incrementing before the
                    // comparison lets exactly kMaxAttachments through.
                    if (++attachments_ > Limits::kMaxAttachments) Fail(aWhere, "too many attachments");
                    RegionAttachment r;
                    r.name = Name(Json(a.key()), aWhere, "an attachment name");
                    OnlyMembers(
                        *a, aWhere,
                        {"image", "x", "y", "rotation", "scaleX", "scaleY", "width", "height", "color"});
                    r.image = OptionalName(*a, "image", aWhere);
                    // An attachment without an image uses its own name, so r.image is never empty
                    // when BindAtlas searches the atlas.
                    if (r.image.empty()) r.image = r.name;
                    r.x = Number(*a, "x", 0, aWhere);
                    r.y = Number(*a, "y", 0, aWhere);
                    r.rotation = Number(*a, "rotation", 0, aWhere);
                    r.scaleX = Number(*a, "scaleX", 1, aWhere);
                    r.scaleY = Number(*a, "scaleY", 1, aWhere);
                    // Zero, also the value when absent, tells BindAtlas to take this side from the
                    // sprite's size. Width and height are decided separately.
                    r.width = Number(*a, "width", 0, aWhere);
                    r.height = Number(*a, "height", 0, aWhere);
                    if (r.width < 0 || r.height < 0) Fail(aWhere, "a size cannot be negative");
                    r.color = ReadColor(Member(*a, "color"), aWhere);
                    skin->entries.push_back({slot, std::move(r)});
                }
            }
        }
    }

    void ReadEvents(const Json& events) {
        if (events.is_null()) return;
        if (events.size() > static_cast<std::size_t>(Limits::kMaxEvents)) Fail("events", "too many events");
        for (auto it = events.begin(); it != events.end(); ++it) {
            std::string where = "events/" + it.key();
            EventData e;
            e.name = Name(Json(it.key()), where, "an event name");
            OnlyMembers(*it, where, {"int", "float", "string"});
            float i = Number(*it, "int", 0, where);
            // A value such as 2.5 differs from its floor and is refused. The size limit keeps the
            // cast below within the range of a 32-bit int.
            if (i != std::floor(i) || std::fabs(i) > 1e9f) Fail(where, "\"int\" must be a whole number");
            e.intValue = static_cast<int>(i);
            e.floatValue = Number(*it, "float", 0, where);
            const Json& s = Member(*it, "string");
            // Read without Name because an empty text is allowed here; just the type and the
            // length are checked.
            if (!s.is_null()) {
                if (!s.is_string()) Fail(where, "\"string\" must be a text");
                e.stringValue = s.get<std::string>();
                if (e.stringValue.size() > Limits::kMaxName) Fail(where, "\"string\" is too long");
            }
            d_.events_.push_back(std::move(e));
        }
    }

    // Checks the key's time against the one before; returns it.
    float KeyTime(const Json& key, float previous, bool first, const std::string& where) {
        // The count runs over all timelines of all animations, event keys included, so the limit
        // bounds the document as a whole.
        if (++keys_ > Limits::kMaxKeys) Fail(where, "too many keys");
        float t = Number(key, "time", -1, where);
        // A missing time was read as -1 above. Testing for absence first gives it its own message
        // instead of the one about negative times.
        if (Member(key, "time").is_null()) Fail(where, "a key needs a \"time\"");
        if (t < 0) Fail(where, "a time cannot be negative");
        // Equal times are allowed: 0, 0.5, 0.5 passes, while 0.5 followed by 0.4 fails.
        if (!first && t < previous) Fail(where, "keys must be in time order");
        return t;
    }

    // Both members of a key depend on the timeline's kind: a rotate key holds its angle in a and
    // leaves b at its default, while the other kinds hold x in a and y in b. The caller must set
    // tl.kind first. An empty array is refused, so the caller can read keys.back() afterwards.
    void ReadCurve(const Json& keys, BoneTimeline& tl, const std::string& where) {
        if (!keys.is_array() || keys.empty()) Fail(where, "a timeline is a non-empty array of keys");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string kw = where + "[" + std::to_string(i) + "]";
            const Json& k = keys[i];
            CurveKey key;
            if (tl.kind == BoneTimeline::Kind::Rotate) {
                OnlyMembers(k, kw, {"time", "angle", "curve"});
                key.a = Number(k, "angle", 0, kw);
            } else {
                OnlyMembers(k, kw, {"time", "x", "y", "curve"});
                // A left-out axis means no change for that kind: a scale key with just x = 2
                // becomes (2, 1), and a translate key with just x = 2 becomes (2, 0).
                float fallback = tl.kind == BoneTimeline::Kind::Scale ? 1.f : 0.f;
                key.a = Number(k, "x", fallback, kw);
                key.b = Number(k, "y", fallback, kw);
            }
            key.time = KeyTime(k, tl.keys.empty() ? 0 : tl.keys.back().time, i == 0, kw);
            key.stepped = Stepped(k, kw);
            tl.keys.push_back(key);
        }
    }

    void ReadAnimations(const Json& animations) {
        if (animations.is_null()) return;
        if (animations.size() > static_cast<std::size_t>(Limits::kMaxAnimations))
            Fail("animations", "too many animations");
        for (auto it = animations.begin(); it != animations.end(); ++it) {
            std::string where = "animations/" + it.key();
            AnimationData anim;
            anim.name = Name(Json(it.key()), where, "an animation name");
            OnlyMembers(*it, where, {"bones", "slots", "events"});
            const Json& bones = ObjectMember(*it, "bones", where);
            // The null test in the condition skips the loop for an animation that has no "bones"
            // member.
            for (auto b = bones.begin(); !bones.is_null() && b != bones.end(); ++b) {
                std::string bw = where + "/bones/" + b.key();
                int bone = d_.FindBone(b.key());
                if (bone < 0) Fail(bw, "no bone " + Quoted(b.key()));
                OnlyMembers(*b, bw, {"rotate", "translate", "scale"});
                static constexpr std::pair<const char*, BoneTimeline::Kind> kinds[] = {
                    {"rotate", BoneTimeline::Kind::Rotate},
                    {"translate", BoneTimeline::Kind::Translate},
                    {"scale", BoneTimeline::Kind::Scale}};
                // Makes a separate timeline for each kind present, so one bone can add up to three
                // to the animation, always in the order of the table.
                for (auto& [key, kind] : kinds) {
                    const Json& keys = Member(*b, key);
                    if (keys.is_null()) continue;
                    BoneTimeline tl;
                    tl.kind = kind;
                    tl.bone = bone;
                    ReadCurve(keys, tl, bw + "/" + key);
                    // Keys are in time order, so the last one is the latest. The duration grows to
                    // the latest key of any timeline or event: a rotation ending at 1.5 and an
                    // event at 2 give 2.
                    anim.duration = std::max(anim.duration, tl.keys.back().time);
                    anim.bones.push_back(std::move(tl));
                }
            }
            const Json& slots = ObjectMember(*it, "slots", where);
            for (auto s = slots.begin(); !slots.is_null() && s != slots.end(); ++s) {
                std::string sw = where + "/slots/" + s.key();
                SlotTimeline tl;
                tl.slot = d_.FindSlot(s.key());
                if (tl.slot < 0) Fail(sw, "no slot " + Quoted(s.key()));
                OnlyMembers(*s, sw, {"attachment", "color"});
                // Attachment and colour keys share one timeline object for the slot, and either
                // list may stay empty.
                ReadAttachmentKeys(Member(*s, "attachment"), tl, sw + "/attachment");
                ReadColorKeys(Member(*s, "color"), tl, sw + "/color");
                if (!tl.attachments.empty())
                    anim.duration = std::max(anim.duration, tl.attachments.back().time);
                if (!tl.colors.empty()) anim.duration = std::max(anim.duration, tl.colors.back().time);
                anim.slots.push_back(std::move(tl));
            }
            const Json& events = Member(*it, "events");
            if (!events.is_null()) {
                // Events are an array and not an object by name, because the same event may fire
                // several times and the keys must keep their time order.
                if (!events.is_array()) Fail(where + "/events", "event keys are an array");
                for (std::size_t i = 0; i < events.size(); ++i) {
                    std::string ew = where + "/events[" + std::to_string(i) + "]";
                    OnlyMembers(events[i], ew, {"time", "name"});
                    EventKey key;
                    key.time =
                        KeyTime(events[i], anim.events.empty() ? 0 : anim.events.back().time, i == 0, ew);
                    std::string name = Name(Member(events[i], "name"), ew, "\"name\"");
                    // Stays -1 when no event has the name. Events are stored by index, so the
                    // "events" section must have been read before the animations.
                    key.event = -1;
                    for (std::size_t e = 0; e < d_.events_.size(); ++e)
                        if (d_.events_[e].name == name) key.event = static_cast<int>(e);
                    if (key.event < 0) Fail(ew, "no event " + Quoted(name));
                    anim.duration = std::max(anim.duration, key.time);
                    anim.events.push_back(key);
                }
            }
            d_.animations_.push_back(std::move(anim));
        }
    }

    void ReadAttachmentKeys(const Json& keys, SlotTimeline& tl, const std::string& where) {
        // Leaving the timeline out is fine, but an empty array is an error, so a list that is
        // present has at least one key.
        if (keys.is_null()) return;
        if (!keys.is_array() || keys.empty()) Fail(where, "a timeline is a non-empty array of keys");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string kw = where + "[" + std::to_string(i) + "]";
            OnlyMembers(keys[i], kw, {"time", "name"});
            AttachmentKey key;
            key.time = KeyTime(keys[i], tl.attachments.empty() ? 0 : tl.attachments.back().time, i == 0, kw);
            // Uses contains because Member would make a missing name look like null. Null has a
            // meaning here: it leaves key.name empty, which stands for no attachment from this
            // time on.
            if (!keys[i].contains("name")) Fail(kw, "an attachment key needs a \"name\" (null for none)");
            const Json& n = keys[i]["name"];
            if (!n.is_null()) {
                key.name = Name(n, kw, "\"name\"");
                bool found = false;
                // One skin that has the attachment for this slot is enough, since the reader
                // cannot know which skin will be worn when the animation plays.
                for (const auto& skin : d_.skins_) found = found || skin.Find(tl.slot, key.name);
                if (!found) Fail(kw, "no skin has the attachment " + Quoted(key.name) + " for this slot");
            }
            tl.attachments.push_back(std::move(key));
        }
    }

    void ReadColorKeys(const Json& keys, SlotTimeline& tl, const std::string& where) {
        if (keys.is_null()) return;
        if (!keys.is_array() || keys.empty()) Fail(where, "a timeline is a non-empty array of keys");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string kw = where + "[" + std::to_string(i) + "]";
            OnlyMembers(keys[i], kw, {"time", "color", "curve"});
            ColorKey key;
            key.time = KeyTime(keys[i], tl.colors.empty() ? 0 : tl.colors.back().time, i == 0, kw);
            // ReadColor turns null into the default colour, so without this test a forgotten
            // "color" would pass unnoticed.
            if (!keys[i].contains("color")) Fail(kw, "a colour key needs a \"color\"");
            key.color = ReadColor(keys[i]["color"], kw);
            key.stepped = Stepped(keys[i], kw);
            tl.colors.push_back(key);
        }
    }

    // Filled section by section, so after a throw it is half read; SkeletonData::Read then drops
    // it and hands out nothing.
    SkeletonData& d_;
    int attachments_ = 0;
    int keys_ = 0;
};

// Slot and name must both match, as two slots may hold attachments of the same name. The pointer
// goes into entries and holds only as long as that vector is not changed.
const RegionAttachment* Skin::Find(int slot, std::string_view name) const {
    for (const auto& e : entries)
        if (e.slot == slot && e.attachment.name == name) return &e.attachment;
    return nullptr;
}

std::shared_ptr<SkeletonData> SkeletonData::Read(std::string_view text, const std::string& file,
                                                 std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<SkeletonData> {
        if (error) *error = file + ": " + why;
        return nullptr;
    };
    // Both limits are tested on the raw text, before the parser builds any values from it.
    if (text.size() > Limits::kMaxBytes) return fail("skeleton: the text is larger than 4 MiB");
    if (JsonNestingDepth(text, Limits::kMaxDepth) > Limits::kMaxDepth)
        return fail("skeleton: nested deeper than 32 levels");
    // The last argument turns parse exceptions off, so bad text comes back as a discarded value
    // instead of a throw.
    Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return fail("skeleton: not valid JSON");
    auto data = std::make_shared<SkeletonData>();
    try {
        // A ReadError already carries its place in the document, so the text becomes, for example,
        // "hero: bones/arm: the name appears twice".
        SkeletonReader(*data).Read(doc);
    } catch (const ReadError& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        // Catches what the reader did not raise itself, such as a failed allocation. This handler
        // must stay after the one for ReadError, which is also a std::exception and would
        // otherwise get the extra prefix.
        return fail(std::string("skeleton: ") + e.what());
    }
    return data;
}

// Goes on after a missing image, so the other attachments are still bound, while the error text
// describes the first miss and the result is false. With a null atlas every attachment counts as
// missing. It can be called again with another atlas, which replaces textures, corners and texture
// coordinates.
bool SkeletonData::BindAtlas(std::shared_ptr<SpriteAtlas> atlas, std::string* error) {
    atlas_ = std::move(atlas);
    bool ok = true;
    for (auto& skin : skins_)
        for (auto& entry : skin.entries) {
            RegionAttachment& r = entry.attachment;
            const Sprite::Info* info = nullptr;
            // Does not stop at a match, so if two sprites share the name, the later one is used.
            if (atlas_)
                for (const auto& s : atlas_->spriteInfos())
                    if (s.name == r.image) info = &s;
            if (!info || info->page < 0 || info->page >= atlas_->pageCount()) {
                if (ok && error)
                    *error = "skins/" + skin.name + "/" + slots_[entry.slot].name + "/" + r.name +
                             ": no image " + Quoted(r.image) + " in the atlas";
                ok = false;
                // Drops the texture of an earlier bind, so a failed attachment does not go on
                // showing an image from the previous atlas.
                r.texture.reset();
                continue;
            }
            r.texture = atlas_->page(info->page);
            // At least 1, so the divisions for the texture coordinates below cannot divide by
            // zero.
            float pw = static_cast<float>(std::max(1, r.texture->width()));
            float ph = static_cast<float>(std::max(1, r.texture->height()));
            float ppu = info->pixelsPerUnit > 0 ? info->pixelsPerUnit : pixelsPerUnit_;
            // A size given by the attachment wins. Otherwise pixels become skeleton units: a 200
            // by 100 pixel sprite at 100 pixels per unit is 2 by 1.
            float w = r.width > 0 ? r.width : info->rect.width / ppu;
            float h = r.height > 0 ? r.height : info->rect.height / ppu;
            // The pivot is a fraction of the size, and this shift puts it on the attachment's
            // origin: pivot (0.5, 0.5) on a 2 by 1 sprite gives x0 = -1 and y0 = -0.5.
            float x0 = -info->pivot.x * w, y0 = -info->pivot.y * h;
            // The attachment's own position, rotation and scale are worked into the corners here,
            // so a change to them takes effect only after another bind.
            Affine2D m = Affine2D::TRS({r.x, r.y, 0}, r.rotation, {r.scaleX, r.scaleY, 1});
            // The order runs from the x0, y0 corner up the side, across and down again. The
            // texture coordinates below are matched to it by index, so the two lists must change
            // together.
            Vector2 local[4] = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
            for (int i = 0; i < 4; ++i) r.corners[i] = m.Apply(local[i]).xy();
            // Pixels as a share of the page: x = 64 and width 32 on a page 128 wide give u0 = 0.5
            // and u1 = 0.75.
            float u0 = info->rect.x / pw, u1 = (info->rect.x + info->rect.width) / pw;
            float v0 = info->rect.y / ph, v1 = (info->rect.y + info->rect.height) / ph;  // v0 at the top
            // The y0 corners take v1, the bottom edge of the image, because v0 is its top while y
            // grows upwards.
            r.uvs[0] = {u0, v1};
            r.uvs[1] = {u0, v0};
            r.uvs[2] = {u1, v0};
            r.uvs[3] = {u1, v1};
        }
    return ok;
}

// Writes stored indices back as names, which is the form the reader accepts. Bones go out in index
// order, so parents still come before their children. Atlas, textures and corners are left out, so
// the text has to be read and bound again to be drawn.
std::string SkeletonData::ToJson() const {
    Json doc = Json::object();
    doc["name"] = name_;
    doc["pixelsPerUnit"] = detail::ShortFloat(pixelsPerUnit_);
    auto f = [](float v) { return detail::ShortFloat(v); };
    Json bones = Json::array();
    for (const auto& b : bones_) {
        Json j = {{"name", b.name}};
        // The root has index -1 here and gets no member, as the reader refuses a parent on the
        // first bone.
        if (b.parent >= 0) j["parent"] = bones_[b.parent].name;
        j["x"] = f(b.x);
        j["y"] = f(b.y);
        j["rotation"] = f(b.rotation);
        j["scaleX"] = f(b.scaleX);
        j["scaleY"] = f(b.scaleY);
        bones.push_back(std::move(j));
    }
    doc["bones"] = std::move(bones);
    Json slots = Json::array();
    for (const auto& s : slots_) {
        Json j = {{"name", s.name}, {"bone", bones_[s.bone].name}};
        // Left out when empty, because the reader treats an empty name as an error.
        if (!s.attachment.empty()) j["attachment"] = s.attachment;
        j["color"] = ColorJson(s.color);
        slots.push_back(std::move(j));
    }
    doc["slots"] = std::move(slots);
    Json skins = Json::object();
    for (const auto& skin : skins_) {
        Json js = Json::object();
        for (const auto& e : skin.entries) {
            const RegionAttachment& r = e.attachment;
            // Indexing creates the slot's object on first use, so several attachments of one slot
            // gather under the same key.
            js[slots_[e.slot].name][r.name] = {
                {"image", r.image},          {"x", f(r.x)},           {"y", f(r.y)},
                {"rotation", f(r.rotation)}, {"scaleX", f(r.scaleX)}, {"scaleY", f(r.scaleY)},
                {"width", f(r.width)},       {"height", f(r.height)}, {"color", ColorJson(r.color)}};
        }
        skins[skin.name] = std::move(js);
    }
    doc["skins"] = std::move(skins);
    Json events = Json::object();
    for (const auto& e : events_)
        events[e.name] = {{"int", e.intValue}, {"float", f(e.floatValue)}, {"string", e.stringValue}};
    doc["events"] = std::move(events);
    Json animations = Json::object();
    // Indexed by the numeric value of Kind, so the texts must stay in the order of that enum's
    // values.
    static constexpr const char* kKindNames[] = {"rotate", "translate", "scale"};
    for (const auto& a : animations_) {
        Json ja = Json::object();
        for (const auto& tl : a.bones) {
            Json keys = Json::array();
            for (const auto& k : tl.keys) {
                Json jk = {{"time", f(k.time)}};
                if (tl.kind == BoneTimeline::Kind::Rotate) {
                    jk["angle"] = f(k.a);
                } else {
                    jk["x"] = f(k.a);
                    jk["y"] = f(k.b);
                }
                // Linear is what the reader assumes without a "curve", so only stepped keys carry
                // one.
                if (k.stepped) jk["curve"] = "stepped";
                keys.push_back(std::move(jk));
            }
            // The timelines of one bone are separate in memory but meet here in one object, each
            // under the name of its kind.
            ja["bones"][bones_[tl.bone].name][kKindNames[static_cast<int>(tl.kind)]] = std::move(keys);
        }
        for (const auto& tl : a.slots) {
            Json js = Json::object();
            // An empty list is left out and not written as an empty array, which the reader would
            // refuse.
            if (!tl.attachments.empty()) {
                Json keys = Json::array();
                // An empty name goes out as null, the reader's form for showing no attachment; the
                // member itself must be there.
                for (const auto& k : tl.attachments)
                    keys.push_back(
                        {{"time", f(k.time)}, {"name", k.name.empty() ? Json(nullptr) : Json(k.name)}});
                js["attachment"] = std::move(keys);
            }
            if (!tl.colors.empty()) {
                Json keys = Json::array();
                for (const auto& k : tl.colors) {
                    Json jk = {{"time", f(k.time)}, {"color", ColorJson(k.color)}};
                    if (k.stepped) jk["curve"] = "stepped";
                    keys.push_back(std::move(jk));
                }
                js["color"] = std::move(keys);
            }
            ja["slots"][slots_[tl.slot].name] = std::move(js);
        }
        if (!a.events.empty()) {
            Json keys = Json::array();
            for (const auto& k : a.events)
                keys.push_back({{"time", f(k.time)}, {"name", events_[k.event].name}});
            ja["events"] = std::move(keys);
        }
        animations[a.name] = std::move(ja);
    }
    doc["animations"] = std::move(animations);
    return DumpJson(doc, 1);
}

int SkeletonData::FindBone(std::string_view name) const {
    for (const auto& b : bones_)
        if (b.name == name) return b.index;
    return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
    for (const auto& s : slots_)
        if (s.name == name) return s.index;
    return -1;
}

// The pointer goes into skins_ and is good only while this data lives and the vector is unchanged.
// Names are compared exactly, including case.
const Skin* SkeletonData::FindSkin(std::string_view name) const {
    for (const auto& s : skins_)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimationData* SkeletonData::FindAnimation(std::string_view name) const {
    for (const auto& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

// Attachments may share an image, so each name is listed once, in the order of first use. The list
// is searched again for each attachment, which makes this unsuited to calling every frame.
std::vector<std::string> SkeletonData::ImageNames() const {
    std::vector<std::string> out;
    for (const auto& skin : skins_)
        for (const auto& e : skin.entries)
            if (std::find(out.begin(), out.end(), e.attachment.image) == out.end())
                out.push_back(e.attachment.image);
    return out;
}

namespace {

// Created on first use, so a resolver can be set even while other static objects are still being
// built.
SkeletonData::Resolver& ResolverSlot() {
    static SkeletonData::Resolver r;
    return r;
}

// The main asset of a loaded bundle named like the path.
std::shared_ptr<SkeletonData> FromLoadedBundles(const std::string& assetPath) {
    // Only the path is lower-cased; archive names are compared as they are.
    std::string bundle = AsciiLower(assetPath);
    for (const auto& archive : LoadedArchive::AllLoaded()) {
        const std::string& name = archive->name();
        // Matches the whole name or its end after a slash: the path "Hero" finds "hero" and
        // "ui/hero" but not "superhero". The size test comes first so that the subscript of the
        // character before the match cannot go below zero.
        bool matches =
            name == bundle || (name.size() > bundle.size() &&
                               name.compare(name.size() - bundle.size(), bundle.size(), bundle) == 0 &&
                               name[name.size() - bundle.size() - 1] == '/');
        // A bundle that matches by name but yields no skeleton does not end the search; the next
        // loaded one is tried.
        if (!matches || !archive->archive()) continue;
        const ArchiveEntry* main = archive->archive()->MainEntry();
        if (!main || main->kind != AssetKind::Skeleton) continue;
        auto asset = std::dynamic_pointer_cast<SkeletonAsset>(archive->LoadAsset(main->name));
        if (asset && asset->data()) return asset->data();
    }
    return nullptr;
}

// A skeleton bundle of the install package (android/<folder>/<lower-cased path>), opened once and kept
// loaded, for scenes that name a skeleton nobody loaded first.
std::shared_ptr<SkeletonData> FromInstallPackage(const std::string& assetPath) {
    Engine* engine = Engine::Current();
    auto* device = engine ? engine->services().Find<Device>() : nullptr;
    std::string bundle = AsciiLower(assetPath);
    // Also keeps a name that IsSafeRelativeName refuses from being joined into a file path below.
    if (!device || device->Facts().rawAssetFolder.empty() || !IsSafeRelativeName(bundle)) return nullptr;
    // Holds the bundles that gave a skeleton until the process ends, which keeps them loaded after
    // this function returns.
    static std::vector<std::shared_ptr<LoadedArchive>> opened;
    std::string android = JoinPath(device->Facts().rawAssetFolder, "android");
    if (!DirectoryExists(android)) return nullptr;
    for (const auto& folder : ListDirectory(android)) {
        if (!folder.isDirectory) continue;
        std::string path = android + "/" + folder.name + "/" + bundle;
        // The first folder that has the file decides. If that bundle cannot be read, the search
        // stops with an error and does not fall back to a later folder.
        if (!FileExists(path)) continue;
        std::string error;
        auto archive = Archive::OpenFile(path, &error);
        // Each step passes null on when the one before failed, so the single test of the asset
        // below covers opening, loading, the kind of the main entry and the cast.
        auto loaded = archive ? LoadedArchive::Open(std::move(archive), path) : nullptr;
        const ArchiveEntry* main = loaded ? loaded->archive()->MainEntry() : nullptr;
        auto asset = main && main->kind == AssetKind::Skeleton
                         ? std::dynamic_pointer_cast<SkeletonAsset>(loaded->LoadAsset(main->name, &error))
                         : nullptr;
        if (!asset || !asset->data()) {
            // The error text can be empty when the bundle opened well but its main entry is of
            // another kind, hence the substitute wording.
            Log::Error("skeleton bundle " + path +
                       " cannot be read: " + (error.empty() ? "no skeleton" : error));
            return nullptr;
        }
        opened.push_back(loaded);
        return asset->data();
    }
    return nullptr;
}

}  // namespace

// Setting an empty resolver brings back the built-in search.
void SkeletonData::SetResolver(Resolver r) {
    ResolverSlot() = std::move(r);
}

std::shared_ptr<SkeletonData> SkeletonData::Resolve(const std::string& assetPath) {
    auto& r = ResolverSlot();
    // An installed resolver has the last word: if it returns null, the bundles are not searched.
    if (r) return r(assetPath);
    // Loaded bundles come first, which avoids opening files when the skeleton is already in
    // memory.
    if (auto data = FromLoadedBundles(assetPath)) return data;
    return FromInstallPackage(assetPath);
}

std::string SkeletonAtlasEntryName(std::string_view mainName) {
    return std::string(mainName) + ".atlas";
}

// Every failure returns null with the reason in error, so a caller never gets a skeleton whose
// images are only partly bound.
std::shared_ptr<Object> DecodeSkeletonAsset(const AssetSource& source, std::string& error) {
    auto data = SkeletonData::Read(source.bytes, source.entry.name, &error);
    if (!data) return nullptr;
    // The atlas must be in the same bundle under the main entry's name plus a suffix: "hero" needs
    // "hero.atlas". An entry of that name but of another kind counts as missing.
    const ArchiveEntry* atlasEntry = source.archive.Find(SkeletonAtlasEntryName(source.entry.name));
    if (!atlasEntry || atlasEntry->kind != AssetKind::SpriteAtlas) {
        error = source.entry.name + ": the bundle has no atlas " + SkeletonAtlasEntryName(source.entry.name);
        return nullptr;
    }
    auto atlas = SpriteAtlas::FromBytes(source.archive.Bytes(*atlasEntry), &error);
    if (!atlas) return nullptr;
    if (!data->BindAtlas(std::move(atlas), &error)) {
        // BindAtlas names just the skin, slot and attachment, so the entry's name is put in front
        // to tell which skeleton failed.
        error = source.entry.name + ": " + error;
        return nullptr;
    }
    auto asset = std::make_shared<SkeletonAsset>(std::move(data));
    asset->SetName(source.entry.name);
    return asset;
}

}  // namespace platform
