#pragma once
// The loading screen of later scene changes (the facade's Loading2Scene opens it); it logs how long each
// loading took once the progress it follows reaches 1.
#include <string>

#include "framework/ui/QBaseLoadingPanel.h"

namespace qelto {

class QOtherLoadingPanel : public QBaseLoadingPanel {
    QTYPE(QOtherLoadingPanel, QBaseLoadingPanel)
public:
    static constexpr const char* kTemplateName = "other_loading_panel";

    QOtherLoadingPanel();
    explicit QOtherLoadingPanel(std::string templateName);

    void Opened() override;
    void DoUpdate() override;

    double openedTime() const { return _openedTime; }
    bool doStatistics() const { return _doStatisitics; }

private:
    double _openedTime = 0;
    bool _doStatisitics = false;
};

}  // namespace qelto
