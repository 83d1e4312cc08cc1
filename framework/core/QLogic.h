#pragma once
// A node of the logic tree: receives the engine's passes from its owner and hands the frame, fixed-step,
// late-frame and GUI passes on to the children of its drive list, walking a snapshot rebuilt after changes.
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/io/Fields.h"

namespace qelto {

class QLogic : public platform::Object {
    QTYPE(QLogic, platform::Object)
public:
    using Ptr = std::shared_ptr<QLogic>;

    QLogic() = default;

    virtual void DoStart() {}
    virtual void DoUpdate();
    virtual void DoFixedUpdate();
    virtual void DoLateUpdate();
    virtual void DoApplicationPause(bool /*isPause*/) {}
    virtual void DoApplicationQuit() {}
    virtual void DoGui();
    virtual void DoDestroy();

    // Saved fields, for logic objects that are saved whole (the archive module).
    virtual void VisitFields(platform::FieldVisitor&) {}

    bool isDestroyed() const { return destroyed_; }
    const std::vector<Ptr>& dirveList() const { return _dirveList; }

    bool AddToDirveList(const Ptr& logic);
    bool RemoveFromDirveList(const std::vector<Ptr>& logicList, bool except = false, bool destroy = false);
    bool RemoveFromDirveList(const Ptr& logic, bool destroy = false) {
        return RemoveFromDirveList(std::vector<Ptr>{logic}, false, destroy);
    }

    template <class T>
    std::shared_ptr<T> SharedAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

protected:
    bool _updateListDirty = true;
    std::vector<Ptr> _dirveList;
    std::vector<Ptr> _updateDirveList;
    std::vector<Ptr> _removedList;

private:
    int _passDepth = 0;  // > 0 while a pass of this object runs
    enum class Pass { Update, Fixed, Late, Gui };
    template <Pass P>
    void RunPass();
};

}  // namespace qelto
