#pragma once
// The facade through which framework and game code reach configuration, machines and modules of the live
// entry. Module references are cached and fetched again once the cached module is destroyed (a restart
// replaces every module).
#include <memory>
#include <string>

#include "framework/core/QCallBackModule.h"
#include "framework/core/QConfig.h"
#include "framework/core/QGameMachine.h"
#include "framework/core/QModule.h"
#include "framework/data/QSheetRegistry.h"

namespace qelto {

class Q {
public:
    // Framework information logs are written only while this is on (set from SHOW_LOG by the entry).
    // It keeps its value across restarts.
    static bool logEnable;

    // Cached module getters.
    static std::shared_ptr<QCallBackModule> CallBackModule();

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
    static std::shared_ptr<const T> RowDataByIndex(int index, std::string_view xlsxName = {}, bool tryGet = false) {
        return QSheetRegistry::RowDataByIndex<T>(index, xlsxName, tryGet);
    }

    // Bundle asset paths of the client setting.
    static std::string GetABPath(int projectIndex, const std::string& oppositePath);
    static std::string GetAtlasABPath(int projectIndex, const std::string& oppositePath);

protected:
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
