/*
 * Draws a cheat window in the immediate-mode GUI pass and applies what its buttons ask for. Open
 * looks up the archive and item modules and forces the GUI flag on, DoGui redraws the whole window
 * from the text fields kept in the panel, and Close puts the flag back. The edit texts live in
 * members because immediate-mode controls keep no content between passes. Button results are
 * stored in locals first, so a row's layout group is closed before its action runs.
 */
#include "game/screens/MGMPanel.h"

#include <charconv>
#include <limits>
#include <optional>

#include "framework/core/Q.h"
#include "framework/services/QArchiveModule.h"
#include "framework/services/QGMPanel.h"
#include "framework/ui/QUIModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MTools.h"
#include "platform/core/Log.h"
#include "platform/gui/Gui.h"
#include "platform/ui/Screen.h"

namespace archery {

namespace {

using platform::Gui;

// A whole 32-bit number and nothing else.
std::optional<int> ParseInt(const std::string& text) {
    // from_chars takes a leading minus but no plus sign or leading spaces, and reports overflow
    // through ec. Comparing end with the end of the text rejects trailing characters: "12" gives
    // 12, while "12a" stops at the 'a' and gives nothing.
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

MGMPanel::MGMPanel() : QPanel(std::string(), kDynamicDepth) {}

void MGMPanel::Open(bool direct, const platform::Args& args) {
    // The request flag is read before and after the base call, so the code below runs only when
    // this call opened the panel. A repeated Open would otherwise save the already forced show_gui
    // as the state to restore.
    const bool wasOpening = requestOpened();
    QPanel::Open(direct, args);
    // A refused opening (already open, or not through the UI module) changes nothing here either.
    if (wasOpening || !requestOpened()) return;
    if (auto config = qelto::Q::GameConfig()) {
        _showGUIState = config->show_gui;
        config->show_gui = true;
    }
    _archive = qelto::Q::ArchiveModule<MArchive>();
    _itemModule = qelto::Q::Module<MItemModule>();
    // Laid out once, while the rectangle is still all zero, and kept for later openings. A 1000 by
    // 500 screen gives a window at 100, 50 that is 800 wide and 400 high.
    if (_scrollViewRect == platform::Rect{}) {
        const float w = static_cast<float>(platform::Screen::width());
        const float h = static_cast<float>(platform::Screen::height());
        _scrollViewRect = platform::Rect{0.1f * w, 0.1f * h, 0.8f * w, 0.8f * h};
        _scrollViewViewRect = _scrollViewRect;
    }
}

void MGMPanel::Close(bool, bool) {
    // The same before-and-after test as in Open: show_gui is restored only by the call that closes
    // the panel.
    const bool wasClosing = requestClosed();
    QPanel::Close(false, false);
    if (wasClosing || !requestClosed()) return;
    if (auto config = qelto::Q::GameConfig()) config->show_gui = _showGUIState;
    // The counts are read again at the next opening.
    _item2NumDict.clear();
}

std::string MGMPanel::CountText(EItem item) const {
    return std::to_string(_itemModule ? _itemModule->GetItemCount(static_cast<int>(item)) : 0);
}

void MGMPanel::ApplyItem(EItem item) {
    // Indexing creates an empty text for an item not drawn yet; that fails to parse and is
    // replaced by the current count. The item module takes a change rather than a total, so "150"
    // over a stock of 100 is passed on as 50, and "30" as -70.
    auto& text = _item2NumDict[item];
    const auto value = ParseInt(text);
    if (!value || *value < 0 || !_itemModule) {
        text = CountText(item);
        return;
    }
    const std::int64_t difference = *value - _itemModule->GetItemCount(static_cast<int>(item));
    if (difference < std::numeric_limits<int>::min() || difference > std::numeric_limits<int>::max()) {
        text = CountText(item);
        return;
    }
    _itemModule->ModifyItemCount(item, static_cast<int>(difference));
    text = std::to_string(*value);
}

void MGMPanel::ApplyAccount() {
    platform::Log::Warning("计算FB存档结果," +
                           qelto::QArchiveModule::ArchiveFileName("Facebook", _facebook_user_id));
}

bool MGMPanel::ImportArchive() {
    // The diagnostics panel's import proves the text reads as the save document, stores it unchanged and
    // restarts without saving the running game over it.
    auto diagnostics = qelto::Q::Panel<qelto::QGMPanel>();
    if (!diagnostics) {
        platform::Log::Error("MGMPanel: no diagnostics panel to import the save with");
        return false;
    }
    return diagnostics->ImportArchive(_import_archive_str);
}

bool MGMPanel::SwitchLevel() {
    const auto level = ParseInt(_levelStage);
    // Levels count from 1: a lower value would later index the level list below its start.
    if (!level || *level < 1 || !_archive) return false;
    _archive->SetCurrentStage(*level);
    _archive->SetHighestLevel(*level);
    return true;
}

void MGMPanel::DoGui() {
    QPanel::DoGui();
    const float width = static_cast<float>(platform::Screen::width());
    const auto labelWidth = Gui::MinWidth(0.2f * width);
    const auto fieldWidth = Gui::MinWidth(0.3f * width);
    const auto buttonWidth = Gui::MinWidth(0.1f * width);
    const platform::GuiStyle& box = Gui::skin().GetStyle("box");

    Gui::BeginArea(_scrollViewRect, "GM面板", Gui::skin().GetStyle("window"));
    _scrollValue = Gui::BeginScrollView(
        _scrollValue, {Gui::Width(_scrollViewRect.width), Gui::Height(_scrollViewRect.height)});

    _showItemInfo = Gui::Toggle(_showItemInfo, "查看所有物品库存");
    if (_showItemInfo) {
        for (EItem item : _itemKeys) {
            _tempEItem = item;
            // Filled only when the item has no text yet. Reading the stock on every pass would
            // overwrite what is being typed.
            if (!_item2NumDict.count(item)) _item2NumDict[item] = CountText(item);
            Gui::BeginHorizontal();
            Gui::Space(20);
            Gui::Label(MTools::GetDescription(item, true).value_or(""), {Gui::MinWidth(0.2f * width - 20)});
            _item2NumDict[item] = Gui::TextField(_item2NumDict[item], {fieldWidth});
            const bool apply = Gui::Button("Apply", {buttonWidth});
            Gui::EndHorizontal();
            if (apply) ApplyItem(item);
        }
    }

    Gui::BeginHorizontal(box);
    Gui::Label("Facebook", {labelWidth});
    _facebook_user_id = Gui::TextField(_facebook_user_id, {fieldWidth});
    const bool account = Gui::Button("Apply", {buttonWidth});
    Gui::EndHorizontal();
    if (account) ApplyAccount();

    Gui::BeginHorizontal(box);
    Gui::Label("导入存档", {labelWidth});
    _import_archive_str = Gui::TextField(_import_archive_str, {fieldWidth});
    const bool import = Gui::Button("Import", {buttonWidth});
    Gui::EndHorizontal();

    Gui::BeginHorizontal(box);
    Gui::Label("切换关卡", {labelWidth});
    _levelStage = Gui::TextField(_levelStage, {fieldWidth});
    const bool level = Gui::Button("Import", {buttonWidth});
    Gui::EndHorizontal();

    const bool close = Gui::Button("Close");
    Gui::EndScrollView();
    Gui::EndArea();

    // Acted on once the window is drawn whole: the import restarts the game.
    if (level) SwitchLevel();
    if (close)
        if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<MGMPanel>(false, nullptr, false);
    // Last of the three, so a level switch or a close asked for in the same pass is carried out
    // before the restart.
    if (import) ImportArchive();
}

}  // namespace archery
