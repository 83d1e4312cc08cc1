#pragma once
// The developer's cheat window, drawn in the immediate-mode GUI pass: item stocks edited in place, the cloud
// archive file name of an account, a pasted save document imported whole, and the current level switched.
// It has no object template (its content is an empty object named after its type). Nothing in the game
// opens it: a developer run toggles it with a key (MUIModule).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/QPanel.h"
#include "game/progression/ProgressionTypes.h"
#include "platform/core/Math.h"

namespace archery {

class MArchive;
class MItemModule;

class MGMPanel : public qelto::QPanel {
    QTYPE(MGMPanel, qelto::QPanel)
public:
    MGMPanel();

    void Open(bool direct, const platform::Args& args) override;
    // Always animated and never releasing memory, whatever is asked.
    void Close(bool direct, bool gcAssetsMemoryWhenClosed) override;
    void DoGui() override;

    // ---- what the window's buttons do (the window calls them; tests too) ----
    // Sets the item's count to its edit text; a text that is not a whole number of 0 or more is replaced by
    // the current count.
    void ApplyItem(EItem item);
    // Logs the cloud archive file name of a Facebook account.
    void ApplyAccount();
    // Stores the import text as the save and restarts without saving when it reads as the save document.
    bool ImportArchive();
    // Makes the level text the current level (and the highest when higher); values below 1 are ignored.
    bool SwitchLevel();

    platform::Rect _scrollViewRect;
    platform::Rect _scrollViewViewRect;
    platform::Vector2 _scrollValue;
    std::shared_ptr<MArchive> _archive;
    std::shared_ptr<MItemModule> _itemModule;
    bool _showGUIState = false;
    bool _showItemInfo = true;
    std::vector<EItem> _itemKeys{EItem::COIN, EItem::DIAMOND, EItem::EXP};
    EItem _tempEItem{};
    std::map<EItem, std::string> _item2NumDict;
    std::string _facebook_user_id;
    std::string _import_archive_str;
    std::string _levelStage;

private:
    std::string CountText(EItem item) const;
};

}  // namespace archery
