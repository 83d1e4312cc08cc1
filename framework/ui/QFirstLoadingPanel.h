#pragma once
// The loading screen shown from the start of the application until the game's first screen is up. Once open
// it closes the bootstrap's start image; when the progress it follows reaches 1 it writes the launch record
// (first launch of this app version, another launch, or a restart) and adds one to the save's count of
// completed launches of this app version.
#include "framework/ui/QBaseLoadingPanel.h"

namespace qelto {

class QFirstLoadingPanel : public QBaseLoadingPanel {
    QTYPE(QFirstLoadingPanel, QBaseLoadingPanel)
public:
    static constexpr const char* kTemplateName = "first_loading_panel";

    QFirstLoadingPanel();

    void Opened() override;
    void DoUpdate() override;

    // True from program start until the first launch record; survives restarts of the framework.
    static bool isGameStart() { return _isGameStart; }
    static void SetGameStart(bool on) { _isGameStart = on; }

    double openedTime() const { return _openedTime; }
    bool doStatistics() const { return _doStstistics; }

private:
    static bool _isGameStart;
    double _openedTime = 0;
    bool _doStstistics = false;
};

}  // namespace qelto
