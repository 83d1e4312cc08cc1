/*
 * Carries usage records from the call that reports them to the log service's answer. Initialize
 * binds the archive, whose lists hold both the user properties and the queue of finished query
 * strings, then installs the static property sink and seeds the built-in fields. The sending
 * methods merge common fields into a record and append it through SendData, while events and
 * resources reported too early wait in memory for the matching fill call. DoLateUpdate alternates
 * between Send, which copies the queue's head into a request, and Finish, which removes that head
 * after a successful answer, so a failed request leaves the record to be sent again.
 */
#include "framework/services/QStatisticsModule.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "framework/core/QPlatform.h"
#include "framework/services/QArchiveModule.h"
#include "framework/services/QStatisticsSetting.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/device/AnalyticsSession.h"

namespace qelto {

// ---- QStatDict ----

QStatDict::QStatDict(std::initializer_list<Pair> pairs) {
    for (const auto& [k, v] : pairs) Set(k, v);
}

// Scans the pairs from the front, so a key occurs at most once and each call costs time in
// proportion to the size of the map. Setting "a", "b" and then "a" again leaves the order a, b
// with the new value for a.
void QStatDict::Set(std::string_view key, std::string_view value) {
    for (auto& [k, v] : _pairs) {
        if (k == key) {
            v = value;
            return;
        }
    }
    _pairs.emplace_back(std::string(key), std::string(value));
}

bool QStatDict::Contains(std::string_view key) const {
    return Find(key) != nullptr;
}

// The pointer leads into the vector's storage: a later Set that appends a key may reallocate and
// leave it dangling.
const std::string* QStatDict::Find(std::string_view key) const {
    for (const auto& [k, v] : _pairs)
        if (k == key) return &v;
    return nullptr;
}

void QStatDict::Merge(const QStatDict& other) {
    for (const auto& [k, v] : other._pairs) Set(k, v);
}

// The names also serve as keys of the user properties in the save. Changing one would leave the
// old key in existing saves and add the new one beside it.
const char* BuiltInUserInfoKeyName(EBuiltInUserInfoKey key) {
    switch (key) {
        case EBuiltInUserInfoKey::user_id:
            return "user_id";
        case EBuiltInUserInfoKey::game_id:
            return "game_id";
        case EBuiltInUserInfoKey::os_name:
            return "os_name";
        case EBuiltInUserInfoKey::first_version:
            return "first_version";
        case EBuiltInUserInfoKey::first_login_time:
            return "first_login_time";
        case EBuiltInUserInfoKey::current_version:
            return "current_version";
        case EBuiltInUserInfoKey::bind_platform_name:
            return "bind_platform_name";
        case EBuiltInUserInfoKey::bind_platform_id:
            return "bind_platform_id";
        case EBuiltInUserInfoKey::event_type:
            return "event_type";
    }
    return "";
}

namespace {

const char* Key(EBuiltInUserInfoKey key) {
    return BuiltInUserInfoKeyName(key);
}

// Names that go into the request's host and path: anything else could change where the records go.
bool IsHostName(const std::string& text) {
    // The text is joined to its neighbours with dots, so a dot at either end would produce an
    // empty host label.
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.front() == '-') return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.';
    });
}

// The log store becomes a single path segment, so dots and slashes are refused. Underscores pass
// here although the host check refuses them.
bool IsPathName(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

// Space is not in the list because Escape turns it into "+" before asking. A literal "+" must
// therefore be escaped, or the receiver could not tell the two apart.
bool IsEscaped(unsigned char c) {
    if (c < 0x20 || c > 0x7E) return true;
    switch (c) {
        case '@':
        case '&':
        case ';':
        case ':':
        case '<':
        case '>':
        case '=':
        case '?':
        case '"':
        case '\'':
        case '/':
        case '\\':
        case '!':
        case '#':
        case '%':
        case '+':
        case '$':
        case ',':
        case '{':
        case '}':
        case '|':
        case '^':
        case '[':
        case ']':
        case '`':
            return true;
        default:
            return false;
    }
}

// A request for a log line: the bound account id opens that account's cloud archive, so it is masked.
std::string MaskedForLog(const std::string& url) {
    static const std::string kKey = "&bind_platform_id=";
    std::string out = url;
    for (std::size_t at = out.find(kKey); at != std::string::npos; at = out.find(kKey, at + 1)) {
        std::size_t begin = at + kKey.size();
        // Escape encodes "&" inside values, so the next "&" surely ends this one. An empty value
        // is left as it is.
        std::size_t end = out.find('&', begin);
        if (end == std::string::npos) end = out.size();
        if (end > begin)
            out.replace(begin, end - begin, QArchiveModule::MaskSecret(out.substr(begin, end - begin)));
    }
    return out;
}

}  // namespace

// ---- module ----

QStatisticsModule::QStatisticsModule() = default;

QStatisticsModule::~QStatisticsModule() = default;

std::string QStatisticsModule::Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Without the unsigned type a byte above 0x7F could be negative, and the shift below would
        // index before the start of kHex. With it, the UTF-8 bytes C3 A9 of "é" become "%c3%a9".
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (IsEscaped(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

// Each pair starts with "&", the first included, because the server address already ends in a
// query parameter. A map of k = "a b" and n = "1+1" gives "&k=a+b&n=1%2b1".
std::string QStatisticsModule::GetParamsString(const QStatDict& dataDict) {
    std::string out;
    for (const auto& [k, v] : dataDict) {
        out += '&';
        out += Escape(k);
        out += '=';
        out += Escape(v);
    }
    return out;
}

QStatDict QStatisticsModule::CombineData(const QStatDict* a, const QStatDict* b) {
    QStatDict out;
    if (a) out = *a;
    if (b) out.Merge(*b);
    return out;
}

std::string QStatisticsModule::FullServerAddress(const std::string& projectName, const std::string& logStore,
                                                 const std::string& serverAddress) {
    return "https://" + projectName + "." + serverAddress + "/logstores/" + logStore +
           "/track?APIVersion=0.6.0";
}

const std::vector<std::string>& QStatisticsModule::logCacheList() const {
    // A static empty list keeps the returned reference valid when there is no archive.
    static const std::vector<std::string> none;
    return _archive ? _archive->logCacheList() : none;
}

// The archive pointer is the only mark of initialisation. It is set even when Initialize later
// leaves sending off, so records can still be queued in that case.
void QStatisticsModule::RequireInitialized() const {
    if (!_archive) throw QStatisticsError(kNotInitializedError);
}

void QStatisticsModule::Initialize() {
    QModule::Initialize();
    _archive = Q::Module<QArchiveModule>();
    if (!_archive) {
        platform::Log::Error("QStatisticsModule: no archive module to keep the statistics in");
        return;
    }
    // Saved lists of different lengths (a damaged save) are made parallel again.
    auto& keys = _archive->userPropertiesKeyList();
    auto& values = _archive->userPropertiesValueList();
    if (values.size() != keys.size()) values.resize(keys.size());

    // The sink is static and can outlive this module, so it holds a weak pointer and checks it on
    // each call instead of keeping the module alive.
    std::weak_ptr<QStatisticsModule> self = SharedAs<QStatisticsModule>();
    QArchiveModule::userPropertySink = [self](const std::string& key, const std::string& value) {
        auto module = self.lock();
        if (!module || module->isDestroyed()) return;
        // SendUserData throws for an empty key. The exception is logged here so that it does not
        // reach whoever called the sink.
        try {
            module->SendUserData(key, value, false);
        } catch (const std::exception& e) {
            platform::Log::Error(e.what());
        }
    };

    auto* setting = QStatisticsSetting::instance();
    if (!setting || !setting->isValid()) {
        if (Q::logEnable) platform::Log::Info("QStatisticsModule: no statistics settings, sending is off");
        return;
    }
    if (!IsHostName(setting->projectName()) || !IsHostName(setting->serverAddress()) ||
        !IsPathName(setting->logStore())) {
        platform::Log::Error(
            "QStatisticsModule: the statistics project, endpoint or log store is not a plain "
            "name; sending is off");
        return;
    }
    _fullServerAddress =
        FullServerAddress(setting->projectName(), setting->logStore(), setting->serverAddress());

    const auto& device = QPlatform::Device();
    const std::string userId = platform::AnalyticsSession::Current().userId();
    // These built-in fields are merged last into each event, so they win over fields of the same
    // name from the event or the game.
    _eventCommonDict = QStatDict{
        {Key(EBuiltInUserInfoKey::user_id), userId},
        {Key(EBuiltInUserInfoKey::game_id), setting->projectName()},
        {Key(EBuiltInUserInfoKey::current_version), device.appVersion},
        {Key(EBuiltInUserInfoKey::first_version), _archive->firstLaunchVersion()},
        {Key(EBuiltInUserInfoKey::os_name), device.platformName},
        {"data_type", "event"},
    };
    _resourceCommonDict = QStatDict{
        {Key(EBuiltInUserInfoKey::user_id), userId},
        {"data_type", "resources"},
    };

    // Passing false for isInit lets current values replace saved ones, even with an empty text. On
    // a first run all the keys are new and a user record is due at the next late update. On a
    // later run where only the version changed, the record waits for the next pause.
    SendUserData(Key(EBuiltInUserInfoKey::user_id), userId, false);
    SendUserData(Key(EBuiltInUserInfoKey::game_id), setting->projectName(), false);
    SendUserData(Key(EBuiltInUserInfoKey::os_name), device.platformName, false);
    SendUserData(Key(EBuiltInUserInfoKey::first_version), _archive->firstLaunchVersion(), false);
    SendUserData(Key(EBuiltInUserInfoKey::first_login_time), _archive->firstLaunchDateTime(), false);
    SendUserData(Key(EBuiltInUserInfoKey::current_version), device.appVersion, false);
    SendUserData(Key(EBuiltInUserInfoKey::bind_platform_name), _archive->bind_platform_name, false);
    SendUserData(Key(EBuiltInUserInfoKey::bind_platform_id), _archive->bind_platform_id, false);

    // Set last, after the address and common fields are ready, because DoLateUpdate does nothing
    // until it is on.
    _enable = true;
}

// Two flags come out of this. _userPropertiesAdd, set when a key is new or a blank value gets
// filled, makes the next late update queue a user record. _userPropertiesInvalid, set on each
// change, makes the next pause queue one. An account id going from "" to "x" sets both, from "x"
// to "y" only the second.
void QStatisticsModule::SendUserData(const std::string& key, const std::string& value, bool isInit) {
    if (key.empty()) throw QStatisticsError(kEmptyKeyError);
    RequireInitialized();
    auto& keys = _archive->userPropertiesKeyList();
    auto& values = _archive->userPropertiesValueList();
    if (values.size() != keys.size()) values.resize(keys.size());
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) {
        keys.push_back(key);
        values.push_back(value);
        _userPropertiesAdd = true;
        _userPropertiesInvalid = true;
    } else {
        std::string& stored = values[static_cast<std::size_t>(it - keys.begin())];
        // An initial value never blanks a stored one.
        if (stored != value && !(isInit && value.empty())) {
            if (stored.empty()) _userPropertiesAdd = true;
            stored = value;
            _userPropertiesInvalid = true;
        }
    }
    // An empty initial value must not blank the common fields either.
    if (!_userPropertiesInvalid || (isInit && value.empty())) return;
    for (auto* dict :
         {&_eventCommonDict, &_customEventCommonDict, &_resourceCommonDict, &_customResourceCommonDict}) {
        // Only fields already present are refreshed, so user properties do not spread into event
        // or resource records that did not carry them.
        if (*dict && (*dict)->Contains(key)) (*dict)->Set(key, value);
    }
}

void QStatisticsModule::SendUserData(const QStatDict* dataDict, bool isInit) {
    if (!dataDict) return;
    for (const auto& [k, v] : *dataDict) SendUserData(k, v, isInit);
}

// Sends the whole property list, not just the changes. The data type is set last, so a stored
// property of that name cannot replace it. _userPropertiesInvalid stays as it was, for the pause
// handler to clear.
void QStatisticsModule::QueueUserRecord() {
    QStatDict record;
    const auto& keys = _archive->userPropertiesKeyList();
    const auto& values = _archive->userPropertiesValueList();
    for (std::size_t i = 0; i < keys.size(); ++i) record.Set(keys[i], i < values.size() ? values[i] : "");
    record.Set("data_type", "user");
    SendData(record);
    // The record carries every property: nothing added is left unsent.
    _userPropertiesAdd = false;
}

void QStatisticsModule::SendUserDataImmediately() {
    RequireInitialized();
    QueueUserRecord();
}

void QStatisticsModule::SendSessionStartEvent() {
    SendEventData(EVENT_SCEEION, QStatDict{{"session_start", "1"}});
}

// Holding needs no archive, so ordinary events may be reported before Initialize. The session
// event skips the holding lists and goes on to SendData, which throws if there is no archive yet.
void QStatisticsModule::SendEventData(const std::string& event_type, const QStatDict& dataDict) {
    if (!_customEventCommonDict && event_type != EVENT_SCEEION) {
        _waitingEventTypeList.push_back(event_type);
        _waitingEventDataList.push_back(dataDict);
        return;
    }
    // Later merges win: the event's own data, then the game's fields, then the built-in ones, and
    // the event type over them all. With level=3 in the event and level=5 in the game's fields,
    // level=5 is sent, in the place the event gave it.
    QStatDict combined = CombineData(&dataDict, _customEventCommonDict ? &*_customEventCommonDict : nullptr);
    combined = CombineData(&combined, _eventCommonDict ? &*_eventCommonDict : nullptr);
    combined.Set(Key(EBuiltInUserInfoKey::event_type), event_type);
    SendData(combined);
}

// Held and merged as events are, but with the resource fields and without a type of its own.
void QStatisticsModule::SendResourceData(const QStatDict& dataDict) {
    if (!_customResourceCommonDict) {
        _waitingResourceDataList.push_back(dataDict);
        return;
    }
    QStatDict combined = CombineData(&dataDict, &*_customResourceCommonDict);
    combined = CombineData(&combined, _resourceCommonDict ? &*_resourceCommonDict : nullptr);
    SendData(combined);
}

void QStatisticsModule::SendData(const QStatDict& dataDict) {
    if (dataDict.empty()) return;
    RequireInitialized();
    auto& queue = _archive->logCacheList();
    if (queue.size() < kMaxQueuedRecords) {
        _dropping = false;
    } else {
        // The record in flight stays at the head until its answer is seen.
        const std::size_t keep = _currentRequest ? 1 : 0;
        // Makes room for exactly one more record. A full queue of 1000 gives 1; a saved queue of
        // 1005 gives 6, leaving 999 before the append. The subtraction cannot wrap, since this
        // branch runs only at or above the limit.
        std::size_t drop = queue.size() - kMaxQueuedRecords + 1;
        drop = std::min(drop, queue.size() - keep);
        if (!_dropping)
            platform::Log::Warning("QStatisticsModule: the statistics queue is full (" +
                                   std::to_string(kMaxQueuedRecords) + " records); the oldest are dropped");
        _dropping = true;
        // With a request in flight the erasure starts at index 1, so Finish still finds the record
        // it sent at the head.
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(keep),
                    queue.begin() + static_cast<std::ptrdiff_t>(keep + drop));
    }
    queue.push_back(GetParamsString(dataDict));
}

void QStatisticsModule::FillEventCommonValue(const QStatDict* commonDataDict) {
    // The field set must exist before the held events are replayed, or SendEventData would put
    // them straight back on the waiting lists. Merging first also gives them the new fields.
    if (!_customEventCommonDict) _customEventCommonDict.emplace();
    if (commonDataDict) _customEventCommonDict->Merge(*commonDataDict);
    // A throw here leaves the waiting lists untouched, so a fill after initialisation still
    // releases them.
    RequireInitialized();
    // The lists are emptied before the replay, so the loop never walks a list that SendEventData
    // might append to. The type and data lists are parallel: index i in both describes one event.
    auto types = std::move(_waitingEventTypeList);
    auto data = std::move(_waitingEventDataList);
    _waitingEventTypeList.clear();
    _waitingEventDataList.clear();
    for (std::size_t i = 0; i < types.size() && i < data.size(); ++i) SendEventData(types[i], data[i]);
}

void QStatisticsModule::FillEventCommonValue(const std::string& key, const std::string& value) {
    if (key.empty()) {
        FillEventCommonValue(static_cast<const QStatDict*>(nullptr));
        return;
    }
    QStatDict one{{key, value}};
    FillEventCommonValue(&one);
}

// Follows the same order as the event fill: create the set, merge, check the archive, then replay.
void QStatisticsModule::FillResourceCommonValue(const QStatDict* commonDataDict) {
    if (!_customResourceCommonDict) _customResourceCommonDict.emplace();
    if (commonDataDict) _customResourceCommonDict->Merge(*commonDataDict);
    RequireInitialized();
    auto held = std::move(_waitingResourceDataList);
    _waitingResourceDataList.clear();
    for (const auto& data : held) SendResourceData(data);
}

void QStatisticsModule::FillResourceCommonValue(const std::string& key, const std::string& value) {
    if (key.empty()) {
        FillResourceCommonValue(static_cast<const QStatDict*>(nullptr));
        return;
    }
    QStatDict one{{key, value}};
    FillResourceCommonValue(&one);
}

void QStatisticsModule::ReleaseHeldRecords() {
    auto module = Q::Module<QStatisticsModule>();
    if (!module || module->isDestroyed()) return;
    try {
        module->FillEventCommonValue(static_cast<const QStatDict*>(nullptr));
    } catch (const std::exception& e) {
        platform::Log::Error(e.what());
    }
    // A separate try, so that a failed release of events does not keep the resource records back.
    try {
        module->FillResourceCommonValue(static_cast<const QStatDict*>(nullptr));
    } catch (const std::exception& e) {
        platform::Log::Error(e.what());
    }
}

void QStatisticsModule::DoLateUpdate() {
    QModule::DoLateUpdate();
    if (!_enable || !_archive) return;
    // Runs before the interval check, so a new property is queued in this frame even when sending
    // is slowed down.
    if (_userPropertiesAdd) QueueUserRecord();
    // Sending and polling share these slots, which fall on multiples of the interval. At interval
    // 4, a request sent in frame 8 is first checked in frame 12, and the next record leaves in
    // frame 16 at the earliest.
    if (platform::Time::frameCount() % _nextIntervalFrame != 0) return;
    if (_currentRequest)
        Finish();
    else
        Send();
}

void QStatisticsModule::Finish() {
    if (!_currentRequest->IsDone()) return;
    auto request = std::move(_currentRequest);
    // Emptying the slot on both outcomes lets the next due frame send again.
    _currentRequest = nullptr;
    if (request->IsError()) {
        platform::Log::Error("发送数据失败,error " + request->ErrorText() +
                             ",URL=" + platform::LogExcerpt(MaskedForLog(request->Url())));
        // The record stays at the head and is retried. Repeated failures stretch the interval from
        // 4 to 8, 16 and so on up to 4096 frames.
        _nextIntervalFrame = std::min(_nextIntervalFrame * 2, kMaxIntervalFrame);
    } else {
        _nextIntervalFrame = kBaseIntervalFrame;
        auto& queue = _archive->logCacheList();
        // The head is the record sent, unless the save was replaced under us.
        if (!queue.empty() && queue.front() == _sentRecord) queue.erase(queue.begin());
    }
    _sentRecord.clear();
}

void QStatisticsModule::Send() {
    auto& queue = _archive->logCacheList();
    if (queue.empty()) return;
    auto* http = QPlatform::Http();
    if (!http) {
        if (!_warnedNoHttp) platform::Log::Warning("QStatisticsModule: no HTTP client; statistics wait");
        _warnedNoHttp = true;
        return;
    }
    // A copy, not a move: the record stays in the saved queue while the request runs, and Finish
    // compares the head with this text.
    _sentRecord = queue.front();
    const std::string url = _fullServerAddress + _sentRecord;
    // A peer that never answers must not hold the queue for the rest of the run.
    _currentRequest = http->Get(url, kRequestTimeoutSeconds);
    // No request was started, so the record keeps its place and is tried at the next slot with the
    // interval unchanged.
    if (!_currentRequest) {
        _sentRecord.clear();
        return;
    }
    if (Q::logEnable)
        platform::Log::Info("<color=#00ff00>发送统计消息>" + platform::LogExcerpt(MaskedForLog(url)) +
                            "</color>");
}

// Changed values of existing properties wait for this moment, so several changes between two
// pauses share one record. Resuming queues nothing.
void QStatisticsModule::DoApplicationPause(bool isPause) {
    QModule::DoApplicationPause(isPause);
    if (!isPause || !_archive || !_userPropertiesInvalid) return;
    QueueUserRecord();
    _userPropertiesInvalid = false;
}

void QStatisticsModule::DoApplicationQuit() {
    QModule::DoApplicationQuit();
}

void QStatisticsModule::DoDestroy() {
    // A repeated call skips this block and so cannot clear a sink that a newer module has
    // installed since.
    if (!isDestroyed()) {
        // An unanswered record stays at the head of the saved queue and goes again next time.
        if (_currentRequest) _currentRequest->Abort();
        _currentRequest = nullptr;
        QArchiveModule::userPropertySink = nullptr;
    }
    QModule::DoDestroy();
}

}  // namespace qelto
