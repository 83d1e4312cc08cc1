#pragma once
// Where statistics go: the log service's project, log store and endpoint. A component on a start-up object
// of the launch scene; the deployment settings ("statistics.project", "statistics.logstore",
// "statistics.endpoint") override what the scene sets, so one run can be pointed at another server. Without
// a project, statistics stay off.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/io/Fields.h"

namespace qelto {

class QStatisticsSetting : public platform::Component {
    QTYPE(QStatisticsSetting, platform::Component)
public:
    static constexpr const char* kDefaultLogStore = "database";
    static constexpr const char* kDefaultServerAddress = "cn-hangzhou.log.aliyuncs.com";

    QStatisticsSetting() = default;
    ~QStatisticsSetting() override;

    // The single live setting; null when none.
    static QStatisticsSetting* instance();

    const std::string& projectName() const { return _projectName; }
    const std::string& logStore() const { return _logStore; }
    const std::string& serverAddress() const { return _serverAddress; }
    // All three set.
    bool isValid() const { return !_projectName.empty() && !_logStore.empty() && !_serverAddress.empty(); }

    // For tools and tests that build the setting by hand.
    void Set(std::string projectName, std::string logStore, std::string serverAddress);

    void OnCreated() override;
    void OnDestroyed() override;
    bool WantsFrameHooks() const override { return false; }

    void VisitFields(platform::FieldVisitor& v) override {
        Component::VisitFields(v);
        v("_projectName", _projectName);
        v("_logStore", _logStore);
        v("_serverAddress", _serverAddress);
    }

private:
    std::string _projectName;
    std::string _logStore = kDefaultLogStore;
    std::string _serverAddress = kDefaultServerAddress;
};

}  // namespace qelto
