#pragma once
// A level built in code: a root with Level (and a condition when asked), entities under it, and a
// recorder on the root that notes every entity message and event in the order they happen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/data/QSheetData.h"
#include "framework/data/QSheetRegistry.h"
#include "game/gameplay/Conditions.h"
#include "game/gameplay/Entities.h"
#include "game/gameplay/Level.h"
#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace gameplay_test {

// Notes the entity messages that reach the root ("msg:Msg_EntityDie A").
class MessageRecorder : public platform::Component {
    QTYPE(MessageRecorder, platform::Component)
public:
    std::vector<std::string>* trace = nullptr;
    void PreDamage(archery::DamageEntity* e) { Note("msg:PreDamage", e); }
    void Damaged(archery::DamageEntity* e) { Note("msg:Damage", e); }
    void PreDie(archery::LifeEntity* e) { Note("msg:PreDie", e); }
    void Die(archery::LifeEntity* e) { Note("msg:Die", e); }
    void LevelChange(archery::Level* l) {
        if (trace)
            trace->push_back(std::string("msg:LevelChange ") + archery::LevelStateName(l->currentState()));
    }
    bool WantsFrameHooks() const override { return false; }

private:
    void Note(const char* what, platform::Component* e) {
        if (trace) trace->push_back(std::string(what) + " " + e->gameObject()->Name());
    }
};

// A character's side as the level sees it: bone colliders on while asked, or while hurt.
class StandInRole : public archery::LifeEntity, public archery::IRoleSkeleton {
    QTYPE(StandInRole, archery::LifeEntity)
public:
    std::string skeletonName;
    bool on = false;
    bool enableSkeleton() const override { return on; }
    void SetEnableSkeleton(bool value) override { on = value || currentHp() != initHp(); }
    std::string SkeletonObjectName() const override { return skeletonName; }
};

// Skin rows (key, path) as the sheet "Skin", registered until the caller removes it from the registry; null
// (with a failure) when it cannot be.
inline std::shared_ptr<qelto::QSheetData> RegisterSkinRows(
    const std::vector<std::pair<int, std::string>>& rows) {
    platform::Json rowsJson = platform::Json::array();
    for (auto& [key, path] : rows) rowsJson.push_back({{"key", key}, {"path", path}});
    platform::Json asset = {{"type", "archery::SkinSheetData"}, {"name", "Skin"}, {"_rows", rowsJson}};
    std::string error;
    auto sheet = qelto::ReadSheetAsset(platform::DumpJson(asset), &error);
    if (!sheet || !qelto::QSheetRegistry::Register(sheet)) {
        ADD_FAILURE() << "skin rows not registered: " << error;
        return nullptr;
    }
    return sheet;
}

class GameplayFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The level root (with a recorder); `condition` is added after the Level when given.
    archery::Level& MakeLevel(const platform::TypeInfo* condition = nullptr);
    template <class T>
    T& AddEntity(const std::string& name, int hp = 100, platform::GameObject* parent = nullptr) {
        auto go = platform::GameObject::Create(name, parent ? parent : root.get());
        auto e = go->AddComponent<T>();
        SetHp(*e, hp);
        return *e;
    }
    static void SetHp(archery::LifeEntity& e, int hp);
    template <class T>
    T* Condition() const {
        return root->GetComponent<T>();
    }
    // The entity's events noted in the trace ("evt:onDie A").
    void Watch(archery::DamageEntity& e);
    // Reads the fields as a template gives them and resolves their paths against the level root.
    void ReadAsTemplate(platform::Component& c, const platform::Json& fields);
    static archery::LevelRow Row(int recommendDamage, int countdownTime = 0);

    std::shared_ptr<platform::GameObject> root;
    archery::Level* level = nullptr;
    std::vector<std::string> trace;
};

}  // namespace gameplay_test
