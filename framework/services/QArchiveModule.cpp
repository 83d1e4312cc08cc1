/*
 * Keeps the player's save as one JSON document in the preferences store and exchanges it with a
 * server. Callers only queue uploads and downloads; DoUpdate polls the running request of each
 * kind, answers its callbacks and starts the next, so at most one upload and one download run at a
 * time. Both kinds call SaveAll before they start. A downloaded text is only handed to the
 * callbacks; ApplyCloudArchive is what puts such a text in place of the local save and restarts
 * the game. The three waiting lists are parallel and must change together.
 */
#include "framework/services/QArchiveModule.h"

#include <algorithm>
#include <exception>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QConfig.h"
#include "framework/core/QLaunchManager.h"
#include "framework/core/QPlatform.h"
#include "framework/core/QTools.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "platform/io/UrlEscape.h"

namespace qelto {

QREGISTER(QArchiveModule);

// While this is set, user properties go straight to it; while it is empty, ReportUserProperty
// collects them in lists that are saved with the document.
QArchiveModule::UserPropertySink QArchiveModule::userPropertySink;

namespace {

constexpr const char* kUploadPath = "/upload_data_file.php";
// A transfer that hangs would hold its queue for good.
constexpr int kTransferTimeoutSeconds = 60;

// One key holds the whole document, and the side keys for unreadable texts are built from it. A
// different key would leave existing saves unfound.
std::string ArchiveKey() {
    return PrefsKey(EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2);
}

// Null without an engine or without the settings service. ProductName then falls back to the
// device's name, and cloud_url to an empty address.
const platform::DeploymentSettings* Settings() {
    auto* engine = platform::Engine::Current();
    return engine ? engine->services().Find<platform::DeploymentSettings>() : nullptr;
}

// The deployment setting wins and the device's product name is its default. Upload sends this name
// as a form field and download uses it as a path segment, so both must take it from here.
std::string ProductName() {
    const std::string fromDevice = QPlatform::Device().productName;
    if (const auto* settings = Settings()) return settings->Get("product.name", fromDevice);
    return fromDevice;
}

std::string WithoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The account id travels in every upload and download: only over TLS, except to this machine itself.
bool IsUsableServer(const std::string& url, std::string& why) {
    if (url.empty()) {
        why = std::string("no archive server address is set (deployment setting ") +
              QArchiveModule::kCloudUrlSetting + ")";
        return false;
    }
    if (StartsWith(url, "https://")) return true;
    if (StartsWith(url, "http://")) {
        std::string_view rest = std::string_view(url).substr(7);
        std::string_view host;
        if (StartsWith(rest, "[")) {
            // An IPv6 host has colons of its own, so the bracketed part is taken whole:
            // [::1]:8080/a gives [::1].
            host =
                rest.substr(0, rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') + 1);
        } else {
            // Cut at the port, path, query or fragment, then compared whole: localhost:8080/a
            // gives localhost, while localhost2/a gives localhost2 and is refused.
            host = rest.substr(0, std::min(rest.size(), rest.find_first_of(":/?#")));
        }
        if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return true;
        why = "the archive server " + platform::LogExcerpt(url) + " is not reached over https";
        return false;
    }
    why = "the archive server address " + platform::LogExcerpt(url) + " is not an https address";
    return false;
}

// The system clock steps in when no engine is running, so a time can be written in either case.
std::string LocalTimeText() {
    if (auto* engine = platform::Engine::Current()) return engine->clock().Now().Format();
    return platform::SystemClock().Now().Format();
}

// The stored text for a log line, with every bound account id in it masked.
std::string MaskedDocumentText(const std::string& text) {
    if (auto j = platform::ParseJson(text); j && j->is_object()) {
        auto it = j->find("bind_platform_id");
        if (it != j->end() && it->is_string()) *it = QArchiveModule::MaskSecret(it->get<std::string>());
        return platform::DumpJson(*j);
    }
    // Not JSON: mask the string after each "bind_platform_id": as far as it goes.
    constexpr std::string_view kNeedle = "\"bind_platform_id\"";
    std::string out;
    size_t pos = 0;
    // Each round copies the text up to the new pos, so nothing between two matches is lost; the
    // rest is appended after the loop.
    for (size_t found; (found = text.find(kNeedle, pos)) != std::string::npos;) {
        size_t i = found + kNeedle.size();
        auto skipSpace = [&] {
            while (i < text.size() &&
                   (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
                ++i;
        };
        skipSpace();
        if (i < text.size() && text[i] == ':') {
            ++i;
            skipSpace();
        } else {
            // A name with no colon behind it is not a field here: it is copied unchanged and the
            // search goes on after it.
            out.append(text, pos, i - pos);
            pos = i;
            continue;
        }
        if (i >= text.size() || text[i] != '"') {
            out.append(text, pos, i - pos);
            pos = i;
            continue;
        }
        ++i;
        size_t end = i;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        // A backslash skips two characters, so an escaped quote does not end the value. In a text
        // that breaks off right after a backslash this puts end one past the size, hence the
        // limit.
        end = std::min(end, text.size());
        out.append(text, pos, i - pos);
        out += QArchiveModule::MaskSecret(std::string_view(text).substr(i, end - i));
        // pos rests on the closing quote, which the next copy carries over.
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// The stored text as a log line shows it: masked, then cut to a bounded length.
std::string LoggedDocument(const std::string& text) {
    return platform::LogExcerpt(MaskedDocumentText(text));
}

// Keeps a text that did not read under the first free side key (or the one that holds it already). It is
// committed with the store's next save, at the latest together with the save that overwrites it.
void KeepUnreadable(platform::PreferencesStore& prefs, const std::string& text) {
    // Tries the side keys in order. A text that is already kept is not stored again, so starting
    // repeatedly with the same broken save takes up one key, while a different text goes on to the
    // next number.
    for (int n = 1;; ++n) {
        const std::string key = QArchiveModule::UnreadableArchiveKey(n);
        if (prefs.HasKey(key)) {
            if (prefs.GetString(key) == text) return;
            continue;
        }
        prefs.SetString(key, text);
        platform::Log::Warning("the stored save that could not be read is kept under the preferences key " +
                               key);
        return;
    }
}

}  // namespace

// ---- statics ----

std::string QArchiveModule::UnreadableArchiveKey(int n) {
    // The first key carries no number: the endings run _unreadable, _unreadable_2, _unreadable_3.
    std::string key = ArchiveKey() + "_unreadable";
    if (n > 1) key += "_" + std::to_string(n);
    return key;
}

std::string QArchiveModule::cloud_url() {
    const auto* settings = Settings();
    return settings ? settings->Get(kCloudUrlSetting) : std::string();
}

std::string QArchiveModule::upload_full_url() {
    // Trailing slashes go because kUploadPath begins with one. An unset address would leave the
    // bare path, so DoUpLoad checks the server before it uses this.
    return platform::EscapeUrl(WithoutTrailingSlashes(cloud_url()) + kUploadPath);
}

// The hash covers the platform directly followed by the id. Upload and download both name the file
// through here; a change to the joining or the suffix would leave files already stored unfound.
std::string QArchiveModule::ArchiveFileName(std::string_view platform, std::string_view id) {
    std::string joined;
    joined.reserve(platform.size() + id.size());
    joined.append(platform).append(id);
    return QTools::CalculateMD5Hash(joined) + server_file_suffix;
}

std::string QArchiveModule::DownloadUrl(std::string_view platform, std::string_view id) {
    std::string base = cloud_url();
    // The result has the form base/product/platform/file. The base is escaped as a whole address,
    // while each later part is escaped on its own and the slashes between them are added here.
    if (base.empty() || base.back() != '/') base += '/';
    return platform::EscapeUrl(base) + platform::EscapePathSegment(ProductName()) + "/" +
           platform::EscapePathSegment(platform) + "/" +
           platform::EscapePathSegment(ArchiveFileName(platform, id));
}

// The file name is derived from the account id, so it is masked too: the last segment keeps its
// first two characters, followed by ***.
std::string QArchiveModule::LogUrl(std::string_view platform, std::string_view id) {
    std::string url = DownloadUrl(platform, id);
    const auto slash = url.rfind('/');
    return url.substr(0, slash + 1) + MaskSecret(url.substr(slash + 1));
}

std::string QArchiveModule::MaskSecret(std::string_view secret) {
    if (secret.empty()) return {};
    // Characters, not bytes: a cut inside a UTF-8 sequence would leave a broken text in the log.
    size_t characters = 0, cut = secret.size();
    for (size_t i = 0; i < secret.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so cut lands
        // on the first byte of the third character.
        if ((static_cast<unsigned char>(secret[i]) & 0xC0) == 0x80) continue;
        if (characters == 2) cut = i;
        ++characters;
    }
    // With four characters or fewer, showing two would reveal at least half: abcd gives ***, abcde
    // gives ab***.
    if (characters <= 4) return "***";
    return std::string(secret.substr(0, cut)) + "***";
}

// ---- life ----

QArchiveModule::QArchiveModule() : _currentVersionCompleteLaunchTimesKey(LaunchCounterKey()) {}

// Covers a module released without DoDestroy, which itself leaves both pointers null.
QArchiveModule::~QArchiveModule() {
    if (_uploadRequest) _uploadRequest->Abort();
    if (_currentDownloadRequest) _currentDownloadRequest->Abort();
}

void QArchiveModule::Initialize() {
    QModule::Initialize();
    // Filled only while empty, so values already read from a stored document go on describing the
    // first launch.
    if (_firstLaunchVersion.empty()) _firstLaunchVersion = QPlatform::Device().appVersion;
    if (_firstLaunchDateTime.empty()) _firstLaunchDateTime = LocalTimeText();
}

// Running and queued transfers end silently: the lists are cleared without a call, so a caller
// still waiting gets no answer.
void QArchiveModule::DoDestroy() {
    if (_uploadRequest) _uploadRequest->Abort();
    if (_currentDownloadRequest) _currentDownloadRequest->Abort();
    _uploadRequest = nullptr;
    _currentDownloadRequest = nullptr;
    _archiveUploadCallBackList.clear();
    _watingPlatformList.clear();
    _watingIDList.clear();
    _waitingLoadCallBackList.clear();
    QModule::DoDestroy();
}

// The names are the JSON keys of the stored document, so a renamed one no longer finds its value
// in existing saves. bind_platform_id must also match the name used for masking and for the fresh
// document in ApplyCloudArchive.
void QArchiveModule::VisitFields(platform::FieldVisitor& v) {
    QModule::VisitFields(v);
    v("bind_platform_name", bind_platform_name);
    v("bind_platform_id", bind_platform_id);
    v("_request_asset_batch_index", _request_asset_batch_index);
    v("_firstLaunchVersion", _firstLaunchVersion);
    v("_firstLaunchDateTime", _firstLaunchDateTime);
    v("_userPropertiesKeyList", _userPropertiesKeyList);
    v("_userPropertiesValueList", _userPropertiesValueList);
    v("_logCacheList", _logCacheList);
}

// ---- properties ----

void QArchiveModule::set_request_asset_batch_index(int value) {
    // The index only rises through this setter: with 5 held, 3 is ignored and 7 is taken.
    if (value > _request_asset_batch_index) _request_asset_batch_index = value;
}

// -1 means either that hot fixing is switched off or that no index is stored. Without a config the
// stored value counts.
int QArchiveModule::valid_asset_batch_index() const {
    if (auto config = Q::GameConfig(); config && !config->hotFixEnable()) return -1;
    return QPlatform::Prefs().GetInt(PrefsKey(EPrefsKey::Valid_asset_batch_index), -1);
}

bool QArchiveModule::valid_asset_batch_from_server() const {
    return QPlatform::Prefs().GetInt(PrefsKey(EPrefsKey::Valid_asset_batch_from_server), 0) > 0;
}

// The counter lives in the preferences store beside the document, so replacing the archive does
// not change it. The setter does not commit the store itself.
int QArchiveModule::currentVersionCompleteLaunchTimes() const {
    return QPlatform::Prefs().GetInt(_currentVersionCompleteLaunchTimesKey, 0);
}

void QArchiveModule::set_currentVersionCompleteLaunchTimes(int value) {
    QPlatform::Prefs().SetInt(_currentVersionCompleteLaunchTimesKey, value);
}

// ---- the document ----

std::string QArchiveModule::SaveAll() {
    // The text is returned even when the commit fails, so an upload can still send the current
    // state.
    platform::Json document = platform::WriteFields(*this);
    std::string text = platform::DumpJson(document);
    auto& prefs = QPlatform::Prefs();
    prefs.SetString(ArchiveKey(), text);
    if (!prefs.Save()) {
        // The store has logged why; the text stays pending and goes with the next commit.
        platform::Log::Error("存档写盘失败,偏好存储未能提交,将在下次保存时重试");
        return text;
    }
    if (Q::logEnable) {
        // Masked only after text was made from the document: the stored and returned text keeps
        // the real id, the logged one does not.
        document["bind_platform_id"] = MaskSecret(bind_platform_id);
        platform::Log::Info("存档写盘成功,json:" + platform::LogExcerpt(platform::DumpJson(document)));
    }
    return text;
}

// Sorts a text into four outcomes: blank or JSON null is Missing; broken JSON or a non-object such
// as [] is Unreadable; an object that ReadFields does not take completely is Partial; the rest is
// Read. A Partial read may already have changed target, so a caller that needs all or nothing has
// to read into a spare object.
QArchiveModule::ReadOutcome QArchiveModule::ReadDocument(QArchiveModule& target, std::string_view text,
                                                         std::string* error) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return ReadOutcome::Missing;
    std::string why;
    auto json = platform::ParseJson(text, &why);
    if (!json) {
        if (error) *error = why;
        return ReadOutcome::Unreadable;
    }
    if (json->is_null()) return ReadOutcome::Missing;
    if (!json->is_object()) {
        if (error) *error = std::string("expected a JSON object, found ") + json->type_name();
        return ReadOutcome::Unreadable;
    }
    if (platform::ReadFields(target, *json, &why)) return ReadOutcome::Read;
    if (error) *error = why;
    return ReadOutcome::Partial;
}

QArchiveModule::ReadOutcome QArchiveModule::ReadStored(QArchiveModule& target) {
    auto& prefs = QPlatform::Prefs();
    const std::string key = ArchiveKey();
    // No stored key means there is no save yet, not a lost one, so nothing is logged or kept
    // aside.
    if (!prefs.HasKey(key)) return ReadOutcome::Missing;
    const std::string text = prefs.GetString(key);
    std::string error;
    ReadOutcome outcome;
    // An exception while the fields are read counts as an unreadable save, so the text is still
    // kept aside and the caller gets an outcome.
    try {
        outcome = ReadDocument(target, text, &error);
    } catch (const std::exception& e) {
        error = e.what();
        outcome = ReadOutcome::Unreadable;
    }
    if (outcome == ReadOutcome::Unreadable) {
        platform::Log::Error("整个存档丢失 error:" + error + ",json:" + LoggedDocument(text));
        KeepUnreadable(prefs, text);
    } else if (outcome == ReadOutcome::Partial) {
        platform::Log::Error("存档部分字段无法读取,已沿用默认值 error:" + error +
                             ",json:" + LoggedDocument(text));
        // A partly read save is kept as well, because the next SaveAll overwrites the fields that
        // failed with their defaults.
        KeepUnreadable(prefs, text);
    }
    return outcome;
}

// ---- binding ----

bool QArchiveModule::BindAccountInfo(const std::string& platform, const std::string& id) {
    if (platform.empty() || id.empty()) {
        platform::Log::Error("参数无效……");
        return false;
    }
    // Repeating the bound pair succeeds without a new upload. Once either field is set, a
    // different pair is refused, so this method never changes an existing binding.
    if (bind_platform_name == platform && bind_platform_id == id) return true;
    if (!bind_platform_name.empty() || !bind_platform_id.empty()) {
        platform::Log::Error("需要切换存档,请调用别的接口……");
        return false;
    }
    bind_platform_name = platform;
    bind_platform_id = id;
    ReportUserProperty("bind_platform_name", platform);
    ReportUserProperty("bind_platform_id", id);
    if (Q::logEnable)
        platform::Log::Info("存档绑定成功,platform " + platform::LogExcerpt(platform) + " id " +
                            platform::LogExcerpt(MaskSecret(id)));
    // This only queues; a later update sends it. The null callback still takes a place in the
    // queue, since each finished upload removes one entry.
    UploadArchive2Cloud(nullptr);
    return true;
}

void QArchiveModule::ReportUserProperty(const std::string& key, const std::string& value) {
    // With a sink the lists stay untouched, even when it throws: the failure is logged and the
    // value is not kept for later.
    if (userPropertySink) {
        try {
            userPropertySink(key, value);
        } catch (const std::exception& e) {
            platform::Log::Error("the user property " + key + " could not be reported: " + e.what());
        }
        return;
    }
    auto it = std::find(_userPropertiesKeyList.begin(), _userPropertiesKeyList.end(), key);
    if (it == _userPropertiesKeyList.end()) {
        _userPropertiesKeyList.push_back(key);
        // The two lists are stored separately and can come back with different lengths. Resizing
        // fills missing values with empty text or cuts surplus ones, so that an index means the
        // same property in both.
        _userPropertiesValueList.resize(_userPropertiesKeyList.size());
        _userPropertiesValueList.back() = value;
        return;
    }
    const auto index = static_cast<size_t>(it - _userPropertiesKeyList.begin());
    if (_userPropertiesValueList.size() <= index)
        _userPropertiesValueList.resize(_userPropertiesKeyList.size());
    _userPropertiesValueList[index] = value;
}

// ---- transfers ----

void QArchiveModule::UploadArchive2Cloud(UploadCallBack callback) {
    // Requests are not merged: three calls make three uploads in turn, each with the state at its
    // own start. The front entry belongs to the running upload.
    _archiveUploadCallBackList.push_back(std::move(callback));
}

void QArchiveModule::DownloadSpecifyArchive(const std::string& platform, const std::string& id,
                                            DownloadCallBack callback) {
    if (platform.empty() || id.empty()) {
        platform::Log::Error("参数无效");
        return;
    }
    // An account queued twice is fetched once if both entries are waiting when the reply arrives,
    // as AnswerDownloads answers all matching entries.
    _watingPlatformList.push_back(platform);
    _watingIDList.push_back(id);
    _waitingLoadCallBackList.push_back(std::move(callback));
}

bool QArchiveModule::ApplyCloudArchive(const std::string& platform, const std::string& id,
                                       const std::string& json) {
    // Checked before anything is written: without a restart this module would go on with its old
    // fields, and its next SaveAll would overwrite the new save.
    auto* launcher = QLaunchManager::instance();
    if (!launcher || launcher->IsDestroyed()) {
        platform::Log::Error("无法重启游戏，不能更换存档……");
        return false;
    }
    std::string text = json;
    // A download reports an empty text when the server answers 404. It becomes a document with
    // nothing but the binding, so the account begins a new save.
    if (text.empty()) {
        platform::Json fresh = platform::Json::object();
        fresh["bind_platform_name"] = platform;
        fresh["bind_platform_id"] = id;
        text = platform::DumpJson(fresh);
    } else {
        // The local save is replaced only by a text that reads fully as the archive class in use.
        std::shared_ptr<platform::Object> made;
        if (const auto& factory = Type().GetFactory()) made = factory();
        auto probe = std::dynamic_pointer_cast<QArchiveModule>(made);
        if (!probe) probe = std::make_shared<QArchiveModule>();
        std::string error;
        ReadOutcome outcome;
        try {
            // Read into a spare object, so a text that fails halfway leaves this module's own
            // fields as they were.
            outcome = ReadDocument(*probe, text, &error);
        } catch (const std::exception& e) {
            error = e.what();
            outcome = ReadOutcome::Unreadable;
        }
        // Missing and Partial are refused along with Unreadable. A blank text leaves error empty,
        // so it gets a message here.
        if (outcome != ReadOutcome::Read) {
            if (error.empty()) error = "the text holds no archive";
            platform::Log::Error("云存档无法读取,保留本地存档 error:" + error +
                                 ",json:" + LoggedDocument(text));
            return false;
        }
    }
    auto& prefs = QPlatform::Prefs();
    prefs.SetString(ArchiveKey(), text);
    // A failed commit does not stop the restart: the text is already set in the store and goes
    // with its next save.
    if (!prefs.Save()) platform::Log::Error("云存档写盘失败,偏好存储未能提交,将在下次保存时重试");
    launcher->ReStart(false);
    return true;
}

void QArchiveModule::DoUpdate() {
    QModule::DoUpdate();
    UpdateUpload();
    UpdateDownload();
}

void QArchiveModule::UpdateUpload() {
    if (_uploadRequest && _uploadRequest->IsDone()) {
        // The slot is emptied before the callback runs, so code called from there finds no upload
        // in progress.
        auto request = std::move(_uploadRequest);
        _uploadRequest = nullptr;
        const bool success = !request->IsError();
        if (!success)
            platform::Log::Error("存档上传错误 error " + platform::LogExcerpt(request->ErrorText()));
        else if (Q::logEnable)
            platform::Log::Info("存档上传成功,result " + platform::LogExcerpt(request->Body()));
        if (!_archiveUploadCallBackList.empty()) {
            // Moved out and erased before the call, because the callback may queue another upload
            // and so change the list.
            auto callback = std::move(_archiveUploadCallBackList.front());
            _archiveUploadCallBackList.erase(_archiveUploadCallBackList.begin());
            if (callback) callback(success);
        }
    }
    // A start that fails is answered and removed, so it cannot block the queue. Each update makes
    // one attempt: three uploads queued without a bound account fail over three updates.
    if (!_uploadRequest && !_archiveUploadCallBackList.empty() && !DoUpLoad()) {
        auto callback = std::move(_archiveUploadCallBackList.front());
        _archiveUploadCallBackList.erase(_archiveUploadCallBackList.begin());
        if (callback) callback(false);
    }
}

bool QArchiveModule::DoUpLoad() {
    // A false return leaves the queue alone; UpdateUpload then takes the entry off and answers it.
    if (bind_platform_name.empty() || bind_platform_id.empty() || _uploadRequest) return false;
    // Saved now, so the upload carries the fields as they are at its start, not as they were when
    // it was queued.
    const std::string json = SaveAll();
    if (json.empty()) {
        if (Q::logEnable) platform::Log::Warning("当前存档文件内容为空");
        return false;
    }
    std::string why;
    auto* http = QPlatform::Http();
    const std::string product = ProductName();
    if (!IsUsableServer(cloud_url(), why) || !http || product.empty()) {
        // A refused address has already filled in why; if it is still empty, the client or the
        // product name was the cause.
        if (why.empty()) why = !http ? "no HTTP client" : "no product name is set";
        platform::Log::Error("存档上传错误 error " + why);
        return false;
    }
    const std::string fileName = ArchiveFileName(bind_platform_name, bind_platform_id);
    platform::HttpForm form;
    form.AddText("gameName", product);
    form.AddText("accountPlatform", bind_platform_name);
    form.AddFile("archive", json, fileName, "application/octet-stream");
    _uploadRequest = http->PostForm(upload_full_url(), form, kTransferTimeoutSeconds);
    if (!_uploadRequest) {
        platform::Log::Error("存档上传错误 error the request could not be made");
        return false;
    }
    if (Q::logEnable) platform::Log::Info("开始上传存档," + MaskSecret(fileName));
    return true;
}

void QArchiveModule::UpdateDownload() {
    if (_currentDownloadRequest && _currentDownloadRequest->IsDone()) {
        auto request = std::move(_currentDownloadRequest);
        _currentDownloadRequest = nullptr;
        // The request belongs to the front entry, which stays in place until it is answered; new
        // downloads join at the back.
        const std::string platform =
            _watingPlatformList.empty() ? std::string() : _watingPlatformList.front();
        const std::string id = _watingIDList.empty() ? std::string() : _watingIDList.front();
        // Stays true for a 404 with text left empty, which is how a callback tells an account
        // without a save from a failed download.
        bool success = true;
        std::string text;
        if (request->IsNetworkError()) {
            platform::Log::Error("存档下载错误 error " + platform::LogExcerpt(request->ErrorText()));
            success = false;
        } else if (request->IsHttpError()) {
            // Only "not found" means the account has no archive; any other answer is a server fault, and an
            // empty text would otherwise become a fresh save over the player's progress.
            const std::string where = platform::LogExcerpt(LogUrl(platform, id));
            if (request->StatusCode() == 404) {
                if (Q::logEnable) platform::Log::Info("服务器没有存档:" + where);
            } else {
                platform::Log::Error("存档下载错误 status " + std::to_string(request->StatusCode()) + " (" +
                                     platform::LogExcerpt(request->ErrorText()) + "),URL:" + where);
                success = false;
            }
        } else {
            text = request->Body();
        }
        AnswerDownloads(platform, id, success, text);
    }
    if (!_currentDownloadRequest && !_watingPlatformList.empty()) StartDownload();
}

void QArchiveModule::AnswerDownloads(const std::string& platform, const std::string& id, bool success,
                                     const std::string& text) {
    // Taken off the queue first: a callback may queue new downloads.
    std::vector<DownloadCallBack> answered;
    // Compacts the three lists in place, with kept as the next free position. If A, B, A are
    // waiting and A is answered, B moves from 1 to 0, kept ends at 1 and the lists shrink to that
    // size.
    size_t kept = 0;
    for (size_t i = 0; i < _watingPlatformList.size(); ++i) {
        if (_watingPlatformList[i] == platform && _watingIDList[i] == id) {
            answered.push_back(std::move(_waitingLoadCallBackList[i]));
            continue;
        }
        // Skipped until an entry has been taken out, since it would move an element onto itself.
        if (kept != i) {
            _watingPlatformList[kept] = std::move(_watingPlatformList[i]);
            _watingIDList[kept] = std::move(_watingIDList[i]);
            _waitingLoadCallBackList[kept] = std::move(_waitingLoadCallBackList[i]);
        }
        ++kept;
    }
    _watingPlatformList.resize(kept);
    _watingIDList.resize(kept);
    _waitingLoadCallBackList.resize(kept);
    for (auto& callback : answered)
        if (callback) callback(platform, id, success, text);
}

void QArchiveModule::StartDownload() {
    SaveAll();
    // Copies, not references: AnswerDownloads shifts and shrinks these lists while it still
    // compares with the pair and passes it to callbacks.
    const std::string platform = _watingPlatformList.front();
    const std::string id = _watingIDList.front();
    std::string why;
    auto* http = QPlatform::Http();
    if (!IsUsableServer(cloud_url(), why) || !http || ProductName().empty()) {
        if (why.empty()) why = !http ? "no HTTP client" : "no product name is set";
        platform::Log::Error("存档下载错误 error " + why);
        // Answering also takes the account off the queue; left there, it would be tried again at
        // each update.
        AnswerDownloads(platform, id, false, std::string());
        return;
    }
    const std::string url = DownloadUrl(platform, id);
    _currentDownloadRequest = http->Get(url, kTransferTimeoutSeconds);
    if (!_currentDownloadRequest) {
        platform::Log::Error("存档下载错误 error the request could not be made");
        AnswerDownloads(platform, id, false, std::string());
        return;
    }
    // LogUrl is used instead of url, so the file name derived from the account is logged masked.
    if (Q::logEnable) platform::Log::Info("开始下载存档URL:" + platform::LogExcerpt(LogUrl(platform, id)));
}

}  // namespace qelto
