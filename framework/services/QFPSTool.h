#pragma once
// The frame-rate meter: a behaviour component that measures the frame rate on game time over runs of at
// least _frame_interval frames and draws it in red at the lower left corner of the screen.
#include <deque>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/gui/GuiTypes.h"
#include "platform/io/Fields.h"

namespace qelto {

class QFPSTool : public platform::Component {
    QTYPE(QFPSTool, platform::Component)
public:
    void VisitFields(platform::FieldVisitor& v) override {
        v("_cache_length", _cache_length);
        v("_frame_interval", _frame_interval);
    }
    void OnFrame() override;
    void OnGuiPass() override;

    // The last measured frame rate (frames per second of game time).
    int currentRate = 0;

    const std::deque<int>& cacheFrameRateQueue() const { return _cacheFrameRateQueue; }
    int cacheLength() const { return _cache_length; }
    void SetCacheLength(int length) { _cache_length = length; }
    int frameInterval() const { return _frame_interval; }
    void SetFrameInterval(int frames) { _frame_interval = frames; }

private:
    int _cache_length = 20;
    int _frame_interval = 10;
    int _pre_frame_index = 0;
    std::deque<int> _cacheFrameRateQueue;
    double _lastTime = 0;
    std::optional<platform::GuiStyle> _style;
    platform::Rect _rect;
};

}  // namespace qelto
