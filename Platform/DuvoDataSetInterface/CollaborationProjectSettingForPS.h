#pragma once
// The host's collaboration settings of the working project. Instance() is null
// while the project takes no part in cloud collaboration.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace duvo {

class CollaborationProjectSettingForPS {
public:
    static CollaborationProjectSettingForPS* Instance();

    // Host side: configure (or, with nullptr, remove) the collaboration settings.
    struct Config {
        std::wstring httpServer;
        int requestTimeOutSeconds = 0;
        std::wstring workingProjectId;
        std::wstring workingDatasetId;
    };
    static void Configure(const Config& config);
    static void Unconfigure();

    std::wstring GetHttpServer() const;
    int GetRequestTimeOut() const;
    std::wstring GetWorkingProjectId() const;
    std::wstring GetWorkingDatasetId() const;

    void AddRecoverSystemTypeRecordId(const std::wstring& id);
    void ClearRecoverSystemTypeRecordIds();
    std::vector<std::wstring> GetRecoverSystemTypeRecordIds() const;

private:
    explicit CollaborationProjectSettingForPS(const Config& config) : m_config(config) {}

    mutable std::mutex m_mutex;
    Config m_config;
    std::vector<std::wstring> m_recoverSystemTypeRecordIds;
};

}  // namespace duvo
