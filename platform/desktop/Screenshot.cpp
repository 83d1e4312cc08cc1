/*
 * Copies a renderer's frame into RGBA bytes, turns such images into PNG bytes and back, and
 * measures how their colours differ. Images are held tightly packed, four bytes a pixel, and
 * encoding depends on that layout. Writing to disk encodes in memory first and hands over the
 * finished bytes; reading loads the whole file and then decodes it. Each result is built in a
 * local and moved out at the end, so a failed encode, decode or frame read leaves the caller's
 * image or string as it was.
 */
#include "platform/desktop/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace platform {

// Packs each pixel into one key, so 10, 20, 30 becomes 0x0A141E, and lets the set drop repeats. An
// image without pixels gives 0.
int PixelImage::DistinctColours(int limit) const {
    std::unordered_set<std::uint32_t> seen;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        seen.insert(static_cast<std::uint32_t>(rgba[i]) << 16 | static_cast<std::uint32_t>(rgba[i + 1]) << 8 |
                    rgba[i + 2]);
        // Tested after the insert, so a limit of 2 stops the scan at the second colour found.
        if (static_cast<int>(seen.size()) >= limit) break;
    }
    return static_cast<int>(seen.size());
}

// The colour is 0xRRGGBB. The rectangle is clipped first: x = -5 with w = 10 leaves columns 0 to
// 4, and one wholly outside the image gives 0.
int PixelImage::CountDiffering(std::uint32_t rgb, int tolerance, int x, int y, int w, int h) const {
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + w > width ? width : x + w, y1 = y + h > height ? height : y + h;
    int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
        b = static_cast<int>(rgb & 0xFF);
    int count = 0;
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            const std::uint8_t* p = At(px, py);
            // With a tolerance of 8, a channel of 108 against 100 still matches and 109 does not.
            // A pixel counts once however many channels are off, and alpha is ignored.
            if (std::abs(p[0] - r) > tolerance || std::abs(p[1] - g) > tolerance ||
                std::abs(p[2] - b) > tolerance)
                ++count;
        }
    return count;
}

bool ReadRendererPixels(SDL_Renderer* renderer, PixelImage& out) {
    int w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
        Log::Error(std::string("screenshot: no renderer to read: ") + SDL_GetError());
        return false;
    }
    // A render target texture may be smaller than the output; read what is being drawn into.
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer))
        SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    if (w <= 0 || h <= 0) {
        Log::Error("screenshot: the frame has no pixels");
        return false;
    }
    PixelImage image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    // RGBA32 means the bytes R, G, B, A in memory order on any endianness, and a pitch of w * 4
    // leaves no padding between rows.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4) != 0) {
        Log::Error(std::string("screenshot: the frame cannot be read: ") + SDL_GetError());
        return false;
    }
    out = std::move(image);
    return true;
}

namespace {

// A write-only stream into a string, for PNGs made in memory.
size_t AppendWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    // data1 points at the string EncodePng owns, which has to outlive the stream.
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
}
Sint64 WrittenSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}
Sint64 SeekNowhere(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only where it is: the end of what was written.
    return offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END) ? WrittenSize(rw) : -1;
}
size_t ReadNothing(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
// Frees the stream alone; the string stays with EncodePng.
int CloseWriter(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

bool EncodePng(const PixelImage& image, std::string& png, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // SDL is given a bare pointer below, so a buffer that doesn't match the size would be read
    // past its end.
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        return fail("the image is empty");
    // The surface borrows the pixels without copying them, so the image must stay alive until the
    // surface is freed. The cast is there because SDL takes a non-const pointer.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return fail(SDL_GetError());
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        return fail(SDL_GetError());
    }
    std::string bytes;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->write = AppendWrite;
    rw->size = WrittenSize;
    rw->seek = SeekNowhere;
    rw->read = ReadNothing;
    rw->close = CloseWriter;
    // The last argument lets SDL_image close the stream through CloseWriter, so it must not be
    // freed here as well.
    int rc = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0) return fail(IMG_GetError());
    png = std::move(bytes);
    return true;
}

bool DecodePng(std::string_view png, PixelImage& out, std::string* error) {
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        if (error) *error = IMG_GetError();
        return false;
    }
    // A file may hold palette, grey or RGB pixels; converting gives callers one layout.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        if (error) *error = SDL_GetError();
        return false;
    }
    PixelImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because the surface's pitch may be wider than its pixels, while the image
    // has no padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * rgba->w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    out = std::move(image);
    return true;
}

bool WritePng(const PixelImage& image, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Log::Error("screenshot " + path + " not written: " + why);
        return false;
    };
    // The reasons go into locals so that the log gets them even when the caller passed no error
    // string.
    std::string png, why;
    if (!EncodePng(image, png, &why)) return fail(why);
    std::string written;
    if (!WriteFileReplacing(path, png, &written)) return fail(written);
    return true;
}

bool ReadPng(const std::string& path, PixelImage& out, std::string* error) {
    std::string bytes, why;
    if (!ReadFile(path, bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    return DecodePng(bytes, out, error);
}

}  // namespace platform
