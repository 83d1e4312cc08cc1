#pragma once
// The base of the game's screens: a framework panel whose object template lives under the screens' bundle
// folder, with its view typed, and the compact number text the screens show coins, diamonds and damage in.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/ui/QPanel.h"
#include "framework/ui/QView.h"

namespace archery {

// 999 → "999", 1500 → "1.5K", 1500000 → "1.5M", 2500000000 → "2.5B"; negatives and numbers below 1000 in
// full. One decimal of the number as a float over the unit, never carried: 999999 → "1000.0K".
std::string CompactNumberText(std::int64_t num);

template <class T>
class MPanel : public qelto::QPanel {
    QTYPE(MPanel, qelto::QPanel)
public:
    static constexpr const char* path = "uiproject/assets/qbundles/qpanels/";

    // templateFile: the object template's file name under `path`, e.g. "home_panel.prefab".
    MPanel(const std::string& templateFile, int fixDepth) : QPanel(path + templateFile, fixDepth) {}

    // The view on the content root; bound once, when the content is first bound.
    std::shared_ptr<T> MV;

    void DoStart() override {
        QPanel::DoStart();
        if (!MV) MV = GetView<T>();
    }
    void Open(bool direct, const platform::Args& args) override { QPanel::Open(direct, args); }
    void Opened() override { QPanel::Opened(); }

    static std::string changeNumFormat(std::int64_t num) { return CompactNumberText(num); }
};

}  // namespace archery
