/*
 * Turns atlas PNGs and label texts into SDL textures and keeps them between frames, pages by
 * texture instance id and texts by their characters plus layout bytes. A text request passes
 * through font lookup, an optional size search, wrapping and measuring, and ends as one white
 * texture. Failed and empty results are cached as well, so the work is not repeated while the
 * entry stays. BeginFrame advances the counter that stamps texts in use and EndFrame sweeps by it,
 * so lookups belong between the two. Returned pointers lead into the caches and last until a
 * sweep, a replacement or Clear erases the entry.
 */
#include "platform/desktop/RenderTextures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace platform::render {
namespace {

constexpr long long kEvictEvery = 30;   // frames between cache sweeps
constexpr long long kKeepUnused = 120;  // frames an unused text texture is kept
// A soft limit: reaching it drops texts from earlier frames, so one frame that needs more can
// still go past it.
constexpr size_t kMaxTexts = 2048;
constexpr int kMaxFonts = 96;

// Decodes one UTF-8 sequence at i (invalid bytes count as one character).
size_t NextChar(std::string_view s, size_t i, char32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 0xE4 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x80 matches no pattern and counts as one character.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    if (n == 1) {
        cp = c;
        return i + 1;
    }
    // Keeps the payload bits of the lead byte, then adds six bits per following byte: E4 B8 AD
    // starts as 4, becomes 0x138 and ends as 0x4E2D.
    cp = c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return i + n;
}

// Characters a line may break before or after without a space. WrapParagraph makes each of them a
// unit of its own.
bool IsWide(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

// An empty string and a failed measurement both give 0.
int Width(TTF_Font* f, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

void TrimRight(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// Greedy filling: units join the pending line while the joined string still fits. Measuring the
// whole candidate, not adding up unit widths, takes in kerning between units. At least one line is
// appended even for an empty paragraph, so blank lines keep their height.
void WrapParagraph(TTF_Font* f, std::string_view para, int width, std::vector<std::string>& lines) {
    std::string line;
    bool first = true;
    size_t i = 0;
    while (i < para.size()) {
        // The next unit: a run of spaces, one wide character, or a word.
        char32_t cp;
        size_t j = NextChar(para, i, cp);
        bool space = cp == ' ' || cp == '\t';
        if (space) {
            while (j < para.size() && (para[j] == ' ' || para[j] == '\t')) ++j;
        } else if (!IsWide(cp)) {
            // A word also ends before a wide character: "ab" followed directly by a Chinese
            // character gives two units, and the line may break between them.
            while (j < para.size()) {
                char32_t next;
                size_t k = NextChar(para, j, next);
                if (next == ' ' || next == '\t' || IsWide(next)) break;
                j = k;
            }
        }
        std::string_view unit = para.substr(i, j - i);
        i = j;
        // `first` holds until a line has been pushed, so the paragraph's own indentation is kept
        // while spaces after a wrap are dropped.
        if (space && line.empty() && !first) continue;  // no leading spaces on a wrapped line
        std::string candidate = line + std::string(unit);
        if (Width(f, candidate) <= width) {
            line = std::move(candidate);
            continue;
        }
        if (space) {  // spaces at the end of a full line go
            TrimRight(line);
            lines.push_back(std::move(line));
            line.clear();
            first = false;
            continue;
        }
        std::string trimmed = line;
        TrimRight(trimmed);
        // A pending line of nothing but spaces is not pushed, which would leave a blank line above
        // the word.
        if (!trimmed.empty()) {
            lines.push_back(std::move(trimmed));
            first = false;
            line.clear();
        }
        if (Width(f, std::string(unit)) <= width) {
            line = std::string(unit);
            continue;
        }
        // A unit wider than a line: break between characters.
        std::string cur = line;
        for (size_t k = 0; k < unit.size();) {
            char32_t c;
            size_t e = NextChar(unit, k, c);
            std::string next = cur + std::string(unit.substr(k, e - k));
            // The empty test puts at least one character on a line, so a width narrower than a
            // single glyph still moves forward and pushes no empty lines.
            if (!cur.empty() && Width(f, next) > width) {
                lines.push_back(std::move(cur));
                first = false;
                cur = std::string(unit.substr(k, e - k));
            } else {
                cur = std::move(next);
            }
            k = e;
        }
        // The tail stays pending, so the units that follow can share its line.
        line = std::move(cur);
    }
    TrimRight(line);
    lines.push_back(std::move(line));
}

int LineSkip(TTF_Font* f, float spacing) {
    // A spacing that is zero, negative or not finite counts as 1. With a font skip of 20, a
    // spacing of 1.5 gives 30 pixels.
    float s = std::isfinite(spacing) && spacing > 0 ? spacing : 1.f;
    return std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * s)));
}

// The size of the laid-out text in pixels.
void Measure(TTF_Font* f, const std::vector<std::string>& lines, float spacing, int& w, int& h) {
    w = 0;
    for (auto& l : lines) w = std::max(w, Width(f, l));
    int n = static_cast<int>(lines.size());
    // The last line takes the font's height, not a skip: three lines with skip 20 and height 18
    // make 2 * 20 + 18 = 58.
    h = n == 0 ? 0 : (n - 1) * LineSkip(f, spacing) + TTF_FontHeight(f);
}

// Lines of the text at the width (no wrapping when it is 0 or less): breaks at spaces and around wide
// (Chinese) characters; a word wider than the line breaks between characters.
std::vector<std::string> Wrap(TTF_Font* f, std::string_view text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // With CRLF line ends the '\r' is still attached here and would be measured and drawn as a
        // character.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (width <= 0) {
            lines.emplace_back(para);
        } else {
            WrapParagraph(f, para, width, lines);
        }
        // Tested after the paragraph is added, so "a\n" gives "a" and an empty line, and an empty
        // text gives one empty line.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

RenderTextures::RenderTextures(RenderBatch& batch, std::string fontPath)
    : batch_(batch), fontPath_(std::move(fontPath)) {
    if (TTF_Init() != 0) Log::Error(std::string("desktop: SDL2_ttf cannot start: ") + TTF_GetError());
}

RenderTextures::~RenderTextures() {
    Clear();
    // Fonts must be closed before TTF_Quit shuts the library down.
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    TTF_Quit();
}

// Destroys at once without flushing the batch, so call it when no gathered triangles still use
// these textures. Fonts stay open.
void RenderTextures::Clear() {
    for (auto& [k, p] : pages_)
        if (p.texture) SDL_DestroyTexture(p.texture);
    pages_.clear();
    for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    texts_.clear();
}

int RenderTextures::pageCount() const {
    int n = 0;
    for (auto& [k, p] : pages_) n += p.texture ? 1 : 0;
    return n;
}

const PageTexture* RenderTextures::Page(const std::shared_ptr<Texture2D>& texture) {
    if (!Alive(texture)) return nullptr;
    auto it = pages_.find(texture->InstanceId());
    if (it != pages_.end()) {
        // The id alone does not settle a hit: the weak owner must still be the same object, or the
        // entry is dropped and the page decoded anew.
        if (it->second.owner.lock() == texture) return it->second.texture ? &it->second : nullptr;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        pages_.erase(it);
    }
    PageTexture page;
    page.owner = texture;
    const std::string& png = texture->png();
    // The stream reads the PNG bytes in place, without a copy. The final 1 in the load call makes
    // SDL_image close it, also when decoding fails.
    SDL_RWops* rw = png.empty() ? nullptr : SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    page.texture = rw ? IMG_LoadTexture_RW(batch_.renderer(), rw, 1) : nullptr;
    if (page.texture) {
        SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
        SDL_QueryTexture(page.texture, nullptr, nullptr, &page.width, &page.height);
    } else {
        Log::Error("desktop: the texture " + texture->Name() + " cannot be decoded: " + IMG_GetError());
    }
    // An unordered_map does not move its elements when it grows, so the pointer returned stays
    // good as further pages are added.
    auto& stored = pages_[texture->InstanceId()] = page;
    return stored.texture ? &stored : nullptr;
}

bool RenderTextures::LoadFont() {
    // One attempt only; afterwards an empty fontData_ is what marks the font as missing.
    if (fontTried_) return !fontData_.empty();
    fontTried_ = true;
    std::string why;
    if (!ReadFile(fontPath_, fontData_, &why) || fontData_.empty()) {
        fontData_.clear();
        Log::Error("desktop: the font " + fontPath_ + " cannot be read (" + (why.empty() ? "empty" : why) +
                   "); texts are not drawn");
    }
    return !fontData_.empty();
}

TTF_Font* RenderTextures::Font(int pixels, int style) {
    if (!LoadFont()) return nullptr;
    pixels = std::clamp(pixels, 1, kMaxFontPixels);
    // The style fills the two low bits, so size and style cannot collide: 24 pixels in bold italic
    // gives 24 * 4 + 3 = 99. Clamping comes first, so requests above the limit share one font.
    int key = pixels * 4 + (style & 3);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // At the limit the whole set is closed, so a font pointer should be used up before the next
    // call to Font.
    if (static_cast<int>(fonts_.size()) >= kMaxFonts) {
        batch_.Flush();  // nothing queued may still need a glyph of a font closed here
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        fonts_.clear();
    }
    // The open sizes read from the one copy of the file held in fontData_.
    SDL_RWops* rw = SDL_RWFromConstMem(fontData_.data(), static_cast<int>(fontData_.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixels) : nullptr;
    if (!f) {
        Log::Error(std::string("desktop: the font cannot be opened at that size: ") + TTF_GetError());
        fontData_.clear();
        return nullptr;
    }
    int ttfStyle = ((style & 1) ? TTF_STYLE_BOLD : 0) | ((style & 2) ? TTF_STYLE_ITALIC : 0);
    TTF_SetFontStyle(f, ttfStyle);
    fonts_[key] = f;
    return f;
}

const TextTexture* RenderTextures::Text(const std::string& text, const TextLayout& layout) {
    // The layout's raw bytes follow the text. That tail has a fixed length, so different requests
    // cannot build the same key, even if a text contains a zero byte.
    std::string key = text;
    key.push_back('\0');
    int parts[] = {layout.pixels,  layout.style,   layout.wrap,     layout.align,
                   layout.autoMin, layout.autoMax, layout.fitHeight};
    key.append(reinterpret_cast<const char*>(parts), sizeof(parts));
    key.append(reinterpret_cast<const char*>(&layout.spacing), sizeof(layout.spacing));
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.used = frame_;
        return it->second.texture ? &it->second : nullptr;
    }
    TextTexture entry;
    entry.used = frame_;
    int pixels = layout.pixels;
    if (layout.autoMax > 0) {
        // The largest size from the range whose text fits the rectangle.
        int lo = std::max(1, layout.autoMin), hi = std::max(lo, layout.autoMax);
        // Binary search for the largest fitting size. Rounding `mid` up makes `lo = mid` progress:
        // for 10 and 11 it tries 11 and ends either way. From 10 to 20, if 16 is the largest that
        // fits, it tries 15, 18, 16, 17 and stops at 16. The minimum is used unmeasured when
        // nothing larger fits, so the text may then overflow.
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            TTF_Font* f = Font(mid, layout.style);
            if (!f) break;
            int w, h;
            Measure(f, Wrap(f, text, layout.wrap), layout.spacing, w, h);
            // The width counts even for wrapped text, since a single character can be wider than
            // the wrap width.
            if (h <= layout.fitHeight && (layout.wrap <= 0 || w <= layout.wrap))
                lo = mid;
            else
                hi = mid - 1;
        }
        pixels = lo;
    }
    entry.pixels = pixels;
    if (TTF_Font* f = Font(pixels, layout.style))
        Compose(f, Wrap(f, text, layout.wrap), layout.align, layout.spacing, entry);
    // Texts used in this frame survive the hard sweep, because the batch may still hold triangles
    // with their textures.
    if (texts_.size() >= kMaxTexts) SweepTexts(true);
    auto& stored = texts_[key] = entry;
    return stored.texture ? &stored : nullptr;
}

// Copies the lines onto one transparent surface and uploads that. On an early return `out` keeps
// its null texture, which Text caches and reports as nothing to show.
void RenderTextures::Compose(TTF_Font* f, const std::vector<std::string>& lines, int align, float spacing,
                             TextTexture& out) {
    int w, h;
    Measure(f, lines, spacing, w, h);
    if (w <= 0 || h <= 0) return;
    SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!block) return;
    SDL_FillRect(block, nullptr, 0);
    int skip = LineSkip(f, spacing);
    int y = 0;
    for (auto& line : lines) {
        if (!line.empty()) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
            if (s) {
                // Copies the glyph pixels with their alpha as they are. Blending onto the
                // transparent black block would darken the soft edges, and they would be blended
                // again on screen.
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                // For a 60-pixel line in a block of 100: x is 0 on the left, 20 centred and 40 on
                // the right.
                int x = align == 0 ? 0 : align == 1 ? (w - s->w) / 2 : w - s->w;
                SDL_Rect dst{x, y, s->w, s->h};
                SDL_BlitSurface(s, nullptr, block, &dst);
                SDL_FreeSurface(s);
            }
        }
        y += skip;
    }
    out.texture = SDL_CreateTextureFromSurface(batch_.renderer(), block);
    SDL_FreeSurface(block);
    if (!out.texture) return;
    SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
    out.width = w;
    out.height = h;
}

// Pages whose texture has gone (released atlases); a few entries, checked every frame.
void RenderTextures::SweepPages() {
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (!Alive(it->second.owner.lock())) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = pages_.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops texts not drawn lately (all but this frame's when `hard`).
void RenderTextures::SweepTexts(bool hard) {
    for (auto it = texts_.begin(); it != texts_.end();) {
        // At frame 150 a text last used in frame 30 stays and one from frame 29 goes. With sweeps
        // 30 frames apart, an unused text can last up to 150 frames.
        bool stale = hard ? it->second.used < frame_ : it->second.used < frame_ - kKeepUnused;
        if (stale) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

// Call it after the batch has ended, when no gathered triangles refer to a texture that is
// destroyed here.
void RenderTextures::EndFrame() {
    SweepPages();
    if (frame_ % kEvictEvery == 0) SweepTexts(false);
}

}  // namespace platform::render
