#pragma once
// The save document: a module whose saved fields (and those of the game's subclass) are the player's whole
// state, kept as one JSON text under the archive key of the preferences store and read once at start-up.
// It also answers the launch bookkeeping kept directly in the store (the valid asset batch, completed
// launches of this app version), holds the statistics queue and user properties, and backs the document up
// to the archive server under a bound account.
//
// The archive server authenticates nothing: whoever knows a platform and account id (or the file name made
// from them) can read and replace that account's archive. The account id is therefore masked in every log
// line, and so are archive file names.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/core/QModule.h"
#include "platform/io/Fields.h"
#include "platform/io/Http.h"

namespace qelto {

class QArchiveModule : public QModule {
    QTYPE(QArchiveModule, QModule)
public:
    using UploadCallBack = std::function<void(bool success)>;
    using DownloadCallBack = std::function<void(const std::string& platform, const std::string& id,
                                                bool success, const std::string& text)>;
    // Receives the user properties a binding reports (the statistics module installs it). Without one they
    // are written to the saved user-property lists directly.
    using UserPropertySink = std::function<void(const std::string& key, const std::string& value)>;

    static constexpr const char* server_file_suffix = ".es3";
    // The deployment setting that holds cloud_url.
    static constexpr const char* kCloudUrlSetting = "archive.url";
    // Unreadable stored documents are kept under this key (then "_2", "_3", ...) before the first overwrite.
    static std::string UnreadableArchiveKey(int n = 1);

    // The archive server's base address, from the deployment settings; empty when none is set. Transfers
    // refuse anything but https (plain http only to this machine: 127.0.0.1, localhost, [::1]).
    static std::string cloud_url();
    // cloud_url + "/upload_data_file.php".
    static std::string upload_full_url();
    // Upper-case hex MD5 of the UTF-8 bytes of platform followed by id, then ".es3".
    static std::string ArchiveFileName(std::string_view platform, std::string_view id);
    // cloud_url (with a "/" after it), product name, "/", platform, "/", archive file name; each of the last
    // three escaped as one path segment.
    static std::string DownloadUrl(std::string_view platform, std::string_view id);
    // A secret for logs: its first two characters and "***" ("***" alone for four characters or fewer).
    static std::string MaskSecret(std::string_view secret);

    static UserPropertySink userPropertySink;

    QArchiveModule();
    ~QArchiveModule() override;

    // The base initialisation, then the first launch's version and local time when they are still empty.
    void Initialize() override;
    // Upload side first, then download side: at most one of each in flight.
    void DoUpdate() override;
    // Drops transfers in flight and the queues without calling anybody.
    void DoDestroy() override;

    void VisitFields(platform::FieldVisitor& v) override;

    // Serialises the module (subclass included), stores it under the archive key, commits the store and
    // returns the JSON.
    std::string SaveAll();
    // Queues one upload; the callback (may be null) hears whether it succeeded.
    void UploadArchive2Cloud(UploadCallBack callback);
    // Binds the save to an account once; false (logged) for empty arguments or another binding.
    bool BindAccountInfo(const std::string& platform, const std::string& id);
    // Queues a download of that account's archive; refused (logged) for empty arguments.
    void DownloadSpecifyArchive(const std::string& platform, const std::string& id,
                                DownloadCallBack callback);
    // Makes a downloaded text the local save and restarts the framework without saving first. An empty
    // text becomes a fresh save bound to the account. Refused (logged, nothing changed) without a bootstrap
    // to restart through, or when the text does not read as this archive class. True when applied.
    bool ApplyCloudArchive(const std::string& platform, const std::string& id, const std::string& json);

    // ---- properties ----
    int request_asset_batch_index() const { return _request_asset_batch_index; }
    // Only raises it; a lower value is ignored.
    void set_request_asset_batch_index(int value);
    // −1 in update mode Off; else the preferences integer Valid_asset_batch_index, −1 when absent.
    int valid_asset_batch_index() const;
    // The preferences integer Valid_asset_batch_from_server is above 0 (absent counts as 0).
    bool valid_asset_batch_from_server() const;
    // The completed launches of the running app version (0 when absent); the setter does not commit.
    int currentVersionCompleteLaunchTimes() const;
    void set_currentVersionCompleteLaunchTimes(int value);
    const std::string& currentVersionCompleteLaunchTimesKey() const {
        return _currentVersionCompleteLaunchTimesKey;
    }
    const std::string& firstLaunchVersion() const { return _firstLaunchVersion; }
    const std::string& firstLaunchDateTime() const { return _firstLaunchDateTime; }
    std::vector<std::string>& userPropertiesKeyList() { return _userPropertiesKeyList; }
    std::vector<std::string>& userPropertiesValueList() { return _userPropertiesValueList; }
    std::vector<std::string>& logCacheList() { return _logCacheList; }

    // Queue sizes and transfers in flight (diagnostics, tests).
    std::size_t uploadQueueCount() const { return _archiveUploadCallBackList.size(); }
    std::size_t downloadQueueCount() const { return _watingPlatformList.size(); }
    bool uploadInFlight() const { return _uploadRequest != nullptr; }
    bool downloadInFlight() const { return _currentDownloadRequest != nullptr; }

    // ---- reading the document ----
    // How a stored text read.
    enum class ReadOutcome {
        Missing,    // no key, or an empty document: fresh
        Read,       // every member read
        Partial,    // a JSON object with members of the wrong shape: those keep their defaults (logged)
        Unreadable  // not a JSON object: fresh (logged)
    };
    // Reads the stored document into a new object of class T (the archive class in use): the constructor
    // runs first, then the saved fields are filled. A text that does not read fully is logged and kept
    // under a side key (UnreadableArchiveKey) until it is overwritten, so it can be recovered.
    template <class T = QArchiveModule>
    static std::shared_ptr<T> ReadFromPrefs(ReadOutcome* outcome = nullptr) {
        static_assert(std::is_base_of_v<QArchiveModule, T>, "T must be an archive class");
        if (!T::StaticType().GetFactory())
            T::StaticType().SetFactory(
                [] { return std::static_pointer_cast<platform::Object>(std::make_shared<T>()); });
        auto archive = std::make_shared<T>();
        ReadOutcome result = ReadStored(*archive);
        if (result == ReadOutcome::Unreadable) archive = std::make_shared<T>();
        if (outcome) *outcome = result;
        return archive;
    }
    // Reads a document text into `target` without logging or touching the store; `error` tells what did
    // not read.
    static ReadOutcome ReadDocument(QArchiveModule& target, std::string_view text,
                                    std::string* error = nullptr);

protected:
    // Starts the upload of the head request; false when refused (unbound, one in flight, nothing to send,
    // no server).
    bool DoUpLoad();

private:
    static ReadOutcome ReadStored(QArchiveModule& target);
    // The download URL with the archive file name masked, for log lines.
    static std::string LogUrl(std::string_view platform, std::string_view id);
    void AnswerDownloads(const std::string& platform, const std::string& id, bool success,
                         const std::string& text);
    void UpdateUpload();
    void UpdateDownload();
    void StartDownload();
    void ReportUserProperty(const std::string& key, const std::string& value);

    std::shared_ptr<platform::HttpRequest> _uploadRequest;
    std::vector<UploadCallBack> _archiveUploadCallBackList;
    std::vector<std::string> _watingPlatformList;
    std::vector<std::string> _watingIDList;
    std::vector<DownloadCallBack> _waitingLoadCallBackList;
    std::shared_ptr<platform::HttpRequest> _currentDownloadRequest;
    std::string _currentVersionCompleteLaunchTimesKey;

public:
    std::string bind_platform_name;
    std::string bind_platform_id;

private:
    int _request_asset_batch_index = 0;
    std::string _firstLaunchVersion;
    std::string _firstLaunchDateTime;
    std::vector<std::string> _userPropertiesKeyList;
    std::vector<std::string> _userPropertiesValueList;
    std::vector<std::string> _logCacheList;
};

}  // namespace qelto
