#pragma once
// Usage statistics for the log service's web-tracking interface (API version 0.6.0). Events, resource
// movements and user properties become query strings, wait in a queue kept in the save document, and leave
// one HTTP GET at a time from the late-frame pass, with an interval that doubles after each failure.
//
// Events and resource records sent before the game's common fields exist are held back and released, in
// order, by the first fill of those fields (the scene-load module fills both with nothing once the launch
// loading has finished). The session event is never held.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/QModule.h"
#include "platform/io/Http.h"

namespace qelto {

class QArchiveModule;

// An insertion-ordered map of strings: a new key is appended, an existing key keeps its place when its
// value is replaced. The order of the keys is the order of the pairs on the wire.
class QStatDict {
public:
    using Pair = std::pair<std::string, std::string>;

    QStatDict() = default;
    QStatDict(std::initializer_list<Pair> pairs);

    void Set(std::string_view key, std::string_view value);
    bool Contains(std::string_view key) const;
    // Null when absent.
    const std::string* Find(std::string_view key) const;
    // Every pair of `other` set here in order.
    void Merge(const QStatDict& other);

    bool empty() const { return _pairs.empty(); }
    std::size_t size() const { return _pairs.size(); }
    const std::vector<Pair>& pairs() const { return _pairs; }
    auto begin() const { return _pairs.begin(); }
    auto end() const { return _pairs.end(); }
    bool operator==(const QStatDict&) const = default;

private:
    std::vector<Pair> _pairs;
};

// Misuse of the statistics module (an empty key, a call before initialisation): reported to the caller.
class QStatisticsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class EBuiltInUserInfoKey {
    user_id = 0,
    game_id = 1,
    os_name = 2,
    first_version = 3,
    first_login_time = 4,
    current_version = 5,
    bind_platform_name = 6,
    bind_platform_id = 7,
    event_type = 8,
};
// The key on the wire ("user_id", ...); empty for a value outside the enumeration.
const char* BuiltInUserInfoKeyName(EBuiltInUserInfoKey key);

class QStatisticsModule : public QModule {
    QTYPE(QStatisticsModule, QModule)
public:
    static constexpr const char* EVENT_SCEEION = "Session";
    static constexpr const char* kEmptyKeyError = "Key 不能为空";
    static constexpr const char* kNotInitializedError = "模块还未初始化，请确认调用时机是否正确";
    // The interval between sends starts here and goes back here after a success.
    static constexpr int kBaseIntervalFrame = 4;
    // Doubling stops here (4 × 2^10 frames, about 68 s at 60 frames per second).
    static constexpr int kMaxIntervalFrame = kBaseIntervalFrame << 10;
    // The saved queue keeps at most this many records; the oldest go first.
    static constexpr std::size_t kMaxQueuedRecords = 1000;
    // A request unanswered this long counts as failed.
    static constexpr int kRequestTimeoutSeconds = 30;

    QStatisticsModule();
    ~QStatisticsModule() override;

    void Initialize() override;
    void DoLateUpdate() override;
    void DoApplicationPause(bool isPause) override;
    void DoApplicationQuit() override;
    void DoDestroy() override;

    // Sets the game's event fields (created on the first call) and releases the held events. Throws
    // QStatisticsError before initialisation (after the fields were set).
    virtual void FillEventCommonValue(const QStatDict* commonDataDict);
    void FillEventCommonValue(const QStatDict& commonDataDict) { FillEventCommonValue(&commonDataDict); }
    // An empty key adds nothing (but still releases).
    void FillEventCommonValue(const std::string& key, const std::string& value);
    void FillResourceCommonValue(const QStatDict* commonDataDict);
    void FillResourceCommonValue(const QStatDict& commonDataDict) {
        FillResourceCommonValue(&commonDataDict);
    }
    void FillResourceCommonValue(const std::string& key, const std::string& value);

    void SendEventData(const std::string& event_type, const QStatDict& dataDict);
    void SendResourceData(const QStatDict& dataDict);
    // Records one user property in the save. Throws QStatisticsError for an empty key or before
    // initialisation.
    void SendUserData(const std::string& key, const std::string& value, bool isInit);
    // Each pair in order; null does nothing.
    void SendUserData(const QStatDict* dataDict, bool isInit);
    // Queues a user record with every stored property. Throws QStatisticsError before initialisation.
    void SendUserDataImmediately();
    void SendSessionStartEvent();

    // Appends the map's query string to the saved queue when the map is not empty. Throws QStatisticsError
    // before initialisation (there is no queue to append to).
    void SendData(const QStatDict& dataDict);

    // a's pairs, then b's (b's values win, existing keys keep their place); null counts as empty.
    static QStatDict CombineData(const QStatDict* a, const QStatDict* b);
    // For each pair in order: "&" + escaped key + "=" + escaped value.
    static std::string GetParamsString(const QStatDict& dataDict);
    // A text for a query component: UTF-8 bytes, space as "+", the reserved characters and every byte
    // outside 0x20..0x7E as "%" and two lower-case hexadecimal digits.
    static std::string Escape(std::string_view text);
    // "https://" + project + "." + endpoint + "/logstores/" + log store + "/track?APIVersion=0.6.0".
    static std::string FullServerAddress(const std::string& projectName, const std::string& logStore,
                                         const std::string& serverAddress);

    // The module's two release calls for the scene-load module: both common sets filled with nothing,
    // errors logged rather than thrown. Nothing without a registered statistics module.
    static void ReleaseHeldRecords();

    // ---- state (diagnostics, tests) ----
    bool enable() const { return _enable; }
    bool initialized() const { return _archive != nullptr; }
    const std::string& fullServerAddress() const { return _fullServerAddress; }
    int nextIntervalFrame() const { return _nextIntervalFrame; }
    const std::shared_ptr<platform::HttpRequest>& currentRequest() const { return _currentRequest; }
    bool userPropertiesAdd() const { return _userPropertiesAdd; }
    bool userPropertiesInvalid() const { return _userPropertiesInvalid; }
    const std::optional<QStatDict>& eventCommonDict() const { return _eventCommonDict; }
    const std::optional<QStatDict>& customEventCommonDict() const { return _customEventCommonDict; }
    const std::optional<QStatDict>& resourceCommonDict() const { return _resourceCommonDict; }
    const std::optional<QStatDict>& customResourceCommonDict() const { return _customResourceCommonDict; }
    const std::vector<std::string>& waitingEventTypeList() const { return _waitingEventTypeList; }
    const std::vector<QStatDict>& waitingEventDataList() const { return _waitingEventDataList; }
    const std::vector<QStatDict>& waitingResourceDataList() const { return _waitingResourceDataList; }
    // The saved queue (empty before initialisation).
    const std::vector<std::string>& logCacheList() const;

protected:
    const std::shared_ptr<QArchiveModule>& archive() const { return _archive; }

private:
    void RequireInitialized() const;
    void QueueUserRecord();
    void Send();
    void Finish();

    std::string _fullServerAddress;
    bool _enable = false;
    std::shared_ptr<QArchiveModule> _archive;
    int _nextIntervalFrame = kBaseIntervalFrame;
    std::shared_ptr<platform::HttpRequest> _currentRequest;
    bool _userPropertiesAdd = false;
    bool _userPropertiesInvalid = false;
    std::optional<QStatDict> _eventCommonDict;
    std::optional<QStatDict> _customEventCommonDict;
    std::vector<std::string> _waitingEventTypeList;
    std::vector<QStatDict> _waitingEventDataList;
    std::optional<QStatDict> _resourceCommonDict;
    std::optional<QStatDict> _customResourceCommonDict;
    std::vector<QStatDict> _waitingResourceDataList;

    // The record in flight, as it was queued.
    std::string _sentRecord;
    // Set while the queue is dropping its oldest records, so one warning covers a burst.
    bool _dropping = false;
    bool _warnedNoHttp = false;
};

}  // namespace qelto
