#include "framework/services/QFPSTool.h"

#include <cmath>
#include <string>

#include "platform/core/Time.h"
#include "platform/gui/Gui.h"
#include "platform/ui/Screen.h"

namespace qelto {

QREGISTER(QFPSTool);

void QFPSTool::OnFrame() {
    const int frame = platform::Time::frameCount();
    const int frames = frame - _pre_frame_index;
    if (frames < _frame_interval) return;
    const double now = platform::Time::time();
    const double elapsed = now - _lastTime;
    // With the game clock standing still (time scale 0) there is no rate to measure: keep the last one.
    if (elapsed > 0) {
        currentRate = static_cast<int>(std::lround(1000.0 / (elapsed * 1000.0 / frames)));
        while (_cache_length != 0 && static_cast<int>(_cacheFrameRateQueue.size()) >= _cache_length)
            _cacheFrameRateQueue.pop_front();
        _cacheFrameRateQueue.push_back(currentRate);
    }
    _pre_frame_index = frame;
    _lastTime = now;
}

void QFPSTool::OnGuiPass() {
    if (!_style) {
        platform::GuiStyle style;
        style.name = "fps";
        // A plain 8 x 8 texture whose pixels are never written: nothing visible behind the text.
        style.normal.background = platform::Color{0, 0, 0, 0};
        style.normal.textColor = platform::Color{1, 0, 0, 1};
        style.fontSize = 40;
        _style = style;
        _rect = platform::Rect{0, static_cast<float>(platform::Screen::height()) - 40, 160, 40};
    }
    platform::Gui::Label(_rect, "FPS: " + std::to_string(currentRate), *_style);
}

}  // namespace qelto
