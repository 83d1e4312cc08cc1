/*
 * Stores an absolute expiry moment and compares it with the current time on request, so nothing
 * has to tick.
 */
#include "framework/core/QTimer.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace qelto {

QTimer::QTimer(float time) {
    if (time == -1.0f) return;
    SetTimer(time);
}

void QTimer::SetTimer(float second) {
    _isStart = true;
    _intervalTime = second;
    _expireTime = platform::Time::time() + second;
}

void QTimer::AddTimer(float time) {
    _expireTime += time;
}

bool QTimer::IsExpired(bool reStart) {
    if (!_isStart) return false;
    double now = platform::Time::time();
    if (now < _expireTime) return false;
    // The new interval counts from the check, not from the old expiry: interval 5, due at 10,
    // checked at 12, next due at 17.
    if (reStart) _expireTime = now + _intervalTime;
    return true;
}

float QTimer::remaindTime() const {
    if (!_isStart) return 0;
    return static_cast<float>(std::max(0.0, _expireTime - platform::Time::time()));
}

}  // namespace qelto
