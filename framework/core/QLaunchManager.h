#pragma once
// The bootstrap component of the first scene: shows the start image, survives scene changes, creates the
// entry object from its template whenever no entry is alive, and restarts the framework on request.
#include <memory>
#include <string>

#include "platform/assets/Template.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace qelto {

class QLaunchManager : public platform::Component {
    QTYPE(QLaunchManager, platform::Component)
public:
    ~QLaunchManager() override;

    // The live bootstrap, or null.
    static QLaunchManager* instance();

    // Shows the start image and replaces the entry: a live entry object is destroyed at the end of the frame
    // (saving first when asked), and the next late frame creates a new one; without a live entry object a new
    // one is created at once.
    void ReStart(bool saveArchive);
    void OpenStartUI();
    void CloseStartUI();

    const std::shared_ptr<platform::GameObject>& entryInstance() const { return _entryInstance; }
    const std::string& entryTemplatePath() const { return _entryTemplate; }
    // Sets the entry template directly (instead of the built-in resource named by the template path).
    void SetEntryTemplate(std::shared_ptr<platform::ObjectTemplate> entryTemplate);

    void VisitFields(platform::FieldVisitor& v) override {
        v("_start_ui", _start_ui);
        v("_entryTemplate", _entryTemplate);
    }
    void OnCreated() override;
    void OnLateFrame() override;
    void OnDestroyed() override;

private:
    // The entry template: set directly, or loaded once from the install package by its path.
    std::shared_ptr<platform::ObjectTemplate> EntryTemplate();

    std::weak_ptr<platform::GameObject> _start_ui;
    // Path of the entry's object template among the install package's built-in resources.
    std::string _entryTemplate;
    std::shared_ptr<platform::GameObject> _entryInstance;
    std::shared_ptr<platform::ObjectTemplate> _loadedTemplate;
    bool _templateFailed = false;
    bool _registered = false;
};

}  // namespace qelto
