#pragma once
// The facade through which framework and game code reach configuration, machines and modules of the live
// entry. Module references are cached and fetched again once the cached module is destroyed (a restart
// replaces every module).
#include <functional>
#include <memory>
#include <string>

#include "framework/core/QCallBackModule.h"
#include "framework/core/QConfig.h"
#include "framework/core/QGameMachine.h"
#include "framework/core/QModule.h"
#include "framework/data/QSheetRegistry.h"

namespace qelto {

class QArchiveModule;
class QAudioModule;
class QPanel;
class QScene;
class QSceneLoader;
class QStatisticsModule;
class QUIModule;

class Q {
public:
    // Framework information logs are written only while this is on (set from SHOW_LOG by the entry).
    // It keeps its value across restarts.
    static bool logEnable;

    // Cached module getters.
    static std::shared_ptr<QCallBackModule> CallBackModule();
    static std::shared_ptr<QAudioModule> AudioModule();
    // The statistics module (the game's subclass in the game); null when none is registered.
    static std::shared_ptr<QStatisticsModule> StatisticsModule();
    // The save module; the typed form (the game's archive class) refreshes the same cache with T.
    static std::shared_ptr<QArchiveModule> ArchiveModule();
    template <class T>
    static std::shared_ptr<T> ArchiveModule() {
        auto module = std::dynamic_pointer_cast<T>(_dataModule.lock());
        if (!module || module->isDestroyed()) {
            module = Module<T>();
            _dataModule = module;
        }
        return module;
    }

    // The UI module; the typed form (the game's UI module) refreshes the same cache with T.
    static std::shared_ptr<QUIModule> UIModule();
    template <class T>
    static std::shared_ptr<T> UIModule() {
        auto module = std::dynamic_pointer_cast<T>(_uiModule.lock());
        if (!module || module->isDestroyed()) {
            module = Module<T>();
            _uiModule = module;
        }
        return module;
    }
    // The UI module's registered panel of that type; null when none.
    static std::shared_ptr<QPanel> Panel(platform::Type t);
    template <class T>
    static std::shared_ptr<T> Panel() {
        return std::dynamic_pointer_cast<T>(Panel(&T::StaticType()));
    }

    // The live entry's game machine; null before the entry's initialisation or without an entry.
    static std::shared_ptr<QGameMachine> GameMachine();
    template <class T>
    static std::shared_ptr<T> GameMachine() {
        return std::dynamic_pointer_cast<T>(GameMachine());
    }
    // The live entry's configuration (created on first use); null without an entry.
    static std::shared_ptr<QConfig> GameConfig();
    template <class T>
    static std::shared_ptr<T> GameConfig() {
        return std::dynamic_pointer_cast<T>(GameConfig());
    }
    // The live entry's first registered module of the type or a subclass; null when none.
    static std::shared_ptr<QModule> Module(platform::Type type);
    template <class T>
    static std::shared_ptr<T> Module() {
        return std::dynamic_pointer_cast<T>(Module(&T::StaticType()));
    }

    // Sheets and rows; the empty sheet name means the first registered sheet of the class.
    template <class T>
    static std::shared_ptr<T> SheetData(std::string_view xlsxName = {}) {
        return QSheetRegistry::SheetData<T>(xlsxName);
    }
    template <class T>
    static std::shared_ptr<const T> RowData(int key, std::string_view xlsxName = {}) {
        return QSheetRegistry::RowData<T>(key, xlsxName);
    }
    template <class T>
    static std::shared_ptr<const T> RowDataByIndex(int index, std::string_view xlsxName = {},
                                                   bool tryGet = false) {
        return QSheetRegistry::RowDataByIndex<T>(index, xlsxName, tryGet);
    }

    // Bundle asset paths of the client setting.
    static std::string GetABPath(int projectIndex, const std::string& oppositePath);
    static std::string GetAtlasABPath(int projectIndex, const std::string& oppositePath);

    // Scene change behind the first loading screen, right after launch: the loading state at once, on the
    // bar's last stretch (from the sum of the entry's three shares to 1).
    static void Launch2Scene(const std::shared_ptr<QSceneLoader>& loader,
                             const std::shared_ptr<QScene>& scene, std::function<void(bool)> cb);
    // Scene change behind the other loading screen: opens it (animated), then the loading state over 0 to 1.
    static void Loading2Scene(const std::shared_ptr<QSceneLoader>& loader,
                              const std::shared_ptr<QScene>& scene, std::function<void(bool)> cb);
    // Makes asset batch `index` valid: true at once when it already is, else a caching pass over the given
    // range of the bar when updates are on, else false. Always reported on a later pass, never in the call.
    static void RequestAssetBatch(int index, std::function<void(bool)> callback, float progressStart_,
                                  float progressEnd_);

protected:
    static std::weak_ptr<QArchiveModule> _dataModule;
    static std::weak_ptr<QUIModule> _uiModule;
    static std::weak_ptr<QAudioModule> _audioModule;
    static std::weak_ptr<QStatisticsModule> _statisticsModule;

    // For a cached getter: the cached module while it lives, else the live entry's module of type T
    // (which is cached in turn; null when there is none).
    template <class T>
    static std::shared_ptr<T> Refresh(std::weak_ptr<T>& cache) {
        auto module = cache.lock();
        if (!module || module->isDestroyed()) {
            module = Module<T>();
            cache = module;
        }
        return module;
    }
};

}  // namespace qelto
