/*
 * Checks helper functions for text lookup and formatting, hashing, bundle paths, scene objects,
 * folders and sorting, mostly by comparing results with literal values. The text tests feed rows
 * from a map in the fixture through a replaceable row source, while the path tests install their
 * own client settings as the shared instance. Both are global state, so each test sets what it
 * needs before calling the helpers. Failure cases check the returned fallback and often the log as
 * well.
 */
#include "framework/core/QTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/core/QClientSetting.h"
#include "framework/core/QEntry.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/SpriteRenderer.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/support/EngineFixture.h"

namespace qelto {
namespace {

using platform::LogLevel;
using platform::SystemLanguage;

// A text row shaped like the text sheet's: one string column per language.
class TestTextRow : public platform::Record {
    QTYPE(TestTextRow, platform::Record)
public:
    int key = 0;
    std::string chinese;
    std::string english;
    // Rows reach QTools as plain records, so these names are how a language finds its column.
    // There is no "japanese" field, which the missing-column test depends on.
    void VisitFields(platform::FieldVisitor& v) override {
        v("key", key);
        v("chinese", chinese);
        v("english", english);
    }
};

class QToolsTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        auto add = [&](int key, std::string zh, std::string en) {
            auto row = std::make_shared<TestTextRow>();
            row->key = key;
            row->chinese = std::move(zh);
            row->english = std::move(en);
            rows_[key] = row;
        };
        add(10001, "开始", "Start");
        add(10002, "获得 {0} 金币", "Got {0} coins");
        // The English text uses its arguments out of order and asks for one decimal on the third,
        // so position and format are both tested.
        add(10003, "{0}/{1}", "{1} of {0} ({2:F1}%)");
        // The first function looks up by key and the second by index. Index 0 is the only one
        // served, and it yields the row with the lowest key because the map is ordered.
        QTools::SetTextRowSource({[this](int key) -> std::shared_ptr<platform::Record> {
                                      auto it = rows_.find(key);
                                      return it == rows_.end() ? nullptr : it->second;
                                  },
                                  [this](int index) -> std::shared_ptr<platform::Record> {
                                      if (index != 0 || rows_.empty()) return nullptr;
                                      return rows_.begin()->second;
                                  }});
    }
    // The source functions capture this fixture, so they must be removed before it is destroyed.
    void TearDown() override {
        QTools::SetTextRowSource({});
        CoreFixture::TearDown();
    }
    std::map<int, std::shared_ptr<TestTextRow>> rows_;
};

TEST_F(QToolsTest, LanguageTextFillsNumberedPlaceholdersOnlyWhenArgumentsAreGiven) {
    EXPECT_EQ(QTools::GetLanguageText(10002, SystemLanguage::English, {std::any(25)}), "Got 25 coins");
    EXPECT_EQ(QTools::GetLanguageText(10002, SystemLanguage::English), "Got {0} coins");
    EXPECT_EQ(QTools::GetLanguageText(10002, SystemLanguage::Chinese, {std::any(std::string("三"))}),
              "获得 三 金币");
    // Argument 1 comes first, giving "3", then argument 0 gives "10", and 30.0 with F1 gives
    // "30.0". Integers, strings and doubles can be mixed in one call.
    EXPECT_EQ(QTools::GetLanguageText(10003, SystemLanguage::English,
                                      {std::any(10), std::any(std::string("3")), std::any(30.0)}),
              "3 of 10 (30.0%)");
    EXPECT_EQ(QTools::GetLanguageText(99999, SystemLanguage::English), "") << "no row, no text";
}

// Without a live entry the language falls back to English. Once one exists its setting applies,
// and passing Unknown means the same as passing no language.
TEST_F(QToolsTest, LanguageTextUsesTheCurrentLanguageOfTheLiveEntry) {
    EXPECT_EQ(QTools::GetLanguageText(10001), "Start") << "no entry: English";
    auto go = platform::GameObject::Create("Entry");
    auto entry = go->AddComponent<QEntry>();
    entry->config()->currentLanguage = SystemLanguage::Chinese;
    EXPECT_EQ(QTools::GetLanguageText(10001), "开始");
    EXPECT_EQ(QTools::GetLanguageText(10001, SystemLanguage::Unknown), "开始");
}

TEST_F(QToolsTest, ALanguageWithoutAColumnLogsEveryCallAndGivesEmptyText) {
    log().Clear();
    EXPECT_EQ(QTools::GetLanguageText(10001, SystemLanguage::Japanese), "");
    EXPECT_EQ(QTools::GetLanguageText(10002, SystemLanguage::Japanese, {std::any(1)}), "");
    // Two calls give two log entries: the message is not limited to its first occurrence, and
    // passing arguments does not change that.
    EXPECT_EQ(log().Count("Text表不包含 japanese 语言!"), 2);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Text表不包含 japanese 语言!"));
}

TEST_F(QToolsTest, AMalformedFormatKeepsTheStoredTextAndSaysSo) {
    // One argument is passed, so index 1 is out of range. The text comes back unformatted, and the
    // row's key in the log identifies the bad entry.
    rows_[10002]->english = "Got {1} coins";
    log().Clear();
    EXPECT_EQ(QTools::GetLanguageText(10002, SystemLanguage::English, {std::any(5)}), "Got {1} coins");
    EXPECT_TRUE(log().Contains(LogLevel::Error, "10002"));
}

// A positive width aligns right and a negative one left, so 42 in {0,5} gets three spaces before
// it and in {0,-5} three after it. Doubled braces yield literal ones. An index without an
// argument, an unclosed or stray brace and a name in place of a number are malformed.
TEST(QToolsFormat, CompositeFormatting) {
    struct Case {
        const char* format;
        platform::Args args;
        const char* expected;  // null: malformed
    } cases[] = {
        {"{0} and {0}", {std::any(1)}, "1 and 1"},
        {"{{literal}} {0}", {std::any(std::string("x"))}, "{literal} x"},
        {"[{0,5}][{0,-5}]", {std::any(42)}, "[   42][42   ]"},
        {"{0:D3}", {std::any(7)}, "007"},
        {"{0:F2}", {std::any(1.0f)}, "1.00"},
        {"{0}", {std::any(0.1f)}, "0.1"},
        {"{0}", {std::any(true)}, "True"},
        {"{0}", {std::any("text")}, "text"},
        {"{1}", {std::any(1)}, nullptr},
        {"{0", {std::any(1)}, nullptr},
        {"a } b", {std::any(1)}, nullptr},
        {"{x}", {std::any(1)}, nullptr},
    };
    for (auto& c : cases) {
        // A recognisable starting value shows that a failed call leaves the output alone, so
        // callers can keep their previous text.
        std::string out = "untouched";
        bool ok = QTools::FormatText(c.format, c.args, out);
        if (c.expected) {
            EXPECT_TRUE(ok) << c.format;
            EXPECT_EQ(out, c.expected) << c.format;
        } else {
            EXPECT_FALSE(ok) << c.format;
            EXPECT_EQ(out, "untouched") << c.format;
        }
    }
}

TEST(QToolsMd5, Is32UpperCaseHexDigitsOfTheUtf8Bytes) {
    EXPECT_EQ(QTools::CalculateMD5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(QTools::CalculateMD5Hash("The quick brown fox jumps over the lazy dog"),
              "9E107D9D372BB6826BD81D3542A419D6");
    // Only the shape is checked for non-ASCII input: 32 characters, all of them upper-case hex
    // digits.
    std::string chinese = QTools::CalculateMD5Hash("存档");
    EXPECT_EQ(chinese.size(), 32u);
    EXPECT_EQ(chinese.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(QToolsTest, BundlePathsSplitIntoFolderAndBundleName) {
    auto setting = std::make_shared<QClientSetting>();
    // "ui" is listed before "uiproject" on purpose: a plain prefix comparison would stop at "ui"
    // for a path that starts with "uiproject/".
    setting->SetBundleFolders({"ui", "uiproject"});
    QClientSetting::SetInstance(setting);
    EXPECT_EQ(QTools::GetManifestFolderName("uiproject/assets/qbundles/qpanels/home_panel.prefab"),
              "uiproject")
        << "a folder that is only a prefix of the first segment does not match";
    EXPECT_EQ(QTools::GetBundleNameByShortPath("uiproject/assets/qbundles/qpanels/home_panel.prefab"),
              "assets/qbundles/qpanels/home_panel.prefab");
    EXPECT_EQ(QTools::GetBundleNameByShortPath("ui/a.prefab"), "a.prefab");
    // Nothing follows the slash, so the bundle name is empty, which is not treated as an error.
    EXPECT_EQ(QTools::GetBundleNameByShortPath("uiproject/"), "");

    log().Clear();
    std::string error = QTools::GetManifestFolderName("other/a.prefab");
    EXPECT_NE(error.find("other/a.prefab"), std::string::npos);
    EXPECT_TRUE(log().Contains(LogLevel::Error, error));
    // The lookup has no separate error result. The message takes the place of the folder name and
    // is passed on unchanged here, so callers have to recognise it themselves.
    EXPECT_EQ(QTools::GetBundleNameByShortPath("other/a.prefab"), error);
    std::string again = QTools::GetManifestFolderName(error);
    EXPECT_NE(again, "ui");
    EXPECT_NE(again, "uiproject") << "the error text matches no folder";
}

TEST_F(QToolsTest, ClientSettingBuildsBundlePathsWithTheFolderIndexClamped) {
    auto setting = std::make_shared<QClientSetting>();
    setting->SetBundleFolders({"uiproject", "second"});
    QClientSetting::SetInstance(setting);
    EXPECT_EQ(Q::GetABPath(0, "qpanels/home_panel.prefab"),
              "uiproject/assets/qbundles/qpanels/home_panel.prefab");
    // With two folders, index 7 is clamped to 1 and -1 to 0. An empty list has no index to clamp
    // to and gives an empty path.
    EXPECT_EQ(Q::GetABPath(7, "x"), "second/assets/qbundles/x");
    EXPECT_EQ(Q::GetABPath(-1, "x"), "uiproject/assets/qbundles/x");
    EXPECT_EQ(Q::GetAtlasABPath(0, "common.spriteatlas"),
              "uiproject/assets/qbundles/spriteatlas/common.spriteatlas");
    QClientSetting::SetInstance(std::make_shared<QClientSetting>());
    EXPECT_EQ(Q::GetABPath(0, "x"), "") << "no bundle folder, no path";
}

TEST_F(QToolsTest, ClientSettingLoadsFromTheInstallPackageOrFallsBackEmpty) {
    // Clearing the instance makes the next instance() call read the package file again. Without
    // this the settings from an earlier load would be returned.
    QClientSetting::SetInstance(nullptr);
    WritePackageFile(QClientSetting::kResourcePath,
                     R"({"_bundleFolders": ["uiproject"], "resourcesProjectFolders": []})");
    EXPECT_EQ(QClientSetting::instance().bundleFolders(), std::vector<std::string>{"uiproject"});

    QClientSetting::SetInstance(nullptr);
    // The value is a string where a list is expected. Loading falls back to an empty folder list
    // and logs an error.
    WritePackageFile(QClientSetting::kResourcePath, R"({"_bundleFolders": "uiproject"})");
    log().Clear();
    EXPECT_TRUE(QClientSetting::instance().bundleFolders().empty());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "QClientSetting"));
}

TEST_F(QToolsTest, SetLayerReachesInactiveChildrenOnlyWithRecurrence) {
    auto root = platform::GameObject::Create("root");
    auto child = platform::GameObject::Create("child", root.get());
    auto grandchild = platform::GameObject::Create("grandchild", child.get());
    child->SetActive(false);
    QTools::SetLayer(root.get(), 5, false);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(child->layer(), 0);
    // The recursive call passes through the inactive child to the grandchild. The earlier call
    // without recursion had left the child on layer 0.
    QTools::SetLayer(root.get(), 8, true);
    EXPECT_EQ(child->layer(), 8);
    EXPECT_EQ(grandchild->layer(), 8);
    // A null object is accepted and ignored, just as a null transform below gives an empty path.
    QTools::SetLayer(nullptr, 3, true);
    EXPECT_EQ(QTools::GetHierarchyInfo(grandchild->transform()), "root/child/grandchild");
    EXPECT_EQ(QTools::GetHierarchyInfo(nullptr), "");
}

TEST_F(QToolsTest, FolderHelpersCreateCopyAndClean) {
    namespace fs = std::filesystem;
    fs::path base = dataDir() / "tools";
    // The last path component is taken as a file name, so only the folders above it are created. A
    // folder path passed here would lose its last level.
    ASSERT_TRUE(QTools::CreateDirectory((base / "src" / "sub" / "file.txt").string()));
    EXPECT_TRUE(fs::is_directory(base / "src" / "sub"));
    EXPECT_FALSE(fs::exists(base / "src" / "sub" / "file.txt")) << "the file name is not a folder";
    testing_support::WriteAll(base / "src" / "a.txt", "a");
    testing_support::WriteAll(base / "src" / "sub" / "b.txt", "b");
    ASSERT_TRUE(QTools::CopyDirectory((base / "src").string(), (base / "dst").string()));
    EXPECT_TRUE(fs::exists(base / "dst" / "a.txt"));
    EXPECT_TRUE(fs::exists(base / "dst" / "sub" / "b.txt"));
    // Cleaning removes the folder itself along with its contents, and a folder that does not exist
    // counts as success.
    EXPECT_TRUE(QTools::CleanDirectory((base / "dst").string()));
    EXPECT_FALSE(fs::exists(base / "dst"));
    EXPECT_TRUE(QTools::CleanDirectory((base / "missing").string()));
}

}  // namespace
}  // namespace qelto

TEST(QToolsSortTest, RowsSortByKey) {
    std::vector<qelto::QRowData> rows(3);
    rows[0].key = 30;
    rows[1].key = -2;
    rows[2].key = 7;
    // The helper returns a negative, zero or positive number, while std::sort needs a strict "less
    // than". Testing for below 0 keeps equal keys from counting as less than each other.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return qelto::QTools::SortQRowDataByKey(a, b) < 0; });
    EXPECT_EQ(rows[0].key, -2);
    EXPECT_EQ(rows[1].key, 7);
    EXPECT_EQ(rows[2].key, 30);
    EXPECT_EQ(qelto::QTools::SortQRowDataByKey(rows[1], rows[1]), 0);
}

class QToolsBoundsTest : public testing_support::EngineFixture {};

TEST_F(QToolsBoundsTest, BoundsAreMeasuredUnrotatedAndUnscaledThenShiftedAndThePlacementRestored) {
    auto parent = platform::GameObject::Create("parent");
    EXPECT_EQ(qelto::QTools::GetBounds(parent->transform()), platform::Rect{}) << "no renderer: zero bounds";
    auto child = platform::GameObject::Create("child", parent.get());
    child->transform()->SetLocalPosition({1, 0, 0});
    platform::Sprite::Info info;
    info.rect = {0, 0, 100, 200};  // 1 x 2 units at 100 pixels per unit, pivot in the middle
    child->AddComponent<platform::SpriteRenderer>()->SetSprite(platform::Sprite::Create(info, nullptr));
    parent->transform()->SetLocalPosition({5, 2, 0});
    parent->transform()->SetLocalRotation(45);
    parent->transform()->SetLocalScale({2, 2, 1});

    // The sprite's centre lies at 5 + 1 = 6 across and 2 up. Half of its 1 x 2 size is taken off,
    // giving the corner (5.5, 1). The parent's scale of 2 and its 45 degree turn do not enter the
    // result.
    platform::Rect b = qelto::QTools::GetBounds(parent->transform());
    EXPECT_FLOAT_EQ(b.x, 5.5f);
    EXPECT_FLOAT_EQ(b.y, 1.f);
    EXPECT_FLOAT_EQ(b.width, 1.f);
    EXPECT_FLOAT_EQ(b.height, 2.f);
    EXPECT_EQ(parent->transform()->localPosition(), (platform::Vector3{5, 2, 0}));
    EXPECT_FLOAT_EQ(parent->transform()->localRotation(), 45);
    EXPECT_EQ(parent->transform()->localScale(), (platform::Vector3{2, 2, 1}));
}
