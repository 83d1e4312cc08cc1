#include "platform/desktop/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/core/Log.h"

namespace platform {

int PixelImage::DistinctColours(int limit) const {
    std::unordered_set<std::uint32_t> seen;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        seen.insert(static_cast<std::uint32_t>(rgba[i]) << 16 | static_cast<std::uint32_t>(rgba[i + 1]) << 8 |
                    rgba[i + 2]);
        if (static_cast<int>(seen.size()) >= limit) break;
    }
    return static_cast<int>(seen.size());
}

int PixelImage::CountDiffering(std::uint32_t rgb, int tolerance, int x, int y, int w, int h) const {
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + w > width ? width : x + w, y1 = y + h > height ? height : y + h;
    int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
        b = static_cast<int>(rgb & 0xFF);
    int count = 0;
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            const std::uint8_t* p = At(px, py);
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
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4) != 0) {
        Log::Error(std::string("screenshot: the frame cannot be read: ") + SDL_GetError());
        return false;
    }
    out = std::move(image);
    return true;
}

bool WritePng(const PixelImage& image, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Log::Error("screenshot " + path + " not written: " + why);
        return false;
    };
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        return fail("the image is empty");
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return fail(SDL_GetError());
    std::string temp = path + ".part";
    int rc = IMG_SavePNG(surface, temp.c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) {
        std::string why = IMG_GetError();
        std::remove(temp.c_str());
        return fail(why);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return fail("cannot move the file into place");
    }
    return true;
}

bool ReadPng(const std::string& path, PixelImage& out, std::string* error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        if (error) *error = IMG_GetError();
        return false;
    }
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
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * rgba->w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    out = std::move(image);
    return true;
}

}  // namespace platform
