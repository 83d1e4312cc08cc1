/*
 * Keeps logic objects in three views that must agree: a map from exact run-time type to objects,
 * the list of types in registration order, and one flat list of all objects. AddLogic fills them,
 * and both RemoveOneLogic overloads empty them and also take the object off the inherited drive
 * list. GetLogic reads the map first and then the type list. DoDestroy tears down the registered
 * objects before the base class handles the drive list.
 */
#include "framework/core/QModule.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "platform/core/Log.h"

namespace qelto {

namespace {
template <class V, class X>
void EraseOne(V& v, const X& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}
}  // namespace

void QModule::DoDestroy() {
    if (!isDestroyed()) {
        // Takes from the front until nothing is left instead of iterating, because a teardown may
        // add or remove logic. Each object leaves the list before its DoDestroy, and one added
        // meanwhile is destroyed as well.
        while (!_allLogicList.empty()) {
            Ptr l = _allLogicList.front();
            _allLogicList.erase(_allLogicList.begin());
            if (l && !l->isDestroyed()) l->DoDestroy();
        }
        _logicTypeList.clear();
        _type2LogicListDict.clear();
    }
    QLogic::DoDestroy();
}

bool QModule::AddLogic(const Ptr& logic, bool replaceParent) {
    if (!logic) return false;
    platform::Type type = &logic->Type();
    if (replaceParent) {
        for (platform::Type registered : _logicTypeList) {
            if (type->IsSubclassOf(*registered)) {
                if (Q::logEnable)
                    platform::Log::Info(registered->FullName() + " 被 " + type->FullName() + " 替换!");
                RemoveOneLogic(registered, true);
                // Needed: the removal has just edited the list this loop walks, so its iterator is
                // no longer valid. Only the first matching parent type is replaced.
                break;
            }
        }
    }
    if (std::find(_logicTypeList.begin(), _logicTypeList.end(), type) == _logicTypeList.end())
        _logicTypeList.push_back(type);
    auto& list = _type2LogicListDict[type];
    if (std::find(list.begin(), list.end(), logic) != list.end()) return false;
    list.push_back(logic);
    _allLogicList.push_back(logic);
    return true;
}

void QModule::RemoveOneLogic(const Ptr& logic, bool destroy) {
    if (!logic) return;
    platform::Type type = &logic->Type();
    auto it = _type2LogicListDict.find(type);
    if (it == _type2LogicListDict.end()) return;
    auto& list = it->second;
    // An object that is not registered here is left alone, neither taken off the drive list nor
    // destroyed.
    if (std::find(list.begin(), list.end(), logic) == list.end()) return;
    EraseOne(list, logic);
    EraseOne(_allLogicList, logic);
    if (list.empty()) {
        _type2LogicListDict.erase(it);
        EraseOne(_logicTypeList, type);
    }
    RemoveFromDirveList(std::vector<Ptr>{logic}, false, false);
    // Comes last, so the object's teardown already finds the module without it.
    if (destroy && !logic->isDestroyed()) logic->DoDestroy();
}

void QModule::RemoveOneLogic(platform::Type targetType, bool destroy) {
    if (!targetType) return;
    auto it = _type2LogicListDict.find(targetType);
    if (it == _type2LogicListDict.end()) return;
    // The copy keeps the objects alive and the loop valid while the map's own list shrinks.
    std::vector<Ptr> objects = it->second;
    for (auto& l : objects) {
        // Looked up each time: a destroyed object may register or remove logic here, which can rehash the
        // map.
        if (auto jt = _type2LogicListDict.find(targetType); jt != _type2LogicListDict.end())
            EraseOne(jt->second, l);
        EraseOne(_allLogicList, l);
        if (destroy && l && !l->isDestroyed()) l->DoDestroy();
    }
    RemoveFromDirveList(objects, false, false);
    _type2LogicListDict.erase(targetType);
    EraseOne(_logicTypeList, targetType);
}

QLogic::Ptr QModule::GetLogic(platform::Type t) const {
    if (!t) return nullptr;
    auto it = _type2LogicListDict.find(t);
    // An entry can be empty while a removal by type is under way, so an empty list counts as no
    // match.
    if (it != _type2LogicListDict.end() && !it->second.empty()) return it->second.front();
    for (platform::Type registered : _logicTypeList) {
        if (registered->IsSubclassOf(*t)) {
            auto jt = _type2LogicListDict.find(registered);
            if (jt != _type2LogicListDict.end() && !jt->second.empty()) return jt->second.front();
        }
    }
    return nullptr;
}

}  // namespace qelto
