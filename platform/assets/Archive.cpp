/*
 * Packs named, typed byte blobs into one bundle file and opens such files again, refusing whatever
 * departs from the layout. The writer collects entries, checks each as it is added, then emits
 * header, index and data with offsets worked out beforehand. The reader walks header and index
 * with a bounds-checked cursor, then proves that the entries' data exactly fills the rest of the
 * file, and only then takes the bytes over. Lookups afterwards scan the entry list and hand out
 * views into those bytes. Failures come back as false or null plus an optional text.
 */
#include "platform/assets/Archive.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "platform/io/Files.h"

namespace platform {

namespace {

// Magic, version, flags, entry count and main-name length, 14 bytes together. Write derives the
// first data offset from this sum, so it has to change along with the Put calls there.
constexpr std::size_t kHeaderFixedSize = 4 + 2 + 2 + 4 + 2;
// Name length, one-byte name, kind, offset, size: the least an index entry can take.
constexpr std::size_t kEntryMinSize = 2 + 1 + 1 + 8 + 8;

struct KindName {
    AssetKind kind;
    const char* name;
};
// Naming, parsing and the known-kind test all run over this one table. A kind missing here is
// refused by both ArchiveWriter::Add and Archive::Open.
constexpr KindName kKindNames[] = {
    {AssetKind::FolderManifest, "manifest"},
    {AssetKind::BatchInfo, "batchinfo"},
    {AssetKind::DataSheet, "sheet"},
    {AssetKind::SpriteAtlas, "atlas"},
    {AssetKind::Sprite, "sprite"},
    {AssetKind::ObjectTemplate, "template"},
    {AssetKind::Scene, "scene"},
    {AssetKind::AnimationController, "controller"},
    {AssetKind::Raw, "raw"},
    {AssetKind::Text, "text"},
    {AssetKind::Skeleton, "skeleton"},
};

// Independent of the locale. Bytes of multi-byte UTF-8 characters pass unchanged, so names
// differing only in the case of an accented letter stay different.
char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Shifts rather than copying memory, so the byte order does not depend on the host: 0x0102 is
// written as 02 01.
void PutU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Bounds-checked little-endian reader over the archive bytes.
class Cursor {
public:
    explicit Cursor(std::string_view data) : data_(data) {}
    std::size_t Position() const { return pos_; }
    // Cannot wrap, because pos_ never moves past the end. The readers compare their length with
    // this instead of adding it to pos_, which could overflow.
    std::size_t Left() const { return data_.size() - pos_; }

    // Like the other reads, a failed one leaves both the output and the position untouched.
    bool U8(std::uint8_t& v) {
        if (Left() < 1) return false;
        v = static_cast<std::uint8_t>(data_[pos_++]);
        return true;
    }
    bool U16(std::uint16_t& v) { return Uint(v, 2); }
    bool U32(std::uint32_t& v) { return Uint(v, 4); }
    bool U64(std::uint64_t& v) { return Uint(v, 8); }
    // The result is a view into the archive bytes, not a copy, so it is good only while those
    // bytes stay where they are.
    bool Bytes(std::size_t n, std::string_view& out) {
        if (Left() < n) return false;
        out = data_.substr(pos_, n);
        pos_ += n;
        return true;
    }

private:
    template <typename T>
    bool Uint(T& v, int n) {
        if (Left() < static_cast<std::size_t>(n)) return false;
        T r = 0;
        // Bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234. The inner cast to an unsigned byte matters
        // where char is signed: without it, 0x80 would spread its sign bit into the higher bytes.
        for (int i = 0; i < n; ++i)
            r |= static_cast<T>(static_cast<std::uint8_t>(data_[pos_ + i])) << (8 * i);
        pos_ += static_cast<std::size_t>(n);
        v = r;
        return true;
    }
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Returns false so that callers can report and leave in one statement; a null error just drops the
// text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

const char* AssetKindName(AssetKind kind) {
    for (const auto& k : kKindNames) {
        if (k.kind == kind) return k.name;
    }
    return "unknown";
}

bool ParseAssetKind(std::string_view name, AssetKind& out) {
    for (const auto& k : kKindNames) {
        if (name == k.name) {
            out = k.kind;
            return true;
        }
    }
    return false;
}

// Takes the raw byte so that Open can test it before casting it to AssetKind.
bool IsKnownAssetKind(std::uint8_t value) {
    for (const auto& k : kKindNames) {
        if (static_cast<std::uint8_t>(k.kind) == value) return true;
    }
    return false;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    }
    return true;
}

bool IsValidEntryName(std::string_view name) {
    if (name.empty() || name.size() > kArchiveMaxNameLength) return false;
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// ---- writer ----

bool ArchiveWriter::Add(std::string name, AssetKind kind, std::string bytes, std::string* error) {
    if (!IsValidEntryName(name)) return Fail(error, "invalid archive entry name \"" + name + "\"");
    if (!IsKnownAssetKind(static_cast<std::uint8_t>(kind))) return Fail(error, "unknown asset kind");
    // Compares with each entry added so far, so "Icon" is refused once "icon" is in, and the cost
    // of adding grows with the number of entries.
    for (const auto& e : entries_) {
        if (AsciiEqualsIgnoreCase(e.name, name)) {
            return Fail(error, "duplicate archive entry \"" + name + "\" (same as \"" + e.name + "\")");
        }
    }
    if (entries_.size() >= kArchiveMaxEntries) return Fail(error, "too many archive entries");
    entries_.push_back({std::move(name), kind, std::move(bytes)});
    return true;
}

bool ArchiveWriter::Write(std::string& out, std::string* error) const {
    // SetMainAsset checks nothing, so the name's length is checked here, before it is narrowed to
    // 16 bits below.
    if (main_.size() > kArchiveMaxNameLength) return Fail(error, "main asset name is too long");
    if (!main_.empty()) {
        bool found = std::any_of(entries_.begin(), entries_.end(),
                                 [&](const Pending& e) { return AsciiEqualsIgnoreCase(e.name, main_); });
        if (!found) return Fail(error, "main asset \"" + main_ + "\" is not in the archive");
    }
    // The whole index has to be measured before the first offset can be written. With main name
    // "a" and one entry "a" of 5 bytes: 14 + 1 for the header, 2 + 1 + 1 + 8 + 8 for the entry, so
    // data starts at 35 and the file is 40 bytes long.
    std::size_t indexSize = kHeaderFixedSize + main_.size();
    std::size_t dataSize = 0;
    for (const auto& e : entries_) {
        indexSize += 2 + e.name.size() + 1 + 8 + 8;
        dataSize += e.bytes.size();
    }
    std::string bytes;
    bytes.reserve(indexSize + dataSize);
    bytes.append(kArchiveMagic, sizeof kArchiveMagic);
    PutU16(bytes, kArchiveVersion);
    PutU16(bytes, 0);
    PutU32(bytes, static_cast<std::uint32_t>(entries_.size()));
    PutU16(bytes, static_cast<std::uint16_t>(main_.size()));
    bytes += main_;
    std::uint64_t offset = indexSize;
    for (const auto& e : entries_) {
        PutU16(bytes, static_cast<std::uint16_t>(e.name.size()));
        bytes += e.name;
        bytes += static_cast<char>(e.kind);
        PutU64(bytes, offset);
        PutU64(bytes, e.bytes.size());
        offset += e.bytes.size();
    }
    // Must run in the same order as the index loop, since the offsets were summed in that order.
    for (const auto& e : entries_) bytes += e.bytes;
    out = std::move(bytes);
    return true;
}

// ---- reader ----

std::unique_ptr<Archive> Archive::Open(std::string bytes, std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<Archive> {
        Fail(error, "bad archive: " + std::move(text));
        return nullptr;
    };
    // Checked here as well as in OpenFile, because archives can also be opened from bytes in
    // memory.
    if (bytes.size() > kArchiveMaxFileSize) return fail("larger than " + std::to_string(kArchiveMaxFileSize));

    Cursor in(bytes);
    std::string_view magic;
    if (!in.Bytes(4, magic))
        return fail("shorter than its header (" + std::to_string(bytes.size()) + " bytes)");
    if (std::memcmp(magic.data(), kArchiveMagic, 4) != 0) return fail("wrong magic, not a bundle archive");
    std::uint16_t version = 0, flags = 0;
    std::uint32_t count = 0;
    std::uint16_t mainLength = 0;
    // The reads run left to right and stop at the first failure, so their order in this condition
    // is the order of the fields in the file.
    if (!in.U16(version) || !in.U16(flags) || !in.U32(count) || !in.U16(mainLength)) {
        return fail("header cut short");
    }
    if (version != kArchiveVersion) return fail("unsupported version " + std::to_string(version));
    if (flags != 0) return fail("unknown flags " + std::to_string(flags));
    if (count > kArchiveMaxEntries)
        return fail("entry count " + std::to_string(count) + " is over the limit");
    if (mainLength > kArchiveMaxNameLength) return fail("main asset name is too long");
    std::string_view mainName;
    if (!in.Bytes(mainLength, mainName)) return fail("header cut short in the main asset name");
    if (!mainName.empty() && !IsValidEntryName(mainName)) return fail("invalid main asset name");
    // Checked before anything is reserved, so a huge count in a small file allocates nothing.
    if (static_cast<std::uint64_t>(count) * kEntryMinSize > in.Left()) {
        // An entry takes at least 20 bytes, so a count of 1000 needs 20000 bytes after the header.
        // The product is taken in 64 bits and cannot wrap.
        return fail("entry count " + std::to_string(count) + " does not fit in " +
                    std::to_string(bytes.size()) + " bytes");
    }

    std::unique_ptr<Archive> archive(new Archive());
    archive->entries_.reserve(count);
    // Lower-cased names, so the duplicate test stays cheap even near the limit of 1048576 entries.
    std::unordered_set<std::string> seen;
    seen.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string where = "entry " + std::to_string(i);
        std::uint16_t nameLength = 0;
        std::string_view name;
        std::uint8_t kind = 0;
        std::uint64_t offset = 0, size = 0;
        if (!in.U16(nameLength) || !in.Bytes(nameLength, name) || !in.U8(kind) || !in.U64(offset) ||
            !in.U64(size)) {
            return fail("index cut short at " + where);
        }
        if (!IsValidEntryName(name)) return fail("invalid name at " + where);
        if (!IsKnownAssetKind(kind))
            return fail("unknown asset kind " + std::to_string(kind) + " at " + where);
        if (!seen.insert(AsciiLower(name)).second)
            return fail("duplicate entry name \"" + std::string(name) + "\"");
        archive->entries_.push_back({std::string(name), static_cast<AssetKind>(kind), offset, size});
    }

    // Data follows the index, each entry right after the one before it, up to the last byte.
    std::uint64_t cursor = in.Position();
    const std::uint64_t total = bytes.size();
    for (const auto& e : archive->entries_) {
        // Refuses gaps and overlaps alike. If the index ends at 35 and the first entry has 5
        // bytes, the entries must start at 35 and 40.
        if (e.offset != cursor) {
            return fail("entry \"" + e.name + "\" starts at " + std::to_string(e.offset) + ", expected " +
                        std::to_string(cursor));
        }
        // Compares with what is left rather than testing cursor + e.size, which could wrap for a
        // huge size. The subtraction is sound because cursor never exceeds total.
        if (e.size > total - cursor) {
            return fail("entry \"" + e.name + "\" runs past the end (" + std::to_string(e.size) +
                        " bytes at " + std::to_string(e.offset) + " of " + std::to_string(total) + ")");
        }
        cursor += e.size;
    }
    if (cursor != total) return fail(std::to_string(total - cursor) + " stray bytes after the last entry");

    archive->main_ = std::string(mainName);
    // Find needs only entries_, so it already works although bytes_ is still empty.
    if (!archive->main_.empty() && archive->Find(archive->main_) == nullptr) {
        return fail("main asset \"" + archive->main_ + "\" is not in the index");
    }
    // Moved last: the cursor and mainName view this buffer until here, and a short string's
    // characters move to a new address with it.
    archive->bytes_ = std::move(bytes);
    return archive;
}

std::unique_ptr<Archive> Archive::OpenFile(const std::string& path, std::string* error) {
    std::error_code ec;
    // Asking for the size first refuses an oversized file without loading it; Open then checks the
    // bytes actually read.
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Fail(error, "cannot read archive " + path + ": " + ec.message());
        return nullptr;
    }
    if (size > kArchiveMaxFileSize) {
        Fail(error, "bad archive " + path + ": larger than " + std::to_string(kArchiveMaxFileSize));
        return nullptr;
    }
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        Fail(error, "cannot read archive " + path);
        return nullptr;
    }
    std::string why;
    auto archive = Open(std::move(bytes), &why);
    if (!archive) Fail(error, path + ": " + why);
    return archive;
}

const ArchiveEntry* Archive::MainEntry() const {
    return main_.empty() ? nullptr : Find(main_);
}

// The pointer leads into entries_, so it lives as long as the archive. Names are unique ignoring
// case, so the second pass can match one entry at most.
const ArchiveEntry* Archive::Find(std::string_view name) const {
    for (const auto& e : entries_) {
        if (e.name == name) return &e;
    }
    for (const auto& e : entries_) {
        if (AsciiEqualsIgnoreCase(e.name, name)) return &e;
    }
    return nullptr;
}

std::string_view Archive::Bytes(const ArchiveEntry& entry) const {
    // An entry of another archive gets whatever part of this one is in range, never a read past the end.
    if (entry.offset > bytes_.size()) return {};
    // substr cuts the length at the end of the bytes but throws when the start lies beyond it,
    // hence the test above. A start equal to the size is fine and gives an empty view, as for an
    // empty last entry.
    return std::string_view(bytes_).substr(static_cast<std::size_t>(entry.offset),
                                           static_cast<std::size_t>(entry.size));
}

std::optional<std::string> Archive::Read(std::string_view name) const {
    const ArchiveEntry* e = Find(name);
    if (!e) return std::nullopt;
    // A copy, which outlives the archive. An empty entry gives an empty string, while an absent
    // one gives nullopt.
    return std::string(Bytes(*e));
}

}  // namespace platform
