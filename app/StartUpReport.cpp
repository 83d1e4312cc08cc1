/*
 * Takes a snapshot of how far start-up got and turns it into one line of text. Reading and
 * formatting are separate steps joined by a plain struct, so the wording can be checked without a
 * running framework. The reader fills fields as far as the live objects allow and leaves the rest
 * at their defaults, which the formatter takes as "not reached" or leaves out.
 */
#include "app/StartUpReport.h"

#include <cmath>

#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QUIModule.h"

namespace archery {

StartUpStatus ReadStartUpStatus() {
    StartUpStatus status;
    auto* entry = qelto::QEntry::instance();
    // A missing or destroyed entry returns the untouched defaults, which the report words as a
    // start-up that did not begin.
    if (!entry || entry->IsDestroyed()) return status;
    status.entryAlive = true;
    status.initialized = entry->initialized();
    status.launchCompleted = entry->launchCompleted();
    if (auto machine = entry->gameMachine(); machine && machine->trunkState())
        status.gameState = machine->trunkState()->Type().FullName();
    if (auto ui = entry->GetModule<qelto::QUIModule>()) {
        if (auto panel = ui->GetPanel<qelto::QFirstLoadingPanel>()) {
            // Rounded, not cut off: a rate of 0.996 gives 99.6 and is shown as 100%, so 100 does
            // not prove the bar is quite full.
            status.loadingPercent = static_cast<int>(std::lround(panel->showRate() * 100.0f));
            status.loadingOpen = ui->IsPanelWillOpened(panel);
        }
        // The top panel of a stack may not be open yet; such a panel is treated as absent.
        auto opened = [](const std::shared_ptr<qelto::QPanel>& p) {
            return p && p->isOpened() ? p : nullptr;
        };
        auto top = opened(ui->GetTopPanel(nullptr, false));
        auto over = opened(ui->GetTopPanel(nullptr, true));
        if (top) status.topScreen = top->Type().FullName();
        // Both lookups can return the same panel, which must not be reported as lying over itself.
        if (over && over != top) status.overScreen = over->Type().FullName();
    }
    return status;
}

std::string FormatStartUpReport(const StartUpStatus& status) {
    std::string line = "archery: start-up ";
    // The earliest missing stage decides the sentence, and the details are left out for these two.
    if (!status.entryAlive) return line + "did not begin: no entry was created";
    if (!status.initialized) return line + "stopped before initialisation (configuration not read)";
    line += status.launchCompleted ? "reached launch completion" : "did not reach launch completion";
    std::string details;
    if (status.loadingPercent)
        details = "loading " + std::to_string(*status.loadingPercent) + "%" +
                  (status.loadingOpen ? "" : ", loading screen closed");
    // Puts a comma before a part unless it is the first, so any of the details may be missing.
    auto add = [&details](const std::string& part) { details += (details.empty() ? "" : ", ") + part; };
    if (!status.gameState.empty()) add("state " + status.gameState);
    if (!status.topScreen.empty())
        add("top screen " + status.topScreen +
            (status.overScreen.empty() ? "" : " under " + status.overScreen));
    else if (!status.overScreen.empty())
        add("top screen " + status.overScreen);
    if (!details.empty()) line += " (" + details + ")";
    return line;
}

}  // namespace archery
