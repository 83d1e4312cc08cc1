/*
 * Draws an in-game debug window over the load module's bundles and the player's save. Opening it
 * queues the known bundles, and updates then sort them into a folder tree a little at a time,
 * while each GUI pass draws whatever the tree holds so far. The save side writes the running
 * archive to backup files; a backup or pasted text goes back through one shared path that checks
 * it, stores it in the preferences and restarts the game. The GUI calls are immediate mode, so
 * toggles, scroll position and typed text live in members between passes.
 */
#include "framework/services/QGMPanel.h"

#include <cstdio>
#include <exception>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QLaunchManager.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QBundle.h"
#include "framework/resources/QLoadModule.h"
#include "framework/resources/QLoadingState.h"
#include "framework/services/QArchiveModule.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/device/AnalyticsSession.h"
#include "platform/gui/Gui.h"
#include "platform/io/Fields.h"
#include "platform/io/Files.h"
#include "platform/ui/Screen.h"

namespace qelto {

namespace {

using platform::Gui;

const platform::Color kWhite{1, 1, 1, 1};
const platform::Color kRed{1, 0, 0, 1};
const platform::Color kYellow{1, 0.92f, 0.016f, 1};
const platform::Color kGreen{0, 1, 0, 1};

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// A float as a general-format number: "0.5", "1", "0.3333333".
std::string GeneralNumber(float value) {
    // The longest result, such as -1.234567e-38, takes 13 characters, so the buffer never cuts a
    // number short.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

std::string FileNameWithoutExtension(std::string_view path) {
    std::string name = QGMPanel::LastElement(path);
    // Only the last dot counts, so "dir/12.tar.gz" gives "12.tar"; a name that starts with its
    // only dot, such as ".json", stays whole.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// The folder itself, or a folder below it: "a/b" covers "a/b" and "a/b/c", not "a/bc".
bool CoversFolder(const std::string& folder, const std::string& candidate) {
    // A candidate shorter than the folder fails here too, so the index below stays within the
    // string.
    if (candidate.compare(0, folder.size(), folder) != 0) return false;
    return candidate.size() == folder.size() || candidate[folder.size()] == '/';
}

}  // namespace

QGMPanel::QGMPanel() : QPanel(std::string(), kDynamicDepth) {}

// The key is ignored while the game machine's trunk state is the loading state. With no machine at
// all the key press counts.
bool QGMPanel::ToggleKeyPressed() {
    if (!platform::Keyboard::GetKeyDown(toggleKeyCode)) return false;
    auto machine = Q::GameMachine();
    if (!machine) return true;
    const auto& trunk = machine->trunkState();
    return !(trunk && trunk->Type().Is(QLoadingState::StaticType()));
}

// ---- panel passes ----

void QGMPanel::DoStart() {
    QPanel::DoStart();
    _archiveFolder = platform::JoinPath(QPlatform::Device().persistentDataFolder, kArchiveFolderName);
}

void QGMPanel::Open(bool direct, const platform::Args& args) {
    // The base may refuse to open, so the flag is compared before and after: only a change from
    // false to true counts as an opening. Otherwise a second Open would save the already forced
    // show_gui as the value to restore.
    const bool wasOpening = requestOpened();
    QPanel::Open(direct, args);
    // A refused opening (already open, or not through the UI module) changes nothing here either.
    if (wasOpening || !requestOpened()) return;
    if (auto config = Q::GameConfig()) {
        _preShowOnGUI = config->show_gui;
        config->show_gui = true;
    }
    // Worked out on the first opening and kept for later ones: a 1000 x 500 screen gives a window
    // at 100, 50 of size 800 x 400.
    if (_scrollViewRect == platform::Rect{}) {
        const float w = static_cast<float>(platform::Screen::width());
        const float h = static_cast<float>(platform::Screen::height());
        _scrollViewRect = platform::Rect{0.1f * w, 0.1f * h, 0.8f * w, 0.8f * h};
    }
    ResetBundleTree();
}

void QGMPanel::Close(bool direct, bool gcAssetsMemoryWhenClosed) {
    // The same before-and-after test as in Open, so the saved show_gui is put back once per
    // closing.
    const bool wasClosing = requestClosed();
    QPanel::Close(direct, gcAssetsMemoryWhenClosed);
    if (wasClosing || !requestClosed()) return;
    if (auto config = Q::GameConfig()) config->show_gui = _preShowOnGUI;
}

void QGMPanel::DoUpdate() {
    QPanel::DoUpdate();
    // One bundle goes into the tree every second frame, which spreads the work: 300 bundles take
    // about 600 frames to appear.
    if (platform::Time::frameCount() % 2 != 0) return;
    EnterNextBundle();
}

// ---- the folder tree ----

void QGMPanel::ResetBundleTree() {
    // Everything belonging to the tree starts afresh, including which folders are folded. The list
    // view's own toggles are kept. Bundles that turn up after this point stay out of the tree
    // until the next reset.
    _folder2ChildrenDict.clear();
    _configFolder2StateDict.clear();
    _config2bundleDict.clear();
    _waitBundles.clear();
    for (const auto& [folder, bundles] : QLoadModule::folderName2BundleName2BundleDict()) {
        for (const auto& [name, bundle] : bundles) {
            if (!bundle) continue;
            _waitBundles.push_back(bundle);
            _config2bundleDict[bundle->configPath()] = bundle;
        }
    }
}

// Enters one waiting bundle and links its folders upwards. For "ui/common/icons", "ui/common" gets
// the bundle and "ui" gets "ui/common"; "ui" has no slash, so the climb ends there. Returns false
// once the queue is empty.
bool QGMPanel::EnterNextBundle() {
    if (_waitBundles.empty()) return false;
    BundlePtr bundle = _waitBundles.front();
    _waitBundles.pop_front();
    const std::string& path = bundle->configPath();
    std::string folder = ParentFolder(path);
    _folder2ChildrenDict[folder].push_back(path);
    while (folder.find('/') != std::string::npos) {
        std::string parent = ParentFolder(folder);
        auto& children = _folder2ChildrenDict[parent];
        // A folder comes up again for every bundle below it, so it is added to its parent only
        // once; a duplicate would draw the whole subtree twice.
        bool known = false;
        for (const auto& child : children) known = known || child == folder;
        if (!known) children.push_back(folder);
        folder = std::move(parent);
    }
    return true;
}

// A path without a slash has the empty string as its parent.
std::string QGMPanel::ParentFolder(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// "a/b.c" gives "b.c", a path without a slash is returned whole, and one ending in a slash gives
// an empty name.
std::string QGMPanel::LastElement(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// ---- bundle rows ----

std::string QGMPanel::BundleStatusText(const QBundle& bundle, std::string_view name) {
    // The name comes from the caller because the views differ: the list shows the bundle's name,
    // the tree the last element of its path.
    std::string text(name);
    text += ",bundle exit=";
    text += BoolText(bundle.assetbundle() != nullptr);
    text += ",depend count=" + std::to_string(bundle.dependCount());
    text += ",asset loaded=";
    text += BoolText(bundle.asset() != nullptr);
    text += ",use count=" + std::to_string(bundle.realUseCount());
    text += ",idle instance count=" + std::to_string(bundle.idleInstanceList().size());
    text += ",using instance count=" + std::to_string(bundle.busyInstanceList().size());
    return text;
}

platform::Color QGMPanel::BundleColor(const QBundle& bundle) {
    if (!bundle.destroyAble()) return kRed;
    return bundle.realUseCount() < 0 ? kYellow : kGreen;
}

// A button serves as a coloured text row; its click result is not used. A null style means the
// skin's default button.
void QGMPanel::DrawBundleRow(const QBundle& bundle, std::string_view name, float indent,
                             const platform::GuiStyle* style) {
    Gui::BeginHorizontal();
    Gui::Space(indent);
    Gui::SetContentColor(BundleColor(bundle));
    if (style)
        Gui::Button(BundleStatusText(bundle, name), *style);
    else
        Gui::Button(BundleStatusText(bundle, name));
    // The content colour is shared GUI state and would tint everything drawn afterwards if it were
    // not set back.
    Gui::SetContentColor(kWhite);
    Gui::FlexibleSpace();
    Gui::EndHorizontal();
}

// ---- the window ----

void QGMPanel::DoGui() {
    QPanel::DoGui();

    const platform::GuiEvent& event = Gui::currentEvent();
    // The key's state is remembered from its down and up events, because the click that folds a
    // folder arrives as a different event. DrawFolder reads it.
    if (event.isKey() && event.keyCode == platform::KeyCode::LeftAlt) {
        if (event.type == platform::GuiEventType::KeyDown) _leftAltIsDown = true;
        if (event.type == platform::GuiEventType::KeyUp) _leftAltIsDown = false;
    }
    if (!windowStyle) windowStyle = Gui::skin().GetStyle("window");

    Gui::BeginArea(_scrollViewRect, "User ID=" + platform::AnalyticsSession::Current().userId(),
                   *windowStyle);
    auto archive = Q::ArchiveModule();
    // Without an archive module the two labels show -1 and False.
    Gui::Label("当前完整有的资源批次:" + std::to_string(archive ? archive->valid_asset_batch_index() : -1));
    Gui::Label(std::string("是否正在使用服务器资源:") +
               BoolText(archive ? archive->valid_asset_batch_from_server() : false));

    // The new scroll position has to be stored, as it is passed back in on the next pass.
    _scrollValue = Gui::BeginScrollView(
        _scrollValue, {Gui::Width(_scrollViewRect.width), Gui::Height(_scrollViewRect.height)});

    DrawListView();
    DrawTreeView();
    DrawLoadView();
    DrawBackups();

    if (Gui::Button("备份当前存档")) BackupCurrentArchive();

    // The edited text is returned rather than kept by the control, so it is stored for the next
    // pass and for the import button.
    _inputArchiveStr = Gui::TextArea(_inputArchiveStr, {Gui::MinHeight(60)});
    if (Gui::Button("导入存档") && !_inputArchiveStr.empty()) {
        if (ImportArchive(_inputArchiveStr)) {
            // The game ends with this frame: draw nothing more.
            Gui::EndScrollView();
            Gui::EndArea();
            return;
        }
    }

    Gui::EndScrollView();
    Gui::EndArea();
}

void QGMPanel::DrawListView() {
    _showBundelInfo = Gui::Toggle(_showBundelInfo, "显示 资源包使用情况(列表).");
    if (!_showBundelInfo) return;
    for (const auto& [folder, bundles] : QLoadModule::folderName2BundleName2BundleDict()) {
        // A folder seen for the first time gets an entry here, folded.
        bool& expanded = _folder2toggleValue[folder];
        Gui::BeginHorizontal();
        Gui::Space(20);
        expanded = Gui::Toggle(expanded, folder + ",count=" + std::to_string(bundles.size()));
        Gui::EndHorizontal();
        if (!expanded) continue;
        for (const auto& [name, bundle] : bundles)
            if (bundle) DrawBundleRow(*bundle, bundle->bundleName(), 40, nullptr);
    }
    Gui::BeginHorizontal();
    Gui::Space(20);
    // Placed after the walk over the bundles, so releasing them cannot disturb that loop.
    if (Gui::Button("清理未使用的资源包")) {
        if (auto load = QLoadModule::Current())
            load->GCUnUseBundle();
        else
            platform::Log::Warning("QGMPanel: no load module to release unused bundles");
    }
    Gui::EndHorizontal();
}

void QGMPanel::DrawTreeView() {
    _dirShowBundleinfo = Gui::Toggle(_dirShowBundleinfo, "显示 资源包使用情况(目录树).");
    if (!_dirShowBundleinfo) return;
    // The roots are the load module's folder names, drawn unfolded at first. A root with no bundle
    // entered yet draws nothing.
    for (const auto& entry : QLoadModule::folderName2BundleName2BundleDict())
        DrawFolder(entry.first, 1, true);
}

void QGMPanel::DrawFolder(const std::string& folder, int depth, bool expand) {
    auto children = _folder2ChildrenDict.find(folder);
    if (children == _folder2ChildrenDict.end()) return;
    // The default applies only the first time a folder is drawn; after that the stored state wins.
    auto state = _configFolder2StateDict.try_emplace(folder, expand).first;

    // The previous state is a member that nested calls overwrite, so it is used up before the
    // recursion below.
    _preState = state->second;
    Gui::BeginHorizontal();
    Gui::Space(20.0f * static_cast<float>(depth));
    const bool expanded = Gui::Toggle(_preState, LastElement(folder));
    Gui::EndHorizontal();
    state->second = expanded;
    // With left Alt held, the new state spreads to the folders below. The map is sorted, so names
    // sharing the prefix lie together, but strangers can sit among them: "a.b" sorts between "a"
    // and "a/b". The loop therefore runs to the end of the prefix and tests each name. Folders
    // never drawn have no entry and are not touched.
    if (expanded != _preState && _leftAltIsDown) {
        for (auto it = _configFolder2StateDict.lower_bound(folder);
             it != _configFolder2StateDict.end() && it->first.compare(0, folder.size(), folder) == 0; ++it)
            if (CoversFolder(folder, it->first)) it->second = expanded;
    }
    if (!expanded) return;

    // Copied: drawing a child folder may add state entries, never children, but a copy keeps the walk safe.
    const std::vector<std::string> list = children->second;
    const platform::GuiStyle& box = Gui::skin().GetStyle("box");
    for (const auto& child : list) {
        // Every bundle path is a bundle, wherever its dots are (the manifest bundle "uiproject/uiproject" has
        // none); a path that is also a folder is drawn as both.
        auto bundle = _config2bundleDict.find(child);
        // Children sit one step of 20 further in than their folder: at depth 1 the folder is
        // indented by 20 and its bundles by 40.
        if (bundle != _config2bundleDict.end() && bundle->second)
            DrawBundleRow(*bundle->second, LastElement(child), 20.0f * static_cast<float>(depth + 1), &box);
        if (_folder2ChildrenDict.count(child)) DrawFolder(child, depth + 1, true);
    }
}

void QGMPanel::DrawLoadView() {
    _showLoadInfo = Gui::Toggle(_showLoadInfo, "显示 资源包加载情况 使用情况.");
    if (!_showLoadInfo) return;
    const platform::GuiStyle& box = Gui::skin().GetStyle("box");
    for (const auto& bundle : QLoadModule::loadingBundleList()) {
        // Bundles that already have a local cache are left out, so the view lists only the other
        // ones still loading.
        if (!bundle || bundle->hasLocalCache()) continue;
        Gui::BeginHorizontal();
        Gui::Space(20);
        Gui::Label("Path=" + bundle->configPath() + ",progress " + GeneralNumber(bundle->progress()), box);
        Gui::FlexibleSpace();
        Gui::EndHorizontal();
    }
}

void QGMPanel::DrawBackups() {
    _showLocalArchiveManager = Gui::Toggle(_showLocalArchiveManager, "查看本机存档备份");
    if (!_showLocalArchiveManager) {
        // Hiding the view drops the list, so showing it again reads the folder anew and picks up
        // files added meanwhile.
        _localArchiveFiles.reset();
        return;
    }
    // Until a first backup has created the folder there is nothing to list.
    if (_archiveFolder.empty() || !platform::DirectoryExists(_archiveFolder)) return;
    if (!_localArchiveFiles) ListArchiveFiles();
    const platform::GuiStyle& box = Gui::skin().GetStyle("box");
    const float buttonWidth = 0.1f * static_cast<float>(platform::Screen::width());
    // Copied: loading a file restarts the game but must not pull the list from under this walk.
    const std::vector<std::string> files = *_localArchiveFiles;
    for (const auto& file : files) {
        Gui::BeginHorizontal();
        Gui::Space(20);
        Gui::Label("存档:" + FileNameWithoutExtension(file), box);
        Gui::FlexibleSpace();
        const bool load = Gui::Button("载入", {Gui::MinWidth(buttonWidth)});
        Gui::EndHorizontal();
        // Acted on after the row is closed, so the layout calls stay paired whatever loading does.
        if (load) LoadArchiveFile(file);
    }
}

void QGMPanel::ListArchiveFiles() {
    std::vector<std::string> files;
    for (const auto& entry : platform::ListDirectory(_archiveFolder))
        if (!entry.isDirectory) files.push_back(platform::JoinPath(_archiveFolder, entry.name));
    _localArchiveFiles = std::move(files);
}

// ---- backups ----

std::string QGMPanel::BackupCurrentArchive() {
    auto archive = Q::ArchiveModule();
    if (!archive) {
        platform::Log::Error("存档备份失败,error>没有存档模块");
        return {};
    }
    // Covers a backup asked for before DoStart has set the folder.
    if (_archiveFolder.empty())
        _archiveFolder = platform::JoinPath(QPlatform::Device().persistentDataFolder, kArchiveFolderName);
    const std::string json = platform::DumpJson(platform::WriteFields(*archive));
    auto* engine = platform::Engine::Current();
    // The clock's tick count names the file; the system clock stands in when no engine is running.
    const std::int64_t ticks = engine ? engine->clock().Now().ticks : platform::SystemClock().Now().ticks;
    const std::string path = platform::JoinPath(_archiveFolder, std::to_string(ticks) + kArchiveFileSuffix);
    if (!platform::CreateDirectories(_archiveFolder) || !platform::WriteFileAtomic(path, json)) {
        platform::Log::Error("存档备份失败,error>无法写入 " + path);
        return {};
    }
    // A visible list is read again to show the new file; a hidden one is read when it is next
    // shown.
    if (_showLocalArchiveManager) ListArchiveFiles();
    return path;
}

bool QGMPanel::LoadArchiveFile(const std::string& path) {
    std::string text, error;
    if (!QPlatform::ReadWholeFile(path, text, error)) {
        platform::Log::Error("存档载入失败,error>" + error);
        return false;
    }
    // An empty backup holds nothing to restore.
    if (text.empty()) return false;
    return ReplaceArchive(text, "存档载入失败,error>");
}

bool QGMPanel::ImportArchive(const std::string& text) {
    if (text.empty()) return false;
    return ReplaceArchive(text, "存档导入失败,error>");
}

bool QGMPanel::ReplaceArchive(const std::string& text, const char* failure) {
    // The text must read fully as the archive class in use before it may replace the save.
    auto running = Q::ArchiveModule();
    // The text is read into a throwaway object, so bad input never touches the running archive. It
    // is made from the running archive's type so that the fields of a derived class are checked
    // too; without a usable factory the base class serves.
    std::shared_ptr<QArchiveModule> probe;
    if (running)
        if (const auto& factory = running->Type().GetFactory())
            probe = std::dynamic_pointer_cast<QArchiveModule>(factory());
    if (!probe) probe = std::make_shared<QArchiveModule>();
    std::string error;
    QArchiveModule::ReadOutcome outcome;
    // An exception from reading counts as unreadable text, so it is logged like other failures and
    // does not escape into the GUI pass.
    try {
        outcome = QArchiveModule::ReadDocument(*probe, text, &error);
    } catch (const std::exception& e) {
        error = e.what();
        outcome = QArchiveModule::ReadOutcome::Unreadable;
    }
    if (outcome != QArchiveModule::ReadOutcome::Read) {
        if (error.empty()) error = "the text holds no save document";
        platform::Log::Error(failure + error);
        return false;
    }
    // Without a restart the running game would write its own state over the new save at its next save.
    auto* launcher = QLaunchManager::instance();
    // Checked before anything is written, so a refusal leaves the stored save as it was.
    if (!launcher || launcher->IsDestroyed()) {
        platform::Log::Error(std::string(failure) + "无法重启游戏，不能更换存档……");
        return false;
    }
    auto& prefs = QPlatform::Prefs();
    // The text is stored exactly as given; the probe served only to check it.
    prefs.SetString(PrefsKey(EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2), text);
    // A failed write is logged but does not stop the restart, since the new text is already set in
    // the preferences.
    if (!prefs.Save()) platform::Log::Error("存档写盘失败,偏好存储未能提交,将在下次保存时重试");
    launcher->ReStart(false);
    // True tells DoGui to close its groups and stop drawing.
    return true;
}

}  // namespace qelto
