#pragma once
// Framework utilities: the language text lookup every visible text goes through, bundle asset path
// splitting, layers, the MD5 text that names cloud save files, and a few general file helpers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/QRowData.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/device/Device.h"
#include "platform/io/Fields.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform

namespace qelto {

enum class ERenderingMode { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };

class QTools {
public:
    // Where text rows come from. The data-sheet layer installs the lookups of the text sheet; until then
    // there are no rows and every text is empty.
    struct TextRowSource {
        std::function<std::shared_ptr<platform::Record>(int key)> byKey;
        std::function<std::shared_ptr<platform::Record>(int index)> byIndex;
    };
    static void SetTextRowSource(TextRowSource source);
    static std::shared_ptr<platform::Record> TextRowByKey(int key);
    static std::shared_ptr<platform::Record> TextRowByIndex(int index);

    // The text of the key in the configuration's current language.
    static std::string GetLanguageText(int key, const platform::Args& args = {});
    // Unknown means the configuration's current language. With arguments the text is a composite format
    // ("{0}", "{1}", ...); without, it is returned as stored.
    static std::string GetLanguageText(int key, platform::SystemLanguage language,
                                       const platform::Args& args = {});
    // The row's column for the language: a string field named by the language's lower-cased name.
    static bool HasLanguageColumn(platform::Record& row, platform::SystemLanguage language);
    // Composite formatting: "{index[,alignment][:format]}", "{{" and "}}" for braces. False (out untouched)
    // on a malformed format or an index without an argument.
    static bool FormatText(std::string_view format, const platform::Args& args, std::string& out);

    // The first bundle folder the path starts with; otherwise logs and returns an error text that matches
    // no folder.
    static std::string GetManifestFolderName(const std::string& configPath);
    // The path without its bundle folder and the "/" after it; the same error text when no folder matches.
    static std::string GetBundleNameByShortPath(const std::string& configPath);

    // The object's layer, and with recurrence every object below it (inactive ones too).
    static void SetLayer(platform::GameObject* o, int layer, bool recurrence);
    // MD5 of the UTF-8 bytes as 32 upper-case hexadecimal digits.
    static std::string CalculateMD5Hash(std::string_view input);
    // Combined bounds (world x/y rectangle) of every sprite renderer below the transform, measured with the
    // transform at the origin, unrotated and at unit scale for the moment, then shifted by its position.
    // Zero bounds when there is none.
    static platform::Rect GetBounds(platform::Transform* parent);
    // Comparison for sorting rows by key: negative, zero or positive.
    static int SortQRowDataByKey(const QRowData& a, const QRowData& b) {
        return (a.key > b.key) - (a.key < b.key);
    }

    template <class Seq>
    static auto ToDynList(const Seq& sequence) {
        using T = std::decay_t<decltype(*std::begin(sequence))>;
        return std::vector<T>(std::begin(sequence), std::end(sequence));
    }
    // Names of the object and its parents, root first, joined by "/"; empty for none.
    static std::string GetHierarchyInfo(const platform::Transform* tf);

    // Creates every missing folder of the path (a last part with an extension is taken as a file name).
    static bool CreateDirectory(const std::string& path);
    // Deletes the folder with everything in it, when it exists.
    static bool CleanDirectory(const std::string& sourcesDirectory);
    // Copies every file (overwriting) and every subfolder.
    static bool CopyDirectory(const std::string& sourceDirectory, const std::string& destDirectory);
    // Copies the files of one folder (not its subfolders) into another, overwriting.
    static bool CopyFile(const std::string& sourceDirectory, const std::string& destDirectory);
};

}  // namespace qelto
