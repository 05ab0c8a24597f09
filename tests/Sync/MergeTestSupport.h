#pragma once
// Frame of the merge tests: a settings file with its change-status log, a
// loopback service answering the change data, and record kinds described
// once so that each case runs for every kind.
#include <gtest/gtest.h>

// After gtest: the REST library defines a macro U.
#include <cpprest/json.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "SyncTestSupport.h"
#include "tesk/IProgressReporter.h"

namespace duvo::test {

// One record kind as the merge meets it: its class, cloud table or group, the
// MEP type and discipline of its records and log entries, and its rows.
struct MergeKind {
    const char* label;
    const char* classCode;
    std::wstring table;  // cloud table, or "ConfigTree" for a group
    std::wstring group;  // ConfigTree group; empty for the other tables
    int recordMepType;
    int discipline;
    std::function<web::json::value(const std::wstring& id, const std::wstring& name)> row;
    // A row of the table that cannot be applied.
    std::function<web::json::value(const std::wstring& id)> brokenRow;
};

// System types (pipe and electrical), serie groups, cable-tray sizes and pipe materials.
std::vector<MergeKind> MergeKinds();

// Percentages in the order reported; a hook may run at one of them.
class RecordingReporter : public tesk::IProgressReporter {
public:
    void ReportProgress(double percent) override;
    void At(double percent, std::function<void()> hook) {
        m_hookAt = percent;
        m_hook = std::move(hook);
    }
    std::vector<double> reported;

private:
    std::optional<double> m_hookAt;
    std::function<void()> m_hook;
};

class MergeTest : public SyncTest {
protected:
    MergeTest();
    ~MergeTest() override;

    const std::wstring& StatusPath() const { return m_statusPath; }

    // A record as a download leaves it: no log entry.
    void Downloaded(const MergeKind& kind, const std::wstring& id, const std::wstring& name);
    // Local changes, noted in the log as the record store notes them.
    void CreatedLocally(const MergeKind& kind, const std::wstring& id, const std::wstring& name);
    void EditedLocally(const MergeKind& kind, const std::wstring& id, const std::wstring& name);
    void RemovedLocally(const MergeKind& kind, const std::wstring& id);

    // The change data the service answers for changes since fromVersion.
    void AnswerChanges(int fromVersion, const web::json::value& add, const web::json::value& del);
    void AnswerChanges(int fromVersion, const std::string& dataJson);
    void AnswerVersions(const std::vector<int>& versions);

    bool Merge(RecordingReporter& reporter, int localVersion, bool& localChangesRemain);

    std::optional<short> LogStatus(const char* classCode, const std::wstring& id) const;
    std::wstring Name(const char* classCode, const std::wstring& id) const;
    std::string Bytes(const std::wstring& path) const;

    LoopbackHttpServer m_server;

private:
    std::wstring m_statusPath;
};

// {"<table>": [rows]} for a kind: rows of a group go into "ConfigTree".
web::json::value KindTable(const MergeKind& kind, const std::vector<web::json::value>& rows);

}  // namespace duvo::test
