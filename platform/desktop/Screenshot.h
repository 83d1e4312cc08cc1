#pragma once
// Frames as pixels: reading what a renderer drew, writing and reading PNGs (files or bytes).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Renderer;

namespace platform {

// 8-bit RGBA pixels, rows top to bottom.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // The number of different colours (alpha ignored), counted up to `limit`.
    int DistinctColours(int limit = 1 << 20) const;
    // Pixels that differ from the colour by more than `tolerance` in some channel, inside the rectangle
    // (top-left origin; clipped to the image).
    int CountDiffering(std::uint32_t rgb, int tolerance, int x, int y, int w, int h) const;
};

// The pixels of the renderer's current target (what was drawn so far); false with a log line on failure.
bool ReadRendererPixels(SDL_Renderer* renderer, PixelImage& out);

// Writes the image as a PNG, through a temporary file beside it, so a reader never sees half a file.
bool WritePng(const PixelImage& image, const std::string& path, std::string* error = nullptr);
// Reads a PNG (or any format SDL2_image reads) into RGBA pixels.
bool ReadPng(const std::string& path, PixelImage& out, std::string* error = nullptr);
// The same in memory: the image as PNG bytes, and PNG bytes as pixels (false with the reason).
bool EncodePng(const PixelImage& image, std::string& png, std::string* error = nullptr);
bool DecodePng(std::string_view png, PixelImage& out, std::string* error = nullptr);

}  // namespace platform
