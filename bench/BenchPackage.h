#pragma once
// What the load-module benchmarks share: a package folder "uiproject" of object-template bundles written with
// its manifest into a temporary folder, and an engine whose install package it is, with a load module that
// has read the manifest.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/QClientSetting.h"
#include "framework/resources/QLoadModule.h"
#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/io/Prefs.h"

namespace bench_package {

namespace fs = std::filesystem;

class PackageEngine {
public:
    // The package and data folders go under a temporary folder named after `name` and the process.
    explicit PackageEngine(const std::string& name)
        : dir_(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(Folder());
    }
    ~PackageEngine() {
        if (module) module->DoDestroy();
        qelto::QLoadModule::ResetStatics();
        engine.reset();
        qelto::QClientSetting::SetInstance(nullptr);
        fs::remove_all(dir_);
    }

    // Adds a bundle at `bundlePath` inside the folder whose main asset is the template `json` named `name`.
    void AddTemplate(const std::string& bundlePath, const std::string& name, const std::string& json) {
        platform::ArchiveWriter writer;
        writer.Add(name, platform::AssetKind::ObjectTemplate, json);
        writer.SetMainAsset(name);
        std::string bytes;
        writer.Write(bytes);
        const fs::path file = Folder() / bundlePath;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        manifest_.Add(bundlePath, platform::Md5(bytes), {});
    }

    // Writes the manifest, starts the engine and the load module, and waits for the manifest.
    void Start() {
        std::string manifestBytes;
        manifest_.WriteArchive(manifestBytes);
        std::ofstream(Folder() / "uiproject", std::ios::binary) << manifestBytes;
        engine = std::make_unique<platform::Engine>();
        platform::DeviceFacts facts;
        facts.rawAssetFolder = (dir_ / "package").string();
        facts.persistentDataFolder = (dir_ / "data").string();
        engine->services().Set<platform::Device>(std::make_shared<platform::HeadlessDevice>(facts));
        engine->services().Set<platform::PreferencesStore>(
            std::make_shared<platform::MemoryPreferencesStore>());
        auto setting = std::make_shared<qelto::QClientSetting>();
        setting->SetBundleFolders({"uiproject"});
        qelto::QClientSetting::SetInstance(setting);
        module = std::make_shared<qelto::QLoadModule>();
        module->Initialize();
        module->PreLoadAsset("uiproject/uiproject", nullptr, 0);
        Run([] { return qelto::QLoadModule::folder2manifestDict().count("uiproject") == 1; });
    }

    // Frames (each driving the load module) until `done`; a benchmark that cannot set up stops here.
    template <class F>
    void Run(F&& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            engine->Step();
            module->DoUpdate();
        }
        if (!done()) std::abort();
    }

    std::unique_ptr<platform::Engine> engine;
    std::shared_ptr<qelto::QLoadModule> module;

private:
    fs::path Folder() const { return dir_ / "package/android/uiproject"; }

    fs::path dir_;
    platform::BundleManifest manifest_;
};

}  // namespace bench_package
