/*
 * Keeps one bootstrap component alive across scenes and sees to it that an entry object exists.
 * OnCreated claims the instance pointer; after that every late frame looks for a live QEntry and
 * calls ReStart when there is none. ReStart does one half of the job per call: it destroys a live
 * entry object, or it instantiates the template, so replacing an entry takes a second call from
 * OnLateFrame.
 */
#include "framework/core/QLaunchManager.h"

#include "framework/core/QEntry.h"
#include "framework/core/QPlatform.h"
#include "platform/core/Log.h"

namespace qelto {

QREGISTER(QLaunchManager);

namespace {
QLaunchManager* g_instance = nullptr;
}

QLaunchManager::~QLaunchManager() {
    if (g_instance == this) g_instance = nullptr;
}

QLaunchManager* QLaunchManager::instance() {
    return g_instance;
}

void QLaunchManager::OnCreated() {
    // A duplicate leaves before _registered is set, so its late frames do nothing.
    if (g_instance && g_instance != this) {
        platform::Component::DestroyImmediate(
            std::static_pointer_cast<platform::Component>(shared_from_this()));
        return;
    }
    OpenStartUI();
    g_instance = this;
    _registered = true;
    platform::GameObject::DontDestroyOnLoad(gameObject());
}

void QLaunchManager::OnDestroyed() {
    // The comparison matters for a duplicate: its end must not clear the pointer that belongs to
    // the first one.
    if (g_instance == this) g_instance = nullptr;
    _registered = false;
}

void QLaunchManager::OnLateFrame() {
    if (!_registered) return;
    auto* entry = QEntry::instance();
    if (!entry || entry->IsDestroyed()) ReStart(true);
}

void QLaunchManager::ReStart(bool saveArchive) {
    OpenStartUI();
    if (platform::Alive(_entryInstance)) {
        if (saveArchive)
            if (auto* entry = QEntry::instance()) entry->SaveArchive();
        OpenStartUI();
        platform::GameObject::Destroy(_entryInstance);
        return;
    }
    auto entryTemplate = EntryTemplate();
    if (!entryTemplate) return;
    _entryInstance = entryTemplate->Instantiate();
}

void QLaunchManager::OpenStartUI() {
    if (auto ui = _start_ui.lock(); platform::Alive(ui)) ui->SetActive(true);
}

void QLaunchManager::CloseStartUI() {
    if (auto ui = _start_ui.lock(); platform::Alive(ui)) ui->SetActive(false);
}

void QLaunchManager::SetEntryTemplate(std::shared_ptr<platform::ObjectTemplate> entryTemplate) {
    _loadedTemplate = std::move(entryTemplate);
    // Clearing the flag lets a template set after a failed load be used. Setting null makes the
    // next request load from the path again.
    _templateFailed = false;
}

std::shared_ptr<platform::ObjectTemplate> QLaunchManager::EntryTemplate() {
    // Both outcomes are remembered: after a failure this returns null without reading the file
    // again.
    if (_loadedTemplate || _templateFailed) return _loadedTemplate;
    std::string text, error;
    if (_entryTemplate.empty()) {
        error = "no entry template is set";
    } else if (QPlatform::ReadPackageFile(_entryTemplate, text, error)) {
        _loadedTemplate = platform::ObjectTemplate::Parse(text, &error);
    }
    if (!_loadedTemplate) {
        // Asked again every late frame: say it once.
        _templateFailed = true;
        platform::Log::Error("QLaunchManager: the entry template \"" + _entryTemplate +
                             "\" could not be loaded: " + error);
    }
    return _loadedTemplate;
}

}  // namespace qelto
