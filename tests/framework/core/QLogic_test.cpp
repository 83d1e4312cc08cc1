/*
 * Checks how QLogic objects drive and destroy their children, and how QModule adds a registry by
 * type on top of that drive list. Probe objects write each call they receive into one shared
 * trace, and the tests compare that trace with the expected order. Hooks on the probes change the
 * lists in the middle of a pass or a teardown, which is where the order and the single-destroy
 * rule are hardest to keep. A captured log shows the warnings and errors, and the module tests
 * reuse the same probes and trace.
 */
#include "framework/core/QLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/core/QModule.h"
#include "platform/core/Log.h"

namespace qlogictest {

using qelto::QLogic;

// Writes "<name>.<pass>" for every pass it receives, runs an optional action, then drives its own children.
class Probe : public qelto::QLogic {
    QTYPE(Probe, qelto::QLogic)
public:
    Probe(std::string name, std::vector<std::string>* trace) : name_(std::move(name)), trace_(trace) {}
    // Hooks run inside the probe's own call, so a child's hook acts while its parent is still
    // walking the drive list. That is how the tests change a list during a pass.
    std::function<void()> onUpdate, onDestroy;

    // The probe notes itself before handing on to its children, so the trace reads parent first:
    // root.U, then a.U, b.U, c.U.
    void DoUpdate() override {
        Note("U");
        if (onUpdate) onUpdate();
        QLogic::DoUpdate();
    }
    void DoFixedUpdate() override {
        Note("F");
        QLogic::DoFixedUpdate();
    }
    void DoLateUpdate() override {
        Note("L");
        QLogic::DoLateUpdate();
    }
    void DoGui() override {
        Note("G");
        QLogic::DoGui();
    }
    // Pause and quit are noted without calling the base class, so the trace shows just the objects
    // that were called directly or by a parent.
    void DoApplicationPause(bool) override { Note("P"); }
    void DoApplicationQuit() override { Note("Q"); }
    void DoDestroy() override {
        // The entry is written for the first destroy alone, while the base call below still runs
        // each time. A repeated destroy therefore leaves no trace entry but does reach the base
        // class, which logs the error.
        if (!isDestroyed()) Note("D");
        // The hook runs before the base class does its teardown, so the object's children are
        // still in place at this point.
        if (onDestroy) onDestroy();
        QLogic::DoDestroy();
    }
    const std::string& name() const { return name_; }

private:
    void Note(const char* pass) {
        // A probe built with a null trace works normally and records nothing.
        if (trace_) trace_->push_back(name_ + "." + pass);
    }
    std::string name_;
    std::vector<std::string>* trace_;
};

// Gives the lookups a chain to follow: DerivedLogic is a BaseLogic, which is a Probe. OtherLogic
// hangs directly below Probe, so it shares an ancestor with the two but is neither's parent or
// child.
class BaseLogic : public Probe {
    QTYPE(BaseLogic, Probe)
public:
    using Probe::Probe;
};
class DerivedLogic : public BaseLogic {
    QTYPE(DerivedLogic, BaseLogic)
public:
    using BaseLogic::BaseLogic;
};
class OtherLogic : public Probe {
    QTYPE(OtherLogic, Probe)
public:
    using Probe::Probe;
};

}  // namespace qlogictest

namespace qelto {
namespace {

using qlogictest::BaseLogic;
using qlogictest::DerivedLogic;
using qlogictest::OtherLogic;
using qlogictest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::AddSink(log);
        // The switch is global to the process, so it is reset on both sides of a test; one module
        // test turns it on.
        Q::logEnable = false;
    }
    void TearDown() override {
        platform::Log::RemoveSink(log);
        Q::logEnable = false;
    }
    template <class T = Probe>
    std::shared_ptr<T> Make(const std::string& name) {
        return std::make_shared<T>(name, &trace);
    }
    // A parent driving children a, b, c.
    void MakeFamily() {
        root = Make("root");
        a = Make("a");
        b = Make("b");
        c = Make("c");
        // The assertion leaves this helper alone, not the calling test. Calling the helper again
        // builds a new family in place of the old one, which lets a loop start each case with
        // fresh objects.
        for (auto& child : {a, b, c}) ASSERT_TRUE(root->AddToDirveList(child));
    }
    // The trace of one pass, without the root's own entry.
    std::vector<std::string> Pass(void (QLogic::*pass)()) {
        // Earlier entries are dropped first, so the root's own entry is at the front and can be
        // cut off. Entries root.U, a.U, b.U, c.U come back as a.U, b.U, c.U. The pass must be one
        // that the root notes: with an empty trace, begin() + 1 would be out of range.
        trace.clear();
        ((*root).*pass)();
        std::vector<std::string> out(trace.begin() + 1, trace.end());
        return out;
    }
    std::vector<std::string> Update() { return Pass(&QLogic::DoUpdate); }

    std::shared_ptr<platform::CaptureLogSink> log = std::make_shared<platform::CaptureLogSink>();
    // The probes keep a raw pointer to this list. It is declared before them, so it is destroyed
    // after them and the pointer stays good while the fixture's members go.
    std::vector<std::string> trace;
    std::shared_ptr<Probe> root, a, b, c;
};

TEST_F(LogicTest, TypesHaveQualifiedNames) {
    EXPECT_EQ(QLogic::StaticType().FullName(), "qelto::QLogic");
    EXPECT_EQ(QModule::StaticType().FullName(), "qelto::QModule");
    EXPECT_EQ(QModule::StaticType().Name(), "QModule");
    EXPECT_TRUE(QModule::StaticType().IsSubclassOf(QLogic::StaticType()));
    // The subclass test is strict: a type does not count as its own subclass. Lookup and
    // replacement by base type depend on this.
    EXPECT_FALSE(QModule::StaticType().IsSubclassOf(QModule::StaticType()));
    EXPECT_EQ(DerivedLogic::StaticType().FullName(), "qlogictest::DerivedLogic");
    std::shared_ptr<QLogic> l = Make<DerivedLogic>("d");
    // Types are compared by address, so a type must have a single descriptor object. The pointer
    // is to the base class, yet Type() gives the most derived type.
    EXPECT_EQ(&l->Type(), &DerivedLogic::StaticType());
}

TEST_F(LogicTest, PassesDriveChildrenInAdditionOrder) {
    MakeFamily();
    struct Case {
        void (QLogic::*pass)();
        const char* letter;
    } cases[] = {{&QLogic::DoUpdate, "U"},
                 {&QLogic::DoFixedUpdate, "F"},
                 {&QLogic::DoLateUpdate, "L"},
                 {&QLogic::DoGui, "G"}};
    for (auto& k : cases) {
        std::string l = k.letter;
        EXPECT_THAT(Pass(k.pass), ElementsAre("a." + l, "b." + l, "c." + l)) << l;
    }
    // Pause and quit are not handed on.
    trace.clear();
    root->DoApplicationPause(true);
    root->DoApplicationQuit();
    // The probe has no override for start, so this call would show in the trace only if it led to
    // one of the noted calls.
    root->DoStart();
    EXPECT_THAT(trace, ElementsAre("root.P", "root.Q"));
}

TEST_F(LogicTest, GrandchildrenAreDrivenThroughTheirParent) {
    MakeFamily();
    auto g = Make("g");
    b->AddToDirveList(g);
    // The walk is depth first: g comes straight after its parent b and before b's sibling c,
    // although it was added last.
    EXPECT_THAT(Update(), ElementsAre("a.U", "b.U", "g.U", "c.U"));
}

TEST_F(LogicTest, AddingIsRefusedForPresentOrDestroyedChildren) {
    MakeFamily();
    EXPECT_FALSE(root->AddToDirveList(a));
    EXPECT_FALSE(root->AddToDirveList(nullptr));
    auto gone = Make("gone");
    // Destroying an object that has no owner yet is allowed, but it can't be put under a parent
    // afterwards.
    gone->DoDestroy();
    EXPECT_FALSE(root->AddToDirveList(gone));
    EXPECT_EQ(root->dirveList().size(), 3u);
}

TEST_F(LogicTest, ChildRemovingItselfIsNotVisitedAgainButLaterSiblingsAre) {
    MakeFamily();
    // b leaves the list while the walk stands on it. A plain walk by index would then find c moved
    // into b's place and step over it.
    b->onUpdate = [&] { root->RemoveFromDirveList(b); };
    EXPECT_THAT(Update(), ElementsAre("a.U", "b.U", "c.U"));
    EXPECT_THAT(root->dirveList(), ElementsAre(a, c));
    EXPECT_THAT(Update(), ElementsAre("a.U", "c.U"));
    // Removal without the destroy flag just ends the driving; the object itself stays alive and
    // usable.
    EXPECT_FALSE(b->isDestroyed());
}

TEST_F(LogicTest, SiblingRemovedDuringAPassIsSkippedEvenIfAddedBack) {
    MakeFamily();
    // Removing and re-adding makes c a newcomer, which has to wait for the next pass. It is back
    // at the end of the list, so the late update below again shows a, b, c.
    a->onUpdate = [&] {
        root->RemoveFromDirveList(c);
        root->AddToDirveList(c);
    };
    EXPECT_THAT(Update(), ElementsAre("a.U", "b.U"));
    a->onUpdate = nullptr;
    EXPECT_THAT(Pass(&QLogic::DoLateUpdate), ElementsAre("a.L", "b.L", "c.L"));
    // Removal with destroy, of the sibling after the one running.
    a->onUpdate = [&] { root->RemoveFromDirveList(b, true); };
    // b.D stands where b.U would have been, since a's hook destroys b before the walk gets to it;
    // c is still reached.
    EXPECT_THAT(Update(), ElementsAre("a.U", "b.D", "c.U"));
    EXPECT_TRUE(b->isDestroyed());
}

TEST_F(LogicTest, ChildAddedDuringAPassStartsWithTheNextPassOfAnyKind) {
    struct Case {
        void (QLogic::*pass)();
        const char* entry;
    } cases[] = {{&QLogic::DoUpdate, "d.U"},
                 {&QLogic::DoFixedUpdate, "d.F"},
                 {&QLogic::DoLateUpdate, "d.L"},
                 {&QLogic::DoGui, "d.G"}};
    for (auto& k : cases) {
        MakeFamily();
        auto d = Make("d");
        // The child is always added during an update, whichever pass is tested next. This shows
        // that the waiting ends with the next pass of any kind and is not tied to the kind in
        // which the child was added.
        a->onUpdate = [&] { root->AddToDirveList(d); };
        EXPECT_THAT(Update(), ElementsAre("a.U", "b.U", "c.U")) << k.entry;
        a->onUpdate = nullptr;
        auto next = Pass(k.pass);
        // Three old children plus d make four entries. The check also guards the call to back() on
        // the next line.
        ASSERT_EQ(next.size(), 4u) << k.entry;
        EXPECT_EQ(next.back(), k.entry);
    }
}

TEST_F(LogicTest, DestroyedChildIsNeverDrivenAgain) {
    MakeFamily();
    // One full update comes first, so b is destroyed after it has already been driven and not as a
    // child that was still waiting.
    Update();
    b->DoDestroy();
    EXPECT_THAT(Pass(&QLogic::DoFixedUpdate), ElementsAre("a.F", "c.F"));
    EXPECT_THAT(Pass(&QLogic::DoGui), ElementsAre("a.G", "c.G"));
    EXPECT_THAT(Update(), ElementsAre("a.U", "c.U"));
    EXPECT_THAT(Pass(&QLogic::DoLateUpdate), ElementsAre("a.L", "c.L"));
    EXPECT_THAT(Update(), ElementsAre("a.U", "c.U"));
    // It stays in the drive list until an owner takes it off.
    EXPECT_THAT(root->dirveList(), ElementsAre(a, b, c));
    EXPECT_TRUE(root->RemoveFromDirveList(b));
    EXPECT_THAT(root->dirveList(), ElementsAre(a, c));
}

TEST_F(LogicTest, ChildDestroyedBySiblingDuringAPassIsSkipped) {
    MakeFamily();
    a->onUpdate = [&] { c->DoDestroy(); };
    // c.D comes before b.U because it is written from inside a's hook. c is still in the list at
    // that moment, so the walk has to look at its destroyed state and not just at its membership.
    EXPECT_THAT(Update(), ElementsAre("a.U", "c.D", "b.U"));
}

TEST_F(LogicTest, ExceptFormRemovesTheOthersAndWarnsAboutStrangers) {
    MakeFamily();
    auto stranger = Make("stranger");
    trace.clear();
    // With the first flag set, the given list names what to keep: b stays, while a and c are
    // removed and, through the second flag, destroyed. The stranger is not in the drive list, so
    // it earns one warning and is otherwise left alone.
    EXPECT_TRUE(root->RemoveFromDirveList({b, stranger}, true, true));
    EXPECT_EQ(log->Count("不在驱动列表的对象无法移除！"), 1);
    EXPECT_THAT(root->dirveList(), ElementsAre(b));
    EXPECT_THAT(trace, ElementsAre("a.D", "c.D"));
    EXPECT_FALSE(stranger->isDestroyed());
    // Nothing left to remove.
    EXPECT_FALSE(root->RemoveFromDirveList({b}, true, false));
}

TEST_F(LogicTest, PlainFormDestroysEvenObjectsThatWereNeverDriven) {
    MakeFamily();
    auto stranger = Make("stranger");
    // Without the except flag the list names what to remove. The stranger was never driven, yet it
    // is destroyed and the call returns true, so callers must not rely on membership to protect an
    // object here.
    EXPECT_TRUE(root->RemoveFromDirveList({stranger}, false, true));
    EXPECT_TRUE(stranger->isDestroyed());
    EXPECT_FALSE(log->Contains(platform::LogLevel::Warning, ""));
    // An empty list gives false and leaves all three children in place.
    EXPECT_FALSE(root->RemoveFromDirveList(std::vector<QLogic::Ptr>{}, false, true));
    EXPECT_EQ(root->dirveList().size(), 3u);
}

TEST_F(LogicTest, DestroyTakesTheLiveChildrenInOrder) {
    MakeFamily();
    // b is destroyed but still listed when the root goes. The root must pass over it, or b would
    // log the error for a second destroy.
    b->DoDestroy();
    trace.clear();
    root->DoDestroy();
    EXPECT_THAT(trace, ElementsAre("root.D", "a.D", "c.D"));
    EXPECT_TRUE(root->isDestroyed());
    EXPECT_THAT(root->dirveList(), IsEmpty());
    EXPECT_FALSE(log->Contains(platform::LogLevel::Error, ""));
    trace.clear();
    // A destroyed root still writes its own entry, because the probe notes the call before the
    // base class is asked. No child entry follows, as the drive list is now empty.
    root->DoUpdate();
    root->DoGui();
    EXPECT_THAT(trace, ElementsAre("root.U", "root.G"));
}

TEST_F(LogicTest, DestroyingTwiceIsAnErrorWithNoOtherEffect) {
    MakeFamily();
    root->DoDestroy();
    trace.clear();
    // The second call must end at the error: the empty trace shows that no child is destroyed
    // again.
    root->DoDestroy();
    EXPECT_EQ(log->Count("对象已经被释放过了！"), 1);
    EXPECT_TRUE(log->Contains(platform::LogLevel::Error, "对象已经被释放过了！"));
    EXPECT_THAT(trace, IsEmpty());
}

TEST_F(LogicTest, DestroyWalkSurvivesChildrenLeavingTheList) {
    // b takes itself off the list as it goes, c takes its sibling d: every child is still destroyed once.
    MakeFamily();
    auto d = Make("d");
    auto e = Make("e");
    root->AddToDirveList(d);
    root->AddToDirveList(e);
    b->onDestroy = [&] { root->RemoveFromDirveList(b); };
    // c destroys d while the root's own walk has yet to reach it. The walk must then skip d;
    // otherwise d's second destroy would log an error.
    c->onDestroy = [&] { root->RemoveFromDirveList(d, true); };
    e->onDestroy = [&] {
        // The list is copied before it is passed on, so the call does not read its argument from
        // the same list it is emptying.
        root->RemoveFromDirveList(std::vector<QLogic::Ptr>(root->dirveList()), false, false);
    };
    trace.clear();
    root->DoDestroy();
    EXPECT_THAT(trace, ElementsAre("root.D", "a.D", "b.D", "c.D", "d.D", "e.D"));
    EXPECT_FALSE(log->Contains(platform::LogLevel::Error, ""));
    EXPECT_THAT(root->dirveList(), IsEmpty());
}

TEST_F(LogicTest, ChildMayDestroyItsOwnerDuringAPass) {
    MakeFamily();
    a->onUpdate = [&] { root->DoDestroy(); };
    std::weak_ptr<QLogic> weakA = a;
    a.reset();  // the drive list was its only owner
    // a was held by the drive list alone, and destroying the root empties that list while a's
    // update is still running. The pass therefore has to hold a itself until the update returns. b
    // and c are destroyed and so get no update.
    EXPECT_THAT(Update(), ElementsAre("a.U", "root.D", "a.D", "b.D", "c.D"));
    EXPECT_TRUE(root->isDestroyed());
    // The hold on a ends with the pass: nothing may keep the object alive afterwards.
    EXPECT_TRUE(weakA.expired());
}

// ---- modules

class ModuleTest : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        module = std::make_shared<QModule>();
    }
    std::vector<std::string> Names(const std::vector<QLogic::Ptr>& list) {
        std::vector<std::string> out;
        // The cast is unchecked, so the lists given to this helper must contain nothing but
        // probes.
        for (auto& l : list) out.push_back(std::static_pointer_cast<Probe>(l)->name());
        return out;
    }
    std::vector<std::string> TypeNames() {
        std::vector<std::string> out;
        for (auto t : module->logicTypeList()) out.push_back(t->Name());
        return out;
    }
    std::shared_ptr<QModule> module;
};

TEST_F(ModuleTest, RegistrationRefusesNullAndRepeats) {
    auto one = Make<BaseLogic>("one");
    EXPECT_FALSE(module->AddLogic(nullptr));
    EXPECT_TRUE(module->AddLogic(one));
    EXPECT_FALSE(module->AddLogic(one));
    // The replace flag does not get round the check for repeats: the same object is refused either
    // way, and the lists stay at one entry.
    EXPECT_FALSE(module->AddLogic(one, true));
    EXPECT_THAT(Names(module->allLogicList()), ElementsAre("one"));
    EXPECT_THAT(TypeNames(), ElementsAre("BaseLogic"));
    // Registering does not drive.
    EXPECT_THAT(module->dirveList(), IsEmpty());
}

TEST_F(ModuleTest, LookupByTypeAndSubclass) {
    auto other = Make<OtherLogic>("other");
    auto derived1 = Make<DerivedLogic>("derived1");
    auto derived2 = Make<DerivedLogic>("derived2");
    module->AddLogic(other);
    module->AddLogic(derived1);
    module->AddLogic(derived2);
    // Of two objects with the requested type, the one registered first is returned.
    EXPECT_EQ(module->GetLogic(&DerivedLogic::StaticType()), derived1);
    // Not registered itself: the first object of the earliest registered strict subclass.
    EXPECT_EQ(module->GetLogic(&BaseLogic::StaticType()), derived1);
    // Probe itself has no object here, and both other types descend from it. OtherLogic was
    // registered first, so its object wins.
    EXPECT_EQ(module->GetLogic(&Probe::StaticType()), other);
    EXPECT_EQ(module->GetLogic(&QModule::StaticType()), nullptr);
    EXPECT_EQ(module->GetLogic(nullptr), nullptr);
    EXPECT_EQ(module->GetLogic<BaseLogic>(), derived1);
    EXPECT_EQ(module->GetLogic<OtherLogic>(), other);
    EXPECT_EQ(module->GetLogic<QModule>(), nullptr);
    // The type itself wins over an earlier subclass.
    auto base = Make<BaseLogic>("base");
    module->AddLogic(base);
    // base was registered last, but an exact match is looked for before subclasses, so derived1 no
    // longer answers for BaseLogic.
    EXPECT_EQ(module->GetLogic<BaseLogic>(), base);
}

TEST_F(ModuleTest, ReplacementBySubclassDestroysTheParentTypesObjects) {
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging on" : "logging off");
        module = std::make_shared<QModule>();
        log->Clear();
        Q::logEnable = logging;
        auto other = Make<OtherLogic>("other");
        auto base1 = Make<BaseLogic>("base1");
        auto base2 = Make<BaseLogic>("base2");
        // other sits between the two base objects, so the removal has to pick out separate entries
        // and keep what lies between them. Each object is also driven, to show that replacement
        // clears the drive list too.
        for (auto& l : std::vector<QLogic::Ptr>{base1, other, base2}) {
            module->AddLogic(l);
            module->AddToDirveList(l);
        }
        auto derived = Make<DerivedLogic>("derived");
        trace.clear();
        EXPECT_TRUE(module->AddLogic(derived, true));
        EXPECT_THAT(trace, ElementsAre("base1.D", "base2.D"));
        EXPECT_THAT(module->dirveList(), ElementsAre(other));
        // The new type goes to the end of the type list and does not take over the position of the
        // type it replaced.
        EXPECT_THAT(TypeNames(), ElementsAre("OtherLogic", "DerivedLogic"));
        EXPECT_THAT(Names(module->allLogicList()), ElementsAre("other", "derived"));
        const std::string line = "qlogictest::BaseLogic 被 qlogictest::DerivedLogic 替换!";
        // The message is written once per replaced type, not once per object: two objects go, but
        // one line is logged. The replacement itself is the same with logging off.
        EXPECT_EQ(log->Count(line), logging ? 1 : 0);
        if (logging) {
            EXPECT_TRUE(log->Contains(platform::LogLevel::Info, line));
        }
    }
}

TEST_F(ModuleTest, WithoutReplacementBothTypesStay) {
    auto base = Make<BaseLogic>("base");
    auto derived = Make<DerivedLogic>("derived");
    module->AddLogic(base);
    module->AddLogic(derived);
    EXPECT_THAT(TypeNames(), ElementsAre("BaseLogic", "DerivedLogic"));
    EXPECT_FALSE(base->isDestroyed());
    // Replacing looks only for registered base types, never for subclasses of the new type.
    auto another = Make<BaseLogic>("another");
    // A second object of an already registered type joins the first even with the replace flag,
    // since a type is not its own base.
    EXPECT_TRUE(module->AddLogic(another, true));
    EXPECT_FALSE(derived->isDestroyed());
    EXPECT_THAT(Names(module->allLogicList()), ElementsAre("base", "derived", "another"));
}

TEST_F(ModuleTest, RemovingATypeTakesAllItsObjects) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "keep");
        module = std::make_shared<QModule>();
        auto x = Make<BaseLogic>("x"), y = Make<BaseLogic>("y"), z = Make<BaseLogic>("z");
        auto sub = Make<DerivedLogic>("sub");
        auto other = Make<OtherLogic>("other");
        // The objects are registered in mixed order, so x, y and z are not neighbours. sub is of a
        // subclass and must stay when BaseLogic is removed.
        for (auto& l : std::vector<QLogic::Ptr>{x, other, y, sub, z}) {
            module->AddLogic(l);
            module->AddToDirveList(l);
        }
        trace.clear();
        module->RemoveOneLogic(&BaseLogic::StaticType(), destroy);
        if (destroy)
            EXPECT_THAT(trace, ElementsAre("x.D", "y.D", "z.D"));
        else
            EXPECT_THAT(trace, IsEmpty());
        EXPECT_THAT(Names(module->allLogicList()), ElementsAre("other", "sub"));
        EXPECT_THAT(TypeNames(), ElementsAre("OtherLogic", "DerivedLogic"));
        // The key itself has to go. An empty list left behind would make the type look registered
        // to anyone who checks the dictionary.
        EXPECT_EQ(module->type2LogicListDict().count(&BaseLogic::StaticType()), 0u);
        EXPECT_THAT(Names(module->dirveList()), ElementsAre("other", "sub"));
        EXPECT_FALSE(sub->isDestroyed());
        // Unknown and null types: nothing happens.
        module->RemoveOneLogic(&BaseLogic::StaticType(), true);
        // The cast picks the overload that takes a type; a bare nullptr could also mean the one
        // that takes an object.
        module->RemoveOneLogic(static_cast<platform::Type>(nullptr), true);
        EXPECT_EQ(module->allLogicList().size(), 2u);
    }
}

TEST_F(ModuleTest, RemovingATypeSurvivesAnObjectThatRemovesTheTypeAgain) {
    auto x = Make<BaseLogic>("x"), y = Make<BaseLogic>("y"), z = Make<BaseLogic>("z");
    for (auto& l : {x, y, z}) module->AddLogic(l);
    // x's teardown asks for the rest of its kind to go too, and registers a newcomer.
    auto newcomer = Make<OtherLogic>("newcomer");
    // The hook runs inside the outer removal and starts the same removal again. The outer call
    // must cope with y and z being gone when it continues, and must not touch the newcomer, whose
    // type was added meanwhile.
    x->onDestroy = [&] {
        module->RemoveOneLogic(&BaseLogic::StaticType(), true);
        module->AddLogic(newcomer);
    };
    module->RemoveOneLogic(&BaseLogic::StaticType(), true);
    EXPECT_TRUE(x->isDestroyed() && y->isDestroyed() && z->isDestroyed());
    EXPECT_THAT(Names(module->allLogicList()), ElementsAre("newcomer"));
    EXPECT_THAT(TypeNames(), ElementsAre("OtherLogic"));
    // A second destroy of x, y or z would show up here as a logged error.
    EXPECT_FALSE(log->Contains(platform::LogLevel::Error, ""));
}

TEST_F(ModuleTest, RemovingOneObject) {
    auto x = Make<BaseLogic>("x"), y = Make<BaseLogic>("y");
    module->AddLogic(x);
    module->AddLogic(y);
    module->AddToDirveList(x);
    // Removing a registered object takes it off the drive list as well, even when it is kept
    // alive. Its type stays listed while y still belongs to it.
    module->RemoveOneLogic(x, false);
    EXPECT_THAT(Names(module->allLogicList()), ElementsAre("y"));
    EXPECT_THAT(TypeNames(), ElementsAre("BaseLogic"));
    EXPECT_THAT(module->dirveList(), IsEmpty());
    EXPECT_FALSE(x->isDestroyed());
    // The destroy flag has no effect on an object the module no longer knows. This differs from
    // the plain list form of RemoveFromDirveList, which destroys strangers too.
    module->RemoveOneLogic(x, true);  // no longer registered: nothing happens
    EXPECT_FALSE(x->isDestroyed());
    module->RemoveOneLogic(QLogic::Ptr{}, true);
    module->RemoveOneLogic(y, true);
    EXPECT_TRUE(y->isDestroyed());
    // y was the last object of its type, so the type leaves both the list and the dictionary.
    EXPECT_THAT(TypeNames(), IsEmpty());
    EXPECT_TRUE(module->type2LogicListDict().empty());
}

TEST_F(ModuleTest, DestroyingAModuleTakesRegisteredObjectsFirstThenTheDriveList) {
    auto r1 = Make<BaseLogic>("r1"), r3 = Make<BaseLogic>("r3");
    auto r2 = Make<OtherLogic>("r2");
    auto driven = Make("driven");
    auto both = Make<DerivedLogic>("both");
    // The drive list is filled first and in another order than the registry, so the trace tells
    // which of the two the teardown follows.
    module->AddToDirveList(driven);
    module->AddToDirveList(r2);
    module->AddToDirveList(both);
    for (auto& l : std::vector<QLogic::Ptr>{r1, r2, both, r3}) module->AddLogic(l);
    trace.clear();
    module->DoDestroy();
    // Registered objects go in registration order, then what is left in the drive list. r2 and
    // both are in the two lists but appear once each, so the second step must not meet them again
    // as live children.
    EXPECT_THAT(trace, ElementsAre("r1.D", "r2.D", "both.D", "r3.D", "driven.D"));
    EXPECT_TRUE(module->isDestroyed());
    EXPECT_THAT(module->allLogicList(), IsEmpty());
    EXPECT_THAT(module->logicTypeList(), IsEmpty());
    EXPECT_THAT(module->dirveList(), IsEmpty());
    EXPECT_FALSE(log->Contains(platform::LogLevel::Error, ""));
    module->DoDestroy();
    EXPECT_EQ(log->Count("对象已经被释放过了！"), 1);
}

TEST_F(ModuleTest, ModuleDrivesOnlyWhatItPutInItsDriveList) {
    auto registered = Make<BaseLogic>("registered");
    auto driven = Make<OtherLogic>("driven");
    module->AddLogic(registered);
    module->AddToDirveList(driven);
    trace.clear();
    module->DoUpdate();
    module->DoFixedUpdate();
    // The registered object receives no pass at all: being driven needs its own call to
    // AddToDirveList.
    EXPECT_THAT(trace, ElementsAre("driven.U", "driven.F"));
}

}  // namespace
}  // namespace qelto
