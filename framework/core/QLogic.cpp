/*
 * Drives a tree of logic objects. Callers edit _dirveList, while RunPass walks _updateDirveList, a
 * copy refreshed at the start of a pass when the dirty flag is set, so a child that edits the list
 * does not shift the walk. Children removed during a pass are noted in _removedList and skipped.
 * DoDestroy takes the children down before it marks the object itself destroyed.
 */
#include "framework/core/QLogic.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace qelto {

bool QLogic::AddToDirveList(const Ptr& logic) {
    if (!logic || logic->isDestroyed()) return false;
    if (std::find(_dirveList.begin(), _dirveList.end(), logic) != _dirveList.end()) return false;
    _dirveList.push_back(logic);
    _updateListDirty = true;
    return true;
}

bool QLogic::RemoveFromDirveList(const std::vector<Ptr>& logicList, bool except, bool destroy) {
    std::vector<Ptr> work;
    // With except set, logicList names the children to keep: for a drive list of A, B, C and a
    // given B, the work list becomes A and C.
    if (except) {
        for (auto& given : logicList)
            if (std::find(_dirveList.begin(), _dirveList.end(), given) == _dirveList.end())
                platform::Log::Warning("不在驱动列表的对象无法移除！");
        for (auto& l : _dirveList)
            if (std::find(logicList.begin(), logicList.end(), l) == logicList.end()) work.push_back(l);
    } else {
        work = logicList;
    }
    for (auto& l : work) {
        if (!l) continue;
        if (destroy && !l->isDestroyed()) l->DoDestroy();
        _dirveList.erase(std::remove(_dirveList.begin(), _dirveList.end(), l), _dirveList.end());
        // Only a running pass reads the list; outside one it would just keep removed children alive.
        if (_passDepth > 0) _removedList.push_back(l);
        _updateListDirty = true;
    }
    return !work.empty();
}

// The cursor is local and bounds-checked on every step, and each child is held for the length of its call:
// a child may tear its owner down from inside the pass.
template <QLogic::Pass P>
void QLogic::RunPass() {
    if (_dirveList.empty()) return;
    if (_updateListDirty) {
        _updateDirveList = _dirveList;
        _updateListDirty = false;
    }
    if (_updateDirveList.empty()) return;
    _removedList.clear();
    // The destructor runs on every way out of the pass, so the depth count stays balanced and
    // removed children are released when the outermost pass ends.
    struct Depth {
        QLogic& self;
        explicit Depth(QLogic& s) : self(s) { ++self._passDepth; }
        ~Depth() {
            if (--self._passDepth == 0) self._removedList.clear();
        }
    } depth(*this);
    for (size_t i = 0; i < _updateDirveList.size();) {
        QLogic* child = _updateDirveList[i].get();
        // The removed list owns its objects, so a new child cannot take over an address that is
        // being compared here.
        if (!_removedList.empty() && std::any_of(_removedList.begin(), _removedList.end(),
                                                 [&](const Ptr& r) { return r.get() == child; })) {
            ++i;
            continue;
        }
        if (!child || child->isDestroyed()) {
            // The update pass alone drops dead children from the snapshot. The index stays put,
            // because erasing moves the next child into this slot; the other passes just step
            // over.
            if constexpr (P == Pass::Update) {
                _updateDirveList.erase(_updateDirveList.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
            continue;
        }
        Ptr keep = _updateDirveList[i];
        if constexpr (P == Pass::Update) child->DoUpdate();
        if constexpr (P == Pass::Fixed) child->DoFixedUpdate();
        if constexpr (P == Pass::Late) child->DoLateUpdate();
        if constexpr (P == Pass::Gui) child->DoGui();
        ++i;
    }
}

void QLogic::DoUpdate() {
    RunPass<Pass::Update>();
}
void QLogic::DoFixedUpdate() {
    RunPass<Pass::Fixed>();
}
void QLogic::DoLateUpdate() {
    RunPass<Pass::Late>();
}
void QLogic::DoGui() {
    RunPass<Pass::Gui>();
}

void QLogic::DoDestroy() {
    if (destroyed_) {
        platform::Log::Error("对象已经被释放过了！");
        return;
    }
    if (!_dirveList.empty()) {
        // A copy: a child's teardown may take itself or a sibling off the list.
        auto children = _dirveList;
        for (auto& c : children)
            if (c && !c->isDestroyed()) c->DoDestroy();
        _dirveList.clear();
        // This also ends a pass running on this object: its loop reads the size again at each step
        // and finds 0.
        _updateDirveList.clear();
    }
    destroyed_ = true;
}

}  // namespace qelto
