/*
 * Runs handlers once their delay in game time has passed, in two steps within one pass. DoUpdate
 * lets each scheduled entry check the clock; a due entry copies its handler and arguments into an
 * event and queues its own id, and only after that walk are the events run. The id is erased at
 * the start of the following pass, so the map does not change while it is being walked. Current()
 * finds the module through a weak slot that Initialize fills and DoDestroy empties.
 */
#include "framework/core/QCallBackModule.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {

namespace {
std::weak_ptr<QCallBackModule>& CurrentSlot() {
    static std::weak_ptr<QCallBackModule> current;
    return current;
}

void Invoke(QCallBackEvent& eve) {
    if (!eve.eventFunc) return;
    // One failing handler must not take the others (or the frame) with it.
    try {
        eve.eventFunc(eve.eventArgs);
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("延迟回调执行出错: ") + e.what());
    } catch (...) {
        platform::Log::Error("延迟回调执行出错: 未知异常");
    }
}
}  // namespace

QEngineCallBack::QEngineCallBack(std::uint32_t id, double startTime, float lastTime, RegisterEvent callback,
                                 platform::Args args)
    : _callbackID(id),
      _startTime(startTime),
      _lastTime(lastTime),
      _event(std::move(callback)),
      _args(std::move(args)) {}

void QEngineCallBack::Update(QCallBackModule& owner) {
    if (_isComplete) return;
    // An entry added at time 10 with delay 2.5 becomes due on the first pass at 12.5 or later.
    if (platform::Time::time() - _startTime < _lastTime) return;
    _isComplete = true;
    auto eve = std::make_shared<QCallBackEvent>();
    eve->eventFunc = _event;
    eve->eventArgs = _args;
    owner.AddEventList(eve);
    // Erasing the entry here would break the loop in DoUpdate that is calling this, so only the id
    // is queued.
    owner.AddDestroyList(_callbackID);
}

void QCallBackModule::Initialize() {
    CurrentSlot() = SharedAs<QCallBackModule>();
}

std::shared_ptr<QCallBackModule> QCallBackModule::Current() {
    auto current = CurrentSlot().lock();
    if (!current || current->isDestroyed()) return nullptr;
    return current;
}

std::uint32_t QCallBackModule::AddCallBack(float time, RegisterEvent callback, platform::Args args) {
    std::uint32_t id = ++_currentIndex;
    if (_callbackDict.find(id) == _callbackDict.end())
        _callbackDict.emplace(
            id, QEngineCallBack(id, platform::Time::time(), time, std::move(callback), std::move(args)));
    return id;
}

void QCallBackModule::RemoveCallBack(std::uint32_t dwIndex) {
    // An event already queued holds its own copy of the handler, so erasing the entry does not
    // stop it.
    _callbackDict.erase(dwIndex);
}

void QCallBackModule::AddDestroyList(std::uint32_t id) {
    if (std::find(_waitDestroyIDList.begin(), _waitDestroyIDList.end(), id) == _waitDestroyIDList.end())
        _waitDestroyIDList.push_back(id);
}

void QCallBackModule::AddEventList(const std::shared_ptr<QCallBackEvent>& eve) {
    if (!eve) return;
    if (std::find(_waitCompleteEventList.begin(), _waitCompleteEventList.end(), eve) ==
        _waitCompleteEventList.end())
        _waitCompleteEventList.push_back(eve);
}

void QCallBackModule::DoUpdate() {
    QModule::DoUpdate();
    if (_isClear) {
        DoDestroy();
        _isClear = false;
        return;
    }
    // The callbacks that fired in the previous pass.
    for (std::uint32_t id : _waitDestroyIDList) _callbackDict.erase(id);
    _waitDestroyIDList.clear();

    for (auto& [id, callback] : _callbackDict) callback.Update(*this);

    // Handlers may schedule, cancel or even tear the module down; they walk a list of their own.
    auto events = std::move(_waitCompleteEventList);
    // A moved-from vector has no guaranteed content, so it is emptied before handlers run.
    _waitCompleteEventList.clear();
    for (auto& eve : events) {
        if (eve->isComplete) continue;
        eve->isComplete = true;
        Invoke(*eve);
        // A handler may have destroyed the module; the remaining events of this pass are then
        // dropped.
        if (isDestroyed()) break;
    }
}

void QCallBackModule::DoDestroy() {
    if (!isDestroyed()) {
        _callbackDict.clear();
        _waitDestroyIDList.clear();
        _waitCompleteEventList.clear();
        // A module initialised later may own the slot by now and must stay reachable through
        // Current().
        if (CurrentSlot().lock().get() == this) CurrentSlot().reset();
    }
    QModule::DoDestroy();
}

}  // namespace qelto
