#pragma once
// The diagnostics panel: an immediate-mode window over the middle of the screen showing the load module's
// bundle registry (a list per bundle folder, or a folder tree with use counts and colours), the bundles still
// loading and the asset-batch state. It releases unused bundles, backs the save document up to local files
// under "<persistent data>/archives", restores a backup and imports a pasted save document.
//
// It has no object template (its content is an empty scene object) and draws everything in its GUI pass.
// The UI module registers it after the loading panels and toggles it with the Tab key in its update pass:
//
//     if (QGMPanel::ToggleKeyPressed()) {
//         if (IsPanelWillOpened<QGMPanel>()) ClosePanel<QGMPanel>(true, nullptr, false);
//         else OpenPanel<QGMPanel>(true, nullptr, {});
//     }
//
// While it is open the configuration's show_gui is on (so the entry runs the GUI pass); closing puts the
// previous value back.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/QPanel.h"
#include "platform/core/Math.h"
#include "platform/gui/GuiTypes.h"
#include "platform/gui/Keys.h"

namespace qelto {

class QBundle;

class QGMPanel : public QPanel {
    QTYPE(QGMPanel, QPanel)
public:
    using BundlePtr = std::shared_ptr<QBundle>;

    static constexpr platform::KeyCode toggleKeyCode = platform::KeyCode::Tab;
    // Sub-folder of the persistent-data folder that holds the backups.
    static constexpr const char* kArchiveFolderName = "archives";
    static constexpr const char* kArchiveFileSuffix = ".data";

    QGMPanel();

    // True in a frame in which the toggle key went down, unless the game machine's trunk state is the
    // loading state (the UI module's Tab toggle asks this once per update pass).
    static bool ToggleKeyPressed();

    void DoStart() override;
    void Open(bool direct, const platform::Args& args) override;
    void Close(bool direct, bool gcAssetsMemoryWhenClosed) override;
    void DoUpdate() override;
    void DoGui() override;
    // Draws one tree folder and, when expanded, its children.
    void DrawFolder(const std::string& folder, int depth, bool expand);

    // ---- what the window's buttons do ----
    // Writes the save document to "<archive folder>/<local time in ticks>.data"; the file's path, or empty
    // when nothing could be written (logged).
    std::string BackupCurrentArchive();
    // Reads a backup and, when it reads as the save document, makes it the save and restarts without saving
    // the running game. False when nothing was stored (logged, except for an empty file).
    bool LoadArchiveFile(const std::string& path);
    // The same with a pasted text.
    bool ImportArchive(const std::string& text);

    // ---- the pieces of the window, for the window and for tests ----
    // Name, archive loaded, dependants, main asset loaded, uses, idle and busy instances.
    static std::string BundleStatusText(const QBundle& bundle, std::string_view name);
    // Red while the bundle is in use, yellow for a negative use count, else green.
    static platform::Color BundleColor(const QBundle& bundle);
    // The path without its last "/" and what follows; empty when it has no "/".
    static std::string ParentFolder(std::string_view path);
    // The last "/"-separated element.
    static std::string LastElement(std::string_view path);

    const std::string& archiveFolder() const { return _archiveFolder; }
    const platform::Rect& scrollViewRect() const { return _scrollViewRect; }
    bool preShowOnGUI() const { return _preShowOnGUI; }
    bool leftAltIsDown() const { return _leftAltIsDown; }
    const std::deque<BundlePtr>& waitBundles() const { return _waitBundles; }
    const std::map<std::string, std::vector<std::string>>& folder2ChildrenDict() const {
        return _folder2ChildrenDict;
    }
    const std::map<std::string, bool>& configFolder2StateDict() const { return _configFolder2StateDict; }
    const std::map<std::string, BundlePtr>& config2bundleDict() const { return _config2bundleDict; }
    const std::optional<std::vector<std::string>>& localArchiveFiles() const { return _localArchiveFiles; }

    // The view switches of the window (its toggles set them too).
    bool showBundelInfo() const { return _showBundelInfo; }
    bool dirShowBundleinfo() const { return _dirShowBundleinfo; }
    bool showLoadInfo() const { return _showLoadInfo; }
    bool showLocalArchiveManager() const { return _showLocalArchiveManager; }
    void SetShowBundelInfo(bool on) { _showBundelInfo = on; }
    void SetDirShowBundleinfo(bool on) { _dirShowBundleinfo = on; }
    void SetShowLoadInfo(bool on) { _showLoadInfo = on; }
    void SetShowLocalArchiveManager(bool on) { _showLocalArchiveManager = on; }

protected:
    // Takes the registry snapshot the tree is built from (the opening does this).
    void ResetBundleTree();
    // Enters the next waiting bundle into the tree; false when none waits.
    bool EnterNextBundle();

private:
    void DrawListView();
    void DrawTreeView();
    void DrawLoadView();
    void DrawBackups();
    void DrawBundleRow(const QBundle& bundle, std::string_view name, float indent,
                       const platform::GuiStyle* style);
    void ListArchiveFiles();
    // Stores a save text after it has read as the save document, and restarts; `failure` heads the error.
    bool ReplaceArchive(const std::string& text, const char* failure);

    platform::Rect _scrollViewRect;
    platform::Vector2 _scrollValue;
    bool _preShowOnGUI = false;
    bool _showBundelInfo = false;
    std::map<std::string, bool> _folder2toggleValue;
    bool _dirShowBundleinfo = false;
    bool _showLoadInfo = false;
    bool _showLocalArchiveManager = false;
    std::optional<std::vector<std::string>> _localArchiveFiles;
    std::string _archiveFolder;
    std::string _inputArchiveStr;
    std::optional<platform::GuiStyle> windowStyle;
    bool _leftAltIsDown = false;
    std::deque<BundlePtr> _waitBundles;
    std::map<std::string, std::vector<std::string>> _folder2ChildrenDict;
    std::map<std::string, bool> _configFolder2StateDict;
    std::map<std::string, BundlePtr> _config2bundleDict;
    bool _preState = false;
};

}  // namespace qelto
