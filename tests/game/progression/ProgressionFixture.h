#pragma once
// An entry with the game's progression modules registered in the game's order (the save read from the
// preferences store first), over sheets registered for the test; Launch() runs their launch-time
// initialisation in the game's order.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/data/QSheetData.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/services/QAudioModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDailyLoginModule.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MOpenModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MTimeModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/progression/UmbrellaModule.h"
#include "platform/core/GameObject.h"
#include "platform/device/NativeBridge.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/support/GameContent.h"

namespace progression_test {

using namespace archery;

// The game's progression modules in the game's order, the save read from the preferences store first.
template <class Add>
void AddProgressionModules(Add&& add) {
    add(qelto::QArchiveModule::ReadFromPrefs<MArchive>());
    add(std::make_shared<MWeaponModule>());
    add(std::make_shared<MLevelModule>());
    add(std::make_shared<MItemModule>());
    add(std::make_shared<MstandbyTaskModule>());
    add(std::make_shared<MTimeModule>());
    add(std::make_shared<MOpenModule>());
    add(std::make_shared<RangersSDKModule>());
    add(std::make_shared<MOnlineGiftModule>());
    add(std::make_shared<UmbrellaModule>());
    add(std::make_shared<MDailyLoginModule>());
    add(std::make_shared<MStatisticsModule>());
}

// Their launch-time initialisation, in the game's order.
inline void LaunchProgressionModules() {
    qelto::Q::Module<RangersSDKModule>()->Init();
    qelto::Q::Module<MWeaponModule>()->Init();
    qelto::Q::Module<MLevelModule>()->Init();
    qelto::Q::Module<MItemModule>()->Init();
    qelto::Q::Module<MstandbyTaskModule>()->Init();
    qelto::Q::Module<MOnlineGiftModule>()->Init();
    qelto::Q::Module<UmbrellaModule>()->Init();
    qelto::Q::Module<MDailyLoginModule>()->Init();
    qelto::Q::Module<MOpenModule>()->InitAndAdjustOpenDatas();
    qelto::Q::ArchiveModule<MArchive>()->DoWhenPlayerLoginGame();
}

class ProgressEntry : public qelto::QEntry {
    QTYPE(ProgressEntry, qelto::QEntry)
public:
    void AddAllModules() override {
        AddModule(std::make_shared<qelto::QAudioModule>());
        AddProgressionModules([this](auto module) { AddModule(module); });
    }
};

// A sheet of class S named `name` holding `rows` (row objects as in a sheet asset).
template <class S>
std::shared_ptr<S> MakeSheet(const std::string& name, platform::Json rows) {
    platform::Json asset = {{"type", S::StaticType().FullName()}, {"name", name}, {"_rows", std::move(rows)}};
    std::string error;
    auto sheet = std::dynamic_pointer_cast<S>(qelto::ReadSheetAsset(platform::DumpJson(asset), &error));
    EXPECT_TRUE(sheet) << error;
    return sheet;
}
template <class S>
std::shared_ptr<S> RegisterSheet(const std::string& name, platform::Json rows) {
    auto sheet = MakeSheet<S>(name, std::move(rows));
    if (sheet) {
        EXPECT_TRUE(qelto::QSheetRegistry::Register(sheet, name));
    }
    return sheet;
}

class ProgressionFixture : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        WriteConfig("UPDATE_MODE=off\nSHOW_LOG=false");
        qelto::QSheetRegistry::Clear();
        bridge_ = platform::RecordingNativeBridge::Install(engine());
    }
    void TearDown() override {
        StopEntry();
        qelto::QSheetRegistry::Clear();
        CoreFixture::TearDown();
    }

    // The game's own sheets.
    void UseContentSheets() {
        std::string problems;
        testing_support::RegisterContentSheets(std::string(ARCHERY_SOURCE_DIR) + "/content/sheets", problems);
        ASSERT_EQ(problems, "");
    }

    // Creates the entry (ProgressEntry or one that adds to it); its first frame registers and initialises
    // the modules.
    template <class Entry = ProgressEntry>
    void StartEntry() {
        entryObject_ = platform::GameObject::Create("entry");
        entryObject_->AddComponent<Entry>();
        Frames(1);
        TakeModules();
    }
    // The running entry's modules into the fixture's fields.
    void TakeModules() {
        // The entry hides information lines when SHOW_LOG is off; the tests read them.
        platform::Log::SetFilter(platform::LogLevel::Info);
        save_ = qelto::Q::ArchiveModule<MArchive>();
        ASSERT_TRUE(save_);
        weapons_ = qelto::Q::Module<MWeaponModule>();
        levels_ = qelto::Q::Module<MLevelModule>();
        items_ = qelto::Q::Module<MItemModule>();
        tasks_ = qelto::Q::Module<MstandbyTaskModule>();
        time_ = qelto::Q::Module<MTimeModule>();
        open_ = qelto::Q::Module<MOpenModule>();
        rangers_ = qelto::Q::Module<RangersSDKModule>();
        online_ = qelto::Q::Module<MOnlineGiftModule>();
        umbrella_ = qelto::Q::Module<UmbrellaModule>();
        daily_ = qelto::Q::Module<MDailyLoginModule>();
        stats_ = qelto::Q::Module<MStatisticsModule>();
        ASSERT_TRUE(weapons_ && levels_ && items_ && tasks_ && time_ && open_ && rangers_ && online_ &&
                    umbrella_ && daily_ && stats_);
    }
    void StopEntry() {
        if (entryObject_) platform::GameObject::DestroyImmediate(entryObject_);
        entryObject_ = nullptr;
    }
    // Saves, stops the entry and starts a new one that reads the save back.
    void Restart() {
        save_->SaveAll();
        StopEntry();
        StartEntry();
    }

    // The launch-time initialisation of the modules, in the game's order.
    void Launch() {
        LaunchProgressionModules();
        stats_->MSendUserData();
    }

    // Lets the held statistics records into the queue, as the scene-load module does after launch.
    std::vector<std::string>& ReleasedRecords() {
        stats_->FillEventCommonValue(static_cast<const qelto::QStatDict*>(nullptr));
        stats_->FillResourceCommonValue(static_cast<const qelto::QStatDict*>(nullptr));
        return save_->logCacheList();
    }

    // A seed of the engine's random source whose first draw in 0..n-1 is `draw`.
    static std::uint64_t SeedDrawing(int draw, int n = 100) {
        for (std::uint64_t seed = 1;; ++seed)
            if (platform::Random(seed).Range(0, n) == draw) return seed;
    }

    std::shared_ptr<platform::RecordingNativeBridge> bridge_;
    std::shared_ptr<platform::GameObject> entryObject_;
    std::shared_ptr<MArchive> save_;
    std::shared_ptr<MWeaponModule> weapons_;
    std::shared_ptr<MLevelModule> levels_;
    std::shared_ptr<MItemModule> items_;
    std::shared_ptr<MstandbyTaskModule> tasks_;
    std::shared_ptr<MTimeModule> time_;
    std::shared_ptr<MOpenModule> open_;
    std::shared_ptr<RangersSDKModule> rangers_;
    std::shared_ptr<MOnlineGiftModule> online_;
    std::shared_ptr<UmbrellaModule> umbrella_;
    std::shared_ptr<MDailyLoginModule> daily_;
    std::shared_ptr<MStatisticsModule> stats_;
};

}  // namespace progression_test
