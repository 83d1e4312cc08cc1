// The shipped guide rows point at widgets that exist: every targetParams path names an object under the
// template of the screen its PanelOnTop parameter names, the click path one with a button, and every bubble
// text key has its row.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/JsonText.h"
#include "tests/support/TestFiles.h"

namespace {

const std::string kContent = std::string(ARCHERY_SOURCE_DIR) + "/content/";

// Inner empty pieces are kept and a trailing one is dropped: "a,,b" gives three pieces, "a,b,"
// gives two, and empty text gives none.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);) out.push_back(part);
    return out;
}

// The object at a "/"-path under the template's root, or null.
const nlohmann::json* Find(const nlohmann::json& root, const std::string& path) {
    // The walk starts at the root itself, so the root's own name is not part of the path and an
    // empty path returns the root.
    const nlohmann::json* node = &root;
    for (const auto& name : Split(path, '/')) {
        const nlohmann::json* next = nullptr;
        auto children = node->find("children");
        if (children == node->end()) return nullptr;
        // The loop runs on after a match, so among siblings of the same name the last one is
        // taken.
        for (const auto& child : *children)
            if (child.value("name", "") == name) next = &child;
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

bool HasComponent(const nlohmann::json& node, const std::string& type) {
    auto components = node.find("components");
    if (components == node.end()) return false;
    for (const auto& c : *components)
        if (c.value("type", "") == type) return true;
    return false;
}

TEST(GuideContentTest, TargetPathsExistInTheNamedScreensTemplates) {
    // The guide's screen numbers and their templates.
    const std::map<std::string, std::string> screens = {
        {"1", "home_panel"},     {"2", "story_panel"},  {"3", "game_panel"},
        {"4", "study_panel"},    {"5", "over_panel"},   {"6", "standbytask_panel"},
        {"7", "videopop_panel"}, {"8", "weapon_panel"}, {"9", "gamestart_panel"}};
    const auto text = testing_support::ReadAll(kContent + "sheets/Text.csv");
    const auto lines = Split(testing_support::ReadAll(kContent + "sheets/Guide.csv"), '\n');
    ASSERT_GT(lines.size(), 1u);
    const auto header = Split(lines[0], ',');
    auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const auto kTrigger = column("triggerConditions"), kTriggerParams = column("triggerParams"),
               kComplete = column("completeConditions"), kTargets = column("targetParams"),
               kContentKey = column("content");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const auto cells = Split(lines[i], ',');
        SCOPED_TRACE("guide row " + cells[0]);
        ASSERT_GT(cells.size(), kContentKey);
        // The two cells are parallel lists: kinds "1|2" with params "5|8" pick screen "8", whose
        // template is weapon_panel.
        const auto kinds = Split(cells[kTrigger], '|'), params = Split(cells[kTriggerParams], '|');
        std::string screen;
        for (std::size_t k = 0; k < kinds.size() && k < params.size(); ++k)
            if (kinds[k] == "2") screen = params[k];
        // A row without a kind 2 entry leaves screen empty, which is no key of the map. The assert
        // ends the whole test, so screens.at below cannot throw.
        ASSERT_TRUE(screens.count(screen)) << "no PanelOnTop screen";
        const auto tmpl = platform::ParseJson<nlohmann::json>(testing_support::ReadAll(
            kContent + "uiproject/Assets/QBundles/QPanels/" + screens.at(screen) + ".prefab"));
        ASSERT_TRUE(tmpl);
        const auto targets = Split(cells[kTargets], '|');
        // The second path is the one clicked and is read by index below, so a shorter list has to
        // stop the test here.
        ASSERT_EQ(targets.size(), 2u);
        for (const auto& path : targets)
            EXPECT_TRUE(Find(*tmpl, path)) << path << " in " << screens.at(screen);
        // Condition 2 has to come first in the list: "2" and "2|5" count, while "12" and "1|2" do
        // not.
        const bool onTargetClick = cells[kComplete] == "2" || cells[kComplete].find("2|") == 0;
        // A missing click path has already failed in the loop above, so null is passed over here.
        if (const auto* click = Find(*tmpl, targets[1]); click && onTargetClick) {
            EXPECT_TRUE(HasComponent(*click, "platform::Button")) << targets[1];
        }
        // The newline and comma pin the key to a whole first cell, so key 12 is not found in a row
        // that starts with 112 or 120.
        EXPECT_NE(text.find("\n" + cells[kContentKey] + ","), std::string::npos)
            << "text " << cells[kContentKey];
    }
}

}  // namespace
