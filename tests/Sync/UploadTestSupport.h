#pragma once
// Frame of the change-log upload tests: a settings file written through the
// record store's own writers (which keep the change-status log beside it), the
// collaboration settings of a signed-in user pointed at a test service, and
// the log and files read back byte for byte.
#include <gtest/gtest.h>

// After gtest: the REST library defines a macro U.
#include <cpprest/json.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Recorders.h"
#include "TempDir.h"
#include "tesk/IProgressReporter.h"

namespace duvo::test {

// (class code, object id) -> status of every entry of the log.
using LogEntries = std::map<std::pair<std::string, std::wstring>, short>;

// One setting of each cloud table the log can feed, all ids starting with the prefix:
// "<prefix>st-p" plumbing, "<prefix>st-d" HVAC duct, "<prefix>st-e" electrical
// system types; "<prefix>ms-p" plumbing pipe and "<prefix>ms-d" duct series;
// "<prefix>sm-p" pipe size module, "<prefix>m-p" material, "<prefix>g-p" serie group.
std::vector<std::wstring> SettingIds(const std::wstring& prefix);

class UploadTest : public ::testing::Test {
protected:
    UploadTest();
    ~UploadTest() override;

    // Points the collaboration settings (project "proj-1", dataset "ds-1") at host.
    static void Configure(const std::wstring& host, const std::wstring& projectId = L"proj-1");

    const std::wstring& DataPath() const { return m_dataPath; }
    const std::wstring& DdtPath() const { return m_ddtPath; }
    std::wstring StatusPath() const;

    // Writes the settings of SettingIds(prefix), names ending in suffix.
    void WriteSettings(const std::wstring& prefix, const std::wstring& nameSuffix = L"") const;
    void WriteSystemType(const std::wstring& id, const std::wstring& name) const;
    // Deletes them through the record store, which logs the removals.
    void DeleteSettings(const std::wstring& prefix) const;
    // Forgets the log, as after an upload, so that later writes log edits.
    void ForgetLog() const;

    LogEntries Log() const;
    static std::string FileBytes(const std::wstring& path);

    bool Upload(bool stampTime = false, tesk::IProgressReporter* reporter = nullptr) const;
    bool UploadByTable() const;

    TempDir m_dir;
    RecordingScope m_recorders;

private:
    std::wstring m_dataPath;
    std::wstring m_ddtPath;
};

class RecordingProgress : public tesk::IProgressReporter {
public:
    void ReportProgress(double percent) override { values.push_back(percent); }
    std::vector<double> values;
};

// The member names of a patch list mapped to the "ID"s of their rows (or the
// ids themselves in a remove list), in order.
std::map<std::string, std::vector<std::string>> IdsByTable(const web::json::value& list);

}  // namespace duvo::test
