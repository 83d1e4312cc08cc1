// The gameplay components level templates create by name, and the operations their event lists may call.
//
// Call table ("call": arguments), each acting on the first component of that type on the entry's target:
//   "Level.Pause", "Level.Resume"                        slow motion down to 0.01 and back to 1
//   "InteractiveEntity.PlayAction": des                  enables the entity's action of that description
//   "DamageEntity.EditDamage": n                         a scripted hit (no pre-damage message)
//   "LifeEntity.EditSetKiller": path                     credits the next scripted kill to that entity
//   "LifeEntity.EditPlayTweenSurvival": id               plays the entity's tweens of that id while alive
//   "LifeEntity.EditPlayTweenPathSurvival"               plays its path tween while alive
//   "MissilesEntity.Shoot": path                         flies at that object
//   "MissilesEntity.CancelShoot"
//   "KillTargetCondition.AddTarget": path                one more target (the entity at that path)
//   "RoleEntity.EditUpdateFaceTo"                        faces the way the role moved since the last call
//   "RoleEntity.EditChangeSkin": skin row key            changes into that row's skin (as a prop would)
//   "AbsAction.End"                                      ends the action now
// A path argument is a "/" path from the template root, as targets are.
#include "game/gameplay/Actions.h"
#include "game/gameplay/Conditions.h"
#include "game/gameplay/Entities.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/GameShootStage.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/Role.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UIEvent.h"

namespace archery {

QREGISTER(Level);
QREGISTER(InteractiveEntity);
QREGISTER(DamageEntity);
QREGISTER(LifeEntity);
QREGISTER(WidgetEntity);
QREGISTER(AttackWidgetEntity);
QREGISTER(MissilesEntity);
QREGISTER(RoleEntity);
QREGISTER(RoleSkin);
QREGISTER(DelayAction);
QREGISTER(PlayAction);
QREGISTER(FreedomAction);
QREGISTER(KillTargetCondition);
QREGISTER(AKillBCondition);
QREGISTER(DefendTargetCondition);

namespace {

using platform::CallArgs;
using platform::GameObject;
using platform::Json;
using platform::PersistentOperations;

template <class C, class F>
bool On(const char* call, int arity, F f) {
    return PersistentOperations::Register(
        call, arity, [call, f](GameObject& target, const CallArgs& args, std::string& error) {
            C* c = target.GetComponent<C>();
            if (!c) {
                error = std::string("no ") + C::StaticType().Name() + " on " + target.Path() + " for " + call;
                return false;
            }
            return f(*c, args, error);
        });
}

bool WantInt(const Json& j, int& out, std::string& error) {
    if (!j.is_number_integer()) {
        error = "expected a whole number";
        return false;
    }
    out = j.get<int>();
    return true;
}

bool WantText(const Json& j, std::string& out, std::string& error) {
    if (!j.is_string()) {
        error = "expected a text";
        return false;
    }
    out = j.get<std::string>();
    return true;
}

// The object at a path argument; null (with the reason) when there is none.
GameObject* WantObject(const CallArgs& args, std::string& error) {
    std::string path;
    if (!WantText(args[0], path, error)) return nullptr;
    GameObject* go = args.Resolve(path);
    if (!go) error = "no object at \"" + path + "\"";
    return go;
}

template <class T>
T* WantComponent(const CallArgs& args, std::string& error) {
    GameObject* go = WantObject(args, error);
    if (!go) return nullptr;
    T* c = go->GetComponent<T>();
    if (!c) error = std::string("no ") + T::StaticType().Name() + " on " + go->Path();
    return c;
}

[[maybe_unused]] const bool registered = [] {
    // Entering the game makes the shooting controller over the running game's stage.
    GameScene::ShootControllerMaker() = &GameShootStage::MakeController;
    On<Level>("Level.Pause", 0, [](Level& l, const CallArgs&, std::string&) {
        l.Pause();
        return true;
    });
    On<Level>("Level.Resume", 0, [](Level& l, const CallArgs&, std::string&) {
        l.Resume();
        return true;
    });
    On<InteractiveEntity>("InteractiveEntity.PlayAction", 1,
                          [](InteractiveEntity& e, const CallArgs& a, std::string& error) {
                              std::string des;
                              if (!WantText(a[0], des, error)) return false;
                              e.PlayAction(des);
                              return true;
                          });
    On<DamageEntity>("DamageEntity.EditDamage", 1,
                     [](DamageEntity& e, const CallArgs& a, std::string& error) {
                         int n;
                         if (!WantInt(a[0], n, error)) return false;
                         e.EditDamage(n);
                         return true;
                     });
    On<LifeEntity>("LifeEntity.EditSetKiller", 1, [](LifeEntity& e, const CallArgs& a, std::string& error) {
        auto* killer = WantComponent<InteractiveEntity>(a, error);
        if (!killer) return false;
        e.EditSetKiller(killer);
        return true;
    });
    On<LifeEntity>("LifeEntity.EditPlayTweenSurvival", 1,
                   [](LifeEntity& e, const CallArgs& a, std::string& error) {
                       std::string id;
                       if (!WantText(a[0], id, error)) return false;
                       e.EditPlayTweenSurvival(id);
                       return true;
                   });
    On<LifeEntity>("LifeEntity.EditPlayTweenPathSurvival", 0,
                   [](LifeEntity& e, const CallArgs&, std::string&) {
                       e.EditPlayTweenPathSurvival();
                       return true;
                   });
    On<MissilesEntity>("MissilesEntity.Shoot", 1,
                       [](MissilesEntity& m, const CallArgs& a, std::string& error) {
                           // A missing target still reaches the missile, which then stays down.
                           GameObject* go = WantObject(a, error);
                           m.Shoot(go ? go->transform() : nullptr);
                           return go != nullptr;
                       });
    On<MissilesEntity>("MissilesEntity.CancelShoot", 0, [](MissilesEntity& m, const CallArgs&, std::string&) {
        m.CancelShoot();
        return true;
    });
    On<RoleEntity>("RoleEntity.EditUpdateFaceTo", 0, [](RoleEntity& r, const CallArgs&, std::string&) {
        r.EditUpdateFaceTo();
        return true;
    });
    On<RoleEntity>("RoleEntity.EditChangeSkin", 1, [](RoleEntity& r, const CallArgs& a, std::string& error) {
        int key;
        if (!WantInt(a[0], key, error)) return false;
        r.EditChangeSkinRow(key);
        return true;
    });
    On<AbsAction>("AbsAction.End", 0, [](AbsAction& a, const CallArgs&, std::string&) {
        a.End();
        return true;
    });
    On<KillTargetCondition>("KillTargetCondition.AddTarget", 1,
                            [](KillTargetCondition& c, const CallArgs& a, std::string& error) {
                                auto* target = WantComponent<LifeEntity>(a, error);
                                if (!target) return false;
                                c.AddTarget(target);
                                return true;
                            });
    return true;
}();

}  // namespace
}  // namespace archery
