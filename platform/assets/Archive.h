#pragma once
// Bundle archives: one file holding a main asset and whatever it needs (an atlas holds its sprites).
//
// Layout (all integers little-endian):
//   "QBDL"  u16 version (1)  u16 flags (0)  u32 entry count  u16 main-name length  main name
//   per entry: u16 name length  name  u8 kind  u64 offset  u64 size
//   the entries' bytes, in index order, back to back, ending exactly at the end of the file.
// Offsets count from the start of the file. The reader accepts only this canonical form, so a truncated,
// padded or spliced file is always a failed open.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AssetKind : std::uint8_t {
    FolderManifest = 1,
    BatchInfo = 2,
    DataSheet = 3,
    SpriteAtlas = 4,
    Sprite = 5,
    ObjectTemplate = 6,
    Scene = 7,
    AnimationController = 8,
    Raw = 9,  // sounds, images
    Text = 10,
    Skeleton = 11,  // skeleton data; its atlas is a SpriteAtlas entry of the same bundle
};

// "manifest", "batchinfo", "sheet", "atlas", "sprite", "template", "scene", "controller", "raw", "text",
// "skeleton".
const char* AssetKindName(AssetKind kind);
bool ParseAssetKind(std::string_view name, AssetKind& out);
bool IsKnownAssetKind(std::uint8_t value);

struct ArchiveEntry {
    std::string name;
    AssetKind kind = AssetKind::Raw;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

inline constexpr char kArchiveMagic[4] = {'Q', 'B', 'D', 'L'};
inline constexpr std::uint16_t kArchiveVersion = 1;
inline constexpr std::size_t kArchiveMaxNameLength = 1024;
inline constexpr std::uint32_t kArchiveMaxEntries = 1u << 20;
// Files above this are refused before they are read.
inline constexpr std::uint64_t kArchiveMaxFileSize = 1ull << 30;

// Entry names: non-empty, at most kArchiveMaxNameLength bytes, no control characters. Names are unique
// ignoring ASCII letter case, because lookups ignore it (the main asset is asked for by the lower-cased
// file name of its bundle, while the asset keeps its own spelling).
bool IsValidEntryName(std::string_view name);

class ArchiveWriter {
public:
    // False (with the reason) for an invalid or duplicate name; the archive is unchanged then.
    bool Add(std::string name, AssetKind kind, std::string bytes, std::string* error = nullptr);
    void SetMainAsset(std::string name) { main_ = std::move(name); }
    const std::string& MainAsset() const { return main_; }
    std::size_t EntryCount() const { return entries_.size(); }

    // The archive's bytes; entries in the order they were added, so equal input gives equal bytes.
    // False when the main asset is named but not added.
    bool Write(std::string& out, std::string* error = nullptr) const;

private:
    struct Pending {
        std::string name;
        AssetKind kind;
        std::string bytes;
    };
    std::string main_;
    std::vector<Pending> entries_;
};

// A read-only opened archive. Opening validates the whole index; reads afterwards cannot fail on bounds.
class Archive {
public:
    // Nullptr on any defect, with a text saying what is wrong. Never throws on bad input.
    static std::unique_ptr<Archive> Open(std::string bytes, std::string* error = nullptr);
    static std::unique_ptr<Archive> OpenFile(const std::string& path, std::string* error = nullptr);

    const std::string& MainAssetName() const { return main_; }
    // The main asset's entry; null when the header names none.
    const ArchiveEntry* MainEntry() const;
    const std::vector<ArchiveEntry>& Entries() const { return entries_; }

    // Exact name first, then ignoring ASCII letter case; null when absent.
    const ArchiveEntry* Find(std::string_view name) const;
    // The bytes of an entry of this archive; valid while the archive lives.
    std::string_view Bytes(const ArchiveEntry& entry) const;
    std::optional<std::string> Read(std::string_view name) const;

    std::size_t SizeInBytes() const { return bytes_.size(); }

private:
    Archive() = default;
    std::string bytes_;
    std::string main_;
    std::vector<ArchiveEntry> entries_;
};

// ASCII-only lower-casing and comparison, as bundle names and entry lookups use.
std::string AsciiLower(std::string_view text);
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace platform
