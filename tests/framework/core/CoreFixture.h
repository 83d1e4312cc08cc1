#pragma once
// An engine with the services the framework's start-up uses: an in-memory preferences store that keeps what
// was saved apart, a headless device whose install package is a temporary folder, and the libcurl client
// polled once per frame.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/core/Q.h"
#include "framework/core/QClientSetting.h"
#include "platform/device/Device.h"
#include "platform/io/Http.h"
#include "platform/io/Prefs.h"
#include "tests/support/EngineFixture.h"

namespace coretest {

// The in-memory store that also keeps what Save() committed, so a simulated new process can start from what a
// killed one leaves behind: the committed values only.
class CommittedPreferencesStore : public platform::MemoryPreferencesStore {
public:
    using Values = ValueMap;
    const Values& committed() const { return committed_; }
    // Back to a committed state: every change made since is gone.
    void RestoreCommitted(Values values) {
        committed_ = values;
        Reset(std::move(values));
    }

protected:
    bool Commit(bool clearAll, const PendingMap& changes) override {
        if (clearAll) committed_.clear();
        for (const auto& [key, value] : changes) {
            if (value)
                committed_.insert_or_assign(key, *value);
            else
                committed_.erase(key);
        }
        return true;
    }

private:
    Values committed_;
};

class CoreFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        package_ = dataDir() / "package";
        std::filesystem::create_directories(package_);
        platform::DeviceFacts facts;
        facts.systemLanguage = platform::SystemLanguage::English;
        facts.reachability = platform::NetworkReachability::ViaLocalAreaNetwork;
        facts.appVersion = "1.2.3";
        facts.rawAssetFolder = package_.string();
        facts.persistentDataFolder = (dataDir() / "data").string();
        device_ = std::make_shared<platform::HeadlessDevice>(facts);
        prefs_ = std::make_shared<CommittedPreferencesStore>();
        http_ = std::make_shared<platform::CurlHttpClient>();
        engine().services().Set<platform::Device>(device_);
        engine().services().Set<platform::PreferencesStore>(prefs_);
        engine().services().Set<platform::HttpClient>(http_);
        engine().onBeginFrame = [http = http_.get()] { http->Poll(); };
        qelto::Q::logEnable = false;
        auto setting = std::make_shared<qelto::QClientSetting>();
        setting->SetBundleFolders({"uiproject"});
        qelto::QClientSetting::SetInstance(setting);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        qelto::Q::logEnable = false;
        qelto::QClientSetting::SetInstance(nullptr);
        platform::Log::SetFilter(platform::LogLevel::Info);
    }

    platform::DeviceFacts& facts() { return device_->MutableFacts(); }
    CommittedPreferencesStore& prefs() { return *prefs_; }

    void WritePackageFile(const std::string& relative, const std::string& text) {
        testing_support::WriteAll(package_ / relative, text);
    }
    void WriteConfig(const std::string& text) { WritePackageFile("config.ini", text); }

    // Frames until the condition holds, at most `limit` of them; false when it never did.
    bool RunUntil(const std::function<bool()>& condition, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            Frames(1);
        }
        return condition();
    }

    // Runs frames (with a short real pause, so HTTP can progress) until the condition holds; false when it
    // did not within the wall-clock bound.
    template <class F>
    bool FramesUntil(F&& condition, std::chrono::milliseconds bound = std::chrono::seconds(15)) {
        auto giveUp = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::filesystem::path package_;
    std::shared_ptr<platform::HeadlessDevice> device_;
    std::shared_ptr<CommittedPreferencesStore> prefs_;
    std::shared_ptr<platform::CurlHttpClient> http_;
};

}  // namespace coretest
