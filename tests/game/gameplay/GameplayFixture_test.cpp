// The shared fixture of the gameplay tests (a *_test.cpp so the suite picks it up).
#include "tests/game/gameplay/GameplayFixture.h"

#include "platform/core/Messages.h"
#include "platform/core/Time.h"
#include "platform/io/Fields.h"

namespace gameplay_test {

QREGISTER(StandInRole);
// Each line routes one message to a recorder method, which writes its own short label into the
// trace: kMsgEntityDamage, for example, shows up as "msg:Damage".
QMESSAGE(MessageRecorder, archery::kMsgEntityPreDamage, &MessageRecorder::PreDamage);
QMESSAGE(MessageRecorder, archery::kMsgEntityDamage, &MessageRecorder::Damaged);
QMESSAGE(MessageRecorder, archery::kMsgEntityPreDie, &MessageRecorder::PreDie);
QMESSAGE(MessageRecorder, archery::kMsgEntityDie, &MessageRecorder::Die);
QMESSAGE(MessageRecorder, archery::kMsgLevelChange, &MessageRecorder::LevelChange);

void GameplayFixture::SetUp() {
    EngineFixture::SetUp();
    // The time scale is global, so a value left by an earlier test would change how fast this one
    // runs.
    platform::Time::SetTimeScale(1);
}

void GameplayFixture::TearDown() {
    // The level is released while the engine is still up.
    root.reset();
    EngineFixture::TearDown();
}

archery::Level& GameplayFixture::MakeLevel(const platform::TypeInfo* condition) {
    root = platform::GameObject::Create("Level");
    level = root->AddComponent<archery::Level>().get();
    // The condition's type is known only at run time, so its factory makes it and the cast turns
    // the result into a component.
    if (condition)
        root->AttachComponent(std::dynamic_pointer_cast<platform::Component>(condition->GetFactory()()));
    root->AddComponent<MessageRecorder>()->trace = &trace;
    return *level;
}

void GameplayFixture::SetHp(archery::LifeEntity& e, int hp) {
    // Both values are equal, so the entity starts unhurt.
    platform::Json j = {{"_initHp", hp}, {"_currentHp", hp}};
    platform::ReadFields(e, j);
}

void GameplayFixture::Watch(archery::DamageEntity& e) {
    std::string name = e.gameObject()->Name();
    e.onPreDamage.AddListener(
        [this, name](archery::DamageEntity*) { trace.push_back("evt:onPreDamage " + name); });
    e.onDamage.AddListener([this, name](archery::DamageEntity*) { trace.push_back("evt:onDamage " + name); });
    // Death events exist only on a LifeEntity; other entities get just the two damage listeners.
    if (auto* life = dynamic_cast<archery::LifeEntity*>(&e)) {
        life->onPreDie.AddListener(
            [this, name](archery::LifeEntity*) { trace.push_back("evt:onPreDie " + name); });
        life->onDie.AddListener([this, name](archery::LifeEntity*) { trace.push_back("evt:onDie " + name); });
    }
}

void GameplayFixture::ReadAsTemplate(platform::Component& c, const platform::Json& fields) {
    platform::ReferenceSink sink;
    // Reading only collects references here; they are resolved afterwards, once the sink, a local,
    // is no longer current.
    platform::ReferenceSink::Current() = &sink;
    std::string error;
    EXPECT_TRUE(platform::ReadFields(c, fields, &error)) << error;
    platform::ReferenceSink::Current() = nullptr;
    for (auto& p : sink.pending) EXPECT_TRUE(p.field.resolve(p.field.ptr, root.get(), p.path)) << p.path;
}

archery::LevelRow GameplayFixture::Row(int recommendDamage, int countdownTime) {
    auto row = std::make_shared<archery::LevelRowData>();
    row->key = 1;
    row->recommendDamage = recommendDamage;
    row->countdownTime = countdownTime;
    return row;
}

}  // namespace gameplay_test
