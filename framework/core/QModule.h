#pragma once
// A logic node that also keeps a registry of logic objects by run-time type. Registering does not drive.
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/core/QLogic.h"

namespace qelto {

class QModule : public QLogic {
    QTYPE(QModule, QLogic)
public:
    void DoDestroy() override;
    virtual void Initialize() {}
    virtual bool AddLogic(const Ptr& logic, bool replaceParent = false);
    virtual void RemoveOneLogic(const Ptr& logic, bool destroy);
    virtual void RemoveOneLogic(platform::Type targetType, bool destroy);

    // The first object of the type itself, else of its first registered strict subclass; null when none.
    Ptr GetLogic(platform::Type t) const;
    template <class T>
    std::shared_ptr<T> GetLogic() const {
        return std::dynamic_pointer_cast<T>(GetLogic(&T::StaticType()));
    }

    const std::vector<platform::Type>& logicTypeList() const { return _logicTypeList; }
    const std::unordered_map<platform::Type, std::vector<Ptr>>& type2LogicListDict() const {
        return _type2LogicListDict;
    }
    const std::vector<Ptr>& allLogicList() const { return _allLogicList; }

protected:
    std::vector<platform::Type> _logicTypeList;
    std::unordered_map<platform::Type, std::vector<Ptr>> _type2LogicListDict;
    std::vector<Ptr> _allLogicList;
};

}  // namespace qelto
