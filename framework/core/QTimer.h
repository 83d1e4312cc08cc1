#pragma once
// A small expiry timer on game time (the engine's scaled time; it stands still while the time scale is 0).

namespace qelto {

class QTimer {
public:
    // -1 makes a stopped timer; any other value starts it with that interval.
    explicit QTimer(float time = -1);

    // Starts with the interval, expiring that long from now.
    void SetTimer(float second);
    // Moves the expiry later; the started flag and the interval stay.
    void AddTimer(float time);
    // False while stopped; once expired, reStart begins one more interval from now.
    bool IsExpired(bool reStart);

    float intervalTime() const { return _intervalTime; }
    bool isStart() const { return _isStart; }
    // Time left, at least 0; 0 while stopped.
    float remaindTime() const;
    // Time run so far: the interval minus the time left.
    float lastTime() const { return _intervalTime - remaindTime(); }

private:
    float _intervalTime = 0;
    bool _isStart = false;
    double _expireTime = 0;
};

}  // namespace qelto
