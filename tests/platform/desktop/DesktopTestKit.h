#pragma once
// Shared by the desktop tests: an off-screen frame to draw the scene into, pixel probes, PNG bytes made on
// the fly, and the rule for tests that need a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/Window.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace desktoptest {

// A display to open windows on; CI runs these tests under xvfb-run with ARCHERY_REQUIRE_DISPLAY=1, where a
// missing display is a failure instead of a skip.
inline bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
inline bool DisplayRequired() {
    const char* r = std::getenv("ARCHERY_REQUIRE_DISPLAY");
    return r && *r && std::string(r) != "0";
}

#define DESKTOP_NEEDS_DISPLAY()                                                    \
    do {                                                                           \
        if (!desktoptest::HaveDisplay()) {                                         \
            if (desktoptest::DisplayRequired()) FAIL() << "no display to test on"; \
            GTEST_SKIP() << "no display";                                          \
        }                                                                          \
    } while (0)

inline std::uint32_t Rgb(const platform::PixelImage& img, int x, int y) {
    const std::uint8_t* p = img.At(x, y);
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// The pixel at a fraction of the frame, measured from the top-left corner.
inline std::uint32_t RgbAt(const platform::PixelImage& img, float fx, float fy) {
    int x = std::min(img.width - 1, static_cast<int>(fx * img.width));
    int y = std::min(img.height - 1, static_cast<int>(fy * img.height));
    return Rgb(img, x, y);
}

// PNG bytes of an image.
inline std::string PngBytes(const platform::PixelImage& img) {
    std::string png;
    return platform::EncodePng(img, png) ? png : std::string();
}

// The PNGs of a folder as (file stem, bytes), in name order: a skeleton's or an atlas's images.
inline std::vector<std::pair<std::string, std::string>> PngsIn(const std::filesystem::path& dir) {
    std::vector<std::pair<std::string, std::string>> images;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".png") continue;
        images.emplace_back(e.path().stem().string(), testing_support::ReadAll(e.path().string()));
    }
    std::sort(images.begin(), images.end());
    return images;
}

// A w x h image of one colour per quadrant: top-left, top-right, bottom-left, bottom-right.
inline platform::PixelImage Quadrants(int w, int h, std::uint32_t tl, std::uint32_t tr, std::uint32_t bl,
                                      std::uint32_t br) {
    platform::PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br);
            std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c >> 16 & 0xFF;
            p[1] = c >> 8 & 0xFF;
            p[2] = c & 0xFF;
            p[3] = 255;
        }
    return img;
}

// An engine with a screen of the given size and an off-screen frame of the same size to draw it into.
class OffscreenFixture : public testing_support::EngineFixture {
protected:
    static constexpr int kW = 270;
    static constexpr int kH = 480;

    void SetUp() override {
        EngineFixture::SetUp();
        device_ = uitest::InstallScreen(engine(), kW, kH);
        frame_ = platform::DesktopWindow::OpenOffscreen(kW, kH);
        ASSERT_TRUE(frame_);
        renderer_ = std::make_unique<platform::SceneRenderer>(frame_->renderer());
    }
    void TearDown() override {
        renderer_.reset();
        frame_.reset();
        EngineFixture::TearDown();
    }

    platform::PixelImage Draw() {
        renderer_->DrawFrame();
        platform::PixelImage img;
        EXPECT_TRUE(frame_->ReadLastFrame(img));
        return img;
    }

    std::shared_ptr<platform::HeadlessDevice> device_;
    std::unique_ptr<platform::DesktopWindow> frame_;
    std::unique_ptr<platform::SceneRenderer> renderer_;
};

}  // namespace desktoptest
