#pragma once
// One-shot handlers run after a delay in game seconds, always from the module's own frame pass and never from
// inside the call that scheduled them. Delay 0 means: on the module's next pass.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/QModule.h"
#include "platform/core/Event.h"

namespace qelto {

class QCallBackModule;

using RegisterEvent = std::function<void(const platform::Args&)>;

// A due callback waiting to run in this pass.
struct QCallBackEvent {
    RegisterEvent eventFunc;
    platform::Args eventArgs;
    bool isComplete = false;
};

// One scheduled callback.
class QEngineCallBack {
public:
    QEngineCallBack(std::uint32_t id, double startTime, float lastTime, RegisterEvent callback,
                    platform::Args args);

    // Once due: queues its event and its own id for removal on the module walking it.
    void Update(QCallBackModule& owner);

    std::uint32_t callbackID() const { return _callbackID; }
    bool isComplete() const { return _isComplete; }

private:
    std::uint32_t _callbackID;
    double _startTime;
    float _lastTime;
    RegisterEvent _event;
    platform::Args _args;
    bool _isComplete = false;
};

class QCallBackModule : public QModule {
    QTYPE(QCallBackModule, QModule)
public:
    void DoUpdate() override;
    void DoDestroy() override;
    // Makes this module the one Current() returns.
    void Initialize() override;

    // Ids start at 1 and are never reused within one module.
    std::uint32_t AddCallBack(float time, RegisterEvent callback, platform::Args args = {});
    // Cancels a callback that has not become due yet; unknown ids are ignored.
    void RemoveCallBack(std::uint32_t dwIndex);

    void AddDestroyList(std::uint32_t id);
    void AddEventList(const std::shared_ptr<QCallBackEvent>& eve);

    // The live callback module last initialised, or null when it is gone (teardown destroys it before
    // the machines whose states still report).
    static std::shared_ptr<QCallBackModule> Current();

    size_t scheduledCount() const { return _callbackDict.size(); }

protected:
    std::map<std::uint32_t, QEngineCallBack> _callbackDict;
    std::vector<std::uint32_t> _waitDestroyIDList;
    std::vector<std::shared_ptr<QCallBackEvent>> _waitCompleteEventList;
    // When set, the next pass destroys the module instead of running.
    bool _isClear = false;
    std::uint32_t _currentIndex = 0;
};

}  // namespace qelto
